/*
 * Carries framed I2C transactions through one window of the chip and uses them to start, stop and
 * query the system controller. Controller_Transfer picks the framing and does the write and then
 * the read; Ask builds on it for the prefixed three-byte commands. Controller_Start raises the
 * controller through GPIO before asking anything, and leaves its findings in the context as
 * windowFlag and controllerVersion.
 */
#include "engine/usb/chip/KX200_ControllerLink.h"

#include "engine/usb/chip/KX200_ChipContext.h"
#include "engine/usb/chip/KX200_Delay.h"
#include "engine/usb/chip/KX200_RegisterAccess.h"
#include "platform/iokit/SorrelSystemControllerValues.h"

#include <cstring>
#include <vector>

namespace {

// Matters for write-only transfers: a transfer that also reads uses the window framing even for
// these targets.
bool IsDirectTarget(uint8_t target)
{
    return target == kKX200SDDecoder || target == kKX200SystemRegisters || target == kKX200Receiver;
}

} // namespace

bool Controller_Transfer(KX200_ChipContext& context, uint8_t target, uint32_t writeLength, const uint8_t* writeData,
                         uint32_t readLength, uint8_t* readBuffer, uint32_t* remaining)
{
    // Set before the length check, so a rejected call reports all its bytes as unsent.
    if (remaining)
        *remaining = writeLength;
    if (writeLength > 68 || readLength > 64)
        return false;
    if (writeLength > 0) {
        bool written;
        if (readLength > 0) {
            // The header is the target with bit 0 set, then the read length: target 0x88 with a
            // 4-byte read starts with 0x89, 0x04.
            std::vector<uint8_t> frame{static_cast<uint8_t>(target | 1), static_cast<uint8_t>(readLength)};
            frame.insert(frame.end(), writeData, writeData + writeLength);
            written = KX200_WriteI2C(context, kKX200Window, frame.data(), static_cast<uint32_t>(frame.size()));
        } else if (IsDirectTarget(target)) {
            written = KX200_WriteI2C(context, target, writeData, writeLength);
        } else {
            std::vector<uint8_t> frame{target};
            frame.insert(frame.end(), writeData, writeData + writeLength);
            written = KX200_WriteI2C(context, kKX200Window, frame.data(), static_cast<uint32_t>(frame.size()));
        }
        if (!written)
            return false;
        // Cleared before the read, so false with remaining at 0 means that the write succeeded and
        // the read failed.
        if (remaining)
            *remaining = 0;
    }
    if (readLength > 0) {
        std::memset(readBuffer, 0, readLength);
        if (!KX200_ReadI2C(context, kKX200Window, readBuffer, readLength))
            return false;
    }
    return true;
}

namespace {

bool Ask(KX200_ChipContext& context, uint8_t command, uint8_t answer[3])
{
    const uint8_t query[3] = {kSorrelControllerPrefix[0], kSorrelControllerPrefix[1], command};
    return Controller_Transfer(context, kKX200SystemController, 3, query, 3, answer);
}

} // namespace

int32_t Controller_Start(KX200_ChipContext& context)
{
    context.windowFlag = 0;
    // The low byte is the pin: 0x39 is 57 and 0x34 is 52. The high byte 0x41 drives it high, 0x40
    // in Controller_Stop low.
    KX200_SetGPIOWord(context, 0xC039);
    KX200_SetGPIOWord(context, 0x4134);
    // Waits at most 100 x 10 ms, about a second; when the pin stays low the queries below still
    // run.
    for (int i = 0; i < 100; ++i) {
        KX200_DelayMs(10);
        if (KX200_GetGPIO(context, kKX200PinInput) == 1)
            break;
    }
    for (int i = 0; i < 200; ++i) {
        uint8_t answer[3] = {};
        Ask(context, kSorrelControllerPresence, answer);
        // A busy answer is the one case that asks again, for up to 200 x 100 ms, or 20 s of
        // waiting.
        if (std::memcmp(answer, kSorrelControllerBusy, 3) == 0) {
            KX200_DelayMs(100);
            continue;
        }
        if (answer[0] == kSorrelControllerPresent[0] && answer[1] == kSorrelControllerPresent[1]) {
            context.windowFlag = 1;
            uint8_t version[3] = {};
            Ask(context, kSorrelControllerVersion, version);
            // Answer bytes 1, 2, 3 become 0x010203.
            context.controllerVersion = version[0] << 16 | version[1] << 8 | version[2];
        } else {
            context.windowFlag = 0;
        }
        break;
    }
    KX200_WriteRxReg(context, 0, 7, 0xA5);
    KX200_ReadRxReg(context, 0, 7);
    return 0;
}

bool Controller_Stop(KX200_ChipContext& context)
{
    KX200_SetGPIOWord(context, 0xC039);
    return KX200_SetGPIOWord(context, 0x4034);
}

void Controller_QueryStatus(KX200_ChipContext& context)
{
    uint8_t answer[3] = {};
    Ask(context, kSorrelControllerStatus, answer);
}
