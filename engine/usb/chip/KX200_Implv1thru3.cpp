/*
 * Drives the chip for the versions this class covers, mostly by storing a setting in the shared
 * context and then calling a function that applies it from there. Open has to succeed before
 * streaming starts. Several of the methods that touch receiver registers do so between
 * KX200_BeginHostAccess and KX200_EndHostAccess, and leave by a single path so that the bracket is
 * closed.
 */
#include "engine/usb/chip/KX200_Implv1thru3.h"

#include "engine/usb/chip/HdmiRx.h"
#include "engine/usb/chip/KX200_ChipBringUp.h"
#include "engine/usb/chip/KX200_ChipContext.h"
#include "engine/usb/chip/KX200_ChipPolling.h"
#include "engine/usb/chip/KX200_Delay.h"
#include "engine/usb/chip/KX200_RegisterAccess.h"
#include "engine/usb/chip/KX200_RegisterScript.h"

int32_t KX200_Implv1thru3::Open()
{
    KX200_ChipContext& context = *GetContext();
    const int32_t result = KX200_BringUp(context);
    if (result == 0)
        KX200_StartStreaming(context, -1);
    return result;
}

// The controller is held only if streaming stopped, but the stop script runs either way. The
// result returned is that of stopping the stream.
int32_t KX200_Implv1thru3::Close()
{
    KX200_ChipContext& context = *GetContext();
    const int32_t result = KX200_StopStreaming(context);
    if (result == 0)
        KX200_HoldController(context);
    KX200_StopDeviceScript(context);
    return result;
}

KX200_SignalInfo KX200_Implv1thru3::GetSignalInfo()
{
    KX200_ChipContext& context = *GetContext();
    // Polls first, so the size and rate read below come from after the poll.
    KX200_PollChip(context);
    if (!context.receiver)
        return {};
    const HdmiRxState& rx = *context.receiver;
    // A zero size or signal word yields a default KX200_SignalInfo, which stands for no usable
    // signal.
    if (rx.width == 0 || rx.height == 0 || context.signalWord == 0)
        return {};
    return Report(rx.width, rx.height, rx.frameRate, rx.fractional);
}

void KX200_Implv1thru3::StartSignalMonitor()
{
    KX200_ChipContext& context = *GetContext();
    if (context.receiver) {
        // Reset before the interrupt thread is started, so the reset does not depend on how soon
        // the thread runs.
        context.receiver->lastWidth = 0;
        context.receiver->lastRate = 0;
        context.receiver->stabilityCountdown = 5;
    }
    context.StartInterruptThread();
    KX200_DelayMs(100);
}

int32_t KX200_Implv1thru3::GetAudioSampleRate()
{
    const KX200_ChipContext* context = GetContext();
    // Falls back to 48000 while no rate is known, so callers get a nonzero rate.
    if (!context || !context->receiver || context->receiver->audioSampleRate == 0)
        return 48000;
    return context->receiver->audioSampleRate;
}

void KX200_Implv1thru3::SetAudioGain(int32_t value)
{
    GetContext()->audioGain = value;
    KX200_ApplyAudioGain(*GetContext());
}

// This and the next three setters each change one field and then apply the picture settings from
// the whole context, so the other values stay as last set.
void KX200_Implv1thru3::SetBrightness(uint8_t value)
{
    GetContext()->brightness = value;
    KX200_ApplyPictureSettings(*GetContext());
}

int32_t KX200_Implv1thru3::SetHue(uint8_t value)
{
    GetContext()->hue = value;
    KX200_ApplyPictureSettings(*GetContext());
    return 0;
}

int32_t KX200_Implv1thru3::SetSaturation(uint8_t value)
{
    GetContext()->saturation = value;
    KX200_ApplyPictureSettings(*GetContext());
    return 0;
}

int32_t KX200_Implv1thru3::SetContrast(uint8_t value)
{
    GetContext()->contrast = value;
    KX200_ApplyPictureSettings(*GetContext());
    return 0;
}

void KX200_Implv1thru3::SetColorRange(int32_t flag)
{
    KX200_ChipContext& context = *GetContext();
    KX200_BeginHostAccess(context);
    // Stored before the calls below because HdmiRx_SetColorConversion is given just the context.
    context.colourRange = flag ? 0x80000111u : 0x80000000u;
    HdmiRx_SetColorConversion(context);
    KX200_ApplyColorRange(context, context.colourRange);
    KX200_EndHostAccess(context);
}

bool KX200_Implv1thru3::IsInputFullRange()
{
    KX200_ChipContext& context = *GetContext();
    KX200_BeginHostAccess(context);
    bool full;
    // Bits 2 and 3 of register 0x4A decide when they are not zero: 0x08 gives 2, full range, and
    // 0x04 gives 1, limited. When they are zero, bits 5 and 6 of 0x48 decide, and 0 there means
    // full.
    const uint8_t quantisation = (KX200_ReadRxReg(context, 2, 0x4A) >> 2) & 3;
    if (quantisation != 0)
        full = quantisation == 2;
    else
        full = ((KX200_ReadRxReg(context, 2, 0x48) >> 5) & 3) == 0;
    KX200_EndHostAccess(context);
    return full;
}

void KX200_Implv1thru3::DumpReceiverRegisters()
{
    KX200_ChipContext& context = *GetContext();
    KX200_BeginHostAccess(context);
    // All 4 x 256 = 1024 reads run inside one bracket, which keeps the polling away for the whole
    // dump. The values are not kept here.
    for (int bank = 0; bank < 4; ++bank)
        for (int reg = 0; reg < 256; ++reg)
            KX200_ReadRxReg(context, static_cast<uint8_t>(bank), static_cast<uint8_t>(reg));
    KX200_EndHostAccess(context);
}

// The receiver values are read and dropped; the caller gets transmitter register 0x0E alone.
uint8_t KX200_Implv1thru3::ReadScriptRegisters()
{
    static constexpr uint8_t kRegisters[][2] = {{0, 0x55}, {0, 0x6A}, {0, 0x6B}, {1, 0x01}, {2, 0x0B},
                                                {2, 0x0C}, {2, 0x0E}, {2, 0x48}, {2, 0x9B}};
    KX200_ChipContext& context = *GetContext();
    for (const auto& r : kRegisters)
        KX200_ReadRxReg(context, r[0], r[1]);
    return KX200_ReadTxReg(context, 0x0E);
}

void KX200_Implv1thru3::WriteReceiverRegister(uint8_t bank, uint8_t reg, uint8_t value)
{
    KX200_ChipContext& context = *GetContext();
    KX200_BeginHostAccess(context);
    KX200_WriteRxReg(context, bank, reg, value);
    KX200_EndHostAccess(context);
}

uint8_t KX200_Implv1thru3::ReadReceiverRegister(uint8_t bank, uint8_t reg)
{
    KX200_ChipContext& context = *GetContext();
    KX200_BeginHostAccess(context);
    // Read into a local so that the bracket can be closed before returning.
    const uint8_t value = KX200_ReadRxReg(context, bank, reg);
    KX200_EndHostAccess(context);
    return value;
}

int32_t KX200_Implv1thru3::SelectInput(int32_t input, int32_t audio)
{
    // Indexed by input: input 0 gives type 5 and input 3 gives type 0. A number outside 0 to 6
    // also gives type 0, and the call still returns 0.
    static constexpr int32_t kInputTypes[] = {5, 6, 2, 0, 4, 3, 1};
    KX200_ChipContext* context = GetContext();
    if (!context)
        return -1;
    context->inputType = input >= 0 && input <= 6 ? kInputTypes[input] : 0;
    // Set before the gain is applied, since KX200_ApplyAudioGain receives nothing but the context.
    context->analogAudioFlag = audio == 1 ? 1 : 0;
    KX200_ApplyAudioGain(*context);
    return 0;
}
