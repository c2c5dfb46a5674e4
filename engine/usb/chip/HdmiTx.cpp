/*
 * Drives the HDMI transmitter from chip detection to visible picture and sound, with its progress
 * kept in HdmiTxState. HdmiTx_Open attaches the context and detects the chip; HdmiTx_SetVideoMode
 * then checks the input, sets up the receiver's output and alternates interrupt handling with
 * state machine steps. Interrupts move the state on plug and video-stable changes, while the state
 * machine reads the EDID, sets up video, info frame and audio, and unmutes last. The register
 * helpers dereference the context pointer, so it must be set before they are used. The mode and
 * VIC last applied are recorded to spot when a running output needs setting up again.
 */
#include "engine/usb/chip/HdmiTx.h"

#include "engine/usb/chip/HdmiTxState.h"
#include "engine/usb/chip/HdmiTxTimingGenerator.h"
#include "engine/usb/chip/HdmiTxVicTable.h"
#include "engine/usb/chip/KX200_AudioCodec.h"
#include "engine/usb/chip/KX200_ChipContext.h"
#include "engine/usb/chip/KX200_ClockGenerator.h"
#include "engine/usb/chip/KX200_Delay.h"
#include "engine/usb/chip/KX200_RegisterAccess.h"

namespace {

uint8_t R(HdmiTxState& tx, uint8_t reg)
{
    return KX200_ReadTxReg(*tx.chipContext, reg);
}

// Takes an int so that masks such as ~0x08 can be passed directly; only the low byte reaches the
// register.
void W(HdmiTxState& tx, uint8_t reg, int32_t value)
{
    KX200_WriteTxReg(*tx.chipContext, reg, static_cast<uint8_t>(value));
}

uint8_t Rx(HdmiTxState& tx, uint8_t bank, uint8_t reg)
{
    return KX200_ReadRxReg(*tx.chipContext, bank, reg);
}

void Wrx(HdmiTxState& tx, uint8_t bank, uint8_t reg, int32_t value)
{
    KX200_WriteRxReg(*tx.chipContext, bank, reg, static_cast<uint8_t>(value));
}

bool IsDecoderMode(uint8_t mode)
{
    return mode == kHdmiTxModeDecoder480i || mode == kHdmiTxModeDecoder576i;
}

bool IsNoVideo(uint8_t mode)
{
    return mode == 67 || mode == kHdmiTxModeNoVideo;
}

// Back to the start values before a (re)detection.
void ResetAndDetect(HdmiTxState& tx)
{
    tx.inputFlags = 0;
    tx.inputColourFormat = 1;
    tx.outputColourFormat = 1;
    tx.outputFormatID = kHdmiTxDefaultOutputFormat;
    HdmiTx_Detect(tx);
    ClockGen_Load(tx);
}

// Video is set up again only if a flag was really set, so repeated calls for ordinary modes cost
// no register writes.
void ClearTimingFlags(HdmiTxState& tx)
{
    if (tx.timingGeneratorFlag || tx.alternateTimingFlag) {
        tx.timingGeneratorFlag = 0;
        tx.alternateTimingFlag = 0;
        HdmiTx_SetupVideo(tx);
    }
}

// The output colour format the display's CEA flags allow.
uint8_t SinkColourFormat(const HdmiTxState& tx)
{
    // Format 0 makes HdmiTx_SetColorConversion convert to RGB, the choice for a display without an
    // HDMI vendor block. Otherwise 4:4:4 (bit 0x20) is preferred to 4:2:2 (bit 0x10).
    if (!tx.hdmiVendorBlockSeen)
        return 0;
    return (tx.ceaFlags & 0x20) ? 2 : (tx.ceaFlags & 0x10) ? 1 : 0;
}

// Row 0 is the fallback when the table lacks the VIC. Recording the applied mode and VIC here is
// what keeps CheckModeChange from starting the same set-up again.
void SelectModeRow(HdmiTxState& tx)
{
    int row = 0;
    for (int i = 0; i < kHdmiTxVicRowCount; ++i) {
        if (kHdmiTxVicTable[i].vic == tx.outputVIC) {
            row = i;
            break;
        }
    }
    tx.modeRow = row;
    tx.lastAppliedMode = tx.currentMode;
    tx.lastAppliedVIC = tx.outputVIC;
    tx.outputFormatID = kHdmiTxVicTable[row].formatID;
    tx.aspect16x9 = kHdmiTxVicTable[row].flags & 1;
    HdmiTx_SetAudioFromEdid(tx);
    tx.state = kHdmiTxSetupVideo;
}

// The state machine does nothing once video is on, so this is the way a new mode or VIC gets a
// running output back into set-up.
void CheckModeChange(HdmiTxState& tx)
{
    if (tx.state == kHdmiTxVideoOn && (tx.currentMode != tx.lastAppliedMode || tx.outputVIC != tx.lastAppliedVIC))
        tx.state = kHdmiTxSetupVideo;
}

// The receiver's output set up for the pass-through of a new mode.
void AdjustReceiverOutput(HdmiTxState& tx, uint8_t mode)
{
    if (!IsDecoderMode(mode)) {
        Wrx(tx, 0, 178, Rx(tx, 0, 178) & ~0x08);
        Wrx(tx, 0, 181, Rx(tx, 0, 181) & ~0x3C);
        uint8_t value = 0xC0;
        if (mode == 0 || mode == 1 || mode == 60 || mode == 62)
            value = 0x08;
        else if (mode == 2 || mode == 3)
            value = 0x40;
        else if (mode == 14 || mode == 15)
            value = 0xC8;
        else if (mode == 16 || mode == 17)
            value = 0x48;
        Wrx(tx, 0, 3, value);
    }
    Wrx(tx, 0, 15, Rx(tx, 0, 15) | 0x20);
    Wrx(tx, 0, 18, 4);
    Wrx(tx, 0, 23, Rx(tx, 0, 23) | 0x02);
    // Modes 2 to 15 end with 0 in register 18, the others with 4. Mode 9, for example, gets 0 here
    // and 20 in register 19, while mode 20 gets 4 in both.
    if (mode <= 1 || mode == 16 || mode == 17)
        Wrx(tx, 0, 18, 4);
    else if (mode <= 15)
        Wrx(tx, 0, 18, 0);
    Wrx(tx, 0, 19, mode <= 17 ? 20 : 4);
    Wrx(tx, 0, 96, Rx(tx, 0, 96) & ~0x04);
}

struct ModeRow {
    int32_t width;
    int32_t height;
    int32_t rate;
    uint8_t mode;
};

// Matching is exact, so a format seen at two neighbouring rates needs two rows, as 1280x720 has at
// 59 and 60. Interlaced formats are listed by field height: 1920x540 at 60 is mode 7, which maps
// to VIC 5.
constexpr ModeRow kModes[] = {
    {720, 240, 60, 0},    {720, 288, 50, 1},    {1280, 720, 59, 2},   {1280, 720, 60, 2},   {1280, 720, 50, 3},
    {1920, 540, 60, 7},   {1920, 540, 50, 8},   {1920, 1080, 30, 9},  {1920, 1080, 25, 10}, {1920, 1080, 24, 11},
    {1920, 1080, 60, 14}, {1920, 1080, 50, 15}, {720, 480, 60, 16},   {720, 576, 50, 17},   {640, 480, 60, 18},
    {800, 600, 60, 19},   {1024, 768, 60, 20},  {1280, 1024, 59, 21}, {1280, 1024, 60, 21},
    // Other PC formats.
    {640, 480, 72, 25},   {640, 480, 75, 26},   {640, 480, 85, 27},   {720, 400, 85, 28},   {800, 600, 56, 29},
    {800, 600, 72, 30},   {800, 600, 75, 31},   {800, 600, 85, 32},   {1024, 600, 60, 33},  {1024, 768, 50, 34},
    {1024, 768, 70, 35},  {1024, 768, 75, 37},  {1024, 768, 85, 38},  {1152, 864, 75, 39},  {1280, 768, 60, 40},
    {1280, 960, 60, 42},  {1360, 768, 60, 44},  {1360, 768, 61, 44},  {1440, 900, 60, 45},  {1400, 1050, 60, 46},
    {1280, 800, 60, 53},  {1440, 540, 50, 58},
};

} // namespace

uint8_t HdmiTx_ModeFromFormat(int32_t inputType, int32_t width, int32_t height, int32_t rate)
{
    // The decoder inputs must be tested before the table, which also holds 720x240 at 60 and
    // 720x288 at 50 and would return modes 0 and 1 for them.
    if (inputType == 5 || inputType == 6) {
        if (width == 720 && height == 240 && rate == 60)
            return kHdmiTxModeDecoder480i;
        if (width == 720 && height == 288 && rate == 50)
            return kHdmiTxModeDecoder576i;
    }
    for (const ModeRow& row : kModes)
        if (row.width == width && row.height == height && row.rate == rate)
            return row.mode;
    // A complete format that has no row still counts as video; a zero in any of the three values
    // means there is none.
    return (width != 0 && height != 0 && rate != 0) ? kHdmiTxModeOtherFormat : kHdmiTxModeNoVideo;
}

void HdmiTx_Detect(HdmiTxState& tx)
{
    // Cleared first, so that a missing context or an unknown chip leaves the variant at 0, which
    // HdmiTx_SetVideoMode takes as no chip.
    tx.state = 0;
    tx.chipVariant = 0;
    if (!tx.chipContext)
        return;
    KX200_ChipContext& context = *tx.chipContext;
    const uint8_t id1 = KX200_ReadTxReg(context, 1);
    const uint8_t id2 = KX200_ReadTxReg(context, 2);
    const uint8_t id3 = KX200_ReadTxReg(context, 3);
    // Read before the write of 0 below, because bit 0x20 takes part in recognising variant 1.
    const uint8_t reg5 = KX200_ReadTxReg(context, 5);
    if (id1 == 0x49 && id2 == 0x12 && id3 == 0x16)
        tx.chipVariant = 2;
    else if (id1 == 0xCA && id2 == 0x11 && id3 == 0x16 && (reg5 & 0x20))
        tx.chipVariant = 1;
    else
        return;
    KX200_WriteTxReg(context, 5, 0);
    tx.audioRegisterValues[0] = 1;
    KX200_WriteTxReg(context, 4, 0x3D);
    KX200_DelayMs(5);
    KX200_WriteTxReg(context, 4, 0x1D);
    KX200_WriteTxReg(context, 97, 0x30);
    // This value doubles as a marker: HdmiTx_SetVideoMode reads register 9 back and detects the
    // chip again when it is no longer 0xB2.
    KX200_WriteTxReg(context, 9, 0xB2);
    KX200_WriteTxReg(context, 10, 0xF8);
    KX200_WriteTxReg(context, 11, 0x37);
    for (uint8_t reg = 201; reg <= 208; ++reg)
        KX200_WriteTxReg(context, reg, 0);
}

int32_t HdmiTx_IsOutputSettled(HdmiTxState& tx)
{
    // With no display there is nothing to wait for. In the remaining cases the output counts as
    // settled when the mode and VIC are applied or when no interrupt is pending.
    if (tx.state == kHdmiTxUnplugged)
        return 1;
    if (tx.state == kHdmiTxVideoOn && tx.currentMode != kHdmiTxModeNoVideo && tx.currentMode == tx.lastAppliedMode &&
        tx.outputVIC == tx.lastAppliedVIC)
        return 1;
    if (!tx.chipContext)
        return 0;
    return (R(tx, 14) & 0x80) ? 0 : 1;
}

// Modes beyond the last entry, 70, give 0. A VIC read from an HDMI input replaces this value in
// HdmiTx_SetVideoMode.
uint8_t HdmiTx_VicForMode(uint8_t mode)
{
    static constexpr uint8_t kVics[] = {
        6,  21, 4,  19, 62, 61, 60, 5,  20, 34, 33, 32, 33, 0,  16, 31, 2,  17, 1,  32, // 0-19
        32, 32, 0,  0,  0,  32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 0,  32, 32, 32, // 20-39
        32, 0,  32, 0,  32, 32, 32, 0,  0,  0,  0,  0,  0,  32, 0,  0,  0,  0,  32, 0,  // 40-59
        6,  0,  21, 0,  0,  0,  32, 0,  0,  6,  21,                                     // 60-70
    };
    return mode < sizeof kVics ? kVics[mode] : 0;
}

int32_t HdmiTx_Open(KX200_ChipContext& context)
{
    HdmiTxState& tx = context.receiver->tx;
    for (uint8_t reg : {1, 2, 3, 5})
        KX200_ReadTxReg(context, reg);
    // Must come before detection, which gives up on a null context. A chip already found by an
    // earlier open is not reset again.
    tx.chipContext = &context;
    if (tx.chipVariant == 0)
        ResetAndDetect(tx);
    return HdmiTx_SetVideoMode(tx, kHdmiTxModeNoVideo);
}

// Besides answering, this updates the two input-type flags that HdmiTx_SetVideoMode and
// HdmiTx_Unmute use later, so a call has side effects even when the result is false.
bool HdmiTx_InputReady(HdmiTxState& tx, uint8_t mode)
{
    tx.hdmiModeInput = 0;
    if (IsDecoderMode(mode)) {
        tx.sdDecoderInput = 1;
        return (KX200_ReadDecoderReg(*tx.chipContext, 1) & 0xE0) == 0x60;
    }
    tx.sdDecoderInput = 0;
    if (Rx(tx, 0, 81) & 0x80) {
        tx.hdmiModeInput = (Rx(tx, 1, 1) & 0x04) ? 1 : 0;
        return (Rx(tx, 0, 85) & 0x3C) == 0x3C;
    }
    const uint8_t sync = Rx(tx, 0, 20);
    return (sync & 0x80) || ((Rx(tx, 0, 21) & 0x40) && !(sync & 0x10));
}

int32_t HdmiTx_SetVideoMode(HdmiTxState& tx, uint8_t mode)
{
    if (tx.chipVariant == 0 || !tx.chipContext)
        return 0;
    // The chip lost its set-up: find it again and show no video. A chip that
    // is no longer found is left alone: its failed reads (0xFF) would be
    // taken as interrupts and report a display plugged in.
    if (R(tx, 9) != 0xB2) {
        ResetAndDetect(tx);
        if (tx.chipVariant == 0)
            return 0;
        mode = kHdmiTxModeNoVideo;
    }
    if (IsNoVideo(mode)) {
        tx.sdDecoderInput = 0;
        tx.hdmiModeInput = 0;
        ClearTimingFlags(tx);
        tx.currentMode = kHdmiTxModeNoVideo;
        // No VIC assigned below can be 0xFF: the table stops at 62 and the input's value is masked
        // to 7 bits. The next real mode therefore differs from what was last applied.
        tx.lastAppliedVIC = 0xFF;
        tx.lastAppliedMode = kHdmiTxModeNoVideo;
        HdmiTx_Mute(tx);
        HdmiTx_ServiceInterrupts(tx);
        return tx.state;
    }
    if (mode != tx.currentMode) {
        // Leaving before currentMode changes means that a later call with the same mode tries
        // again instead of taking it as already set.
        if (!HdmiTx_InputReady(tx, mode))
            return 0;
        HdmiTx_Mute(tx);
        tx.currentMode = mode;
        AdjustReceiverOutput(tx, mode);
        int32_t clock = 0;
        int32_t audioRate = 0;
        ClockGen_SetFromInput(tx, &clock, &audioRate);
        AudioCodec_Apply(*tx.chipContext);
    }

    uint8_t vic = HdmiTx_VicForMode(mode);
    if (tx.hdmiModeInput) {
        // Waits up to 100 x 5 ms, half a second, for the input's own VIC; if it does not come, the
        // table's VIC stays.
        for (int poll = 0; poll < 100; ++poll) {
            if (Rx(tx, 2, 11) & 0x08) {
                vic = Rx(tx, 2, 75) & 0x7F;
                break;
            }
            KX200_DelayMs(5);
        }
    }
    tx.outputVIC = vic;

    if (!IsDecoderMode(mode)) {
        // Needs outputVIC from above, since HdmiTx_SetupVideo picks the timing generator row by
        // it.
        ClearTimingFlags(tx);
    } else if (!tx.timingGeneratorFlag || !tx.alternateTimingFlag) {
        tx.timingGeneratorFlag = 1;
        tx.alternateTimingFlag = 1;
        HdmiTx_SetupVideo(tx);
    }

    // A newly plugged display needs four passes: read the EDID, choose the mode row, set up video,
    // set up audio. The limit of 21 ends the loop when the input stays unstable, and the state
    // reached is kept for the next call.
    for (int pass = 0; pass < 21; ++pass) {
        HdmiTx_ServiceInterrupts(tx);
        HdmiTx_RunStateMachine(tx);
        CheckModeChange(tx);
        if (tx.state == kHdmiTxUnplugged || tx.state == kHdmiTxVideoOn)
            break;
    }
    return tx.state;
}

void HdmiTx_ServiceInterrupts(HdmiTxState& tx)
{
    const uint8_t status = R(tx, 14);
    if (!(status & 0x80))
        return;
    const uint8_t causes = R(tx, 6);
    bool plugHandled = false;
    bool stableHandled = false;
    if (causes & 0x10) {
        W(tx, 16, 1);
        W(tx, 21, 9);
    }
    if (causes & 0x04)
        HdmiTx_AbortDdc(tx);
    if (causes & 0x01) {
        plugHandled = true;
        if (status & 0x40) {
            // Returning to this state makes the state machine read the EDID again, so a swapped
            // display is not driven with the old one's abilities.
            tx.state = kHdmiTxPlugged;
        } else {
            W(tx, 4, 0x1D);
            W(tx, 97, 0x30);
            tx.state = kHdmiTxUnplugged;
        }
    }
    const uint8_t more = R(tx, 7);
    const uint8_t video = R(tx, 8);
    if (video & 0x10) {
        stableHandled = true;
        if (status & 0x10) {
            if (tx.state == kHdmiTxVideoOn)
                HdmiTx_SetupAudio(tx);
            else if (tx.state == kHdmiTxWaitForStable)
                tx.state = kHdmiTxSetupAudio;
        } else if (tx.state > kHdmiTxPlugged) {
            // Relies on the order of the state values: states past plugged fall back to waiting,
            // while unplugged and plugged are left as they are.
            tx.state = kHdmiTxWaitForStable;
        }
    }
    // Bits 2-5 of register 7 move to bits 4-7 here, so 0x04 is acknowledged as 0x10. Bit 0
    // acknowledges the plug change.
    const uint8_t ack12 = static_cast<uint8_t>((plugHandled ? 1 : 0) | ((more & 0x3C) << 2));
    if (ack12)
        W(tx, 12, ack12);
    // Gathers causes from two registers: bit 5 of register 8 goes to bit 7, its bits 0-3 to bits
    // 2-5, and bits 6-7 of register 7 to bits 0-1. Bit 6 acknowledges the stable change.
    const uint8_t ack13 = static_cast<uint8_t>(((video & 0x20) << 2) | (stableHandled ? 0x40 : 0) |
                                               ((more >> 6) & 0x03) | ((video & 0x0F) << 2));
    if (ack13)
        W(tx, 13, ack13);
    // Bit 0 is pulsed after the acknowledgements: status 0xD0 with bit 6 of register 8 clear
    // writes 0xD1, then 0xD0.
    const uint8_t clear = static_cast<uint8_t>((status & 0xFC) | (((video >> 6) & 1) << 1));
    W(tx, 14, clear | 0x01);
    W(tx, 14, clear);
}

void HdmiTx_RunStateMachine(HdmiTxState& tx)
{
    switch (tx.state) {
    case kHdmiTxUnplugged:
        tx.edidValid = 0;
        break;
    case kHdmiTxPlugged:
        tx.outputFormatID = kHdmiTxDefaultOutputFormat;
        // Cleared before the EDID is read, so a display without the HDMI vendor block does not
        // inherit HDMI mode or audio from the one before.
        tx.hdmiSink = 0;
        tx.sinkHasBasicAudio = 0;
        if (HdmiTx_ReadEdid(tx)) {
            if (tx.hdmiVendorBlockSeen) {
                tx.outputColourFormat = SinkColourFormat(tx);
                tx.hdmiSink = 1;
                tx.sinkHasBasicAudio = (tx.ceaFlags >> 6) & 1;
            }
            tx.state = kHdmiTxWaitForMode;
        } else {
            // After a failed EDID read the state moves on only when another plug interrupt
            // arrives.
            tx.state = kHdmiTxUnplugged;
            tx.edidValid = 0;
        }
        break;
    case kHdmiTxWaitForMode:
        tx.outputColourFormat = SinkColourFormat(tx);
        SelectModeRow(tx);
        break;
    case kHdmiTxWaitForStable:
    case kHdmiTxSetupVideo:
        // Sets the state to video set-up as a side effect; both ways out of this case overwrite
        // it.
        SelectModeRow(tx);
        if (!tx.hdmiSink)
            tx.outputColourFormat = 0;
        HdmiTx_SetupVideo(tx);
        HdmiTx_SetAviInfoFrame(tx);
        W(tx, 4, R(tx, 4) & ~0x08);
        // Waits up to 50 x 10 ms for stable video and stops early when the input itself is gone.
        // Even if the bit appears during the wait, the state goes to waiting, and the next pass
        // repeats the set-up and finds it stable.
        if (!(R(tx, 14) & 0x10) && tx.currentMode != kHdmiTxModeNoVideo) {
            for (int poll = 0; poll < 50 && !(R(tx, 14) & 0x10); ++poll) {
                if (!HdmiTx_InputReady(tx, tx.currentMode)) {
                    KX200_DelayMs(100);
                    break;
                }
                KX200_DelayMs(10);
            }
            tx.state = kHdmiTxWaitForStable;
            break;
        }
        tx.state = kHdmiTxSetupAudio;
        break;
    case kHdmiTxSetupAudio:
        // Output stays muted while audio is set up and is released only for a real video mode; the
        // state becomes video on either way.
        HdmiTx_Mute(tx);
        W(tx, 15, 0);
        W(tx, 97, 0);
        if (tx.hdmiSink && tx.sinkHasBasicAudio) {
            HdmiTx_SetupAudio(tx);
            AudioCodec_Apply(*tx.chipContext);
        }
        if (!IsNoVideo(tx.currentMode) && tx.currentMode != 0xFF)
            HdmiTx_Unmute(tx);
        tx.state = kHdmiTxVideoOn;
        break;
    default:
        break;
    }
}

void HdmiTx_SetupVideo(HdmiTxState& tx)
{
    W(tx, 4, 0x1D);
    if (tx.hdmiSink)
        HdmiTx_Mute(tx);
    // Bit 1 is the timing generator and bit 0 the alternate timing. Below they land in bits 3 and
    // 4 of register 112, so both flags together add 0x18.
    tx.inputFlags = static_cast<uint8_t>((tx.timingGeneratorFlag ? 2 : 0) | (tx.alternateTimingFlag ? 1 : 0));
    const uint8_t flags = tx.inputFlags;
    uint8_t control = static_cast<uint8_t>((R(tx, 112) & 0x23) | ((flags & 1) << 4) | ((flags & 2) << 2) | (flags & 4));
    if (tx.inputColourFormat == 1)
        control |= 0x40;
    else if (tx.inputColourFormat == 2)
        control |= 0x80;
    W(tx, 112, control);

    if (tx.timingGeneratorFlag) {
        if (const HdmiTxTimingGeneratorRow* row = HdmiTx_FindTimingGeneratorRow(tx.outputVIC)) {
            const uint8_t* b = row->bytes;
            // Each row holds two sets for the five registers: bytes 1-5, and bytes 10-14 for
            // alternate timing on variant 1. Variant 2 uses the first set and raises two of its
            // values by one instead. A VIC without a row leaves these registers unchanged.
            const int first = tx.alternateTimingFlag && tx.chipVariant == 1 ? 10 : 1;
            const uint8_t regs[] = {144, 145, 149, 150, 151};
            for (int i = 0; i < 5; ++i)
                W(tx, regs[i], b[first + i]);
            for (int i = 0; i < 4; ++i)
                W(tx, static_cast<uint8_t>(160 + i), b[6 + i]);
            if (tx.chipVariant == 2) {
                if (tx.alternateTimingFlag) {
                    W(tx, 149, b[3] + 1);
                    W(tx, 150, b[4] + 1);
                }
                W(tx, 166, tx.outputVIC == 6 ? 0 : 0x30);
                W(tx, 177, 12);
                W(tx, 178, 0xEA);
            }
        }
    } else {
        W(tx, 144, 0);
        for (int reg = 145; reg <= 163; ++reg)
            W(tx, static_cast<uint8_t>(reg), 0xFF);
        W(tx, 192, R(tx, 144) | 0x08);
        W(tx, 162, 0xFF);
        W(tx, 192, R(tx, 163) | 0x0F);
    }

    HdmiTx_SetColorConversion(tx);
    W(tx, 192, tx.hdmiSink ? 1 : 0);
    if (tx.chipVariant == 2) {
        W(tx, 15, 1);
        W(tx, 88, tx.hdmiSink ? 16 : 0);
        W(tx, 193, (R(tx, 193) & ~0x03) | 2 | (tx.hdmiSink ? 1 : 0));
        W(tx, 198, (R(tx, 198) & ~0x03) | (tx.hdmiSink ? 3 : 0));
        W(tx, 113, (R(tx, 113) & 0x03) | (0x1C << 2));
        W(tx, 15, 0);
    }
    // The speed class comes from the row last chosen by SelectModeRow, so the row must be selected
    // before video is set up for a new mode.
    HdmiTx_SetupAfe(tx, tx.modeRow == 15 || tx.modeRow == 16 || tx.modeRow == 31);
}

void HdmiTx_SetColorConversion(HdmiTxState& tx)
{
    const bool convert = tx.outputColourFormat == 0;
    if (convert) {
        // YCbCr to RGB: offsets, then 14-bit coefficients (2048 = 1.0).
        W(tx, 115, 0x10);
        W(tx, 116, 0x80);
        W(tx, 117, 0x10);
        const int16_t coefficients[9] = {2383, -1663, -801, 2383, 3266, 0, 2383, 0, 4126};
        for (int i = 0; i < 9; ++i) {
            // Negative coefficients are kept as 14-bit two's complement, low byte first: -1663
            // becomes 0x3981, written as 0x81 to register 120 and 0x39 to 121.
            const auto value = static_cast<uint16_t>(coefficients[i]) & 0x3FFF;
            W(tx, static_cast<uint8_t>(118 + 2 * i), value & 0xFF);
            W(tx, static_cast<uint8_t>(119 + 2 * i), value >> 8);
        }
        W(tx, 114, 3 | (R(tx, 114) & 0x1C));
    } else {
        W(tx, 114, R(tx, 114) & 0x1C);
    }
    if (tx.chipVariant == 2)
        W(tx, 15, convert ? (R(tx, 15) & ~0x10) : (R(tx, 15) | 0x10));
}

void HdmiTx_SetAviInfoFrame(HdmiTxState& tx)
{
    const int row = tx.modeRow >= 0 && tx.modeRow < kHdmiTxVicRowCount ? tx.modeRow : 0;
    const bool hdColorimetry = row == 3 || row == 4 || row == 15 || row == 16 || row == 19 || row == 20 ||
                               (row >= 31 && row <= 36);
    uint8_t payload[13] = {};
    payload[0] = tx.outputColourFormat == 2 ? 0x50 : tx.outputColourFormat == 1 ? 0x30 : 0x10;
    payload[1] = static_cast<uint8_t>(0x08 | ((kHdmiTxVicTable[row].flags & 1) ? 0x20 : 0x10) |
                                      (hdColorimetry ? 0x80 : 0x40));
    payload[3] = tx.outputVIC & 0x7F;
    payload[4] = (kHdmiTxVicTable[row].flags >> 1) & 0x03;
    uint32_t sum = 0;
    for (uint8_t byte : payload)
        sum += byte;
    W(tx, 15, 1);
    for (int i = 0; i < 5; ++i)
        W(tx, static_cast<uint8_t>(88 + i), payload[i]);
    for (int i = 5; i < 13; ++i)
        W(tx, static_cast<uint8_t>(94 + i - 5), payload[i]);
    // Makes header and payload add up to 0 modulo 256. The header bytes 0x82, 0x02 and 0x0D sum to
    // 0x91, which leaves 0x6F; a payload sum of 0xC8 then gives 0xA7. The checksum sits in
    // register 93, between the two payload blocks.
    W(tx, 93, (0x6F - sum) & 0xFF);
    W(tx, 15, 0);
    W(tx, 205, 3);
}

void HdmiTx_SetupAfe(HdmiTxState& tx, bool highSpeed)
{
    W(tx, 97, 0x10);
    if (tx.chipVariant == 1) {
        W(tx, 99, 1);
        W(tx, 100, highSpeed ? 0x56 : 0x1E);
        W(tx, 101, 0);
        W(tx, 4, R(tx, 4) & 0xC5);
        W(tx, 98, highSpeed ? 0x89 : 0x19);
    } else if (tx.chipVariant == 2) {
        W(tx, 98, (R(tx, 98) & ~0x90) | (highSpeed ? 0x80 : 0x10));
        W(tx, 100, (R(tx, 100) & ~0x89) | (highSpeed ? 0x80 : 0x09));
        W(tx, 104, (R(tx, 104) & ~0x10) | (highSpeed ? 0x80 : 0x10));
        W(tx, 4, R(tx, 4) & 0xC5);
        W(tx, 89, R(tx, 89) | 0x08);
    }
}

void HdmiTx_Mute(HdmiTxState& tx)
{
    W(tx, 15, 0);
    W(tx, 193, 1);
    W(tx, 198, 3);
}

void HdmiTx_Unmute(HdmiTxState& tx)
{
    W(tx, 15, 0);
    W(tx, 193, 0);
    W(tx, 198, 3);
    // The receiver's output sync polarity follows the input's.
    uint8_t polarity = Rx(tx, 0, 178);
    if (IsDecoderMode(tx.currentMode)) {
        polarity |= 0x03;
    } else if (tx.hdmiModeInput) {
        const uint8_t lock = Rx(tx, 0, 85);
        polarity &= ~0x03;
        // The bit is set only when the input reports this sync and its polarity bit is clear; the
        // mask above has already cleared both output bits.
        if (!(lock & 0x01) && (lock & 0x04))
            polarity |= 0x01;
        if (!(lock & 0x02) && (lock & 0x08))
            polarity |= 0x02;
    } else {
        // A sync that is absent leaves its output bit as it was read. A set polarity bit, 0x04 for
        // vertical or 0x20 for horizontal, clears the output bit.
        const uint8_t sync = Rx(tx, 0, 20);
        if ((sync & 0x10) && (sync & 0x04))
            polarity &= ~0x01;
        else if (sync & 0x10)
            polarity |= 0x01;
        if ((sync & 0x80) && (sync & 0x20))
            polarity &= ~0x02;
        else if (sync & 0x80)
            polarity |= 0x02;
    }
    Wrx(tx, 0, 178, polarity);
}
