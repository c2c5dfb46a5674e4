#include "engine/usb/chip/HdmiRx.h"

#include "engine/usb/chip/KX200_ChipContext.h"
#include "engine/usb/chip/KX200_RegisterAccess.h"

namespace {

struct AudioRateRow {
    uint32_t count;
    int32_t rate;
};

constexpr AudioRateRow kAudioRates[] = {
    {6711, 320}, {4870, 441}, {4474, 480}, {2435, 882}, {2237, 960}, {1217, 1764}, {1118, 1920},
};

} // namespace

int32_t HdmiRx_AudioRateFromCount(uint32_t count)
{
    if (count >= 6681 && count <= 6741)
        return 320;
    for (const AudioRateRow& row : kAudioRates) {
        const uint32_t distance = count > row.count ? count - row.count : row.count - count;
        if (distance <= 30)
            return row.rate;
    }
    return kHdmiRxNoAudioRate;
}

int32_t HdmiRx_GetAudioSampleRate(KX200_ChipContext& context)
{
    const uint32_t low = KX200_ReadRxReg(context, 2, 17);
    const uint32_t high = KX200_ReadRxReg(context, 2, 18);
    return HdmiRx_AudioRateFromCount((high << 8) | low);
}
