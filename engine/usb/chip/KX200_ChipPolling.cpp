/*
 * Runs one polling pass over a board: the stability check, detection for the selected input, then
 * follow-up register work that depends on the board type. For the decoder inputs, detection writes
 * the format into the receiver state and the reported signal into the context. The stability check
 * comes first in a pass, so it compares the format left by the previous pass with the one it
 * remembered. The countdown, the remembered format and the format change state live in the
 * receiver state and must survive between passes.
 */
#include "engine/usb/chip/KX200_ChipPolling.h"

#include "engine/usb/chip/HdmiRx.h"
#include "engine/usb/chip/HdmiRxModeDetect.h"
#include "engine/usb/chip/HdmiTx.h"
#include "engine/usb/chip/KX200_ChipBringUp.h"
#include "engine/usb/chip/KX200_ChipContext.h"
#include "engine/usb/chip/KX200_ChipSetup.h"
#include "engine/usb/chip/KX200_ControllerLink.h"
#include "engine/usb/chip/KX200_Delay.h"
#include "engine/usb/chip/KX200_RegisterAccess.h"
#include "engine/usb/chip/KX200_RegisterScript.h"

namespace {

constexpr int32_t kStabilityPasses = 5;
constexpr uint8_t kControllerHeartbeat = 0x54;
constexpr int64_t kSerialDelay = 10;

// The fallback is static because a reference is returned; it has to outlive the call.
const KX200_BoardIdentity& Identity(const KX200_ChipContext& context)
{
    static const KX200_BoardIdentity none{};
    return context.identity ? *context.identity : none;
}

// A failed read comes back as 0xFF, which differs from the heartbeat value, so a lost read counts
// as a missed heartbeat. Callers that must tell failure from a real 0xFF pass the read pointer.
uint8_t ReadSys(KX200_ChipContext& context, uint8_t reg, bool* read = nullptr)
{
    bool ok = false;
    const uint8_t value = KX200_ReadRegister8(context, kKX200SystemRegisters, reg, &ok);
    if (read)
        *read = ok;
    return ok ? value : 0xFF;
}

// The caller picks the failure value so that a lost read decodes as no result: 0xFF fails the
// status tests, and 0xF0 gives index 15, past the end of the standards table.
uint8_t ReadSD(KX200_ChipContext& context, uint8_t reg, uint8_t failed)
{
    bool read = false;
    const uint8_t value = KX200_ReadRegister8(context, kKX200SDDecoder, reg, &read);
    return read ? value : failed;
}

// Leaves signalRate, rateFamily and the receiver's own format as they were; the decoder paths
// compare against those when a signal returns.
void ClearReportedSignal(KX200_ChipContext& context)
{
    context.signalWord = 0;
    context.interlaced = 0;
    context.audioSampleRate = 0;
    context.signalPresent = 0;
}

struct SerialMode {
    int32_t width, height, rate;
};

// The serial decoder's mode code (bits 13-8 of register 6) as a format;
// height 0 without a signal. A later rule overrides an earlier one.
SerialMode SerialModeFor(uint32_t code, uint16_t register31)
{
    SerialMode mode{0, 0, 0};
    auto is = [code](std::initializer_list<uint32_t> codes) {
        for (uint32_t c : codes)
            if (c == code)
                return true;
        return false;
    };
    if (is({0x16, 0x17, 0x19, 0x1B}))
        mode = {720, 240, 60};
    if (is({0x18, 0x1A}))
        mode = {720, 288, 50};
    if (is({0x00, 0x20}))
        mode = {1280, 720, 60};
    if (is({0x04, 0x24}))
        mode = {1280, 720, 50};
    if (is({0x02, 0x22}))
        mode = {1280, 720, 30};
    if (is({0x06, 0x26}))
        mode = {1280, 720, 25};
    if (is({0x08, 0x28}))
        mode = {1280, 720, 24};
    if (is({0x0A, 0x2A}))
        mode = {1920, 540, 60};
    if (is({0x0C, 0x2C}))
        mode = {1920, 540, 50};
    if (is({0x11}))
        mode = {1920, 540, 48};
    if (is({0x0B, 0x2B}))
        mode = {1920, 1080, 30};
    if (is({0x0D, 0x2D}))
        mode = {1920, 1080, 25};
    if (is({0x10, 0x30}))
        mode = {1920, 1080, 24};
    // Must come after the general rules, as it refines one of them: register 6 = 0x2B00 gives code
    // 0x2B and first 1080 lines at 30, then a low 14-bit value of 1920 in register 31 raises the
    // rate to 60. Code 0x0B stays at 30.
    if (code == 0x2B && (register31 & 0x3FFF) == 1920)
        mode = {1920, 1080, 60};
    if (code == 0x2D && (register31 & 0x3FFF) == 1920)
        mode = {1920, 1080, 50};
    return mode;
}

} // namespace

void KX200_PollChip(KX200_ChipContext& context)
{
    if (!context.receiver)
        return;
    HdmiRxState& rx = *context.receiver;
    // Forgetting the last format and refilling the countdown makes the stability check start over
    // once host access ends, since registers may have changed meanwhile.
    if (context.hostAccessMark) {
        rx.lastWidth = 0;
        rx.lastHeight = 0;
        rx.lastRate = 0;
        rx.lastFractional = 0;
        rx.stabilityCountdown = kStabilityPasses;
        return;
    }
    // While this gives 1 the rest of the pass is skipped, so neither detection nor the register
    // writes below run.
    if (KX200_UpdateSignalStability(context, 100) == 1)
        return;
    KX200_PollSignal(context);

    const KX200_BoardIdentity& identity = Identity(context);
    const bool reference = KX200_IsReferenceIdentity(identity);
    if (reference) {
        rx.passThroughMode = HdmiTx_ModeFromFormat(context.inputType, rx.width, rx.height, rx.frameRate);
        // Runs after detection so that the transmitter gets this pass's format; mode 68 stands in
        // when no signal is present.
        HdmiTx_SetVideoMode(rx.tx, context.signalPresent ? rx.passThroughMode : 68);
    }
    if (KX200_IsCodecBoard(identity)) {
        uint8_t value = ReadSys(context, 0x00);
        // Bit 1 of register 0x00 follows bit 4 of register 0x20; the other bits are written back
        // as read.
        if (ReadSys(context, 0x20) & 0x10)
            value |= 0x02;
        else
            value &= ~0x02;
        KX200_WriteSysReg(context, 0x00, value);
    }
    if (!reference && KX200_HasSystemController(identity)) {
        if (ReadSys(context, 0xF0) == kControllerHeartbeat) {
            // One good heartbeat clears the count, so only three misses in a row restart the
            // controller. The count is cleared on the restart too, which gives the controller
            // another three passes before the next attempt.
            context.watchdogCount = 0;
        } else if (++context.watchdogCount >= 3) {
            context.watchdogCount = 0;
            Controller_QueryStatus(context);
            Controller_Start(context);
        }
    }
    if (KX200_IsAltIdentity(context)) {
        bool read = false;
        const uint8_t value = ReadSys(context, 0x00, &read);
        // Packs bits 4, 2 and 3 into bits 0, 1 and 2, in that order: 0x14 has bits 4 and 2 set and
        // gives 3.
        context.altIdentityStatus =
            read ? ((value >> 4) & 1) | (((value >> 2) & 1) << 1) | (((value >> 3) & 1) << 2) : 0;
    }
    // State 1 lasts until the end of a full pass and holds the stability countdown at its start
    // value. Moving to 2 makes the clearing of bit 2 happen once per format change.
    if (rx.formatChangeState == 1) {
        rx.formatChangeState = 2;
        KX200_WriteSysReg(context, 0x20, static_cast<uint8_t>(ReadSys(context, 0x20) & ~0x04));
    }
}

// Needs context.receiver to be set; the polling pass checks that before calling.
int32_t KX200_UpdateSignalStability(KX200_ChipContext& context, uint16_t value)
{
    HdmiRxState& rx = *context.receiver;
    bool stable = false;
    if (rx.width == rx.lastWidth && rx.height == rx.lastHeight && rx.frameRate == rx.lastRate &&
        rx.fractional == rx.lastFractional) {
        // An unchanged format is not enough: without a signal the old format stays in the receiver
        // state and would otherwise look stable.
        stable = context.signalPresent != 0;
    } else {
        rx.lastWidth = rx.width;
        rx.lastHeight = rx.height;
        rx.lastRate = rx.frameRate;
        rx.lastFractional = rx.fractional;
    }
    if (rx.tx.chipVariant != 0 && !HdmiTx_IsOutputSettled(rx.tx))
        stable = false;

    bool tell = false;
    // With the countdown at 5, five stable passes in a row take it through 4, 3, 2, 1 to 0, and
    // the fifth sets tell. Later stable passes find 0 and set it again; one unstable pass starts
    // the count over.
    if (rx.formatChangeState == 1 || !stable) {
        rx.stabilityCountdown = kStabilityPasses;
    } else if (rx.stabilityCountdown == 0) {
        tell = true;
    } else {
        tell = --rx.stabilityCountdown == 0;
    }
    const int32_t result = KX200_RefreshRegisterScript(context, value, tell);
    // Bit 2 of the result restarts the countdown and bit 3 becomes the return value,
    // independently: 12 does both, 8 only returns 1.
    if (result & 4)
        rx.stabilityCountdown = kStabilityPasses;
    return (result >> 3) & 1;
}

void KX200_PollSignal(KX200_ChipContext& context)
{
    switch (context.inputType) {
    case 0:
    case 1:
    case 2:
    case 3:
        HdmiRx_DetectVideoMode(context);
        if (HdmiRx_GetAudioSampleRate(context) == 0xFFFF) {
            // Without an audio rate, a 16-bit count with its low byte in 0x11 decides the write:
            // 0x04 and 0xB0 make 1200, which writes 0, while 1199 writes 0x20.
            const uint32_t count = KX200_ReadRxReg(context, 2, 0x11) | KX200_ReadRxReg(context, 2, 0x12) << 8;
            KX200_WriteRxReg(context, 2, 0x20, count < 1200 ? 0x20 : 0);
        }
        break;
    case 4:
        KX200_PollSerialDecoder(context);
        break;
    case 5:
    case 6:
        KX200_PollSDDecoder(context);
        break;
    default:
        break;
    }
}

void KX200_PollSerialDecoder(KX200_ChipContext& context)
{
    HdmiRxState& rx = *context.receiver;
    const uint16_t r6 = KX200_SerialRead(context, 6, kSerialDelay);
    const uint16_t r31 = KX200_SerialRead(context, 31, kSerialDelay);
    const uint16_t r34 = KX200_SerialRead(context, 34, kSerialDelay);
    const SerialMode mode = SerialModeFor((r6 >> 8) & 0x3F, r31);
    // The receiver state keeps the old format here, so the same signal coming back skips the
    // change block below and only the reported values are filled in again.
    if (mode.height == 0) {
        ClearReportedSignal(context);
        return;
    }
    const int32_t fractional = (r34 >> 13) & 1;
    // Register 0x20 is touched only on a format change, which spares a read and a write on each
    // steady pass.
    if (mode.width != rx.width || mode.height != rx.height || mode.rate != rx.frameRate ||
        fractional != rx.fractional) {
        rx.width = mode.width;
        rx.height = mode.height;
        rx.frameRate = mode.rate;
        rx.fractional = fractional;
        // Heights of 240, 288 and 540 are single fields of an interlaced picture.
        const bool field = mode.height == 240 || mode.height == 288 || mode.height == 540;
        rx.interlaced = field ? 1 : 0;
        rx.audioPresent = 1;
        rx.audioSampleRate = 48000;
        const bool sd = mode.height == 240 || mode.height == 288;
        const uint8_t r20 = ReadSys(context, 0x20);
        KX200_WriteSysReg(context, 0x20, static_cast<uint8_t>(sd ? (r20 | 0x40) : (r20 & ~0x40)));
    }
    context.signalWord = static_cast<uint32_t>(mode.width) << 16 | static_cast<uint32_t>(mode.height);
    // Rates 30 and 60 give family 1; 24, 25, 48 and 50 give 16.
    context.rateFamily = (mode.rate >= 26 && mode.rate <= 30) || mode.rate >= 51 ? 1 : 16;
    context.signalRate = mode.rate;
    context.interlaced = rx.interlaced;
    context.audioSampleRate = 48000;
    context.signalPresent = 1;
}

void KX200_PollSDDecoder(KX200_ChipContext& context)
{
    HdmiRxState& rx = *context.receiver;
    const uint8_t status = ReadSD(context, 0x01, 0xFF);
    // With the flag clear the standard is not detected: only presence is tested, against the
    // family already in rateFamily. If neither family bit is set, presence keeps its earlier
    // value.
    if (!rx.sdDecoderFlag) {
        if (context.rateFamily & kKX200Family60Hz) {
            context.signalPresent = (status & 0xC9) == 0x48 ? 1 : 0;
            KX200_DelayNs(100);
        } else if (context.rateFamily & kKX200Family50Hz) {
            context.signalPresent = (status & 0xC9) == 0x49 ? 1 : 0;
            KX200_DelayNs(100);
        }
        return;
    }
    const uint8_t index = static_cast<uint8_t>(ReadSD(context, 0x1C, 0xF0) >> 4);
    int32_t standard = 0;
    // This mask must match before any standard is accepted; otherwise standard stays 0 and the
    // signal is reported as gone.
    if ((status & 0xC8) == 0x48) {
        switch (status & 0xE9) {
        case 0x48:
        case 0x68:
            standard = kKX200StandardNTSCM;
            break;
        case 0x49:
            standard = kKX200StandardSECAMB;
            break;
        case 0x69:
            standard = kKX200StandardPALB;
            break;
        default:
            break;
        }
        static constexpr int32_t kByIndex[] = {kKX200StandardNTSCM,  kKX200StandardPALB, kKX200StandardSECAMB,
                                               kKX200StandardNTSC443, kKX200StandardPALM, kKX200StandardPALN,
                                               kKX200StandardPAL60};
        // An index of 0 to 6 overrides the choice made from the status byte. Status 0x69 with
        // index 4 gives PALM, but with index 15 it stays PALB.
        if (index <= 6)
            standard = kByIndex[index];
    }
    // rateFamily doubles as the memory of the last programmed standard, so the decoder is set up
    // once per change, including the change to 0 when the signal goes.
    if (standard != context.rateFamily) {
        KX200_SetAnalogStandard(context, standard);
        context.rateFamily = standard;
    }
    if (!standard) {
        ClearReportedSignal(context);
        return;
    }
    const bool family60 = (standard & kKX200Family60Hz) != 0;
    const int32_t lines = family60 ? 240 : 288;
    const int32_t rate = family60 ? 60 : 50;
    if (rx.width != 720 || rx.height != lines || rx.frameRate != rate) {
        rx.width = 720;
        rx.height = lines;
        rx.frameRate = rate;
        rx.interlaced = 1;
        rx.fractional = family60 ? 1 : 0;
        rx.audioPresent = 1;
        rx.audioSampleRate = 48000;
    }
    // Width goes in the upper half and field lines in the lower: 720 by 288 gives 0x02D00120.
    context.signalWord = 720u << 16 | static_cast<uint32_t>(lines);
    context.signalRate = rate;
    context.interlaced = rx.interlaced;
    context.audioSampleRate = 48000;
    context.signalPresent = 1;
}
