/*
 * Polls the receiver for its input format, reports it in the context and reprograms the chip when
 * the format changes. HdmiRx_DetectVideoMode makes one pass and sends it to the analog or digital
 * path by input type. The analog path tries to keep the matched timing row, then searches the
 * tables, then classifies a PC input by its frequencies, and finally averages and measures the
 * picture area over repeated polls. The digital path classifies by the measured counts and falls
 * back to the active area. The receiver record carries the state between polls, so the passes must
 * run on the same context, after HdmiRx_Init.
 */
#include "engine/usb/chip/HdmiRxModeDetect.h"

#include "engine/usb/chip/HdmiRx.h"
#include "engine/usb/chip/HdmiRxTimingSearch.h"
#include "engine/usb/chip/KX200_ChipContext.h"
#include "engine/usb/chip/KX200_Delay.h"
#include "engine/usb/chip/KX200_IsBoardListed.h"
#include "engine/usb/chip/KX200_RegisterAccess.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The largest custom or measured area taken as a format.
constexpr int32_t kMaxAreaPixels = 2764800;

// Both ends are included, so neighbouring windows that share an end both match.
bool In(int32_t value, int32_t low, int32_t high)
{
    return value >= low && value <= high;
}

uint8_t Rx(KX200_ChipContext& context, uint8_t reg)
{
    return KX200_ReadRxReg(context, 0, reg);
}

void Wx(KX200_ChipContext& context, uint8_t reg, int32_t value)
{
    // Only the low eight bits are written. Callers lean on this when they pass inverted masks or
    // values wider than a byte.
    KX200_WriteRxReg(context, 0, reg, static_cast<uint8_t>(value));
}

void SetBits(KX200_ChipContext& context, uint8_t reg, uint8_t bits)
{
    Wx(context, reg, Rx(context, reg) | bits);
}

void ClearBits(KX200_ChipContext& context, uint8_t reg, uint8_t bits)
{
    Wx(context, reg, Rx(context, reg) & ~bits);
}

// The mask drops unrelated bits that share the high register. High 0xF3 with mask 0x0F and low
// 0x20 gives 0x320, or 800. The two halves are separate reads.
int32_t Count(KX200_ChipContext& context, uint8_t high, uint8_t highMask, uint8_t low)
{
    const int32_t upper = Rx(context, high) & highMask;
    return (upper << 8) | Rx(context, low);
}

bool IsCodecModel(const KX200_ChipContext& context)
{
    return context.identity && KX200_IsBoardListed(*context.identity);
}

// A zero in any of the three fields means the format is not known. The classifiers return such a
// value when no rule applies.
struct Format {
    int32_t width = 0;
    int32_t height = 0;
    int32_t rate = 0;
    bool Known() const { return width && height && rate; }
};

// signalRate and rateFamily are not reset here, so they mean something only while signalPresent is
// set.
void ClearReportedSignal(KX200_ChipContext& context)
{
    context.signalWord = 0;
    context.interlaced = 0;
    context.audioSampleRate = 0;
    context.signalPresent = 0;
}

void ReportSignal(KX200_ChipContext& context, const Format& format, int32_t interlaced, int32_t audioRate)
{
    int32_t rate = format.rate;
    // The odd rates tell variants of a format apart inside the receiver record; outside they are
    // folded to the nominal rate, so 61 is reported as 60.
    if (rate == 59 || rate == 61)
        rate = 60;
    else if (rate == 76)
        rate = 75;
    // Width in the upper half, height in the lower: 1280x720 is 0x050002D0. ClassifyPc later
    // compares against this packing.
    context.signalWord = static_cast<uint32_t>(format.width) << 16 | static_cast<uint32_t>(format.height);
    context.signalRate = rate;
    // 24, 25 and 50 give 16, while 30, 60 and above give 1: the second range starts at 31 to leave
    // 30 out.
    context.rateFamily = (rate <= 25 || In(rate, 31, 50)) ? 16 : 1;
    context.interlaced = interlaced;
    context.audioSampleRate = audioRate;
    context.signalPresent = 1;
}

// Interlaced formats are listed by field height, 540 rather than 1080, so the size alone decides
// the flag for analog inputs.
bool IsInterlacedSize(int32_t width, int32_t height)
{
    return (width == 720 && (height == 240 || height == 288)) || (width == 768 && height == 288) ||
           ((width == 1440 || width == 1920) && height == 540);
}

// The index just past the PC table stands for the spare row in the receiver record, which holds a
// custom format. Callers must allow index == kHdmiRxPcTimingCount and nothing above it.
const HdmiRxTiming& PcRow(const HdmiRxState& rx, int index)
{
    return index < kHdmiRxPcTimingCount ? HdmiRxPcTimings[index] : rx.pcSpareTiming;
}

// The active picture area the receiver found, as start and end counts.
struct ActiveArea {
    int32_t horizontalStart;
    int32_t horizontalEnd;
    int32_t verticalStart;
    int32_t verticalEnd;
};

ActiveArea ReadActiveArea(KX200_ChipContext& context)
{
    // Each count has 12 bits, so 4095 is the highest possible value; DetectDigital tests for it.
    return {Count(context, 244, 0x0F, 243), Count(context, 246, 0x0F, 245), Count(context, 248, 0x0F, 247),
            Count(context, 250, 0x0F, 249)};
}

void WriteClockDivider(KX200_ChipContext& context, int32_t pixels)
{
    // The chip takes pixels - 1 as 12 bits: the upper eight in register 1, the lower four in the
    // upper half of register 2. For 2200 pixels 2199 is 0x897, written as 0x89 and 0x70. A total
    // above 4096 would not fit.
    Wx(context, 1, (pixels - 1) >> 4);
    Wx(context, 2, (pixels * 16 - 16) & 0xFF);
}

// The sync polarity of 0:20 as bit 0 (vertical, bit 2) and bit 1
// (horizontal, bit 5).
int32_t StatusPolarity(uint8_t status)
{
    return ((status >> 2) & 1) | (((status >> 5) & 1) << 1);
}

// 640x480 or 720x480 at 60 share their line frequency; their vertical
// sync widths (2 and 6 lines) tell them apart.
int32_t Measure480LineWidth(KX200_ChipContext& context)
{
    const uint8_t saved84 = Rx(context, 84);
    const uint8_t saved14 = Rx(context, 14);
    int32_t width = 720;
    // Each attempt reads the line count with bit 2 of register 14 in both positions; the
    // difference is the sync width. A difference of 2 means 640 and 6 means 720. Any other result
    // is tried again, and after ten attempts 720 stands.
    for (int attempt = 0; attempt < 10; ++attempt) {
        ClearBits(context, 84, 0x10);
        SetBits(context, 14, 0x08);
        uint8_t probe = Rx(context, 14) ^ 0x04;
        Wx(context, 14, probe);
        const int32_t toggled = Count(context, 91, 0x07, 92);
        Wx(context, 14, probe ^ 0x04);
        const int32_t back = Count(context, 91, 0x07, 92);
        const int32_t difference = std::abs(toggled - back);
        if (difference == 2) {
            width = 640;
            break;
        }
        if (difference == 6)
            break;
    }
    // The probe changed both registers, so their saved values must go back on every way out of the
    // loop.
    Wx(context, 84, saved84);
    Wx(context, 14, saved14);
    return width;
}

// A PC input that matched no row, by line frequency U (100 Hz) and rate V
// (0.1 Hz); later rules override earlier ones. May replace the lines kept
// for the format.
Format ClassifyPc(KX200_ChipContext& context, int32_t U, int32_t V, int32_t& lines, uint8_t status,
                  int32_t interlace, int32_t pixelsPerLine)
{
    const HdmiRxState& rx = *context.receiver;
    const bool bit2 = status & 0x04;
    const bool bit5 = status & 0x20;
    // Some rules rewrite lines, so later rules test this copy of the measured count.
    const int32_t measured = lines;
    Format f;
    auto set = [&f](int32_t w, int32_t h, int32_t r) { f = {w, h, r}; };
    const bool v50 = In(V, 490, 510);
    const bool v60 = In(V, 590, 610);
    const bool v75 = In(V, 740, 760);
    const bool v85 = In(V, 840, 860);

    // This rule looks at the line frequency alone. 750 lines at 25 Hz make 18.75 kHz, U = 187.
    // Rules further down may still replace its result.
    if (In(U, 183, 192))
        set(1280, 720, 25);
    if ((In(V, 3528, 3538) && In(U, 174, 183)) || (In(V, 2438, 2448) && In(U, 174, 184)))
        set(1280, 720, 24);
    if (In(U, 219, 229) && In(V, 139, 149))
        set(1280, 720, 30);
    if (In(U, 276, 286) && In(V, 245, 255))
        set(1920, 1080, 25);
    if (In(U, 264, 274) && In(V, 235, 245))
        set(1920, 1080, 24);
    if (In(V, 295, 305) && In(U, 332, 342))
        set(1920, 1080, 30);
    if (In(V, 295, 305) && In(U, 307, 317))
        set(3840, 1024, 30);
    if (In(U, 145, 167) && v50)
        set(720, 288, 50);
    if (!interlace && In(V, 450, 550) && In(U, 151, 161))
        set(1440, 288, 50);
    if (v50) {
        // The first two windows overlap, and the later row wins: U = 281 fits both and ends as
        // 1920x540. Reordering the rows changes results.
        const struct { int32_t low, high, w, h; } rows50[] = {
            {271, 281, 1440, 540}, {276, 286, 1920, 540},  {308, 318, 720, 576},    {370, 380, 1280, 720},
            {391, 401, 1024, 768}, {522, 532, 1280, 1024}, {558, 568, 1920, 1080}, {612, 622, 1920, 1200},
        };
        for (const auto& row : rows50)
            if (In(U, row.low, row.high))
                set(row.w, row.h, 50);
    }
    if (In(V, 540, 560) && In(U, 309, 319))
        set(768, 512, 55);
    if (In(V, 540, 560) && In(U, 358, 368))
        set(800, 600, 55);
    if (In(V, 550, 570) && In(U, 346, 356))
        set(800, 600, 56);
    if (v60 && In(U, 152, 162))
        set(720, 240, 60);
    if (!interlace && In(V, 550, 650) && In(U, 152, 162))
        set(1440, 240, 60);
    if (v60) {
        if (In(U, 332, 342))
            set(1920, 540, 60);
        if (In(U, 367, 374))
            set(1024, 600, 60);
        if (In(U, 375, 384))
            set(800, 600, 60);
        if (In(U, 481, 489))
            set(1024, 768, 60);
        if (In(U, 491, 501)) {
            set(1280, 800, 60);
            // Pinning the total to one value hides a jitter of a line. DetectAnalog compares lines
            // with the stored total and would otherwise reprogram the chip at each wobble.
            if (In(measured, 822, 824))
                lines = 823;
        }
        if (In(U, 550, 560))
            set(1440, 900, 60);
        if (In(U, 595, 605))
            set(1280, 960, 60);
        if (In(U, 635, 645) && In(measured, 1061, 1071)) {
            set(1280, 1024, 60);
            if (In(measured, 1062, 1064))
                lines = 1063;
        }
    }
    if (In(V, 589, 609) && In(U, 641, 651) && In(measured, 1075, 1085)) {
        bool wide;
        // The two widths are not separated by frequency here. A held 1680x1050 at 60 is kept, so
        // the answer does not flip between polls; without a held format the sync width of the last
        // matched row decides, 6 lines meaning 1680.
        if (rx.width == 1680 && rx.height == 1050 && rx.frameRate == 60)
            wide = true;
        else if (rx.width == 1400 && rx.height == 1050 && rx.frameRate == 60)
            wide = false;
        else
            wide = rx.matchedSyncWidth == 6;
        if (wide)
            set(1680, 1050, 60);
        else
            set(1400, 1050, 61);
        lines = 1080;
    }
    if (In(V, 589, 609) && In(U, 647, 657) && In(measured, 1084, 1094))
        set(1400, 1050, 60);
    if (In(U, 559, 569) && In(V, 690, 710))
        set(1024, 768, 70);
    if (In(U, 475, 485) && In(V, 710, 730))
        set(800, 600, 72);
    if (In(U, 373, 383) && In(V, 710, 730))
        set(640, 480, 72);
    if (v75) {
        // The windows are a line frequency range around lines times rate: 800x600 with U from 463
        // to 473 covers 46.3 to 47.3 kHz.
        const struct { int32_t low, high, w, h; } rows75[] = {
            {369, 379, 640, 480},  {388, 398, 800, 500},   {463, 473, 800, 600},  {486, 496, 832, 624},
            {558, 568, 1280, 720}, {619, 629, 1280, 800},  {669, 679, 1152, 864}, {745, 755, 1280, 960},
            {794, 804, 1280, 1024}, {700, 710, 1440, 900}, {926, 946, 1600, 1200},
        };
        for (const auto& row : rows75)
            if (In(U, row.low, row.high))
                set(row.w, row.h, 75);
    }
    if (v85) {
        const struct { int32_t low, high, w, h; } rows85[] = {
            {374, 384, 720, 400},  {427, 437, 640, 480},  {531, 541, 800, 600},   {637, 647, 1280, 720},
            {709, 719, 1280, 800}, {854, 864, 1280, 960}, {905, 915, 1280, 1024}, {798, 808, 1440, 900},
        };
        for (const auto& row : rows85)
            if (In(U, row.low, row.high))
                set(row.w, row.h, 85);
    }
    if (In(V, 550, 650) && In(U, 242, 252))
        set(640, In(measured, 415, 425) ? 384 : 400, 60);
    // Sync polarity is the only thing that separates 1440 from 1920 here: vertical bit set with
    // horizontal bit clear means 1440.
    if (In(V, 495, 505) && In(U, 274, 284))
        set(bit2 && !bit5 ? 1440 : 1920, 540, 50);

    // Applied after all rules above.
    if (In(V, 594, 604) && In(U, 296, 302) && In(measured, 495, 505))
        set(848, 480, 60);
    if (v60 && In(U, 310, 320)) {
        // A size already reported is reused, because measuring the sync width toggles receiver
        // registers and would be repeated on each poll of a running picture.
        const uint32_t reported = context.signalWord;
        if (context.signalPresent && (reported == (640u << 16 | 480) || reported == (720u << 16 | 480)))
            set(static_cast<int32_t>(reported >> 16), 480, 60);
        else
            set(Measure480LineWidth(context), 480, 60);
    }
    // The line and frame rates agree for both widths, so the pixel count per line decides: 2200
    // gives 1600, anything outside 2100 to 2300 gives 1920.
    if (v60 && In(U, 739, 759))
        set(In(pixelsPerLine, 2100, 2300) ? 1600 : 1920, 1200, 60);
    // The stored total depends on the polarity: 1111, 1118 or 1120, or 0 when both bits agree.
    // Since DetectAnalog compares it, a change of polarity alone makes it program the chip again.
    if (v60 && In(U, 660, 685)) {
        set(1920, 1080, 60);
        if (!bit2 && bit5)
            lines = 1111;
        else if (bit2 && !bit5)
            lines = In(measured, 1117, 1118) ? 1118 : 1120;
        else
            lines = 0;
    }
    if (v60 && In(U, 472, 480)) {
        // Both polarity bits set and both clear give the same size but rates 60 and 61, so a
        // change between them counts as a new format, although both are reported as 60.
        if (bit2 && bit5) {
            set(1360, 768, 60);
        } else if (!bit2 && !bit5) {
            set(1360, 768, 61);
        } else if (In(measured, 794, 796)) {
            set(1024, 768, 60);
            lines = 795;
        } else {
            bool narrow;
            // A held 1024 or 1280 is kept to stop the width flipping between polls. Without one, a
            // matched sync width of 4 lines means 1024.
            if (rx.height == 768 && rx.frameRate == 60 && (rx.width == 1024 || rx.width == 1280))
                narrow = rx.width == 1024;
            else
                narrow = rx.matchedSyncWidth == 4;
            set(narrow ? 1024 : 1280, 768, 60);
            if (narrow)
                lines = 798;
        }
    }
    if (v60 && In(U, 445, 455))
        set(1280, 720, bit2 && !bit5 ? 61 : 60);
    if (v75 && In(U, 595, 605))
        set(bit2 && bit5 ? 1024 : 1280, 768, 75);
    if (v85 && In(U, 680, 690))
        set(bit2 && bit5 ? 1024 : 1280, 768, 85);
    return f;
}

// Averages the periods of an unclassified PC input over 10 consistent
// polls, then measures its active area and takes a custom format, held in
// the context's spare PC row. Returns the held format when there is one.
Format AverageAndMeasureArea(KX200_ChipContext& context, const HdmiRxAnalogMeasurement& m, uint8_t status)
{
    HdmiRxState& rx = *context.receiver;
    // The first poll only seeds the averages. Each return without a format makes the caller report
    // no signal, so a custom format appears after ten agreeing polls at the earliest.
    if (rx.averagingCount == 0) {
        rx.averageLinePeriod = rx.linePeriodSum = m.linePeriod;
        rx.averageFramePeriod = rx.framePeriodSum = m.framePeriod;
        rx.averagingCount = 1;
        return {};
    }
    // A period more than 5 away from the running average means the input changed: the averaging
    // starts over and the held custom format is dropped with pixelsPerLine.
    if (std::abs(m.linePeriod - rx.averageLinePeriod) > 5 || std::abs(m.framePeriod - rx.averageFramePeriod) > 5) {
        rx.averagingCount = 0;
        rx.pixelsPerLine = 0;
        Wx(context, 4, 0);
        return {};
    }
    // The count stops at 10, after which the averages are frozen and later polls are compared with
    // them.
    if (rx.averagingCount <= 9) {
        rx.linePeriodSum += m.linePeriod;
        rx.framePeriodSum += m.framePeriod;
        ++rx.averagingCount;
        rx.averageLinePeriod = rx.linePeriodSum / rx.averagingCount;
        rx.averageFramePeriod = rx.framePeriodSum / rx.averagingCount;
    }
    if (rx.averagingCount < 10)
        return {};
    // A nonzero pixelsPerLine means the area was already measured. The caller stored that format
    // in the record, so it is returned without disturbing the picture with another measurement.
    if (rx.pixelsPerLine != 0)
        return {rx.width, rx.height, rx.frameRate};

    // Averaged periods of 0 would divide by zero; there is nothing to measure.
    const int32_t lineFrequency = rx.averageLinePeriod ? 1600000 / rx.averageLinePeriod : 0;
    if (lineFrequency == 0)
        return {};
    // lineFrequency is in units of 100 Hz, so 1650000 stands for a 165 MHz pixel clock. At 480 (48
    // kHz) that is 3437 pixels, cut to the multiple of eight 3432. The limit of 4000 keeps the
    // total within the 12-bit divider.
    int32_t pixels = std::min((1650000 / lineFrequency) & ~0x07, 4000);
    // Rounded to the nearest line by adding half a line period. Periods of 3333 and 2083 give 800
    // lines.
    const int32_t lines = (rx.averageFramePeriod * 1280 + rx.averageLinePeriod / 2) / rx.averageLinePeriod;
    // The resulting pixel clock in MHz: 480 * 3432 rounds to 165 and selects the last set. The
    // lower sets are reached when the limit of 4000 pixels applies, such as 240 * 4000, which is
    // 96.
    const int32_t clockClass = (lineFrequency * pixels + 5000) / 10000;
    struct { int32_t r3, r6, r7, r30, r31; } set;
    if (clockClass <= 29)
        set = {8, 8, 24, 68, 4};
    else if (clockClass <= 74)
        set = {88, 32, 48, 51, 3};
    else if (clockClass <= 99)
        set = {160, 32, 48, 17, 1};
    else
        set = {232, 48, 96, 0, 0};
    Wx(context, 3, set.r3);
    Wx(context, 5, 8);
    Wx(context, 6, set.r6);
    Wx(context, 7, set.r7);
    Wx(context, 30, set.r30);
    Wx(context, 31, set.r31);
    WriteClockDivider(context, pixels);
    for (uint8_t reg : {11, 12, 13, 8, 9, 10})
        Wx(context, reg, 128);
    // Both polarity bits are inverted before they are written.
    Wx(context, 178, 3 ^ StatusPolarity(status));
    // Register 226 holds 128 while the area is measured and returns to 0 at the end, whether or
    // not a format was accepted.
    Wx(context, 226, 128);
    Wx(context, 227, 0);

    // Raise the detection threshold until the measured start stops growing.
    int32_t threshold = 50;
    int32_t previous = 0;
    // At most five passes, with thresholds 50 to 250. Zero readings never count as a previous
    // value, so two nonzero readings are needed before the loop can stop early.
    for (;;) {
        Wx(context, 228, threshold);
        // One frame must pass before the counts reflect the new threshold.
        KX200_DelayMs(m.framePeriodMs);
        const int32_t value = (Count(context, 244, 0x0F, 243) >> 3) & 0x1FF;
        if (value != 0 && previous != 0 && value <= previous)
            break;
        if (value != 0)
            previous = value;
        if (threshold >= 250)
            break;
        threshold += 50;
    }
    // The threshold settles a little under the last one tried: stopping at 150 writes 128. Two
    // frames are then allowed before the final reading.
    Wx(context, 228, threshold - 22);
    KX200_DelayMs(2 * m.framePeriodMs);

    const ActiveArea area = ReadActiveArea(context);
    // Adding 4 and clearing three bits rounds each edge to the nearest multiple of eight: 163
    // becomes 160, 164 becomes 168.
    const int32_t activeWidth = ((area.horizontalEnd + 4) & ~0x07) - ((area.horizontalStart + 4) & ~0x07);
    const int32_t activeLines = area.verticalEnd - area.verticalStart + 1;
    // The pixel width cannot be counted from an analog signal, so a 4:3 picture is assumed: 768
    // lines give 1024. Nothing below 640 is used.
    const int32_t width = std::max((activeLines * 4 / 3 + 4) & ~0x07, 640);
    int32_t horizontalStart = area.horizontalStart;
    // The measurement ran with a trial pixel total, so the total is scaled until the picture spans
    // the assumed width. With width 1024, trial total 3432 and a measured 2608, the new total is
    // 1344. A measured width of 0 skips this and avoids dividing by zero.
    if (activeWidth != 0) {
        pixels = (width * pixels / activeWidth + 4) & ~0x07;
        horizontalStart = (area.horizontalStart * width / activeWidth + 4) & ~0x07;
    }
    Format custom;
    // If the area is refused, pixelsPerLine stays 0 and the next agreeing poll measures again. The
    // product is taken in 64 bits.
    if (width % 8 == 0 && activeLines > 1 && int64_t(width) * activeLines <= kMaxAreaPixels) {
        custom = {width, activeLines, (m.frameRate + 5) / 10};
        rx.pixelsPerLine = pixels;
        HdmiRxTiming& spare = rx.pcSpareTiming;
        // The fields not set below come from the default spare row. DetectAnalog takes the line
        // total from here, and Reprogram uses this row as its timing.
        spare = kHdmiRxSpareTiming;
        spare.setupA = 232;
        spare.setupB = 8;
        spare.setupC = 48;
        spare.setupD = 96;
        spare.totalPixels = pixels;
        spare.totalLines = lines;
        spare.horizontalStart = horizontalStart;
        spare.verticalStart = area.verticalStart + 1;
    }
    Wx(context, 226, 0);
    return custom;
}

// Sets the digitiser up for the analog format in the receiver record.
void Reprogram(KX200_ChipContext& context, bool pc, bool customHeld)
{
    HdmiRxState& rx = *context.receiver;
    // The order is a bracket: bridge bit 0 goes down first and its register is restored last,
    // while bit 7 of register 171 covers the timing writes and is dropped before the colour
    // conversion, which raises it again for itself.
    const uint8_t bridge = KX200_ReadSysReg(context, 32);
    KX200_WriteSysReg(context, 32, bridge & ~0x01);
    SetBits(context, 171, 0x80);

    const HdmiRxTiming* table = pc ? HdmiRxPcTimings : HdmiRxTvTimings;
    const HdmiRxTiming* row = nullptr;
    // The row is chosen in falling order of certainty: the matched row, then the held custom row,
    // then a row of equal size and rate.
    if (rx.matchedRow != kHdmiRxNoRow)
        row = pc ? &PcRow(rx, rx.matchedRow) : &table[rx.matchedRow];
    else if (pc && customHeld)
        row = &rx.pcSpareTiming;
    if (!row) {
        // Row 0 is the fallback when no row fits. The search runs from the end, so of several rows
        // with the same size and rate the last one is used.
        row = &table[0];
        for (int i = pc ? kHdmiRxPcTimingCount - 1 : kHdmiRxTvTimingCount - 1; i >= 1; --i) {
            if (table[i].activeWidth == rx.width && table[i].activeHeight == rx.height &&
                table[i].frameRate == rx.frameRate) {
                row = &table[i];
                break;
            }
        }
    }

    if (pc) {
        Wx(context, 3, row->setupA);
        Wx(context, 5, row->setupB);
        Wx(context, 6, row->setupC);
        Wx(context, 7, row->horizontalSyncWidth);
        Wx(context, 30, row->setupE);
        Wx(context, 31, row->setupF);
        WriteClockDivider(context, row->totalPixels);
        for (uint8_t reg : {11, 12, 13})
            Wx(context, reg, 122);
        for (uint8_t reg : {8, 9, 10})
            Wx(context, reg, 158);
        ClearBits(context, 16, 0x05);
        for (uint8_t reg : {24, 25, 26})
            Wx(context, reg, 0);
        Wx(context, 57, 0);
        Wx(context, 44, 0xCC);
    } else {
        Wx(context, 3, row->setupA);
        Wx(context, 5, row->setupB);
        Wx(context, 6, row->setupC);
        Wx(context, 7, row->setupD);
        Wx(context, 30, row->setupE);
        Wx(context, 31, row->setupF);
        WriteClockDivider(context, row->totalPixels);
        SetBits(context, 16, 0x05);
        SetBits(context, 15, 0x20);
        Wx(context, 18, 4);
        SetBits(context, 23, 0x02);
        Wx(context, 11, 128);
        Wx(context, 12, 112);
        Wx(context, 13, 128);
        for (uint8_t reg : {8, 9, 10})
            Wx(context, reg, 192);
        for (uint8_t reg : {27, 28, 29})
            Wx(context, reg, 0);
        for (uint8_t reg : {24, 25, 26})
            Wx(context, reg, 16);
        Wx(context, 45, 17);
        Wx(context, 46, 17);
        SetBits(context, 47, 0x02);
        Wx(context, 58, 12);
        Wx(context, 59, 8);
        // Computed from the values just written to registers 5 and 6, so it has to follow them.
        Wx(context, 57, Rx(context, 5) + Rx(context, 6) - 120);
        Wx(context, 44, 0x9D);
    }

    // Active window.
    ClearBits(context, 96, 0x04);
    // PC rows start one pixel earlier than their table value.
    const int32_t horizontalStart = row->horizontalStart - (pc ? 1 : 0);
    // The upper half of register 128 holds other settings and is kept; only the top four bits of
    // the start go in.
    Wx(context, 128, (Rx(context, 128) & 0xF0) | ((horizontalStart >> 8) & 0x0F));
    Wx(context, 129, horizontalStart & 0xFF);
    // Size and interlace come from the receiver record and not from the row, so the caller must
    // store the new format before calling. A width of 1280 is written as 5 and 0.
    Wx(context, 130, rx.width >> 8);
    Wx(context, 131, rx.width & 0xFF);
    Wx(context, 132, row->verticalStart);
    // Bit 5 carries the interlace flag beside the upper bits of the height.
    Wx(context, 133, (rx.height >> 8) | (rx.interlaced ? 0x20 : 0));
    if (rx.interlaced)
        ClearBits(context, 96, 0x04);
    Wx(context, 134, rx.height & 0xFF);

    if (pc && context.identity) {
        // The top four bits of the product are ignored, so the range 1328 to 1343 matches in each
        // group of 4096 products.
        const uint16_t product = context.identity->productID & 0x0FFF;
        const bool model = IsCodecModel(context) || KX200_IsAltIdentity(context) || In(product, 1328, 1343);
        // Only these low-line PC formats get bit 2 of register 96. It was cleared above, so every
        // other case leaves it off.
        if (model && ((rx.width == 768 && rx.height == 288 && rx.frameRate == 50) ||
                      (rx.width == 720 && rx.height == 288 && rx.frameRate == 50) ||
                      (rx.width == 720 && rx.height == 240 && rx.frameRate == 60)))
            SetBits(context, 96, 0x04);
    }
    if (!pc) {
        const bool slow720 = rx.width == 1280 && rx.height == 720 &&
                             (rx.frameRate == 24 || rx.frameRate == 25 || rx.frameRate == 30);
        // Replaces the 4 written with the other component registers, for 720-line formats at 24,
        // 25 and 30.
        Wx(context, 18, slow720 ? 0 : 4);
    }

    ClearBits(context, 171, 0x80);
    // Picks its RGB matrix from rx.width, another reason the record must already hold the new
    // format.
    HdmiRx_SetColorConversion(context);
    HdmiRx_AutoPhase(context);
    HdmiRx_SetPictureAdjust(context, context.brightness, context.contrast, context.saturation, context.hue,
                            static_cast<uint8_t>(context.sharpness >> 5));
    rx.formatApplied = 1;
    KX200_WriteSysReg(context, 32, bridge);
}

int32_t DetectAnalog(KX200_ChipContext& context)
{
    HdmiRxState& rx = *context.receiver;
    const bool pc = context.inputType == 3;
    HdmiRxAnalogMeasurement m;
    const uint64_t word = HdmiRx_MeasureAnalogSync(context, m);
    // The top bit of the word says whether a measurement is valid. Without it the held format, the
    // matched row and the averaging are dropped, so a returning signal is treated as new.
    if (!(word >> 63)) {
        rx.width = rx.height = rx.frameRate = rx.interlaced = 0;
        rx.totalLines = rx.syncPolarity = 0;
        rx.matchedRow = kHdmiRxNoRow;
        rx.averagingCount = 0;
        ClearReportedSignal(context);
        return 1;
    }
    const int32_t syncType = HdmiRx_SyncType(word);
    const int32_t interlace = static_cast<int32_t>((word >> 48) & 1);
    // Packed as bit 0 and bit 1, the layout of the row's syncPolarity, so the two can be compared
    // directly.
    const int32_t polarity = static_cast<int32_t>(((word >> 49) & 1) | (((word >> 50) & 1) << 1));
    const int32_t measuredLines = static_cast<int32_t>(word & 0x7FF);
    // From tenths of a hertz: 597 to 606 give 60, while 596 still gives 59.
    const int32_t rate = (m.frameRate + 3) / 10;

    // Keep the matched row while the input stays within its tolerances.
    bool keep = false;
    if (rx.matchedRow != kHdmiRxNoRow) {
        int32_t compared = measuredLines;
        int32_t comparedPolarity = polarity;
        // The row was matched on corrected line counts for these sync types, so the same
        // correction is needed before comparing. A measured 755 is compared as 750; unadjusted it
        // would miss the row's total and force a new search on each poll.
        if (syncType >= 2) {
            if (rx.matchMode == kHdmiRxMatchSpecialLines) {
                if (compared == 755)
                    compared = 750;
                else if (compared == 1130)
                    compared = 1125;
                else if (In(compared, 577, 579))
                    compared = 562;
                else if (In(compared, 271, 273))
                    compared = 262;
                else if (In(compared, 319, 321))
                    compared = 312;
            } else if (rx.matchMode == kHdmiRxMatchLinesPlusSync) {
                compared += rx.matchedSyncWidth;
            }
            // Polarity is not judged for these sync types, so the stored value is used and always
            // agrees.
            comparedPolarity = rx.syncPolarity;
        }
        // A progressive input must match the line total exactly, an interlaced one may differ by
        // 2. The rate may be off by 1, and polarity counts only for sync type 1.
        keep = std::abs(compared - rx.totalLines) <= 2 * rx.interlaceBit && std::abs(rate - rx.frameRate) <= 1 &&
               syncType == rx.syncType && interlace == rx.interlaceBit &&
               (syncType != 1 || comparedPolarity == rx.syncPolarity);
    }
    if (!keep) {
        // Stored before the search, because HdmiRx_FindTimingEntry reads both from the record.
        rx.syncType = syncType;
        rx.interlaceBit = interlace;
        rx.matchedRow = HdmiRx_FindTimingEntry(context, context.inputType, measuredLines, rate, polarity);
        Wx(context, 15, syncType >= 2 ? 32 : 8);
    }
    // For PC inputs the limit includes the spare row one past the table.
    const int rowLimit = pc ? kHdmiRxPcTimingCount : kHdmiRxTvTimingCount - 1;
    if (rx.matchedRow != kHdmiRxNoRow && rx.matchedRow > rowLimit) {
        // The only case that returns 0. The row is forgotten, so the next poll searches again.
        rx.matchedRow = kHdmiRxNoRow;
        return 0;
    }

    Format format;
    int32_t lines = measuredLines;
    bool customHeld = false;
    if (rx.matchedRow != kHdmiRxNoRow) {
        // A matched row replaces the measured values with its nominal ones, so small measuring
        // errors do not look like a new format.
        const HdmiRxTiming& row = pc ? PcRow(rx, rx.matchedRow) : HdmiRxTvTimings[rx.matchedRow];
        format = {row.activeWidth, row.activeHeight, row.frameRate};
        lines = row.totalLines;
        rx.syncPolarity = row.syncPolarity;
        rx.pixelsPerLine = row.totalPixels;
    } else if (!pc) {
        // Component inputs have no fallback beyond the table. The record keeps its last format, so
        // the same format coming back is reported without reprogramming.
        ClearReportedSignal(context);
        return 1;
    } else {
        // The polarity is read again straight from the chip, as ClassifyPc tests the raw status
        // bits. It may change lines, which is passed by reference.
        const uint8_t status = Rx(context, 20);
        format = ClassifyPc(context, m.lineFrequency, m.frameRate, lines, status, interlace, m.pixelsPerLine);
        if (!format.Known()) {
            format = AverageAndMeasureArea(context, m, status);
            customHeld = format.Known();
            // A custom format keeps the total computed when it was measured, so it stays equal
            // from poll to poll.
            if (customHeld)
                lines = rx.pcSpareTiming.totalLines;
        }
    }
    if (!format.Known()) {
        ClearReportedSignal(context);
        return 1;
    }

    rx.fractional = HdmiRx_IsFractionalRate(context);
    // The chip is set up only when size, rate or total changed, since that disturbs the picture.
    // The record is filled first because Reprogram reads it.
    if (format.width != rx.width || format.height != rx.height || format.rate != rx.frameRate ||
        lines != rx.totalLines) {
        rx.width = format.width;
        rx.height = format.height;
        rx.frameRate = format.rate;
        rx.totalLines = lines;
        rx.interlaced = IsInterlacedSize(format.width, format.height) ? 1 : 0;
        rx.audioSampleRate = 48000;
        Reprogram(context, pc, customHeld);
    }
    // Reported on every successful poll, changed or not. The audio rate of an analog input is
    // always given as 48000, in Hz.
    ReportSignal(context, format, rx.interlaced, 48000);
    return 1;
}

// A digital input by total lines T, active width W, rate V (0.1 Hz),
// interlace I and pixels per line P; later rules override earlier ones.
Format ClassifyDigital(int32_t T, int32_t W, int32_t V, int32_t I, int32_t P)
{
    Format f;
    auto set = [&f](int32_t w, int32_t h, int32_t r) { f = {w, h, r}; };
    // The rate rounded from tenths, for rules that accept any rate: 599 becomes 60.
    const int32_t rounded = (V + 5) / 10;
    // 1440 counted pixels are taken as 720 when the input is interlaced, and stay 1440 when it is
    // progressive. The rate is implied by the line total and not checked.
    if (In(T, 262, 263) && (W == 720 || W == 1440))
        set(W == 1440 && !I ? 1440 : 720, 240, 60);
    if (In(T, 312, 313) && (W == 720 || W == 1440))
        set(W == 1440 && !I ? 1440 : 720, 288, 50);
    if (W == 720) {
        if (T == 525)
            set(720, 480, 60);
        if (T == 625)
            set(720, 576, 50);
        if (T == 446)
            set(720, 400, 85);
    }
    if (T == 654 && W == 832)
        set(832, 624, 75);
    if (In(W, 1275, 1285)) {
        if (In(T, 745, 755)) {
            // Inside one line total the rate window picks the format: T = 750 gives 30, 25 or 24
            // here, and 60 or 50 in the wider window below.
            if (In(V, 295, 305))
                set(1280, 720, 30);
            if (In(V, 245, 255))
                set(1280, 720, 25);
            if (In(V, 235, 245))
                set(1280, 720, 24);
        }
        if (In(T, 773, 783) && In(V, 585, 595))
            set(1280, 720, 59);
        if (In(T, 735, 765)) {
            if (In(V, 595, 605))
                set(1280, 720, 60);
            if (In(V, 495, 505))
                set(1280, 720, 50);
        }
    }
    if (In(W, 1915, 1925)) {
        // About 562 total lines with 1920 active pixels is one field of an interlaced picture, so
        // it is listed with height 540.
        if (In(T, 547, 577)) {
            if (In(V, 1195, 1205))
                set(1920, 540, 120);
            if (In(V, 595, 605))
                set(1920, 540, 60);
            if (In(V, 495, 505))
                set(1920, 540, 50);
        }
        if (In(T, 1110, 1140)) {
            if (In(V, 235, 245))
                set(1920, 1080, 24);
            if (In(V, 295, 305))
                set(1920, 1080, 30);
            if (In(V, 245, 255))
                set(1920, 1080, 25);
            if (In(V, 595, 605))
                set(1920, 1080, 60);
            if (In(V, 495, 505))
                set(1920, 1080, 50);
        }
        // A line total of 0 is accepted as unknown here, and the rate then comes from the
        // measurement. The rules below that do the same set the nominal size for a width within 5
        // pixels.
        if (T == 0 || In(T, 1075, 1085))
            set(1920, 1080, rounded);
    }
    if (In(W, 1361, 1371) && (T == 0 || In(T, 763, 773)))
        set(1368, 768, rounded);
    if (In(W, 1435, 1445) && (T == 0 || In(T, 895, 905)))
        set(1440, 900, rounded);
    if (In(W, 955, 965) && (T == 0 || In(T, 535, 545)))
        set(960, 540, rounded);
    if (In(W, 635, 645)) {
        if (In(T, 510, 540) && In(V, 595, 605))
            set(640, 480, 60);
        if (In(T, 505, 535) && In(V, 712, 728))
            set(640, 480, 72);
        if (In(T, 485, 515) && In(V, 745, 755))
            set(640, 480, 75);
        if (In(T, 494, 524) && In(V, 845, 855))
            set(640, 480, 85);
    }
    if (In(W, 795, 805)) {
        // Several total windows overlap, so the rate window makes the choice: T = 628 with V = 600
        // gives 60, and T = 625 with V = 750 gives 75.
        const struct { int32_t tl, th, vl, vh, r; } rows[] = {
            {610, 640, 555, 565, 56}, {613, 643, 595, 605, 60}, {651, 681, 715, 725, 72},
            {610, 640, 745, 755, 75}, {705, 735, 745, 755, 76}, {616, 646, 845, 855, 85},
        };
        for (const auto& row : rows)
            if (In(T, row.tl, row.th) && In(V, row.vl, row.vh))
                set(800, 600, row.r);
    }
    if (In(W, 1019, 1029)) {
        if (In(T, 789, 819) && In(V, 495, 505))
            set(1024, 768, 50);
        if (In(T, 791, 821) && In(V, 595, 605))
            set(1024, 768, 60);
        if (In(T, 791, 821) && In(V, 695, 705))
            set(1024, 768, 70);
        if (In(T, 785, 815) && In(V, 745, 755))
            set(1024, 768, 75);
        if (In(T, 609, 639) && In(V, 595, 605))
            set(1024, 600, 60);
    }
    if (In(W, 1033, 1043) && In(T, 801, 811) && In(V, 595, 605))
        set(1024, 768, 60);
    if (In(W, 1019, 1029) && In(T, 793, 823) && In(V, 845, 855))
        set(1024, 768, 85);
    if (In(W, 1059, 1069) && In(T, 609, 639) && In(V, 595, 605))
        set(1064, 600, 60);
    if (In(W, 1275, 1285)) {
        if (In(T, 575, 625) && In(V, 295, 305))
            set(1280, 600, 30);
        if (In(V, 595, 605)) {
            if (In(T, 783, 813))
                set(1280, 768, 60);
            if (In(T, 816, 846))
                set(1280, 800, 60);
            if (In(T, 985, 1015))
                set(1280, 960, 60);
        }
        if (In(T, 1042, 1072) && In(V, 495, 505))
            set(1280, 1024, 50);
        // Same line totals, told apart by rate: T = 1066 gives 60 for V = 600 and 75 for V = 750.
        if (In(T, 1061, 1071) && In(V, 595, 605))
            set(1280, 1024, 60);
        if (In(T, 1077, 1087) && In(V, 585, 594))
            set(1280, 1024, 59);
        if (In(T, 1061, 1071) && In(V, 744, 754))
            set(1280, 1024, 75);
        if (In(T, 1067, 1077) && In(V, 844, 854))
            set(1280, 1024, 85);
    }
    // The pixel total separates two timings of the same size: 1776 pixels per line gets 61, which
    // is stored as a distinct format and reported as 60.
    if (In(V, 595, 605) && In(T, 790, 800) && In(W, 1355, 1365))
        set(1360, 768, In(P, 1771, 1781) ? 61 : 60);
    if (In(W, 1147, 1157) && In(T, 895, 905) && In(V, 745, 755))
        set(1152, 864, 75);
    if (In(W, 1395, 1405)) {
        // A counted width near 1400 is set as 1392.
        if (In(T, 1075, 1094) && In(V, 595, 605))
            set(1392, 1050, 60);
        if (In(T, 1084, 1104) && In(V, 745, 755))
            set(1392, 1050, 75);
        if (In(T, 1084, 1104) && In(V, 845, 855))
            set(1392, 1050, 85);
    }
    if (In(W, 1435, 1445)) {
        if (In(T, 552, 562) && In(V, 495, 505))
            set(1440, 540, 50);
        if (In(T, 929, 939) && In(V, 595, 605))
            set(1440, 900, 60);
    }
    if (In(W, 1675, 1685) && In(T, 1070, 1090)) {
        // The rate windows are a full hertz either way, wider than the half hertz used by most
        // rules above.
        if (In(V, 490, 510))
            set(1680, 1050, 50);
        if (In(V, 590, 610))
            set(1680, 1050, 60);
    }
    if (In(W, 1595, 1605)) {
        if (In(T, 1211, 1231) && In(V, 290, 310))
            set(1600, 1200, 30);
        if (In(T, 1228, 1248) && In(V, 490, 510))
            set(1600, 1200, 50);
        if (In(T, 1240, 1260) && In(V, 590, 610))
            set(1600, 1200, 60);
    }
    if (In(W, 1915, 1925)) {
        if (In(T, 1211, 1231) && In(V, 290, 310))
            set(1920, 1200, 30);
        if (In(T, 1225, 1260) && In(V, 490, 510))
            set(1920, 1200, 50);
        if (In(T, 1225, 1260) && In(V, 590, 610))
            set(1920, 1200, 60);
    }
    if (In(W, 2043, 2053) && In(T, 1548, 1568) && In(V, 290, 310))
        set(2048, 1536, 30);
    return f;
}

int32_t DetectDigital(KX200_ChipContext& context)
{
    HdmiRxState& rx = *context.receiver;
    HdmiRxDigitalMeasurement m;
    const uint64_t word = HdmiRx_MeasureDigitalSync(context, m);
    if (!(word >> 63)) {
        // Setting the size to 0 also arms the restart of the video path for the next format found.
        rx.width = rx.height = rx.frameRate = rx.interlaced = 0;
        rx.totalLines = rx.activeWidth = 0;
        ClearReportedSignal(context);
        return 1;
    }
    // Fields of the measurement word: lines in bits 0-10, pixels per line in 16-31, active width
    // in 32-44, rate in 48-59 and interlace in bit 62.
    const int32_t T = static_cast<int32_t>(word & 0x7FF);
    const int32_t P = static_cast<int32_t>((word >> 16) & 0xFFFF);
    const int32_t W = static_cast<int32_t>((word >> 32) & 0x1FFF);
    const int32_t V = static_cast<int32_t>((word >> 48) & 0xFFF);
    const int32_t I = static_cast<int32_t>((word >> 62) & 1);

    Format format = ClassifyDigital(T, W, V, I, P);
    if (!format.Known()) {
        // Measure the active area of an unlisted format.
        Wx(context, 226, 128);
        Wx(context, 227, 8);
        Wx(context, 228, 0);
        Rx(context, 108);
        Rx(context, 109);
        // The area counts need one frame with the new settings before they are read.
        KX200_DelayMs(m.framePeriodMs);
        const ActiveArea area = ReadActiveArea(context);
        // An end of 4095 is the limit of the 12-bit count, so the counted width is used in its
        // place.
        const int32_t areaWidth = area.horizontalEnd == 4095 ? W
                                                             : ((area.horizontalEnd + 4) & ~0x07) -
                                                                   ((area.horizontalStart + 4) & ~0x07);
        const int32_t width = areaWidth & ~0x07;
        const int32_t height = area.verticalEnd - area.verticalStart + 1;
        // The area must agree with the counted active width, both cut to multiples of eight,
        // before an unlisted format is accepted. This keeps a dark or partial picture from being
        // taken as a smaller format.
        if (width == (W & ~0x07) && width > 0 && height > 1 && int64_t(width) * height <= kMaxAreaPixels)
            format = {width, height, (V + 5) / 10};
    }
    // Stored even when the format stays unknown.
    rx.totalLines = T;
    rx.activeWidth = W;
    if (!format.Known()) {
        ClearReportedSignal(context);
        return 1;
    }

    // Compared before the record is overwritten; the colour conversion at the end depends on the
    // answer.
    const bool newFormat = format.width != rx.width || format.height != rx.height || format.rate != rx.frameRate;
    if (newFormat) {
        // The first format after no signal restarts the receiver's video path.
        if (rx.width == 0 && rx.height == 0) {
            // Bit 4 is pulsed and the other bits are kept. The test above needs the old size, so
            // this comes before the new one is stored.
            KX200_WriteRxReg(context, 2, 7, KX200_ReadRxReg(context, 2, 7) | 0x10);
            KX200_WriteRxReg(context, 2, 7, KX200_ReadRxReg(context, 2, 7) & ~0x10);
        }
        rx.width = format.width;
        rx.height = format.height;
        rx.frameRate = format.rate;
        rx.fractional = HdmiRx_IsFractionalRate(context);
        rx.interlaced = I;
    }

    int32_t audioRate = 48000;
    // The status is read only where digital audio is taken from the receiver on boards that are
    // not listed; all others report 48000. Unlike HdmiRx_GetAudioSampleRate, these values are in
    // Hz.
    if (!context.analogAudioFlag && !IsCodecModel(context)) {
        const uint8_t status = KX200_ReadRxReg(context, 2, 155) & 0xF0;
        audioRate = status == 0xC0 ? 32000 : status == 0 ? 44100 : 48000;
    }
    rx.audioSampleRate = audioRate;
    ReportSignal(context, format, rx.interlaced, audioRate);

    int32_t colourSpace = 0;
    // Bit 3 of 2:11 decides whether 2:72 is used. Without it a listed board keeps the colour space
    // it had and any other falls back to 0, which the conversion treats as RGB.
    if (KX200_ReadRxReg(context, 2, 11) & 0x08) {
        const uint8_t avi = KX200_ReadRxReg(context, 2, 72) & 0x60;
        colourSpace = avi == 0x40 ? 2 : avi == 0x20 ? 1 : 0;
    } else if (IsCodecModel(context)) {
        colourSpace = rx.inputColourSpace;
    }
    // A new format needs the conversion again even in the same colour space, since the RGB matrix
    // depends on the width. The colour space is stored first because the conversion reads it.
    if (colourSpace != rx.inputColourSpace || newFormat) {
        rx.inputColourSpace = colourSpace;
        HdmiRx_SetColorConversion(context);
        rx.formatApplied = 1;
    }
    return 1;
}

} // namespace

// Toggles bit 2 of register 14 and compares the line count with the total: the missing lines are
// the sync width. A difference seen three times is the answer, so with 806 lines three readings of
// 800 give 6. Without such agreement the last difference is returned, which may be 0.
int32_t HdmiRx_MeasureVSyncWidth(KX200_ChipContext& context, int32_t lines, int32_t rate)
{
    const uint8_t saved84 = Rx(context, 84);
    const uint8_t saved14 = Rx(context, 14);
    Wx(context, 84, saved84 & ~0x10);
    uint8_t probe = saved14 | 0x08;
    Wx(context, 14, probe);

    int32_t recorded[40] = {};
    int32_t recordedCount = 0;
    int32_t emptyAttempts = 0;
    int32_t result = -1;
    int32_t last = 0;
    bool firstReading = true;
    // More reads per attempt for slower counts of frames: 33 at 60 Hz. An implausible rate gives a
    // single read and avoids a division by zero.
    const int32_t reads = rate > 0 && rate <= 2000 ? std::max(2000 / rate, 1) : 1;
    for (int attempt = 0; attempt < 150 && result < 0; ++attempt) {
        probe ^= 0x04;
        Wx(context, 14, probe);
        int32_t reading = Count(context, 91, 0xFF, 92);
        // Repeats only while the count still equals the total within a line, giving the toggled
        // bit time to show; a zero or a real difference ends it at once.
        for (int i = 1; i < reads && std::abs(reading - lines) <= 1 && reading != 0; ++i)
            reading = Count(context, 91, 0xFF, 92);
        // A count that stayed within a line of the total never changed.
        if (reading != 0 && std::abs(reading - lines) <= 1)
            reading = lines;
        // A zero count ends the search. If it comes at the very first reading the result is lines
        // - 1.
        if (reading == 0) {
            if (firstReading)
                last = lines - 1;
            break;
        }
        firstReading = false;
        const int32_t difference = std::abs(lines - reading);
        last = difference;
        // Only 1 to 39 lines count as a sync width, which also keeps the index inside recorded.
        // The search gives up after 20 readings without three alike, or after 11 attempts without
        // any usable one.
        if (difference >= 1 && difference <= 39) {
            if (++recorded[difference] == 3)
                result = difference;
            else if (++recordedCount >= 20)
                break;
        } else if (recordedCount == 0 && ++emptyAttempts >= 11) {
            break;
        }
    }
    // Both registers are restored whichever way the loop ended.
    Wx(context, 84, saved84);
    Wx(context, 14, saved14);
    return result >= 0 ? result : last;
}

uint16_t HdmiRx_FindTimingEntry(KX200_ChipContext& context, int32_t inputType, int32_t lines, int32_t rate,
                                int32_t polarity)
{
    HdmiRxState& rx = *context.receiver;
    // Zero lines or rate cannot match, and returning here skips the register probing.
    if (lines == 0 || rate == 0)
        return kHdmiRxNoRow;
    int32_t width = HdmiRx_MeasureVSyncWidth(context, lines, rate);
    int32_t mode = kHdmiRxMatchExact;
    // For sync types of 2 and above the counts can include the sync lines. A measured 755 lines
    // with width 9 is searched as 750 with width 5. If no width could be measured, the search is
    // told through the mode instead.
    if (rx.syncType >= 2) {
        if (width != 0) {
            mode = kHdmiRxMatchSyncMeasured;
            const struct { int32_t lines, width, toLines, toWidth; } special[] = {
                {1130, 9, 1125, 5}, {755, 9, 750, 5}, {578, 19, 562, 5}, {272, 6, 262, 3}, {320, 6, 312, 3},
            };
            for (const auto& s : special) {
                if (std::abs(lines - s.lines) <= 1 && std::abs(width - s.width) <= 1) {
                    mode = kHdmiRxMatchSpecialLines;
                    lines = s.toLines;
                    width = s.toWidth;
                    break;
                }
            }
        } else {
            mode = kHdmiRxMatchLinesPlusSync;
        }
    }
    // Remembered for DetectAnalog, which must correct later measurements in the same way to
    // recognise the row again.
    rx.matchMode = mode;
    // Only the PC search gets the spare row, so a custom format can be matched like a table row
    // once it has been measured.
    const uint32_t found =
        inputType == 3 ? HdmiRx_SearchTimingTable(HdmiRxPcTimings, kHdmiRxPcTimingCount, lines, rate, polarity,
                                                  width, mode, rx.interlaceBit, &rx.pcSpareTiming)
                       : HdmiRx_SearchTimingTable(HdmiRxTvTimings, kHdmiRxTvTimingCount, lines, rate, polarity,
                                                  width, mode, rx.interlaceBit);
    if (found == kHdmiRxNoTimingMatch)
        return kHdmiRxNoRow;
    const uint32_t index = found & 0xFFFF;
    // An index equal to the PC table size is allowed: it names the spare row.
    if (index > static_cast<uint32_t>(kHdmiRxPcTimingCount))
        return kHdmiRxNoRow;
    const HdmiRxTiming& row = inputType == 3 ? PcRow(rx, static_cast<int>(index)) : HdmiRxTvTimings[index];
    // Kept as the tie-breaker for ClassifyPc and for the line correction in DetectAnalog.
    rx.matchedSyncWidth = row.verticalSyncWidth;
    return static_cast<uint16_t>(index);
}

int32_t HdmiRx_AutoPhase(KX200_ChipContext& context)
{
    if (context.inputType != 2 && context.inputType != 3)
        return 0;
    // The field and register 4 are cleared together, because HdmiRx_SetupAnalogFrontEnd loads the
    // register from the field.
    context.receiver->samplingPhase = 0;
    Wx(context, 4, 0);
    return 0;
}

int32_t HdmiRx_DetectVideoMode(KX200_ChipContext& context)
{
    // One poll, to be repeated by the caller: averaging and row keeping build on earlier calls. An
    // input type outside 0 to 3 returns 1 and changes nothing.
    if (context.inputType == 2 || context.inputType == 3)
        return DetectAnalog(context);
    if (context.inputType == 0 || context.inputType == 1)
        return DetectDigital(context);
    return 1;
}
