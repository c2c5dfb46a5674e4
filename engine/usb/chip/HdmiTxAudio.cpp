/*
 * Turns the display's audio abilities and the input's rate into transmitter register values.
 * HdmiTx_SetAudioFromEdid stores channel count, sample rate and bit depth in the record, and
 * HdmiTx_SetupAudio reads them back to program the clock regeneration N, the sample format and the
 * infoframe. N depends on whether the measured frame rate is whole or fractional. Register 15 is
 * set to 1 around some register groups and put back to 0 after each, because the other writes
 * expect 0 there.
 */
#include "engine/usb/chip/HdmiTx.h"
#include "engine/usb/chip/HdmiTxState.h"
#include "engine/usb/chip/HdmiTxVicTable.h"
#include "engine/usb/chip/KX200_ChipContext.h"
#include "engine/usb/chip/KX200_ClockGenerator.h"
#include "engine/usb/chip/KX200_IsBoardListed.h"
#include "engine/usb/chip/KX200_RegisterAccess.h"

namespace {

uint8_t R(HdmiTxState& tx, uint8_t reg)
{
    return KX200_ReadTxReg(*tx.chipContext, reg);
}

void W(HdmiTxState& tx, uint8_t reg, int32_t value)
{
    KX200_WriteTxReg(*tx.chipContext, reg, static_cast<uint8_t>(value));
}

bool In(int32_t value, int32_t low, int32_t high)
{
    return value >= low && value <= high;
}

bool IsCodecModel(const HdmiTxState& tx)
{
    return tx.chipContext->identity && KX200_IsBoardListed(*tx.chipContext->identity);
}

// One bit per channel pair, so 6 channels give 7. Counts outside 3 to 8, mono and stereo among
// them, enable the first pair alone.
uint8_t EnableMask(int32_t channels)
{
    static constexpr uint8_t kMasks[] = {3, 3, 7, 7, 15, 15};
    return In(channels, 3, 8) ? kMasks[channels - 3] : 1;
}

} // namespace

// Without audio descriptors the channel count already in the record stays as it is.
void HdmiTx_SetAudioFromEdid(HdmiTxState& tx)
{
    if (tx.shortAudioDescriptorCount > 0) {
        const int index = tx.currentShortAudioDescriptor < tx.shortAudioDescriptorCount ? tx.currentShortAudioDescriptor
                                                                                        : 0;
        // The low three bits of a descriptor's first byte hold the channel count minus one, so 7
        // means 8 channels.
        tx.audioChannels = static_cast<uint8_t>((tx.shortAudioDescriptors[index * 3] & 0x07) + 1);
    }
    if (tx.hdmiModeInput) {
        int32_t clock = 0;
        int32_t rate = 0;
        ClockGen_SetFromInput(tx, &clock, &rate);
        // Listed boards with a clock generator run at 48 kHz whatever rate the input reports.
        tx.audioSampleRate = IsCodecModel(tx) && tx.clockGeneratorPresent ? 48000 : rate;
    } else {
        tx.audioSampleRate = 48000;
    }
    tx.audioBits = 24;
}

void HdmiTx_SetupAudio(HdmiTxState& tx)
{
    // A row outside the table falls back to row 0, so the lookup below stays in bounds.
    const int row = tx.modeRow >= 0 && tx.modeRow < kHdmiTxVicRowCount ? tx.modeRow : 0;
    HdmiTx_SetAudioN(tx, kHdmiTxVicTable[row].pixelClockHz, tx.audioSampleRate);
    HdmiTx_SetAudioFormat(tx, tx.audioChannels, EnableMask(tx.audioChannels), tx.audioSampleRate, tx.audioBits);
    HdmiTx_SetAudioInfoFrame(tx);
    // HdmiTx_SetAudioFormat sets this bit before its writes; it is cleared here, once the
    // infoframe is in place.
    W(tx, 4, R(tx, 4) & ~0x04);
}

int32_t HdmiTx_GetFrameRate(HdmiTxState& tx)
{
    KX200_ChipContext& context = *tx.chipContext;
    const int32_t period = ((KX200_ReadRxReg(context, 0, 89) & 0x3F) << 8) | KX200_ReadRxReg(context, 0, 90);
    // The result is in tenths of a hertz: a period of 2084 gives 600, or 60.0 Hz. Periods below 2
    // would divide by zero or go negative, so they give 0, which ends in the 5000 default.
    const int32_t rate = period < 2 ? 0 : 1250000 / (period - 1);
    if (In(rate, 491, 509))
        return 5000;
    if (In(rate, 247, 254))
        return 2500;
    int32_t clock = 0;
    if (tx.hdmiModeInput) {
        int32_t audioRate = 0;
        ClockGen_SetFromInput(tx, &clock, &audioRate);
    }
    if (clock != 0) {
        // The limits are in 100 Hz: each lies between a 1000/1001 clock and
        // its whole-rate clock.
        const int32_t k = clock * 10;
        // This window holds both 60 and 59.94 Hz, so the clock decides. A clock of 148352 makes k
        // 1483520, below 1484201, hence 5994; 148500 makes it 1485000, hence 6000.
        if (In(rate, 591, 609)) {
            bool fractional;
            if (k > 1000000)
                fractional = k < 1484201;
            else if (k > 700000)
                fractional = k < 742101;
            else if (k > 500000)
                fractional = k < 540251;
            else if (k <= 260000)
                fractional = k < 251881;
            else
                fractional = k < 270136;
            return fractional ? 5994 : 6000;
        }
        if (In(rate, 236, 244))
            return k <= 742100 ? 2397 : 2400;
        if (In(rate, 291, 309))
            return k <= 742100 ? 2997 : 3000;
        return 5000;
    }
    // With no clock to compare, the period itself decides: 60 Hz measures about 2084 and 59.94 Hz
    // about 2086.
    if (In(rate, 591, 609))
        return period < 2086 ? 6000 : 5994;
    if (In(rate, 236, 244))
        return period < 5217 ? 2400 : 2397;
    if (In(rate, 291, 309))
        return period < 4174 ? 3000 : 2997;
    return 5000;
}

uint32_t HdmiTx_AudioN(HdmiTxState& tx, uint32_t pixelClockHz, int32_t rate)
{
    // 5994, 2997 and 2397 leave a remainder here and count as fractional.
    const bool whole = HdmiTx_GetFrameRate(tx) % 100 == 0;
    const bool fast = pixelClockHz > 145000000;
    auto base = [&](int32_t baseRate) -> uint32_t {
        if (baseRate == 32000)
            return whole ? 4096 : 11648;
        if (baseRate == 44100)
            return whole ? 6272 : fast ? 8918 : 17836;
        return whole ? 6144 : fast ? 5824 : 11648;
    };
    switch (rate) {
    case 32000:
    case 44100:
    case 48000:
        return base(rate);
    case 88200:
    case 96000:
        // Multiples of a base rate scale its N: 96000 at a whole frame rate gives 2 * 6144 =
        // 12288.
        return 2 * base(rate / 2);
    case 176400:
    case 192000:
        return 4 * base(rate / 4);
    default:
        // Other rates use 128 * rate / 1000, so 22050 gives 2822. The 64-bit product keeps high
        // rates from overflowing.
        return static_cast<uint32_t>(rate > 0 ? int64_t(rate) * 128 / 1000 : 0);
    }
}

void HdmiTx_SetAudioN(HdmiTxState& tx, uint32_t pixelClockHz, int32_t rate)
{
    const uint32_t n = HdmiTx_AudioN(tx, pixelClockHz, rate);
    W(tx, 15, 1);
    // N is split over 20 bits, low byte first. The third register is needed because 4 * 17836 =
    // 71344 exceeds 16 bits.
    W(tx, 51, n & 0xFF);
    W(tx, 52, (n >> 8) & 0xFF);
    W(tx, 53, (n >> 16) & 0x0F);
    W(tx, 15, 0);
    W(tx, 197, 0);
    W(tx, 88, (R(tx, 88) & 0xF3) | 4);
}

bool HdmiTx_SetAudioFormat(HdmiTxState& tx, int32_t channels, uint8_t enableMask, int32_t rate, int32_t bits)
{
    uint8_t rateCode = 1;
    switch (rate) {
    case 32000: rateCode = 3; break;
    case 44100: rateCode = 0; break;
    case 48000: rateCode = 2; break;
    case 88200: rateCode = 8; break;
    case 96000: rateCode = 10; break;
    case 176400: rateCode = 12; break;
    case 192000: rateCode = 14; break;
    default: break;
    }
    // Bits 0-4 carry the enabled lines, and the bit depth below fills bits 6-7. For 24-bit stereo,
    // 1 - 64 = -63 is written as 0xC1.
    int32_t lines = (enableMask & 0x10) ? 16 : (enableMask & 0x1F);
    uint8_t word;
    switch (bits) {
    case 16: word = 2; break;
    case 18: word = 4; lines += 64; break;
    case 20: word = 10; lines -= 128; break;
    case 24: word = 11; lines -= 64; break;
    default: return false;
    }
    uint8_t layout = 8;
    uint8_t count = 1;
    if (In(channels, 3, 4)) {
        layout = 9;
        count = 2;
    } else if (In(channels, 5, 6)) {
        layout = 11;
        count = 3;
    } else if (In(channels, 7, 8)) {
        layout = 15;
        count = 4;
    }
    W(tx, 15, 0);
    W(tx, 4, R(tx, 4) | 0x04);
    W(tx, 226, 0xE4);
    W(tx, 227, (lines & 0x10) | (tx.audioRegisterValues[1] & 0x0F));
    W(tx, 228, layout);
    W(tx, 224, lines & 0xFF);
    W(tx, 225, tx.audioRegisterValues[0]);
    W(tx, 15, 1);
    W(tx, 145, channels == 1 ? 1 : 0);
    W(tx, 146, 0);
    W(tx, 147, count);
    W(tx, 148, 0x21);
    W(tx, 149, 0x43);
    W(tx, 150, 0x65);
    W(tx, 151, 0x87);
    W(tx, 152, rateCode);
    // The high nibble is the inverted rate code and the low nibble the word length code: 48 kHz at
    // 24 bits gives 0x2B, then 0xDB.
    W(tx, 153, ((word + rateCode * 16) ^ 0xF0) & 0xFF);
    W(tx, 15, 0);
    W(tx, 4, R(tx, 4) & 0x04);
    return true;
}

void HdmiTx_SetAudioInfoFrame(HdmiTxState& tx)
{
    static constexpr uint8_t kAllocation[] = {2, 3, 7, 11, 15, 31};
    const int32_t channels = tx.audioChannels;
    const uint8_t countCode = static_cast<uint8_t>((channels - 1) & 0x07);
    const uint8_t allocation = In(channels, 3, 8) ? kAllocation[channels - 3] : 0;
    W(tx, 15, 1);
    W(tx, 104, countCode);
    W(tx, 107, allocation);
    W(tx, 108, 0);
    // The checksum brings the frame to 0 modulo 256; 0x71 already accounts for the header bytes
    // 0x84, 0x01 and 0x0A. Stereo gives 0x71 - 1 - 0 = 0x70.
    W(tx, 109, (0x71 - countCode - allocation) & 0xFF);
    W(tx, 15, 0);
    W(tx, 206, 3);
}
