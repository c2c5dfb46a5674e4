#pragma once

#include "engine/usb/chip/HdmiRxState.h"
#include "engine/usb/chip/KX200_AudioParseState.h"
#include "engine/usb/chip/KX200_BoardIdentity.h"
#include "engine/usb/chip/KX200_VideoParseState.h"
#include "engine/usb/transport/KX200_Transport.h"

#include <cstdint>
#include <memory>
#include <string>

class KX200_Mac_I2C_IO;
class KX200_Mac_LEDHelper;
class Mac_Firmware;

// The shared state of all code that drives one board: register access,
// receiver and transmitter drivers, the stream parser's state and the
// board's transport. One per chip implementation, which owns it. It has no
// lock of its own; its users serialise their calls.
struct KX200_ChipContext {
    explicit KX200_ChipContext(std::shared_ptr<KX200_Transport> transport);
    ~KX200_ChipContext();

    KX200_ChipContext(const KX200_ChipContext&) = delete;
    KX200_ChipContext& operator=(const KX200_ChipContext&) = delete;

    // Forwarded to the transport as they are; the status is the transport's
    // (negative on failure). read selects the device-to-host direction.
    int32_t ControlTransfer(uint8_t request, uint16_t value, uint16_t index, uint8_t* data, uint32_t length,
                            bool read);
    bool IsInterruptReadArmed();
    bool IsInterruptReadPending();
    void StopInterruptRead();
    // Arms the read, then gives the device 10 ms.
    void StartInterruptRead();
    bool StartInterruptThread();
    bool StopInterruptThread();

    // The context's I2C object, made on first use and kept.
    KX200_Mac_I2C_IO& EnsureI2C();
    // Restarts the on-board system controller; true when it went quiet.
    bool RestartController();
    // Makes the I2C object and the firmware object when missing.
    void EnsureFirmware();
    // The controller's version as decimal text (1.2.3 gives "10203").
    std::string GetFirmwareVersionText();
    // Checks the image file (length 30668..32768, the image signature in
    // bytes 1-15) and runs the update with it; a file that fails the check
    // posts status -1 and leaves the controller alone. Always true: the
    // outcome is reported by the posted statuses alone.
    bool UpdateFirmwareFromFile(std::string path);
    // The 256 bytes of the HDMI input's EDID memory.
    bool WriteEDID(const uint8_t* data);
    bool ReadEDID(uint8_t* buffer);

    // The folder of the board's LED animation files; read once, when the
    // first pattern is selected.
    void SetAnimationFolder(const std::string& folder);
    // Makes the I2C object and the LED helper when missing; a new helper
    // reads the animation files.
    void EnsureLEDHelper();
    // Shows an LED pattern (1-26); false without an LED helper.
    bool SetLEDPattern(int pattern);

    // Streaming hooks, reached only when streamHookFlag is set (never).
    int32_t NotifyStreamStart();
    int32_t NotifyStreamIdle();

    // While non-zero every raw I2C transfer waits before it is sent.
    uint8_t pauseFlag = 0;
    // Counted starts of the chip's streaming; picture and gain changes reach
    // the chips only while it is above 0.
    int32_t streamingStartCount = 0;
    uint8_t brightness = 0x81;
    uint8_t contrast = 0x80;
    uint8_t saturation = 0x80;
    uint8_t hue = 0x80;
    uint8_t sharpness = 32;
    uint64_t inputSelection = 0;
    // The selected input's type, 0-6 (HDMI/DVI, analog, serial decoder, SD).
    int32_t inputType = 0;
    // The input's audio rate in Hz; 0 counts as 48000.
    int32_t audioSampleRate = 48000;
    // Four frame buffers for a parser mode that nothing switches on; their
    // contents are never defined.
    static constexpr int32_t kFrameBufferBytes = 5529600;
    int32_t frameBufferSize = kFrameBufferBytes;
    std::unique_ptr<uint8_t[]> frameBuffers[4];
    int32_t interlaced = 0;
    // The reported signal, written together by the mode detection: width
    // << 16 | height (0 without a signal), whole frames per second, rate
    // family (1 for the 60 Hz family, 16 for the 50 Hz family) and presence.
    // For the SD decoder inputs rateFamily holds the analog standard's flags.
    // interlaced and audioSampleRate belong to it.
    uint32_t signalWord = 0;
    int32_t signalRate = 0;
    int32_t rateFamily = 0;
    int32_t signalPresent = 0;
    // 1 when the audio comes from the analog line input.
    int32_t analogAudioFlag = 0;
    uint32_t colourRange = 0;
    // 1 when register accesses go through the system controller's window.
    int32_t windowFlag = 0;
    int32_t audioGain = 0;
    int32_t controllerVersion = 0;
    // Polls in a row without the system controller's heartbeat.
    int32_t watchdogCount = 0;
    // Vendor 1482 product 2305: three status bits from system register 0.
    int32_t altIdentityStatus = 0;
    // Set between the begin and end of host access; the polling pass then
    // does nothing.
    int32_t hostAccessMark = 0;
    int32_t streamHookFlag = 0;
    // Bit 0 selects system register 0x00 = 1 at set-up.
    uint8_t outputFlags = 0;
    uint64_t detectedSize = 0;
    uint64_t detectedRate = 0;

    KX200_VideoParseState videoParse;
    KX200_AudioParseState audioParse;
    std::unique_ptr<HdmiRxState> receiver;
    // Owned by the chip implementation, which sets it right after making the
    // context.
    const KX200_BoardIdentity* identity = nullptr;
    std::string animationsFolder;
    std::unique_ptr<KX200_Mac_I2C_IO> i2c;
    std::unique_ptr<Mac_Firmware> firmware;
    // Borrows i2c, so it goes first.
    std::unique_ptr<KX200_Mac_LEDHelper> ledHelper;

private:
    std::shared_ptr<KX200_Transport> mTransport;
};
