/*
 * Drives the receiver through banked register accesses: bring-up, output routing, colour
 * conversion, picture controls and the audio rate count. HdmiRx_Init clears the detection record,
 * loads the common registers, then branches by input type and ends with a blocking wait.
 * HdmiRx_SetColorConversion writes a fresh coefficient block and hands over to
 * HdmiRx_SetPictureAdjust, which reads it back as the base for the user's settings. The two share
 * the base and working blocks in the receiver record, and a mark in the block's last byte tells a
 * fresh block from an adjusted one. The context's receiver pointer must be set before those calls,
 * since it is dereferenced unchecked.
 */
#include "engine/usb/chip/HdmiRx.h"

#include "engine/usb/chip/KX200_ChipContext.h"
#include "engine/usb/chip/KX200_ChipSetup.h"
#include "engine/usb/chip/KX200_Delay.h"
#include "engine/usb/chip/KX200_IsBoardListed.h"
#include "engine/usb/chip/KX200_RegisterAccess.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

namespace {

// One rate, in units of 100 Hz, and the count at the centre of its window.
struct AudioRateRow {
    uint32_t count;
    int32_t rate;
};

// Count times rate is nearly constant (6711 * 320 and 4474 * 480 are both 2147520), so a higher
// rate gives a lower count. The closest centres, 1217 and 1118, lie 99 apart, so windows of 30
// either way cannot overlap and the row order does not matter.
constexpr AudioRateRow kAudioRates[] = {
    {6711, 320}, {4870, 441}, {4474, 480}, {2435, 882}, {2237, 960}, {1217, 1764}, {1118, 1920},
};

} // namespace

int32_t HdmiRx_AudioRateFromCount(uint32_t count)
{
    if (count >= 6681 && count <= 6741)
        return 320;
    for (const AudioRateRow& row : kAudioRates) {
        // The counts are unsigned, so the smaller is taken from the larger; a plain difference
        // would wrap. A count of 4880 is 10 from 4870 and gives 441.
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
    // High 0x13 and low 0x06 make 0x1306, which is 4870 and gives 441.
    return HdmiRx_AudioRateFromCount((high << 8) | low);
}

namespace {

void SetBits(KX200_ChipContext& context, uint8_t bank, uint8_t reg, uint8_t bits)
{
    KX200_WriteRxReg(context, bank, reg, KX200_ReadRxReg(context, bank, reg) | bits);
}

void ClearBits(KX200_ChipContext& context, uint8_t bank, uint8_t reg, uint8_t bits)
{
    KX200_WriteRxReg(context, bank, reg, KX200_ReadRxReg(context, bank, reg) & ~bits);
}

// keep names the bits that survive, and bits is then ORed in without being masked. With keep 0x0F
// and bits 0x60, a register holding 0x95 becomes 0x65.
void Merge(KX200_ChipContext& context, uint8_t bank, uint8_t reg, uint8_t keep, uint8_t bits)
{
    KX200_WriteRxReg(context, bank, reg, (KX200_ReadRxReg(context, bank, reg) & keep) | bits);
}

void SetBridgeBit4(KX200_ChipContext& context, bool set)
{
    const uint8_t value = KX200_ReadSysReg(context, 32);
    KX200_WriteSysReg(context, 32, set ? (value | 0x10) : (value & ~0x10));
}

// A context without an identity counts as not listed, so callers need no null test of their own.
bool IsCodecModel(const KX200_ChipContext& context)
{
    return context.identity && KX200_IsBoardListed(*context.identity);
}

} // namespace

bool KX200_IsAltIdentity(const KX200_ChipContext& context)
{
    return context.identity && context.identity->vendorID == 0x05CA && context.identity->productID == 0x0901;
}

// The flags work inverted: a set flag clears its register bit and a missing one sets it. Flags
// 0x30 leave bridge bit 0 set and clear both bridge bit 1 and output bit 1; flags 0 set all three.
// Listed boards skip the bridge registers and get only the output bit.
int32_t HdmiRx_SetOutputPath(KX200_ChipContext& context, uint8_t flags)
{
    if (!IsCodecModel(context)) {
        uint8_t bridge = KX200_ReadSysReg(context, 1);
        bridge = (flags & kHdmiRxPathBridgeBit0) ? (bridge & ~0x01) : (bridge | 0x01);
        bridge = (flags & kHdmiRxPathBridgeBit1) ? (bridge & ~0x02) : (bridge | 0x02);
        // For this identity bit 1 ends clear whatever the flags ask, so the test has to follow the
        // flag handling.
        if (KX200_IsAltIdentity(context))
            bridge &= ~0x02;
        KX200_WriteSysReg(context, 1, bridge);
        KX200_WriteSysReg(context, 17, 0xFC);
    }
    const uint8_t output = KX200_ReadRxReg(context, 0, 183);
    const bool clear = flags & (kHdmiRxPathOutputBit1 | kHdmiRxPathOutputBit1Alt);
    KX200_WriteRxReg(context, 0, 183, clear ? (output & ~0x02) : (output | 0x02));
    return 1;
}

// The bracket on 0:0 matters: bit 7 is raised before 0:206 and 0:207 are changed and lowered again
// before the bank 0x80 registers are touched.
int32_t HdmiRx_SetupDigitalOutput(KX200_ChipContext& context)
{
    Merge(context, 2, 1, 0x0F, 0x60);
    SetBits(context, 2, 4, 0x01);
    KX200_WriteRxReg(context, 2, 6, 8);
    SetBits(context, 2, 9, 0x20);
    ClearBits(context, 0, 84, 0x10);
    SetBits(context, 0, 172, 0x80);
    SetBits(context, 0, 0, 0x80);
    SetBits(context, 0, 206, 0x80);
    Merge(context, 0, 207, 0xF8, 2);
    ClearBits(context, 0, 0, 0x80);
    Merge(context, 0x80, 208, 0xFC, 3);
    Merge(context, 0x80, 207, 0x7F, 0);
    return 1;
}

int32_t HdmiRx_SetupAnalogFrontEnd(KX200_ChipContext& context)
{
    KX200_WriteRxReg(context, 0, 0, 0x80);
    KX200_WriteRxReg(context, 0, 36, 0xC0);
    KX200_WriteRxReg(context, 0, 0, 0);
    Merge(context, 0, 33, 0xF8, 1);
    // The phase sits above the two low bits of the register: phase 5 is written as 0x14.
    // HdmiRx_AutoPhase later sets both the field and the register to 0.
    KX200_WriteRxReg(context, 0, 4, static_cast<uint8_t>(context.receiver->samplingPhase << 2));
    Merge(context, 0, 16, 0x0F, 0xD0);
    KX200_WriteRxReg(context, 0, 17, 45);
    KX200_WriteRxReg(context, 0, 32, 0xC0);
    KX200_WriteRxReg(context, 0, 33, 4);
    // Bits 5 and 4 become 11 for input type 2 and 10 for the other analog type.
    if (context.inputType == 2)
        SetBits(context, 0, 14, 0x30);
    else
        Merge(context, 0, 14, 0xCF, 0x20);
    return 1;
}

int32_t HdmiRx_Init(KX200_ChipContext& context)
{
    // The detected format is forgotten here, so the next detection sees any signal as new and
    // programs it again. inputColourSpace and samplingPhase are not among the fields cleared.
    HdmiRxState& rx = *context.receiver;
    KX200_SetupSystemRegisters(context);
    rx.width = 0;
    rx.height = 0;
    rx.frameRate = 0;
    rx.fractional = 0;
    rx.interlaced = 0;
    // Row 0 is a real table row, so "no row" needs a value outside the tables.
    rx.matchedRow = 0xFFFF;
    rx.formatApplied = 0;
    rx.audioSampleRate = 0;
    rx.syncType = 0;
    rx.matchMode = 0;
    rx.interlaceBit = 0;
    rx.matchedSyncWidth = 0;
    rx.totalLines = 0;
    rx.syncPolarity = 0;
    rx.pixelsPerLine = 0;
    rx.averagingCount = 0;
    rx.averageLinePeriod = 0;
    rx.averageFramePeriod = 0;
    rx.linePeriodSum = 0;
    rx.framePeriodSum = 0;
    rx.activeWidth = 0;

    HdmiRx_SetOutputPath(context, 0);
    KX200_WriteRxReg(context, 0, 65, 0x6F);
    KX200_WriteRxReg(context, 0, 184, 0);
    KX200_WriteRxReg(context, 1, 15, 2);
    KX200_WriteRxReg(context, 1, 22, 0x30);
    KX200_WriteRxReg(context, 1, 23, 2);
    KX200_WriteRxReg(context, 1, 24, 2);
    KX200_WriteRxReg(context, 1, 25, 2);
    KX200_WriteRxReg(context, 1, 26, 0x50);
    SetBits(context, 1, 42, 0x07);
    KX200_WriteRxReg(context, 2, 8, 3);

    KX200_WriteRxReg(context, 1, 48, 0x80);
    KX200_WriteRxReg(context, 1, 49, 0);
    KX200_WriteRxReg(context, 1, 50, 0);
    KX200_WriteRxReg(context, 0, 176, 0x14);
    SetBits(context, 0, 174, 0x04);
    KX200_WriteRxReg(context, 0, 173, 5);
    KX200_WriteRxReg(context, 0, 177, 0xC0);
    KX200_WriteRxReg(context, 0, 178, 0);
    KX200_WriteRxReg(context, 0, 179, 0);
    KX200_WriteRxReg(context, 0, 180, 0x55);
    // 0x55 without its two low bits leaves 0x54.
    ClearBits(context, 0, 180, 0x03);

    KX200_WriteRxReg(context, 2, 1, 0x61);
    KX200_WriteRxReg(context, 2, 2, 0xF5);
    SetBits(context, 2, 3, 0x02);
    KX200_WriteRxReg(context, 2, 4, 1);
    KX200_WriteRxReg(context, 2, 5, 0);
    KX200_WriteRxReg(context, 2, 6, 8);
    KX200_WriteRxReg(context, 2, 28, 0x1A);
    KX200_WriteRxReg(context, 2, 29, 0);
    KX200_WriteRxReg(context, 2, 30, 0);
    KX200_WriteRxReg(context, 2, 31, 0);
    SetBits(context, 2, 37, 0xA2);
    SetBits(context, 2, 2, 0x80);
    SetBits(context, 2, 7, 0x04);
    KX200_WriteRxReg(context, 2, 23, 0xC0);
    KX200_WriteRxReg(context, 2, 25, 0xFF);
    KX200_WriteRxReg(context, 2, 26, 0xFF);
    KX200_WriteRxReg(context, 2, 27, 0xFC);
    KX200_WriteRxReg(context, 2, 32, 0);
    ClearBits(context, 2, 33, 0x03);
    KX200_WriteRxReg(context, 2, 34, 0x26);
    KX200_WriteRxReg(context, 2, 39, context.analogAudioFlag ? 0xFF : 0);
    SetBits(context, 2, 46, 0xA1);

    // Any type other than 0 and 1 takes the analog branch. In both branches the resets are pulsed
    // on a provisional path, before register 0:81 is written.
    const bool digital = context.inputType == 0 || context.inputType == 1;
    if (digital) {
        HdmiRx_SetOutputPath(context, 0);
        HdmiRx_PulseReset0(context);
        HdmiRx_PulseReset2(context);
        if (IsCodecModel(context)) {
            KX200_WriteRxReg(context, 0, 81, 0x89);
            // On a listed board the bridge part of these flags has no effect; flag 0x02 clears
            // output bit 1.
            HdmiRx_SetOutputPath(context, 0x03);
            SetBridgeBit4(context, true);
        } else if (context.identity && context.identity->productID == 62769) {
            // This product uses one setting for both digital inputs and leaves bridge bit 4 as it
            // was.
            KX200_WriteRxReg(context, 0, 81, 0x81);
            HdmiRx_SetOutputPath(context, 0x30);
        } else {
            const bool first = context.inputType == 0;
            KX200_WriteRxReg(context, 0, 81, first ? 0x89 : 0x81);
            // The two inputs use opposite bridge bits: flags 0x30 clear bit 1 and set bit 0, flags
            // 0x03 clear bit 0 and set bit 1. The alternative identity has bit 1 clear in both
            // cases.
            HdmiRx_SetOutputPath(context, first ? 0x30 : 0x03);
            SetBridgeBit4(context, context.analogAudioFlag != 0);
        }
        // HdmiRx_SetOutputPath keeps the other bits of this register, so the full clear must come
        // after it.
        KX200_WriteRxReg(context, 0, 183, 0);
        HdmiRx_SetupDigitalOutput(context);
    } else {
        // 17 is 0x11, both bridge flags, so that identity gets bridge bits 0 and 1 cleared while
        // output bit 1 stays set.
        HdmiRx_SetOutputPath(context, KX200_IsAltIdentity(context) ? 17 : 0);
        HdmiRx_PulseReset0(context);
        HdmiRx_PulseReset2(context);
        KX200_WriteRxReg(context, 0, 81, context.inputType == 2 ? 0x21 : 0x01);
        SetBridgeBit4(context, true);
        HdmiRx_SetupAnalogFrontEnd(context);
    }
    // The caller is blocked for the whole wait, a full second for analog inputs.
    KX200_DelayMs(digital ? 100 : 1000);
    return 1;
}

namespace {

using Block = std::array<int32_t, 12>;

// Words 0 to 8 are coefficients with 4096 as 1.0, words 9 to 11 are offsets. This block is the
// identity: each component passes unchanged.
constexpr Block kPassThroughBlock = {4096, 0, 0, 0, 4096, 0, 0, 0, 4096, 8192, 0, 8192};
// Every third word belongs to one output. Words 1, 4 and 7 form luma and add up to 4082, about
// 1.0; words 0, 3, 6 and words 2, 5, 8 each add up to 0, so a grey input yields no chroma. An edit
// must keep these sums.
constexpr Block kRGBStandardBlock = {2050, 1221, -691, -1718, 2395, -1359, -332, 466, 2050, 8192, 0, 8192};
constexpr Block kRGBHighBlock = {2050, 869, -472, -1863, 2917, -1578, -187, 295, 2050, 8192, 0, 8192};
constexpr Block kNeutralBlock = {4096, 0, 0, 0, 4096, 0, 0, 0, 4096, 8192, 1024, 8192};

// Sine and cosine times 10000. The hue code interpolates between an entry and the next, and
// reaches index 32 at most.
constexpr int32_t kSine[34] = {0,    348,  697,  1045, 1391, 1736, 2079, 2419, 2756, 3090, 3420, 3746,
                               4067, 4383, 4694, 4999, 5299, 5591, 5877, 6156, 6427, 6691, 6946, 7009,
                               7193, 7431, 7660, 7880, 8090, 8290, 8480, 8660, 8829, 8987};
constexpr int32_t kCosine[34] = {10000, 9993, 9975, 9945, 9902, 9848, 9781, 9702, 9612, 9510, 9396, 9271,
                                 9135,  8987, 8829, 8660, 8480, 8290, 8090, 7880, 7660, 7431, 7193, 7132,
                                 6946,  6691, 6427, 6156, 5877, 5591, 5299, 5000, 4694, 4383};

constexpr int kLumaRow[3] = {1, 4, 7};
constexpr int kChroma[6] = {0, 2, 3, 5, 6, 8};
constexpr int kLumaOffset = 10;

// The 16-bit words of a block, high byte first, as the chip holds them.
void ToBytes(const Block& block, uint8_t bytes[24])
{
    for (int i = 0; i < 12; ++i) {
        // The shift keeps the sign: -691 is stored as 0xFD, 0x4D.
        bytes[2 * i] = static_cast<uint8_t>(block[i] >> 8);
        bytes[2 * i + 1] = static_cast<uint8_t>(block[i]);
    }
}

uint16_t Word(const int16_t* block, int i)
{
    // The int16_t array really holds chip bytes, high byte first. Going through bytes gives the
    // same word on any host; reading the elements directly would swap it on a little-endian one.
    const auto* bytes = reinterpret_cast<const uint8_t*>(block);
    return static_cast<uint16_t>((bytes[2 * i] << 8) | bytes[2 * i + 1]);
}

void SetWord(int16_t* block, int i, uint16_t value)
{
    auto* bytes = reinterpret_cast<uint8_t*>(block);
    bytes[2 * i] = static_cast<uint8_t>(value >> 8);
    bytes[2 * i + 1] = static_cast<uint8_t>(value);
}

int32_t Signed15(uint16_t word)
{
    // Bit 14 is the sign and bit 15 is ignored: 0x7D4D is 32077, less 32768 gives -691.
    const int32_t value = word & 0x7FFF;
    return (value & 0x4000) ? value - 0x8000 : value;
}

uint16_t Word15(int32_t value)
{
    return static_cast<uint16_t>(value & 0x7FFF);
}

// Scales a 15-bit coefficient by factor / 10000, kept within 15 bits.
uint16_t Scale(uint16_t base, int32_t factor)
{
    // Without the limits a positive result could run into the sign bit: 16384 is 0x4000 and would
    // read back as -16384. The product is formed in 64 bits before the division.
    const int32_t value = Signed15(base);
    int32_t scaled = static_cast<int32_t>(static_cast<int64_t>(value) * factor / 10000);
    if (value > 0)
        scaled = std::min(scaled, 0x3FFF);
    else if (value < 0)
        scaled = std::max(scaled, -0x4000);
    return Word15(scaled);
}

bool WriteRxBlock(KX200_ChipContext& context, uint8_t bank, uint8_t reg, const uint8_t* bytes, uint32_t count)
{
    // Register 0 selects the bank. When the select fails the data is not sent, as it would land in
    // whichever bank was active.
    return KX200_WriteRegister8(context, kKX200Receiver, 0, bank) &&
           KX200_WriteRegister(context, kKX200Receiver, reg, bytes, count);
}

bool ReadRxBlock(KX200_ChipContext& context, uint8_t bank, uint8_t reg, uint8_t* buffer, uint32_t count)
{
    return KX200_WriteRegister8(context, kKX200Receiver, 0, bank) &&
           KX200_ReadRegister(context, kKX200Receiver, reg, buffer, count);
}

bool IsAnalog(const KX200_ChipContext& context)
{
    return context.inputType == 2 || context.inputType == 3;
}

} // namespace

bool HdmiRx_SetColorConversion(KX200_ChipContext& context)
{
    // Input type 3, or a digital input whose colour space is 0, counts as RGB. This relies on
    // detection having stored width and inputColourSpace first.
    HdmiRxState& rx = *context.receiver;
    bool rgb;
    int shift;
    if (IsAnalog(context)) {
        rgb = context.inputType == 3;
        shift = context.inputType == 3 ? 16 : 12;
    } else {
        rgb = rx.inputColourSpace == 0;
        const int quantisation = (KX200_ReadRxReg(context, 2, 74) >> 2) & 0x03;
        shift = quantisation == 2 ? 8 : quantisation == 1 ? 4 : 0;
    }
    // colourRange packs a four-bit field per case: bits 16-19 for input type 3, 12-15 for type 2,
    // and 8-11, 4-7 or 0-3 for digital quantisation 2, 1 or anything else.
    const uint32_t flags = (context.colourRange >> shift) & 0x0F;

    Block block = kPassThroughBlock;
    uint8_t control = 0x62;
    if (rgb) {
        const bool standard = rx.width == 640 || rx.width == 720 || rx.width == 768;
        block = standard ? kRGBStandardBlock : kRGBHighBlock;
        control = 0x40;
    }
    // Expansion wins when both flags are set. It multiplies by 4766 / 4096, so 4096 becomes 4766;
    // compression multiplies by 55 / 64, giving 3520, and raises the luma offset to 1024.
    if (flags & 0x02) {
        for (int i = 0; i < 9; ++i)
            block[i] = (block[i] * 4766) >> 12;
        // The pass-through control 0x62 becomes 0x66, the RGB control 0x40 becomes 0x55.
        control |= (control & 0x22) ? 0x04 : 0x15;
    } else if (flags & 0x01) {
        block[kLumaOffset] = 1024;
        for (int i = 0; i < 9; ++i)
            block[i] = (block[i] * 55) >> 6;
    }

    // Bit 7 stays set while the block and the picture values are replaced. HdmiRx_SetPictureAdjust
    // keeps that bit, and only the last write here drops it.
    const uint8_t held = KX200_ReadRxReg(context, 0, 171);
    KX200_WriteRxReg(context, 0, 171, held | 0x80);
    KX200_WriteRxReg(context, 0, 144, 0x15);
    KX200_WriteRxReg(context, 0, 145, 0x15);
    KX200_WriteRxReg(context, 0, 146, control);
    uint8_t bytes[24];
    ToBytes(block, bytes);
    // The block fills registers 147 to 170. Its last byte is 0, so bit 0 of register 170 is clear,
    // which tells HdmiRx_SetPictureAdjust to adopt it as the new base.
    WriteRxBlock(context, 0, 147, bytes, 24);

    HdmiRx_SetPictureAdjust(context, context.brightness, context.contrast, context.saturation, context.hue,
                            static_cast<uint8_t>(context.sharpness >> 5));
    Merge(context, 0, 176, 0xC2, 0x21);
    return KX200_WriteRxReg(context, 0, 171, held & 0x7F);
}

bool HdmiRx_SetPictureAdjust(KX200_ChipContext& context, uint8_t brightness, uint8_t contrast, uint8_t saturation,
                             uint8_t hue, uint8_t sharpnessLevel)
{
    HdmiRxState& rx = *context.receiver;
    int16_t* base = rx.baseConversion;
    int16_t* working = rx.workingConversion;
    auto* baseBytes = reinterpret_cast<uint8_t*>(base);

    bool switchOn = false;
    // Bit 0 of register 170 marks a block already adjusted. Reading such a block back as the base
    // would apply the settings on top of themselves, so the base in memory is used instead.
    if (KX200_ReadRxReg(context, 0, 146) & 0x40) {
        if (!(KX200_ReadRxReg(context, 0, 170) & 0x01))
            ReadRxBlock(context, 0, 147, baseBytes, 24);
    } else {
        // With conversion off the neutral block becomes the base, and conversion is switched on
        // only after the adjusted block has been written.
        ToBytes(kNeutralBlock, baseBytes);
        switchOn = true;
    }
    if (!(baseBytes[23] & 0x01)) {
        // The mark is put in the base and travels with word 11 into the working block, and so into
        // register 170.
        baseBytes[23] |= 0x01;
        std::memcpy(working, base, 24);
    }

    // Brightness 128 gives 10240 - 10192 - 48 = 0, so it leaves the base offset alone; 130 gives
    // 160, cut to 128 by the step of 64.
    int32_t luma = 80 * brightness - 10192;
    if (brightness >= 128)
        luma -= 48;
    luma &= ~0x3F;
    SetWord(working, kLumaOffset, static_cast<uint16_t>(((luma + Word(base, kLumaOffset)) & 0x7FC0) | 1));

    Merge(context, 0, 171, 0x80, 0x15);
    Merge(context, 0, 172, 0xC0, 0x15);

    const int32_t contrastFactor = contrast * 10000 / 128;
    for (int i : kLumaRow)
        SetWord(working, i, Scale(Word(base, i), contrastFactor));
    // Saturation 0 counts as 1, a factor of 78, so chroma shrinks to almost nothing (2050 becomes
    // 15). Contrast has no such floor and 0 zeroes the luma coefficients.
    const int32_t saturationFactor = (saturation == 0 ? 1 : saturation) * 10000 / 128;
    for (int i : kChroma)
        SetWord(working, i, saturation == 128 ? Word(base, i) : Scale(Word(base, i), saturationFactor));
    SetWord(working, 9, Word(base, 9));
    SetWord(working, 11, Word(base, 11));

    // Hue 0 is 128 steps away and is held at 127, which keeps entry at 31 or below. Hue 138 gives
    // angle 10, entry 2, quarter 2: cosine 9960 and sine 871, negated because hue is above 128.
    const int angle = std::min(std::abs(hue - 128), 127);
    const int entry = angle / 4;
    const int quarter = angle % 4;
    const int32_t cosine = kCosine[entry] + (kCosine[entry + 1] - kCosine[entry]) * quarter / 4;
    int32_t sine = kSine[entry] + (kSine[entry + 1] - kSine[entry]) * quarter / 4;
    if (hue > 128)
        sine = -sine;
    // Each pair of chroma coefficients is rotated by the hue angle. Both are read before either is
    // stored, since each result needs both old values. At hue 128 the pair is unchanged.
    for (int pair = 0; pair < 3; ++pair) {
        const int32_t a = Signed15(Word(working, 3 * pair));
        const int32_t b = Signed15(Word(working, 3 * pair + 2));
        SetWord(working, 3 * pair, Word15((cosine * a - sine * b) / 10000));
        SetWord(working, 3 * pair + 2, Word15((cosine * b + sine * a) / 10000));
    }

    if (IsAnalog(context)) {
        KX200_WriteRxReg(context, 0, 173, 5);
        // Times 17 repeats the level in both halves of the byte: level 5 becomes 0x55.
        KX200_WriteRxReg(context, 0, 30, static_cast<uint8_t>(sharpnessLevel * 17));
        KX200_WriteRxReg(context, 0, 31, sharpnessLevel);
    } else {
        // A digital input only distinguishes sharpness 0 from the rest.
        KX200_WriteRxReg(context, 0, 173, sharpnessLevel == 0 ? 7 : 5);
        KX200_WriteRxReg(context, 0, 30, 0x11);
        KX200_WriteRxReg(context, 0, 31, 1);
    }
    bool result = WriteRxBlock(context, 0, 147, reinterpret_cast<const uint8_t*>(working), 24);
    if (switchOn)
        result = KX200_WriteRxReg(context, 0, 146, 0x66);
    return result;
}

uint8_t HdmiRx_ReadBanked(KX200_ChipContext& context, uint8_t bank, uint8_t reg)
{
    return KX200_ReadRxReg(context, bank, reg);
}

bool HdmiRx_WriteBanked(KX200_ChipContext& context, uint8_t bank, uint8_t reg, uint8_t value)
{
    return KX200_WriteRxReg(context, bank, reg, value);
}

void HdmiRx_CopySwapped(const uint16_t* source, uint16_t* destination)
{
    for (int i = 0; i < 12; ++i)
        destination[i] = static_cast<uint16_t>((source[i] << 8) | (source[i] >> 8));
}

void HdmiRx_ScaleCoefficients(int16_t* coefficients, int32_t factor)
{
    // Division truncates towards zero: 2050 with factor 2048 gives 1025. The three offsets after
    // the coefficients are left alone.
    for (int i = 0; i < 9; ++i)
        coefficients[i] = static_cast<int16_t>(coefficients[i] * factor / 4096);
}

void HdmiRx_PulseReset0(KX200_ChipContext& context)
{
    // Whole-register writes: bit 4 goes up and the register ends at 0, the value HdmiRx_Init gives
    // it.
    KX200_WriteRxReg(context, 0, 184, 16);
    KX200_WriteRxReg(context, 0, 184, 0);
}

void HdmiRx_PulseReset2(KX200_ChipContext& context)
{
    // 244 is 0xF4: the upper four bits are pulsed while bit 2 stays set throughout.
    KX200_WriteRxReg(context, 2, 7, 244);
    KX200_WriteRxReg(context, 2, 7, 4);
}

void HdmiRx_SetBridgeAudioBit(KX200_ChipContext& context, int32_t on)
{
    SetBridgeBit4(context, on == 1);
}

void HdmiRx_Delay100ns(int64_t units)
{
    // Above the limit the wait is in whole microseconds and a remainder is dropped: 1,000,005
    // units wait 100,000 us.
    if (units > 1000000)
        KX200_DelayUs(units / 10);
    else
        KX200_DelayNs(units * 100);
}

int32_t HdmiRx_ReadInputColourSpace(KX200_ChipContext& context)
{
    const uint8_t bits = KX200_ReadRxReg(context, 2, 72) & 0x60;
    return bits == 0x40 ? 2 : bits == 0x20 ? 1 : 0;
}

int32_t HdmiRx_Nothing(KX200_ChipContext&)
{
    return 0;
}
