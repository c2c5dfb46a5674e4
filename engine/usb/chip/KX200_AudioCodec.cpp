/*
 * Routes and levels audio on boards that carry the codec, choosing between the HDMI and line
 * paths. AudioCodec_SetInput stores the selection in the transmitter record and AudioCodec_Apply
 * turns it, with the receiver's current status, into codec, receiver, controller and clock
 * generator writes. AudioCodec_SetVolume later reads codec register 3 to learn which path was
 * applied, so it depends on AudioCodec_Apply having run.
 */
#include "engine/usb/chip/KX200_AudioCodec.h"

#include "engine/usb/chip/KX200_ChipContext.h"
#include "engine/usb/chip/KX200_IsBoardListed.h"
#include "engine/usb/chip/KX200_ClockGenerator.h"
#include "engine/usb/chip/KX200_RegisterAccess.h"
#include "platform/iokit/SorrelSystemControllerValues.h"

#include <algorithm>

namespace {

constexpr uint8_t kAudioRoutingCommand = 0x90;

// The boards that carry the codec and the clock generator.
bool IsCodecContext(const KX200_ChipContext& context)
{
    return context.identity && context.receiver && KX200_IsBoardListed(*context.identity);
}

// Callers check IsCodecContext first, since the receiver pointer is followed without a test.
uint8_t Selection(const KX200_ChipContext& context)
{
    return context.receiver->tx.audioInputSelection;
}

} // namespace

bool Controller_SendCommand(KX200_ChipContext& context, uint8_t command, uint8_t argument1, uint8_t argument2)
{
    // The first prefix byte serves as the register address and the second leads the data, so four
    // bytes follow the address.
    const uint8_t data[4] = {kSorrelControllerPrefix[1], command, argument1, argument2};
    return KX200_WriteRegister(context, kKX200SystemController, kSorrelControllerPrefix[0], data, 4);
}

bool Controller_SendOffsetCommand(KX200_ChipContext& context, int32_t command, uint8_t argument1, uint8_t argument2)
{
    // Commands are shifted down by 0x70 and cut to a byte: 0x100 is sent as 0x90.
    return Controller_SendCommand(context, static_cast<uint8_t>(command - 0x70), argument1, argument2);
}

// The selection is stored even on boards without the codec, where AudioCodec_Apply then does
// nothing.
int32_t AudioCodec_SetInput(KX200_ChipContext& context, uint8_t selection)
{
    if (context.receiver)
        context.receiver->tx.audioInputSelection = selection;
    return AudioCodec_Apply(context);
}

// Returns 1 when the HDMI path was set and 0 for the line path, but also 0 when the board has no
// codec.
int32_t AudioCodec_Apply(KX200_ChipContext& context)
{
    if (!IsCodecContext(context))
        return 0;
    HdmiTxState& tx = context.receiver->tx;
    const bool hdmi = (KX200_ReadRxReg(context, 0, 81) & 0x80) && (KX200_ReadRxReg(context, 1, 1) & 0x04);

    KX200_WriteCodecReg(context, 9, 0x46);
    // Bits 0, 1 and 6 are cleared because they are chosen anew below; the rest of the register is
    // kept.
    uint8_t routing = KX200_ReadCodecReg(context, 4) & ~0x43;
    if (hdmi) {
        KX200_WriteRxReg(context, 2, 39, 0x00);
        routing |= 0x02;
        // Bit 0 of register 3 marks the path: 0xA0 for HDMI, 0xA1 for line. AudioCodec_SetVolume
        // tests it.
        KX200_WriteCodecReg(context, 3, 0xA0);
        Controller_SendCommand(context, kAudioRoutingCommand, 0x05, 0x00);
        Controller_SendCommand(context, kAudioRoutingCommand, 0x03, 0x00);
        if (tx.clockGeneratorPresent)
            ClockGen_WriteRegister(tx, 0x0004, 0x03);
    } else {
        KX200_WriteRxReg(context, 2, 39, 0xFF);
        routing |= 0x40;
        KX200_WriteCodecReg(context, 3, 0xA1);
        Controller_SendCommand(context, kAudioRoutingCommand, 0x05, 0x01);
        Controller_SendCommand(context, kAudioRoutingCommand, 0x03, 0x01);
        if (tx.clockGeneratorPresent)
            ClockGen_WriteRegister(tx, 0x0004, 0x80);
    }

    // Registers 14/15 carry the HDMI path, 16/17 the line path; bit 7 mutes.
    const uint8_t hdmiLevel = KX200_ReadCodecReg(context, 14);
    const uint8_t lineLevel = KX200_ReadCodecReg(context, 16);
    uint8_t hdmiValue = hdmiLevel & 0x7F;
    uint8_t lineValue = lineLevel & 0x7F;
    uint8_t register7 = 0x00;
    // Selection 0 mutes HDMI, 1 and 2 mute line, and others leave both open. The mute bit is added
    // to the level read back, so 0x45 becomes 0xC5 and the volume survives.
    switch (Selection(context)) {
    case 0:
        hdmiValue = hdmiLevel | 0x80;
        break;
    case 1:
        lineValue = lineLevel | 0x80;
        break;
    case 2:
        lineValue = lineLevel | 0x80;
        register7 = 0xF0;
        routing |= 0x01;
        break;
    case 4:
        register7 = 0xF0;
        routing |= 0x01;
        break;
    default:
        break;
    }
    KX200_WriteCodecReg(context, 14, hdmiValue);
    KX200_WriteCodecReg(context, 15, hdmiValue);
    KX200_WriteCodecReg(context, 16, lineValue);
    KX200_WriteCodecReg(context, 17, lineValue);
    KX200_WriteCodecReg(context, 4, routing);
    KX200_WriteCodecReg(context, 7, register7);
    return hdmi ? 1 : 0;
}

void AudioCodec_SetVolume(KX200_ChipContext& context, int32_t gain)
{
    if (!IsCodecContext(context))
        return;
    const uint8_t selection = Selection(context);
    // Clamping and adding 5 gives 25 to 152, and the mask wraps values from 128 up: gain 122
    // becomes 127, 123 becomes 0 and 147 becomes 24.
    uint8_t level = static_cast<uint8_t>((std::clamp(gain, 20, 147) + 5) & 0x7F);
    uint8_t digital = level;
    if (KX200_ReadCodecReg(context, 3) & 0x01) {
        if (selection == 0)
            return;
        // Gain 123 is where the wrap happens, so one register pair takes each side: gain 100 puts
        // 105 in registers 12 and 13, gain 130 puts 7 in 10 and 11.
        if (gain < 123)
            digital = 0;
        else
            level = 0;
    } else {
        const uint8_t hdmiLevel = KX200_ReadCodecReg(context, 14);
        const uint8_t lineLevel = KX200_ReadCodecReg(context, 16);
        // Bit 7 is carried over so that a volume change does not undo a mute set by
        // AudioCodec_Apply.
        const uint8_t hdmiValue = static_cast<uint8_t>((hdmiLevel & 0x80) | level);
        const uint8_t lineValue = static_cast<uint8_t>(level | (lineLevel & 0x80));
        if (selection == 1 || selection == 2) {
            KX200_WriteCodecReg(context, 14, hdmiValue);
            KX200_WriteCodecReg(context, 15, hdmiValue);
        } else if (selection == 3 || selection == 4) {
            KX200_WriteCodecReg(context, 14, hdmiValue);
            KX200_WriteCodecReg(context, 15, hdmiValue);
            KX200_WriteCodecReg(context, 17, lineValue);
            KX200_WriteCodecReg(context, 16, lineValue);
        } else if (selection == 0) {
            KX200_WriteCodecReg(context, 16, lineValue);
            KX200_WriteCodecReg(context, 17, lineValue);
        }
        // On the HDMI path the level is already in registers 14 to 17, so registers 10 to 13 are
        // set to 0.
        level = 0;
        digital = 0;
    }
    KX200_WriteCodecReg(context, 10, digital);
    KX200_WriteCodecReg(context, 11, digital);
    KX200_WriteCodecReg(context, 12, level);
    KX200_WriteCodecReg(context, 13, level);
}
