#include "engine/usb/chip/HdmiRxTimingSearch.h"

#include "engine/usb/chip/KX200_ChipContext.h"
#include "engine/usb/chip/KX200_RegisterAccess.h"

#include <cstdlib>

namespace {

bool RowMatches(const HdmiRxTiming& row, int32_t lines, int32_t rate, int32_t polarity, int32_t syncWidth,
                int32_t matchMode, int32_t interlace, int32_t tolerance)
{
    const int32_t rowPolarity = (matchMode != kHdmiRxMatchExact || tolerance > 0) ? polarity : row.syncPolarity;
    int32_t width = syncWidth;
    int32_t compared = lines;
    if (matchMode == kHdmiRxMatchLinesPlusSync) {
        width = row.verticalSyncWidth;
        compared = lines + width;
    }
    const int32_t slack = interlace ? 1 : 0;
    return std::abs(row.verticalSyncWidth - width) <= slack && std::abs(row.frameRate - rate) <= tolerance &&
           row.interlaced == interlace && rowPolarity == polarity && std::abs(row.totalLines - compared) <= slack;
}

} // namespace

uint32_t HdmiRx_SearchTimingTable(const HdmiRxTiming* table, int rowCount, int32_t lines, int32_t rate,
                                  int32_t polarity, int32_t syncWidth, int32_t matchMode, int32_t interlace,
                                  const HdmiRxTiming* spare)
{
    const int total = rowCount + (spare ? 1 : 0);
    for (int32_t tolerance = 0; tolerance <= 1; ++tolerance) {
        uint32_t matches = 0;
        uint32_t last = 0;
        for (int i = 0; i < total; ++i) {
            const HdmiRxTiming& row = i < rowCount ? table[i] : *spare;
            if (RowMatches(row, lines, rate, polarity, syncWidth, matchMode, interlace, tolerance)) {
                ++matches;
                last = static_cast<uint32_t>(i);
            }
        }
        if (matches == 1)
            return last;
        if (matches > 1)
            return kHdmiRxSeveralMatches | ((matches & 0x7FFF) << 16) | last;
    }
    return kHdmiRxNoTimingMatch;
}

int32_t HdmiRx_IsFractionalRate(KX200_ChipContext& context)
{
    if (context.inputType == 3)
        return 0;
    const int32_t period = ((KX200_ReadRxReg(context, 0, 89) & 0x3F) << 8) | KX200_ReadRxReg(context, 0, 90);
    if (period == 0)
        return 0;
    const int32_t rate = 1250000 / period;
    return (rate >= 1191 && rate <= 1209 && period > 1042) || (rate >= 591 && rate <= 609 && period > 2085) ||
                   (rate >= 291 && rate <= 309 && period > 4173) || (rate >= 236 && rate <= 244 && period > 5216)
               ? 1
               : 0;
}
