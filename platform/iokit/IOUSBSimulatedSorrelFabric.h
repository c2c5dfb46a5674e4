#pragma once

#include "platform/iokit/IOUSBSimulatedReceiverInput.h"
#include "platform/iokit/IOUSBSimulatedSorrelLoader.h"
#include "platform/iokit/IOUSBSimulatedTransfers.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

// The I2C fabric of a simulated Sorrel board behind its vendor requests:
// raw I2C (request 0xC0, value 0x5000 + address), register blocks by bus
// address, the system controller's window 0x66 with its framings and
// limits, the EDID memory at 0xA0, the LED controller at 0xA4, the system
// controller at 0xAA, GPIO pins (0xC1) and the script, mode and timing
// requests. Every transfer is recorded. Installed on a device's pipes;
// tests drive it through its public members.
class IOUSBSimulatedSorrelFabric {
public:
    // Silent: the controller does not acknowledge its address.
    enum class ControllerMode { Present, Silent };

    struct Transfer {
        uint8_t request;
        uint16_t value;
        uint16_t index;
        bool read;
        std::vector<uint8_t> bytes;
        bool operator==(const Transfer&) const = default;
    };

    explicit IOUSBSimulatedSorrelFabric(IOUSBSimulatedTransfers& pipes);

    std::vector<Transfer> GetTransfers();
    void ClearTransfers();

    // Register files, by 8-bit bus address; the receiver (0x9C) by bank.
    uint8_t GetRegister(uint8_t address, uint8_t reg);
    void SetRegister(uint8_t address, uint8_t reg, uint8_t value);
    uint8_t GetReceiverRegister(uint8_t bank, uint8_t reg);
    void SetReceiverRegister(uint8_t bank, uint8_t reg, uint8_t value);

    // The receiver's measurement registers follow this input; without one
    // it reports no lock and no sync. While 0:84 bit 4 is clear and 0:14
    // bit 3 set, 0:14 bit 2 shows the line count short by the vertical sync
    // width.
    void SetReceiverInput(const IOUSBSimulatedReceiverInput& input);
    void RemoveReceiverInput();

    // Pass-through transmitter at 0x9A: absent, or variant 1 or 2 by its id
    // registers. Register 15 bit 0 selects bank 1 for registers from 48 on.
    // Register 14 shows the interrupt pending (bit 7), hot plug (bit 6),
    // receiver sense (bit 5) and stable video (bit 4); a write of 14 with
    // bit 0 set acknowledges the interrupt causes in registers 6 and 8. The
    // DDC (16-23) reads the display's EDID into a FIFO read at register 23.
    enum class TransmitterVariant { Absent, Variant1, Variant2 };
    void SetTransmitter(TransmitterVariant variant);
    // Plugs a display with these EDID blocks (128 bytes each) in, or
    // unplugs it (empty), raising the hot plug interrupt.
    void SetDisplay(std::vector<uint8_t> edidBlocks);
    // The transmitter's video stable status, raising its interrupt when it
    // changes.
    void SetOutputStable(bool stable);
    // While set, DDC reads end with an error.
    void SetDDCFailure(bool fail);
    uint8_t GetTransmitterRegister(uint8_t bank, uint8_t reg);
    // DDC reads, as segment, offset and length.
    std::vector<std::array<uint8_t, 3>> ddcReads;

    // System controller.
    void SetControllerMode(ControllerMode mode);
    // The next count presence queries answer busy; a negative count, all
    // of them.
    void SetBusyAnswers(int count);
    // The next count presence queries answer present but waiting.
    void SetWaitingAnswers(int count);
    // The running controller's version (kept by its loader).
    void SetVersion(uint8_t major, uint8_t minor, uint8_t patch);
    // The controller's update loader at 0x6C. While it holds the controller
    // the controller is silent; while it has no power every transfer fails.
    // A test may install one loader on the fabrics of successive devices.
    std::shared_ptr<IOUSBSimulatedSorrelLoader> GetLoader();
    void SetLoader(std::shared_ptr<IOUSBSimulatedSorrelLoader> loader);
    // Open/close commands seen, in order (0x66 / 0x77).
    std::vector<uint8_t> GetEDIDAccessCommands();

    // Clock generator at 0xD4: 16-bit register numbers, writes [hi, lo,
    // value...], reads answer [0, value]. From mismatchFrom on, reads give
    // the inverted value so that a load's read-back fails.
    uint8_t GetClockRegister(uint16_t reg);
    void SetClockMismatchFrom(int reg);
    // Clock generator writes in order, as register and value.
    std::vector<std::pair<uint16_t, uint8_t>> clockWrites;
    // Audio routing commands (0x90) of the system controller, as their two
    // argument bytes.
    std::vector<std::array<uint8_t, 2>> audioRoutingCommands;

    // Generation-4 controller at the command port 0x64: capture state
    // (command 0x10), the picture block (0x12) and the audio block (0x3A).
    // Its status block (0x04) follows the receiver input.
    uint8_t Generation4CaptureState();
    std::array<uint8_t, 8> Generation4PictureBlock();
    std::array<uint8_t, 4> Generation4AudioBlock();
    // The status block's audio index (1..7) and full-range flag.
    void SetGeneration4AudioIndex(uint8_t index);
    void SetGeneration4FullRange(bool full);

    // True between a script load (request 0xC5 or 0xC6 with value 100) and
    // its clear (value 0). While loaded, a change of the receiver input
    // completes the pending interrupt read.
    bool IsScriptLoaded();

    std::array<uint8_t, 256> edid{};
    // Commands received by the LED controller, in order.
    std::vector<std::vector<uint8_t>> ledCommands;
    // Request 0xC3 reaches the serial decoder's registers (else it stalls).
    bool serialRequestAnswered = false;
    std::map<uint16_t, uint16_t> serialRegisters;
    // Requests that answer a stall.
    std::vector<uint8_t> stalledRequests;
    // Transfers (by position in the record) that fail.
    std::vector<size_t> failAt;

private:
    IOReturn Handle(IOUSBDevRequest& request);
    IOReturn RawWrite(uint8_t address, const uint8_t* data, uint32_t length);
    IOReturn RawRead(uint8_t address, uint8_t* data, uint32_t length);
    void DeviceWrite(uint8_t address, const uint8_t* data, uint32_t length);
    std::vector<uint8_t> DeviceRead(uint8_t address, uint32_t length);
    void ControllerCommand(const uint8_t* data, uint32_t length);
    uint8_t& Register(uint8_t address, uint8_t reg);
    uint8_t& ReceiverRegister(uint8_t bank, uint8_t reg);
    uint8_t ReadRegister(uint8_t address, uint8_t reg);
    void WriteReceiverMeasurements();
    std::vector<uint8_t> mControllerAnswer;
    void Generation4Write(const uint8_t* data, uint32_t length);
    std::vector<uint8_t> Generation4Read(uint32_t length);
    // Tells the interrupt pipe of an input change when a script is loaded.
    void InputChanged();
    IOUSBSimulatedTransfers& mPipes;
    uint8_t mG4Command = 0;
    uint8_t mG4Capture = 0;
    std::array<uint8_t, 8> mG4Picture{};
    std::array<uint8_t, 4> mG4Audio{};
    uint8_t mG4AudioIndex = 3;
    bool mG4FullRange = false;
    bool mScriptLoaded = false;

    std::mutex mMutex;
    std::vector<Transfer> mTransfers;
    std::map<uint32_t, uint8_t> mRegisters;
    std::map<uint8_t, uint8_t> mRegisterPointer;
    std::map<uint8_t, uint8_t> mPins;
    std::vector<uint8_t> mWindowLatch;
    uint8_t mEDIDOffset = 0;
    ControllerMode mControllerMode = ControllerMode::Present;
    int mBusyAnswers = 0;
    int mWaitingAnswers = 0;
    bool ControllerSilent() const;
    std::shared_ptr<IOUSBSimulatedSorrelLoader> mLoader = std::make_shared<IOUSBSimulatedSorrelLoader>();
    std::vector<uint8_t> mEDIDAccess;
    std::map<uint16_t, uint8_t> mClockRegisters;
    uint16_t mClockPointer = 0;
    int mClockMismatchFrom = -1;
    void TransmitterWrite(uint8_t reg, uint8_t value);
    uint8_t TransmitterRead(uint8_t reg);
    void RaiseTransmitterInterrupt(uint8_t reg6Bits, uint8_t reg8Bits);
    uint8_t& TransmitterRegister(uint8_t bank, uint8_t reg);
    bool mHasInput = false;
    std::vector<uint8_t> mDisplayEDID;
    bool mTransmitterStable = false;
    bool mDDCFailure = false;
    std::vector<uint8_t> mDDCFifo;
    size_t mDDCFifoPosition = 0;
    IOUSBSimulatedReceiverInput mInput;
};
