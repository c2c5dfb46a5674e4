/*
 * Programs the clock generator from the audio clock values of the HDMI input. Loading must come
 * first, because programming does nothing until a load has marked the generator present. Setting
 * from the input then computes the pixel clock and either programs a matching video clock or falls
 * back to the audio rate. The transmitter state's inputAudioRateCode records which was chosen: a
 * marker for a video clock, else the rate code, which the audio watch compares with later
 * readings.
 */
#include "engine/usb/chip/KX200_ClockGenerator.h"

#include "engine/usb/chip/HdmiRx.h"
#include "engine/usb/chip/HdmiTxState.h"
#include "engine/usb/chip/KX200_ChipContext.h"
#include "engine/usb/chip/KX200_ControllerLink.h"
#include "engine/usb/chip/KX200_Delay.h"
#include "engine/usb/chip/KX200_RegisterAccess.h"

#include <cstdlib>

// The index is the register number, so inserting or dropping a byte shifts every register after
// it.
const uint8_t kClockGenImage[kClockGenImageSize] = {
    0x01, 0x00, 0x08, 0x08, 0x80, 0x04, 0x00, 0x01, 0x78, 0x00, 0x11, 0x11, 0x11, 0x91, 0x11, 0x91, //
    0x02, 0x15, 0x94, 0xFD, 0x99, 0xE3, 0x00, 0x00, 0x18, 0xA0, 0x20, 0x80, 0x00, 0x00, 0x00, 0x00, //
    0x01, 0x04, 0x10, 0x10, 0x00, 0x00, 0x10, 0x11, 0x00, 0x00, 0x37, 0x2D, 0x2D, 0x5B, 0x40, 0x80, //
    0x00, 0x00, 0x00, 0xB6, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x91, 0x91, 0x93, 0x93, 0x91, 0x93, //
    0x03, 0x07, 0x00, 0x07, 0x00, 0x00, 0x5B, 0x5B, 0x30, 0xC8, 0x5B, 0xC8, 0x80, 0x80, 0x80, 0x80, //
    0x80, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, //
    0x03, 0x03, 0x00, 0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, //
    0x00, 0x00, 0x00, 0x00, 0x01, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, //
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, //
    0x7F, 0x7F, 0x7F, 0x7F, 0x86, 0x85, 0xAB, 0x97, 0x9E, 0x9E, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, //
    0x7F, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x00, 0x00, 0x00, 0x00, //
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0xE8, 0xE8, //
    0xE9, 0xE9, 0xE8, 0xE8, 0x46, 0x46, 0x46, 0x46, 0x46, 0x46, 0x74, 0x74, 0x6C, 0x6C, 0x74, 0x74, //
};

namespace {

struct RegisterWrite {
    uint16_t reg;
    uint8_t value;
};

struct ClockSetting {
    int32_t pixelClockKHz;
    RegisterWrite writes[3];
    int count;
};

// Writes go out in the order listed, with register 0x01 last in each entry. It gets 2 to 5 for
// video clocks, and 0 or 1 for the audio families.
constexpr ClockSetting kClockSettings[] = {
    {13500, {{0x2E, 0x80}, {0x01, 4}}, 2},
    {13513, {{0x2F, 0x00}, {0x39, 0x01}, {0x01, 5}}, 3},
    {27000, {{0x2E, 0x40}, {0x01, 4}}, 2},
    {27027, {{0x2F, 0x80}, {0x39, 0x00}, {0x01, 5}}, 3},
    {74175, {{0x2B, 0x2D}, {0x01, 3}}, 2},
    {74250, {{0x2A, 0x37}, {0x01, 2}}, 2},
    {148351, {{0x2B, 0x5A}, {0x01, 3}}, 2},
    {148500, {{0x2A, 0x6E}, {0x01, 2}}, 2},
};

struct AudioClock {
    int32_t rateCode;
    uint8_t value;
    uint8_t family;
};

// Family 0 values are the rate code divided by 160 and family 1 values the code divided by 21: 960
// gives 6 and 882 gives 42 (0x2A).
constexpr AudioClock kAudioClocks[] = {
    {320, 0x02, 0}, {441, 0x15, 1}, {480, 0x03, 0}, {882, 0x2A, 1}, {960, 0x06, 0}, {1764, 0x54, 1}, {1920, 0x0C, 0},
};

// Tried in this order; the first within a two-thousandth wins.
constexpr int32_t kRecognisedClocks[] = {27000, 27027, 74250, 74175, 148500, 148351};

KX200_ChipContext& Context(HdmiTxState& tx)
{
    return *tx.chipContext;
}

// Joins a 20-bit value from three registers of bank 2; the upper half of the high byte is masked
// off.
uint32_t Read20(KX200_ChipContext& context, uint8_t high, uint8_t middle, uint8_t low)
{
    return ((KX200_ReadRxReg(context, 2, high) & 0x0Fu) << 16) | (uint32_t(KX200_ReadRxReg(context, 2, middle)) << 8) |
           KX200_ReadRxReg(context, 2, low);
}

} // namespace

bool ClockGen_WriteRegister(HdmiTxState& tx, uint16_t reg, uint8_t value)
{
    if (!tx.chipContext)
        return false;
    // The register number goes high byte first: 0x37 for register 0x2A is sent as 00 2A 37.
    const uint8_t data[3] = {static_cast<uint8_t>(reg >> 8), static_cast<uint8_t>(reg), value};
    return Controller_Transfer(Context(tx), kKX200ClockGenerator, 3, data, 0, nullptr);
}

uint8_t ClockGen_ReadRegister(HdmiTxState& tx, uint16_t reg)
{
    if (!tx.chipContext)
        return 0;
    const uint8_t number[2] = {static_cast<uint8_t>(reg >> 8), static_cast<uint8_t>(reg)};
    uint8_t answer[2] = {};
    Controller_Transfer(Context(tx), kKX200ClockGenerator, 2, number, 2, answer);
    // Two bytes are requested and the second is the register's value.
    return answer[1];
}

void ClockGen_Load(HdmiTxState& tx)
{
    // Set before the loop and withdrawn at the first mismatch. Without a chip context the first
    // read-back is 0, which differs from the image's first byte, so the generator ends up absent.
    tx.clockGeneratorPresent = 1;
    for (uint16_t reg = 0; reg < kClockGenImageSize; ++reg) {
        ClockGen_WriteRegister(tx, reg, kClockGenImage[reg]);
        if (ClockGen_ReadRegister(tx, reg) != kClockGenImage[reg]) {
            tx.clockGeneratorPresent = 0;
            return;
        }
    }
}

int32_t ClockGen_GetInputAudioRate(HdmiTxState& tx)
{
    return tx.chipContext ? HdmiRx_GetAudioSampleRate(Context(tx)) : kHdmiRxNoAudioRate;
}

void ClockGen_Set(HdmiTxState& tx, int32_t pixelClockKHz, int32_t rateCode)
{
    if (!tx.clockGeneratorPresent)
        return;
    for (const ClockSetting& setting : kClockSettings) {
        if (setting.pixelClockKHz != pixelClockKHz)
            continue;
        for (int i = 0; i < setting.count; ++i)
            ClockGen_WriteRegister(tx, setting.writes[i].reg, setting.writes[i].value);
        return;
    }
    // Reached for clock 0 and for unlisted clocks. A rate code missing from the table, such as the
    // one for no audio, leaves both at 0 and so writes 0 to registers 0x10 and 0x01.
    uint8_t value = 0x00;
    uint8_t family = 0;
    for (const AudioClock& clock : kAudioClocks)
        if (clock.rateCode == rateCode) {
            value = clock.value;
            family = clock.family;
        }
    // The family picks the register: rate code 882 writes 0x2A to 0x11, then 1 to 0x01.
    ClockGen_WriteRegister(tx, static_cast<uint16_t>(0x10 + family), value);
    ClockGen_WriteRegister(tx, 0x01, family);
}

void ClockGen_SetFromInput(HdmiTxState& tx, int32_t* pixelClockKHz, int32_t* audioRateHz)
{
    const int32_t rate = ClockGen_GetInputAudioRate(tx);
    // Stored before the early return, so the audio watch later compares with this reading even
    // when there was no audio.
    tx.inputAudioRateCode = rate;
    if (rate == kHdmiRxNoAudioRate || !tx.chipContext) {
        *pixelClockKHz = 0;
        *audioRateHz = 0;
        return;
    }
    *audioRateHz = rate * 100;
    KX200_ChipContext& context = Context(tx);
    const uint64_t cts = Read20(context, 66, 65, 64);
    // A zero N is replaced by 1 to keep the division below defined.
    uint64_t n = Read20(context, 69, 68, 67);
    if (n == 0)
        n = 1;
    // HDMI defines the link clock as 128 x audio rate x CTS / N; with the rate in 100 Hz units and
    // the result in kHz, the factor becomes 64 / 5. For CTS 74250, rate 480 and N 6144 this gives
    // 74250. The product can pass 32 bits, hence the 64-bit type.
    uint64_t clock = (cts * static_cast<uint64_t>(rate) / 5) * 64 / n;
    // Deep colour raises the link clock above the pixel clock, by 5/4, 3/2 or 2 for codes 5, 6 and
    // 7. A link clock of 111375 with code 6 comes back to 74250.
    switch (KX200_ReadRxReg(context, 2, 71) & 0x0F) {
    case 6:
        clock = clock * 2 / 3;
        break;
    case 5:
        clock = clock * 4 / 5;
        break;
    case 7:
        clock = clock / 2;
        break;
    default:
        break;
    }

    for (int32_t known : kRecognisedClocks) {
        const uint64_t distance = clock > uint64_t(known) ? clock - known : known - clock;
        // The tolerance is a whole number: 27000 accepts 26987 to 27013 and 27027 accepts 27014 to
        // 27040, so these neighbours do not overlap.
        if (distance > uint64_t(known / 2000))
            continue;
        // The marker replaces the rate code, which stops the audio watch from overwriting the
        // video clock setting.
        tx.inputAudioRateCode = kClockGenVideoClockSet;
        int32_t matched = known;
        // A 27 MHz clock on a standard-definition raster is 13.5 MHz doubled.
        if (known == 27000) {
            const uint32_t lines = ((KX200_ReadRxReg(context, 0, 91) & 0x07u) << 8) | KX200_ReadRxReg(context, 0, 92);
            if (lines <= 400 && (KX200_ReadRxReg(context, 0, 176) & 0x30) != 0x30)
                matched = 13500;
        }
        *pixelClockKHz = matched;
        ClockGen_Set(tx, matched, rate);
        return;
    }
    *pixelClockKHz = 0;
    // No match: inputAudioRateCode still holds the rate code, so the audio watch stays active.
    ClockGen_Set(tx, 0, rate);
}

void ClockGen_WatchAudioRate(HdmiTxState& tx)
{
    if (!tx.clockGeneratorPresent || tx.inputAudioRateCode == kClockGenVideoClockSet)
        return;
    const int32_t rate = ClockGen_GetInputAudioRate(tx);
    if (rate == tx.inputAudioRateCode)
        return;
    KX200_DelayMs(10);
    const int32_t again = ClockGen_GetInputAudioRate(tx);
    // The second reading is the one compared and programmed. If 480 is stored and the readings are
    // 441 then 480, nothing happens; a lasting loss of audio counts as a change.
    if (again == tx.inputAudioRateCode)
        return;
    ClockGen_Set(tx, 0, again);
    tx.inputAudioRateCode = again;
}
