#include "engine/usb/chip/KX200_ControllerLink.h"

#include "engine/usb/chip/KX200_RegisterAccess.h"

#include <cstring>
#include <vector>

namespace {

bool IsDirectTarget(uint8_t target)
{
    return target == kKX200SDDecoder || target == kKX200SystemRegisters || target == kKX200Receiver;
}

} // namespace

bool Controller_Transfer(KX200_ChipContext& context, uint8_t target, uint32_t writeLength, const uint8_t* writeData,
                         uint32_t readLength, uint8_t* readBuffer, uint32_t* remaining)
{
    if (remaining)
        *remaining = writeLength;
    if (writeLength > 68 || readLength > 64)
        return false;
    if (writeLength > 0) {
        bool written;
        if (readLength > 0) {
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
