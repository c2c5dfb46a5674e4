#include "engine/usb/chip/HdmiRx.h"

#include "engine/usb/chip/KX200_ChipContext.h"
#include "engine/usb/chip/KX200_ChipSetup.h"
#include "engine/usb/chip/KX200_Delay.h"
#include "engine/usb/chip/KX200_IsBoardListed.h"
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

namespace {

void SetBits(KX200_ChipContext& context, uint8_t bank, uint8_t reg, uint8_t bits)
{
    KX200_WriteRxReg(context, bank, reg, KX200_ReadRxReg(context, bank, reg) | bits);
}

void ClearBits(KX200_ChipContext& context, uint8_t bank, uint8_t reg, uint8_t bits)
{
    KX200_WriteRxReg(context, bank, reg, KX200_ReadRxReg(context, bank, reg) & ~bits);
}

void Merge(KX200_ChipContext& context, uint8_t bank, uint8_t reg, uint8_t keep, uint8_t bits)
{
    KX200_WriteRxReg(context, bank, reg, (KX200_ReadRxReg(context, bank, reg) & keep) | bits);
}

void SetBridgeBit4(KX200_ChipContext& context, bool set)
{
    const uint8_t value = KX200_ReadSysReg(context, 32);
    KX200_WriteSysReg(context, 32, set ? (value | 0x10) : (value & ~0x10));
}

bool IsCodecModel(const KX200_ChipContext& context)
{
    return context.identity && KX200_IsBoardListed(*context.identity);
}

void PulseResets(KX200_ChipContext& context)
{
    KX200_WriteRxReg(context, 0, 184, 0x10);
    KX200_WriteRxReg(context, 0, 184, 0);
    KX200_WriteRxReg(context, 2, 7, 0xF4);
    KX200_WriteRxReg(context, 2, 7, 0x04);
}

} // namespace

bool KX200_IsAltIdentity(const KX200_ChipContext& context)
{
    return context.identity && context.identity->vendorID == 0x05CA && context.identity->productID == 0x0901;
}

int32_t HdmiRx_SetOutputPath(KX200_ChipContext& context, uint8_t flags)
{
    if (!IsCodecModel(context)) {
        uint8_t bridge = KX200_ReadSysReg(context, 1);
        bridge = (flags & kHdmiRxPathBridgeBit0) ? (bridge & ~0x01) : (bridge | 0x01);
        bridge = (flags & kHdmiRxPathBridgeBit1) ? (bridge & ~0x02) : (bridge | 0x02);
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
    KX200_WriteRxReg(context, 0, 4, static_cast<uint8_t>(context.receiver->samplingPhase << 2));
    Merge(context, 0, 16, 0x0F, 0xD0);
    KX200_WriteRxReg(context, 0, 17, 45);
    KX200_WriteRxReg(context, 0, 32, 0xC0);
    KX200_WriteRxReg(context, 0, 33, 4);
    if (context.inputType == 2)
        SetBits(context, 0, 14, 0x30);
    else
        Merge(context, 0, 14, 0xCF, 0x20);
    return 1;
}

int32_t HdmiRx_Init(KX200_ChipContext& context)
{
    HdmiRxState& rx = *context.receiver;
    KX200_SetupSystemRegisters(context);
    rx.width = 0;
    rx.height = 0;
    rx.frameRate = 0;
    rx.fractional = 0;
    rx.interlaced = 0;
    rx.matchedRow = 0xFFFF;
    rx.formatApplied = 0;
    rx.audioSampleRate = 0;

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

    const bool digital = context.inputType == 0 || context.inputType == 1;
    if (digital) {
        HdmiRx_SetOutputPath(context, 0);
        PulseResets(context);
        if (IsCodecModel(context)) {
            KX200_WriteRxReg(context, 0, 81, 0x89);
            HdmiRx_SetOutputPath(context, 0x03);
            SetBridgeBit4(context, true);
        } else if (context.identity && context.identity->productID == 62769) {
            KX200_WriteRxReg(context, 0, 81, 0x81);
            HdmiRx_SetOutputPath(context, 0x30);
        } else {
            const bool first = context.inputType == 0;
            KX200_WriteRxReg(context, 0, 81, first ? 0x89 : 0x81);
            HdmiRx_SetOutputPath(context, first ? 0x30 : 0x03);
            SetBridgeBit4(context, context.analogAudioFlag != 0);
        }
        KX200_WriteRxReg(context, 0, 183, 0);
        HdmiRx_SetupDigitalOutput(context);
    } else {
        HdmiRx_SetOutputPath(context, KX200_IsAltIdentity(context) ? 17 : 0);
        PulseResets(context);
        KX200_WriteRxReg(context, 0, 81, context.inputType == 2 ? 0x21 : 0x01);
        SetBridgeBit4(context, true);
        HdmiRx_SetupAnalogFrontEnd(context);
    }
    KX200_DelayMs(digital ? 100 : 1000);
    return 1;
}
