/*
 * Decides from the vendor and product ids which chips a board has and writes their registers in a
 * set order. KX200_BringUp probes the device, records its answers as capability flags and ends in
 * KX200_SetupInput, which programs the chips for context.inputType. Streams are counted in
 * context.streamingStartCount: the first start resets the parser and sends standard, color and
 * picture settings again, while KX200_ApplyAudioGain and KX200_ApplyPictureSettings do nothing at
 * a count of zero. KX200_SetupInput and KX200_ApplySDStandard take a nested argument so that a
 * caller already inside the host-access bracket does not open it twice.
 */
#include "engine/usb/chip/KX200_ChipBringUp.h"

#include "engine/core/KTAVMakerVendorIDs.h"
#include "engine/usb/chip/HdmiRx.h"
#include "engine/usb/chip/HdmiTx.h"
#include "engine/usb/chip/KX200_AudioCodec.h"
#include "engine/usb/chip/KX200_ChipContext.h"
#include "engine/usb/chip/KX200_ChipSetup.h"
#include "engine/usb/chip/KX200_ControllerLink.h"
#include "engine/usb/chip/KX200_Delay.h"
#include "engine/usb/chip/KX200_IsBoardListed.h"
#include "engine/usb/chip/KX200_RegisterAccess.h"
#include "engine/usb/chip/KX200_RegisterScript.h"

namespace {

constexpr int64_t kSerialDelay = 10;
// The transmitter's mode without video.
constexpr uint8_t kNoVideoMode = 68;

// Falls back to an all-zero identity when the context has none, so the board tests can run without
// a null check. The fallback is static because a reference to it is returned.
const KX200_BoardIdentity& Identity(const KX200_ChipContext& context)
{
    static const KX200_BoardIdentity none{};
    return context.identity ? *context.identity : none;
}

// The board tests compare the product id on its low 12 bits.
uint16_t Product12(const KX200_BoardIdentity& identity)
{
    // Drops the top four bits: 0x1531 and 0x0531 both compare as 1329.
    return static_cast<uint16_t>(identity.productID & 0xFFF);
}

bool IsAltIdentity(const KX200_BoardIdentity& identity)
{
    return identity.vendorID == 1482 && identity.productID == 2305;
}

// The caller picks the value that stands for a failed read, since the register value alone cannot
// show the failure.
uint8_t ReadSD(KX200_ChipContext& context, uint8_t reg, uint8_t failed)
{
    bool read = false;
    const uint8_t value = KX200_ReadRegister8(context, kKX200SDDecoder, reg, &read);
    return read ? value : failed;
}

void WriteSD(KX200_ChipContext& context, uint8_t reg, uint8_t value)
{
    KX200_WriteRegister8(context, kKX200SDDecoder, reg, value);
}

// A failed read gives 0xFF, which a register may also hold; a caller that must tell them apart
// passes the read flag.
uint8_t ReadSys(KX200_ChipContext& context, uint8_t reg, bool* read = nullptr)
{
    bool ok = false;
    const uint8_t value = KX200_ReadRegister8(context, kKX200SystemRegisters, reg, &ok);
    if (read)
        *read = ok;
    return ok ? value : 0xFF;
}

// Run at the end of a decoder's set-up so that the format of the previous input is not reported
// for the new one.
void ClearDetectedFormat(KX200_ChipContext& context)
{
    if (!context.receiver)
        return;
    HdmiRxState& rx = *context.receiver;
    rx.width = 0;
    rx.height = 0;
    rx.frameRate = 0;
    rx.interlaced = 0;
    rx.audioPresent = 0;
    rx.audioSampleRate = 0;
}

void SetTransmitterMode(KX200_ChipContext& context, uint8_t mode)
{
    if (context.receiver)
        HdmiTx_SetVideoMode(context.receiver->tx, mode);
}

} // namespace

bool KX200_IsReferenceIdentity(const KX200_BoardIdentity& identity)
{
    return (identity.vendorID == kKX200RemappedVendorID && Product12(identity) == 1333) ||
           (identity.vendorID == kKTAVMakerUSBVendorID && Product12(identity) == 79);
}

bool KX200_HasTransmitter(const KX200_BoardIdentity& identity)
{
    switch (Product12(identity)) {
    case 79:
    case 94:
    case 116:
    case 1330:
    case 1333:
        return true;
    default:
        return false;
    }
}

// The order matters: capability flags are cleared before the probes set them, and input set-up
// comes last because it needs sdDecoderFlag and the started transmitter.
int32_t KX200_BringUp(KX200_ChipContext& context)
{
    const KX200_BoardIdentity& identity = Identity(context);
    const bool listed = KX200_IsBoardListed(identity);
    // The range 1328-1343 is 0x530-0x53F, so any last hex digit passes for that vendor.
    const bool accepted = listed || IsAltIdentity(identity) ||
                          (identity.vendorID == kKX200RemappedVendorID && Product12(identity) >= 1328 &&
                           Product12(identity) <= 1343);
    if (!accepted || !context.receiver) {
        KX200_EndHostAccess(context);
        return -1;
    }
    HdmiRxState& rx = *context.receiver;
    rx.passThroughMode = kNoVideoMode;
    rx.capabilityFlags = 0;
    // Zero marks product 1329, for which KX200_SetAnalogStandard selects the standard by hand and
    // fills in the format itself.
    rx.sdDecoderFlag = Product12(identity) == 1329 ? 0 : 1;

    if (IsAltIdentity(identity) || Product12(identity) == 1329) {
        // Starts nonzero so that a transfer which succeeds without filling the byte still counts
        // as unconfigured and the block is sent.
        uint8_t probe = 0xFF;
        const int32_t status = context.ControlTransfer(kKX200RequestMode, 0, 0, &probe, 1, true);
        if (status < 0 || probe != 0)
            KX200_SendConfigurationBlock(context);
    }
    if (listed)
        KX200_SendConfigurationBlock(context);
    context.ControlTransfer(kKX200RequestMode, 0, 0, nullptr, 0, false);
    // Only the success of the transfer matters here; no data is exchanged.
    if (context.ControlTransfer(kKX200RequestTiming, 100, 0, nullptr, 0, false) >= 0)
        rx.capabilityFlags |= kKX200CapTiming;

    // The controller is started before the transmitter is opened.
    if (KX200_HasTransmitter(identity)) {
        Controller_Start(context);
        HdmiTx_Open(context);
    }
    if (Product12(identity) == 1328)
        KX200_ProbeSerialBus(context);
    if (!listed && KX200_SendRequest(context, kKX200RequestScriptConverted, 0, 0, nullptr, 0))
        rx.capabilityFlags |= kKX200CapScriptConverted;
    if (KX200_SendRequest(context, kKX200RequestScript, 0, 0, nullptr, 0))
        rx.capabilityFlags |= kKX200CapScript;
    // Ended before KX200_SetupInput, which is called with nested 0 and therefore opens a bracket
    // of its own.
    KX200_EndHostAccess(context);

    KX200_SetupInput(context, context.inputType, context.analogAudioFlag, 0);
    return 0;
}

// The four GPIO words are sent in this order before the two-byte read. The bytes themselves are
// not used; a transfer that does not fail is the whole test.
bool KX200_ProbeSerialBus(KX200_ChipContext& context)
{
    KX200_SetGPIOWord(context, 0x4033);
    KX200_SetGPIOWord(context, 0x4032);
    KX200_SetGPIOWord(context, 0x4034);
    KX200_SetGPIOWord(context, 0xC039);
    uint8_t bytes[2] = {};
    if (context.ControlTransfer(kKX200RequestSerial, 0, 0, bytes, 2, true) < 0)
        return false;
    if (context.receiver)
        context.receiver->capabilityFlags |= kKX200CapSerialRequest;
    return true;
}

// With two plain starts the count goes 0, 1, 2 and only the first does the work below. A restart
// runs only at a count of exactly 1, so it neither changes the count nor disturbs a stream that
// has a second user.
int32_t KX200_StartStreaming(KX200_ChipContext& context, int32_t restart)
{
    if (restart == 1) {
        if (context.streamingStartCount != 1)
            return 0;
    } else if (context.streamingStartCount != 0) {
        ++context.streamingStartCount;
        return 0;
    } else {
        context.streamingStartCount = 1;
    }

    // Bytes staged from an earlier run must not be joined to the new stream's audio.
    KX200_AudioParseState& audio = context.audioParse;
    audio.discardWords = 0;
    audio.stagedBytes = 0;
    audio.deficit = 0;
    audio.gap = 0;
    // Also covers the plain dereference of the receiver further down.
    if (!context.receiver)
        return 0;

    if (KX200_IsBoardListed(Identity(context))) {
        KX200_BeginHostAccess(context);
        SetTransmitterMode(context, kNoVideoMode);
        // The receiver raises a start bit; each is written back until all
        // three read clear.
        for (int i = 0; i < 10 && !(KX200_ReadRxReg(context, 2, 0x0E) & 0x07); ++i)
            KX200_DelayMs(5);
        // Gives up after 500 rounds, 2.5 s of delays, and the start goes on either way. The
        // register is read again after the write because new bits may have come up meanwhile.
        for (int i = 0; i < 500; ++i) {
            const uint8_t value = KX200_ReadRxReg(context, 2, 0x0E);
            KX200_WriteRxReg(context, 2, 0x0E, value);
            if (!(KX200_ReadRxReg(context, 2, 0x0E) & 0x07))
                break;
            KX200_DelayMs(5);
        }
        KX200_EndHostAccess(context);
    }

    // The parser starts over: header state 0xCC00, its counters cleared.
    KX200_VideoParseState& video = context.videoParse;
    video.frameFlags = 0;
    video.syncPending = 0;
    video.headerSeen = 0;
    video.videoBytesToCome = 0;
    video.audioBytesToCome = 0;
    video.packetLength = 0;
    video.lastShortFrame = 0;
    video.lastShortField = 0;
    video.shortFrameRepeats = 0;
    video.shortFieldRepeats = 0;
    video.lineRemainder = 0;
    video.headerHistory = 0;
    video.audioPatternCounter = 0;
    video.missingFrameTimer = 0;
    video.missingFrameState = 0;
    video.lastFlags = 0x00;
    video.fieldHistory = 0xCC;
    context.receiver->formatChangeState = 0;

    // These calls open their own host-access brackets, so the one above has to be closed by now.
    KX200_ApplySDStandard(context, context.rateFamily, 0);
    HdmiRx_SetColorConversion(context);
    // Takes effect only because the count was raised earlier; at zero it would return at once.
    KX200_ApplyPictureSettings(context);
    return 0;
}

// Undoes one start. From a count of 2 it only steps down to 1; the last stop sets 0 and, on listed
// boards, puts the transmitter into its no-video mode. A stop without a start changes nothing.
int32_t KX200_StopStreaming(KX200_ChipContext& context)
{
    if (context.streamingStartCount == 0)
        return 0;
    if (context.streamingStartCount > 1) {
        --context.streamingStartCount;
        return 0;
    }
    context.streamingStartCount = 0;
    if (KX200_IsBoardListed(Identity(context))) {
        KX200_BeginHostAccess(context);
        SetTransmitterMode(context, kNoVideoMode);
        KX200_EndHostAccess(context);
    }
    return 0;
}

// Begins host access and does not end it, so the bracket is still open when this returns.
int32_t KX200_HoldController(KX200_ChipContext& context)
{
    KX200_BeginHostAccess(context);
    if (KX200_HasSystemController(Identity(context)))
        Controller_Stop(context);
    return 0;
}

// The video argument only says whether to program the video chips; which ones is read from
// context.inputType, so that must be set beforehand. The audio argument carries the value to
// apply.
int32_t KX200_SetupInput(KX200_ChipContext& context, int32_t video, int32_t audio, int32_t nested)
{
    const KX200_BoardIdentity& identity = Identity(context);
    if (!nested)
        KX200_BeginHostAccess(context);
    if (video != -1) {
        switch (context.inputType) {
        case 4:
            KX200_SetupSerialDecoder(context);
            break;
        case 5:
            KX200_SetupSDDecoder(context);
            // Registers 0x02 and 0x06 are what differs between inputs 5 and 6. They must follow
            // the common set-up, whose table also writes 0x06 and would overwrite them.
            WriteSD(context, 0x02, 0x40);
            WriteSD(context, 0x06, 0x42);
            break;
        case 6:
            KX200_SetupSDDecoder(context);
            WriteSD(context, 0x02, 0x54);
            WriteSD(context, 0x06, 0x40);
            break;
        default:
            if (context.inputType >= 0 && context.inputType <= 3)
                HdmiRx_Init(context);
            break;
        }
        if (KX200_HasTransmitter(identity))
            HdmiTx_Open(context);
        // Forgets the old signal so that the new input's format has to be found afresh.
        context.signalWord = 0;
        context.interlaced = 0;
        context.audioSampleRate = 0;
        context.signalPresent = 0;
    }
    if (audio != -1) {
        // Listed boards take the whole register value 5, replacing what the decoder set-up left in
        // 0x20; the others change just one bit of it.
        if (KX200_IsBoardListed(identity)) {
            AudioCodec_SetInput(context, static_cast<uint8_t>(audio));
            KX200_WriteSysReg(context, 0x20, 5);
        } else {
            if (KX200_IsCodecBoard(identity))
                KX200_SetupAudioCodec(context);
            // Only bit 4 is changed, so the 0x0A bits set by KX200_SetupSerialDecoder survive for
            // input 4. Inputs 5 and 6 are left out and keep the 0x75 written by
            // KX200_SetupSDDecoder. An audio value other than 0 or 1 writes the register back as
            // read.
            if (context.inputType == 0 || context.inputType == 1 || context.inputType == 4) {
                uint8_t value = ReadSys(context, 0x20);
                if (audio == 1)
                    value |= 0x10;
                else if (audio == 0)
                    value &= ~0x10;
                KX200_WriteSysReg(context, 0x20, value);
            }
        }
    }
    if (!nested)
        KX200_EndHostAccess(context);
    // Comes after the bracket is closed, because with nested 0 the callee opens its own; with
    // nested set, the caller's bracket is still open and the callee is told so.
    if (video != -1 && (context.inputType == 5 || context.inputType == 6))
        KX200_ApplySDStandard(context, context.rateFamily, nested);
    return 0;
}

// The table is written top to bottom and register 0x06 appears twice, first as 0x00 and last as
// 0x80, so the rows cannot be sorted or merged.
void KX200_SetupSDDecoder(KX200_ChipContext& context)
{
    static constexpr uint8_t kWrites[][2] = {
        {0x06, 0x00}, {0x03, 0xA2}, {0x05, 0x01}, {0x08, 0x14}, {0x09, 0xF2}, {0x0A, 0x0B},
        {0x0B, 0xD2}, {0x19, 0x57}, {0x1A, 0x0F}, {0x1B, 0x00}, {0x1C, 0x07}, {0x28, 0x0E},
        {0x29, 0x03}, {0x2D, 0x07}, {0x2F, 0x06}, {0x4C, 0x01}, {0x55, 0x00}, {0x6B, 0x26},
        {0x6C, 0x36}, {0x6D, 0xF0}, {0x6E, 0x28}, {0x06, 0x80},
    };
    KX200_SetupSystemRegisters(context);
    KX200_WriteSysReg(context, 0x20, 0x75);
    for (const auto& write : kWrites)
        WriteSD(context, write[0], write[1]);
    ClearDetectedFormat(context);
}

void KX200_SetupSerialDecoder(KX200_ChipContext& context)
{
    KX200_SetupSystemRegisters(context);
    KX200_SerialWrite(context, 0, 0, kSerialDelay);
    KX200_SerialWrite(context, 36, 4, kSerialDelay);
    KX200_SerialWrite(context, 9, 0x2C83, kSerialDelay);
    const uint16_t r200 = KX200_SerialRead(context, 0x200, kSerialDelay);
    // Replaces bits 8-11 with 0xA and keeps the rest: 0x1234 becomes 0x1A34.
    KX200_SerialWrite(context, 0x200, static_cast<uint16_t>((r200 & 0xF0FF) | 0x0A00), kSerialDelay);
    const uint16_t r408 = KX200_SerialRead(context, 0x408, kSerialDelay);
    // Replaces the high byte and keeps the low one: 0x1234 becomes 0xAA34.
    KX200_SerialWrite(context, 0x408, static_cast<uint16_t>((r408 & 0x00FF) | 0xAA00), kSerialDelay);
    KX200_WriteSysReg(context, 0x20, static_cast<uint8_t>(ReadSys(context, 0x20) | 0x0A));
    ClearDetectedFormat(context);
}

void KX200_SetupAudioCodec(KX200_ChipContext& context)
{
    // Not const, since two rows are patched by position below: index 2 is register 0x07 and index
    // 12 is register 0x18. Adding or moving a row means adjusting those indexes. Register 0x04 is
    // written twice on purpose of order, 0x44 before 0x46.
    uint8_t writes[][2] = {
        {0x03, 0x4E}, {0x04, 0x44}, {0x07, 0x00}, {0x0A, 0x00}, {0x0B, 0x00}, {0x0C, 0x00}, {0x0D, 0x00},
        {0x1C, 0xC0}, {0x04, 0x46}, {0x09, 0x42}, {0x0E, 0x05}, {0x0F, 0x05}, {0x18, 0x00}, {0xFF, 0xFF},
    };
    if (Product12(Identity(context)) == 1329) {
        if (context.inputType == 5 || context.inputType == 6)
            writes[2][1] = 0x50;
        else
            writes[12][1] = 0x0F;
    }
    for (const auto& write : writes)
        KX200_WriteCodecReg(context, write[0], write[1]);
    // Must follow the table, which leaves fixed values in gain registers 0x0E and 0x0F.
    KX200_SetCodecGain(context, context.audioGain);
}

// The register takes the distance from 123 as a seven-bit two's complement number, with bit 7 as
// the mute. 123 gives 0x00, 147 gives 0x18, 122 gives 0x7F and 20 gives 0x19. Zero is clamped to
// 20 as well but keeps bit 7, giving 0x99.
void KX200_SetCodecGain(KX200_ChipContext& context, int32_t value)
{
    const int32_t clamped = value < 20 ? 20 : (value > 147 ? 147 : value);
    uint8_t v = static_cast<uint8_t>(clamped - 123);
    // Tests the original value, since after clamping 0 and 20 look the same.
    if (value == 0)
        v |= 0x80;
    else
        v &= 0x7F;
    KX200_WriteCodecReg(context, 0x0E, v);
    KX200_WriteCodecReg(context, 0x0F, v);
}

// Without a stream nothing is sent; the gain stays in the context, and KX200_SetupAudioCodec reads
// it from there for codec boards.
void KX200_ApplyAudioGain(KX200_ChipContext& context)
{
    if (context.streamingStartCount == 0)
        return;
    const KX200_BoardIdentity& identity = Identity(context);
    if (KX200_IsCodecBoard(identity)) {
        KX200_BeginHostAccess(context);
        KX200_SetCodecGain(context, context.audioGain);
        KX200_EndHostAccess(context);
    } else if (KX200_IsBoardListed(identity)) {
        KX200_BeginHostAccess(context);
        AudioCodec_SetVolume(context, context.audioGain);
        KX200_EndHostAccess(context);
    }
}

// Input 4 has no picture controls here. Inputs 5 and 6 write the SD decoder directly, and the
// others go through the HDMI receiver.
void KX200_ApplyPictureSettings(KX200_ChipContext& context)
{
    if (context.streamingStartCount == 0 || context.inputType == 4)
        return;
    KX200_BeginHostAccess(context);
    if (context.inputType == 5 || context.inputType == 6) {
        // The sums are cut to eight bits and wrap: brightness 128 gives 247, and hue 100 gives 228
        // below.
        WriteSD(context, 0x10, static_cast<uint8_t>(context.brightness + 119));
        WriteSD(context, 0x11, static_cast<uint8_t>(context.contrast - 7));
        WriteSD(context, 0x13, context.saturation);
        WriteSD(context, 0x14, context.saturation);
        WriteSD(context, 0x15, static_cast<uint8_t>(context.hue - 128));
        // The upper bits of the sharpness go under a fixed 0x50: 200 gives 12, so 0x5C is written.
        // The receiver branch shifts by 5 instead, where 200 gives 6.
        WriteSD(context, 0x12, static_cast<uint8_t>((context.sharpness >> 4) | 0x50));
    } else {
        HdmiRx_SetPictureAdjust(context, context.brightness, context.contrast, context.saturation, context.hue,
                                static_cast<uint8_t>(context.sharpness >> 5));
    }
    KX200_EndHostAccess(context);
}

// Acts only when bit 31 of the word is set, which the signed comparison tests; 0x80000000 passes
// and 0x7FFFFFFF does not. The other bits are not looked at.
void KX200_ApplyColorRange(KX200_ChipContext& context, uint32_t word)
{
    if (static_cast<int32_t>(word) >= 0)
        return;
    KX200_BeginHostAccess(context);
    HdmiRx_SetPictureAdjust(context, context.brightness, context.contrast, context.saturation, context.hue,
                            static_cast<uint8_t>(context.sharpness >> 5));
    KX200_EndHostAccess(context);
}

void KX200_ApplySDStandard(KX200_ChipContext& context, int32_t standard, int32_t nested)
{
    if (context.inputType != 5 && context.inputType != 6)
        return;
    if (!nested)
        KX200_BeginHostAccess(context);
    // A failed read counts as 0xFF, so the write below then sends 0xFF or 0xEF.
    const uint8_t value = ReadSD(context, 0x0C, 0xFF);
    switch (standard) {
    case 0x1:
    case 0x4:
    case 0x200:
    case 0x400:
        WriteSD(context, 0x0C, static_cast<uint8_t>(value | 0x10));
        break;
    case 0x2:
    case 0x10:
    case 0x20:
    case 0x40:
    case 0x80:
    case 0x100:
    case 0x800:
    case 0x1000:
    case 0x2000:
    case 0x4000:
    case 0x8000:
    case 0x10000:
    case 0x20000:
    case 0x40000:
    case 0x80000:
    case 0x100000:
        WriteSD(context, 0x0C, static_cast<uint8_t>(value & ~0x10));
        break;
    // A value that is not a single known flag leaves register 0x0C alone but is still passed on to
    // KX200_SetAnalogStandard.
    default:
        break;
    }
    KX200_SetAnalogStandard(context, standard);
    if (!nested)
        KX200_EndHostAccess(context);
}

// Opens no host-access bracket and relies on the caller's, as KX200_ApplySDStandard provides.
void KX200_SetAnalogStandard(KX200_ChipContext& context, int32_t standard)
{
    if (!context.receiver)
        return;
    HdmiRxState& rx = *context.receiver;
    if (!rx.sdDecoderFlag) {
        int32_t selection = -1;
        // The chain ends in selection -1 for an unknown or combined standard, and then register
        // 0x1C is not written. The test standard & (standard - 1) is zero only for a single bit:
        // 0x20 passes, while 0x30 gives 0x20 and fails.
        if (standard == kKX200StandardNTSCM || standard == kKX200StandardNTSCJapan)
            selection = 0;
        else if (standard == kKX200StandardNTSC443)
            selection = 3;
        else if (standard >= kKX200StandardPALB && standard <= 0x100 && (standard & (standard - 1)) == 0)
            selection = 1;
        else if (standard == kKX200StandardPALM)
            selection = 4;
        else if (standard == kKX200StandardPALN)
            selection = 5;
        else if (standard == kKX200StandardPAL60)
            selection = 7;
        else if (standard >= kKX200StandardSECAMB && standard <= 0x100000 && (standard & (standard - 1)) == 0)
            selection = 2;
        if (selection >= 0)
            WriteSD(context, 0x1C, static_cast<uint8_t>(selection));
        // No detection on this board: the standard's format is reported.
        const bool family50 = (standard & kKX200Family50Hz) != 0;
        rx.interlaced = 1;
        rx.audioPresent = 1;
        rx.audioSampleRate = 48000;
        rx.width = 720;
        rx.height = family50 ? 288 : 240;
        rx.frameRate = family50 ? 50 : 60;
        rx.fractional = family50 ? 0 : 1;
        // Width in the high half and field height in the low half: 720 by 240 gives 0x02D000F0.
        context.signalWord = 720u << 16 | static_cast<uint32_t>(rx.height);
        context.signalRate = rx.frameRate;
        context.interlaced = 1;
        context.audioSampleRate = 48000;
    }
    // Both kinds of board get these timing writes. The 60 Hz mask is tested first, so it wins if a
    // value holds bits of both families.
    if (standard & kKX200Family60Hz) {
        bool read = false;
        uint8_t r07 = KX200_ReadRegister8(context, kKX200SDDecoder, 0x07, &read);
        // Keeps the low four bits, so 0x3A becomes 0x0A here and 0x1A in the 50 Hz branch. The
        // fallbacks are what a read of 0xFF would give through the same masks.
        WriteSD(context, 0x07, read ? static_cast<uint8_t>(r07 & 0x0F) : 0x0F);
        WriteSD(context, 0x08, 0x14);
        WriteSD(context, 0x09, 0xF2);
        WriteSD(context, 0x0A, 0x0B);
        WriteSD(context, 0x0B, 0xD0);
        const uint8_t r55 = KX200_ReadRegister8(context, kKX200SDDecoder, 0x55, &read);
        WriteSD(context, 0x55, read ? static_cast<uint8_t>(r55 | 0x10) : 0xFF);
        WriteSD(context, 0x0D, 0x00);
        WriteSD(context, 0x0E, 0x11);
        WriteSD(context, 0x0F, 0x00);
    } else if (standard & kKX200Family50Hz) {
        bool read = false;
        uint8_t r07 = KX200_ReadRegister8(context, kKX200SDDecoder, 0x07, &read);
        WriteSD(context, 0x07, read ? static_cast<uint8_t>((r07 & 0x0F) | 0x10) : 0x1F);
        WriteSD(context, 0x08, 0x19);
        WriteSD(context, 0x09, 0x20);
        WriteSD(context, 0x0A, 0x0A);
        WriteSD(context, 0x0B, 0xD0);
        const uint8_t r55 = KX200_ReadRegister8(context, kKX200SDDecoder, 0x55, &read);
        // Clears bit 4, which the 60 Hz branch sets, so switching between families undoes the
        // other's choice.
        WriteSD(context, 0x55, read ? static_cast<uint8_t>(r55 & 0xEF) : 0xEF);
        WriteSD(context, 0x0D, 0x00);
        WriteSD(context, 0x0E, 0x11);
        WriteSD(context, 0x0F, 0x00);
    }
}
