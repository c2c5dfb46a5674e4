#pragma once

#include "engine/usb/chip/I2cIO_Base.h"

#include <cstdint>

struct KX200_ChipContext;

// I2C access over a chip context: devices behind the system controller's
// window, the EDID memory of the HDMI input, the controller's presence
// handshake and the generation-4 power-up.
class KX200_Mac_I2C_IO : public I2cIO_Base {
public:
    // At most this much write data in one window transaction that also reads
    // (one more when it only writes), and this much read data.
    static constexpr uint32_t kMaxWriteWithRead = 29;
    static constexpr uint32_t kMaxWriteOnly = 30;
    static constexpr uint32_t kMaxRead = 64;
    static constexpr uint32_t kEDIDBytes = 256;

    explicit KX200_Mac_I2C_IO(KX200_ChipContext* context);
    ~KX200_Mac_I2C_IO() override;

    int32_t UpdaterTransfer(uint8_t address, uint32_t writeCount, const uint8_t* writeBytes, uint32_t readCount,
                            uint8_t* readBuffer) override;
    int32_t UpdaterTransferSlow(uint8_t address, uint32_t writeCount, const uint8_t* writeBytes, uint32_t readCount,
                                uint8_t* readBuffer) override;
    // 1 success, 0 failure; the generation-4 controller's own ports (0x30,
    // 0x32) are reached directly and always give 0.
    int32_t Transfer(uint8_t address, uint32_t writeCount, const uint8_t* writeBytes, uint32_t readCount,
                     uint8_t* readBuffer) override;
    int32_t SetGPIO(uint8_t pin, uint8_t level) override;
    // The pin's level; -1 when the read fails.
    int32_t GetGPIO(uint8_t pin) override;
    // Waits until the system controller no longer says it is waiting.
    void WaitForController() override;
    void NoOperation() override;

    void PowerUpV4();
    // Sets the system registers up again and nudges the system controller
    // until it no longer answers the status command (3 tries); true when it
    // went quiet.
    bool RestartController();
    // The generation-4 system-register programme at 0x98.
    void SetupSystemRegistersV4();
    // Writes only the 8-byte blocks that differ, each read back; true when
    // all 32 blocks match.
    bool WriteEDIDMemory(const uint8_t* data);
    bool ReadEDIDMemory(uint8_t* buffer);
    void BeginHostAccess();
    void EndHostAccess();

    bool IsGeneration4() const { return mGeneration4; }

    // Nothing in the system calls these: the generation-4 busy byte (true
    // when non-zero) and the controller pin 52 driven high or low (nothing on
    // a generation-4 device).
    bool IsControllerBusy();
    uint8_t ReadRxReg(uint8_t bank, uint8_t reg);
    bool WriteRxReg(uint8_t bank, uint8_t reg, uint8_t value);
    uint8_t ReadDecoderReg(uint8_t reg);
    bool ReadTxBlock(uint8_t reg, uint8_t* buffer, uint32_t count);
    bool WriteTxBlock(uint8_t reg, const uint8_t* bytes, uint32_t count);
    uint8_t ReadTxReg(uint8_t reg);
    bool WriteTxReg(uint8_t reg, uint8_t value);
    int32_t AlwaysOne();
    void SetControllerPinHigh();
    void SetControllerPinLow();

private:
    bool SendControllerCommand(uint8_t command, uint32_t readCount, uint8_t* answer);

    KX200_ChipContext* const mContext;
    const bool mGeneration4;
};
