/*
 * Turns the receiver's sync counters into frequencies and line counts, and looks up the timing row
 * that fits them. Each measuring function clears its output structure, reads the counters and
 * returns a packed word whose bit 63 is set on success; on failure the word is 0 and the structure
 * stays zeroed. Measured rates are in 0.1 Hz while the table search compares whole Hz, so a caller
 * has to convert between the two. The search itself touches no registers and depends only on its
 * arguments.
 */
#include "engine/usb/chip/HdmiRxTimingSearch.h"

#include "engine/usb/chip/KX200_ChipContext.h"
#include "engine/usb/chip/KX200_RegisterAccess.h"

#include <algorithm>
#include <cstdlib>

namespace {

bool RowMatches(const HdmiRxTiming& row, int32_t lines, int32_t rate, int32_t polarity, int32_t syncWidth,
                int32_t matchMode, int32_t interlace, int32_t tolerance)
{
    // Copying the caller's polarity makes the later comparison true, so polarity counts only in
    // exact mode on the first pass.
    const int32_t rowPolarity = (matchMode != kHdmiRxMatchExact || tolerance > 0) ? polarity : row.syncPolarity;
    int32_t width = syncWidth;
    int32_t compared = lines;
    // The count here leaves out the sync lines, so each row adds its own: 1120 counted lines fit a
    // row with 1125 total lines and a sync width of 5.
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
    // The wider pass runs only when the first finds nothing, so an exact rate wins over a near
    // one.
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
        // Two matches ending at row 7 give 0x80020007. The no-match value has bit 31 set too, so
        // test for that value before testing the bit.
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
    // The period decides, since the truncated rate is too coarse: 2084 and 2086 both give 599, but
    // only 2086 exceeds 2085 and counts as fractional. A 50 Hz rate falls in none of the ranges.
    return (rate >= 1191 && rate <= 1209 && period > 1042) || (rate >= 591 && rate <= 609 && period > 2085) ||
                   (rate >= 291 && rate <= 309 && period > 4173) || (rate >= 236 && rate <= 244 && period > 5216)
               ? 1
               : 0;
}

uint64_t HdmiRx_MeasureAnalogSync(KX200_ChipContext& context, HdmiRxAnalogMeasurement& measurement)
{
    measurement = {};
    KX200_WriteRxReg(context, 0, 14, 0x40);
    const uint8_t status = KX200_ReadRxReg(context, 0, 20);
    KX200_ReadRxReg(context, 0, 21);
    uint64_t syncType = 0;
    if ((status & 0x02) && !(status & 0x90))
        syncType = 3;
    else if ((status & 0x80) && !(status & 0x10))
        syncType = 2;
    else if ((status & 0x90) == 0x90)
        syncType = 1;
    if (syncType == 0) {
        KX200_WriteRxReg(context, 0, 17, 32);
        return 0;
    }

    int32_t linePeriod = ((KX200_ReadRxReg(context, 0, 87) & 0x3F) << 8) | KX200_ReadRxReg(context, 0, 88);
    if (syncType >= 2) {
        // The floor of 1024 keeps the value for register 17 at 8 or more, and it also caps the
        // reported line frequency at 1562.
        linePeriod = std::max(linePeriod, 1024);
        KX200_WriteRxReg(context, 0, 17, static_cast<uint8_t>(linePeriod >> 7));
    }
    const int32_t framePeriod = ((KX200_ReadRxReg(context, 0, 89) & 0x3F) << 8) | KX200_ReadRxReg(context, 0, 90);
    const int32_t lines = ((KX200_ReadRxReg(context, 0, 91) & 0x07) << 8) | KX200_ReadRxReg(context, 0, 92);
    measurement.linePeriod = linePeriod;
    measurement.framePeriod = framePeriod;
    measurement.totalLines = lines;
    // A period count of 0 (nothing measured) would divide by zero: its
    // frequency and everything derived from it read 0.
    measurement.lineFrequency = linePeriod ? 1600000 / linePeriod : 0;
    measurement.frameRate = framePeriod ? 1250000 / framePeriod : 0;
    measurement.framePeriodMs = (2 * framePeriod + 126) / 125;
    // The pixels a 165 MHz clock fits into one line, rounded down to a multiple of 8: line
    // frequency 675 gives 2444, then 2440.
    measurement.pixelsPerLine = measurement.lineFrequency ? (1650000 / measurement.lineFrequency) & ~0x07 : 0;

    // The interlace bit must hold over up to three readings.
    bool interlaced = KX200_ReadRxReg(context, 0, 95) & 0x02;
    for (int reading = 1; interlaced && reading < 3; ++reading)
        interlaced = KX200_ReadRxReg(context, 0, 95) & 0x02;

    return (uint64_t(1) << 63) | (syncType << 52) | (uint64_t((status >> 5) & 1) << 50) |
           (uint64_t((status >> 2) & 1) << 49) | (uint64_t(interlaced) << 48) |
           (uint64_t(measurement.frameRate & 0xFFFF) << 32) | (uint64_t(measurement.lineFrequency & 0xFFFF) << 16) |
           uint64_t(lines & 0x7FF);
}

uint64_t HdmiRx_MeasureDigitalSync(KX200_ChipContext& context, HdmiRxDigitalMeasurement& measurement)
{
    measurement = {};
    if ((KX200_ReadRxReg(context, 0, 85) & 0x3C) != 0x3C)
        return 0;
    int32_t pixels = ((KX200_ReadRxReg(context, 0, 106) & 0x0F) << 8) | KX200_ReadRxReg(context, 0, 107);
    // The pixel count is scaled back only while this bit is set; with code 6, a reading of 3300
    // becomes 2200.
    if (KX200_ReadRxReg(context, 1, 1) & 0x04) {
        switch (KX200_ReadRxReg(context, 2, 71) & 0x0F) {
        case 5:
            pixels = pixels * 4 / 5;
            break;
        case 6:
            pixels = pixels * 2 / 3;
            break;
        case 7:
            pixels /= 2;
            break;
        default:
            break;
        }
    }
    const int32_t linePeriod = ((KX200_ReadRxReg(context, 0, 87) & 0x3F) << 8) | KX200_ReadRxReg(context, 0, 88);
    const int32_t framePeriod = ((KX200_ReadRxReg(context, 0, 89) & 0x3F) << 8) | KX200_ReadRxReg(context, 0, 90);
    const int32_t lines = ((KX200_ReadRxReg(context, 0, 91) & 0x07) << 8) | KX200_ReadRxReg(context, 0, 92);
    const int32_t width = ((KX200_ReadRxReg(context, 2, 41) & 0x1F) << 8) | KX200_ReadRxReg(context, 2, 40);
    const int32_t lineFrequency = linePeriod ? 1600000 / linePeriod : 0;
    const int32_t rate = framePeriod ? 1250000 / framePeriod : 0;

    // Stable: the line count reads the same twice (bit 0 aside) and agrees
    // with line frequency and frame rate.
    const bool sameLines = (lines & 0xFE) == (KX200_ReadRxReg(context, 0, 92) & 0xFE);
    // The line count is taken as one short of the total: 1124 lines at line frequency 675 give
    // 675000 / 1125 = 600, that is 60.0 Hz. A zero line period gives 0 here and so fails against
    // every rate the range accepts.
    const int32_t computedRate = lineFrequency * 1000 / (lines + 1);
    if (!sameLines || std::abs(computedRate - rate) > 5 || rate < 200 || rate > 1500 || lines <= 149)
        return 0;

    // The interlace status of 0:95 bit 1, as for analog inputs.
    const bool interlaced = KX200_ReadRxReg(context, 0, 95) & 0x02;
    measurement.pixelsPerLine = pixels;
    measurement.totalLines = lines;
    measurement.lineFrequency = lineFrequency;
    measurement.frameRate = rate;
    measurement.framePeriodMs = (2 * framePeriod + 126) / 125;
    return (uint64_t(1) << 63) | (uint64_t(interlaced) << 62) | (uint64_t(rate & 0xFFF) << 48) |
           (uint64_t(width & 0x1FFF) << 32) | (uint64_t(pixels & 0xFFFF) << 16) | uint64_t(lines & 0x7FF);
}
