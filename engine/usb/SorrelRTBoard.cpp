/*
 * Drives the capture chip through one chip object made in the constructor and kept for the board's
 * life. Start, Stop and SelectInput open and close that chip and record the outcome in mState,
 * while most other methods hand their argument straight on. SelectInput and GetSignalInfo also
 * remember what they last saw, which lets them skip a needless reopen and change the signal LED
 * only on a transition.
 */
#include "engine/usb/SorrelRTBoard.h"

#include "engine/core/KTAVMakerVendorIDs.h"
#include "engine/usb/CaptureDeviceResources.h"
#include "engine/usb/chip/KX200_IsBoardListed.h"

#include <cmath>

namespace {

// Signal LED patterns and the streaming LED's base (XOR 13: 12 on, 13 off).
constexpr int kPatternSignalLost = 2;
constexpr int kPatternSignalFound = 3;
constexpr int kPatternFormatChanged = 4;
constexpr int kStreamingLEDBase = 13;

} // namespace

SorrelRTBoard::SorrelRTBoard(std::shared_ptr<KX200_Transport> transport)
    : mTransport(std::move(transport))
{
    // The identity is settled before Create, which takes the vendor and product as arguments; the
    // transport itself keeps reporting its real numbers.
    uint16_t vendor = mTransport->GetVendorID();
    uint16_t product = mTransport->GetProductID();
    if (vendor == kKTAVMakerUSBVendorID && (product == 79 || product == 94 || product == 116)) {
        vendor = kKX200RemappedVendorID;
        product = kKX200RemappedProductID;
    }
    mChip = KX200_Chip::Create(mTransport, vendor, product);
    (*mChip)->SetAnimationFolder(GetResourcesFolderPath() + "/Animations");
}

SorrelRTBoard::~SorrelRTBoard() = default;

void SorrelRTBoard::OpenChip()
{
    // Readers on other threads see state 1 for as long as Open runs, then 2 on result 0 or 3 on
    // any other result.
    mState.exchange(kSorrelRTBoardStarting);
    const int32_t result = (*mChip)->Open();
    mState.exchange(result == 0 ? kSorrelRTBoardReady : kSorrelRTBoardFailed);
}

int32_t SorrelRTBoard::Start()
{
    OpenChip();
    return 0;
}

int32_t SorrelRTBoard::Stop()
{
    // Only a ready chip is closed. After a failed open the state stays 3, and a second Stop does
    // nothing.
    if (mState.load() == kSorrelRTBoardReady) {
        (*mChip)->Close();
        mState.exchange(kSorrelRTBoardIdle);
    }
    return 0;
}

KX200_ChipContext* SorrelRTBoard::GetChipContext() const
{
    return (*mChip)->GetContext();
}

int32_t SorrelRTBoard::SelectInput(int32_t index, bool analogAudio)
{
    // Mode 2 stands for index 4 without analog audio, mode 1 for everything else. Asking for index
    // 4 again with the same mode returns early and leaves the stream alone; other indexes reopen
    // the chip even when repeated.
    const int32_t mode = (index == 4 && !analogAudio) ? 2 : 1;
    if (index == 4 && mLastInputIndex == 4 && mLastAudioMode == mode)
        return 0;
    // The chip is closed before the input changes and opened again afterwards, so a successful
    // call leaves the board started even if it was idle before.
    if (mState.load() == kSorrelRTBoardReady) {
        (*mChip)->Close();
        mState.exchange(kSorrelRTBoardIdle);
    }
    // Index 4 and unlisted indexes keep input 3 and follow analogAudio; the listed cases force
    // audio to 1. Index 5, for example, gives input 6, audio 1.
    int32_t input = 3;
    int32_t audio = analogAudio ? 1 : 0;
    switch (index) {
    case 1:
        input = 0, audio = 1;
        break;
    case 2:
        input = 1, audio = 1;
        break;
    case 3:
        input = 2, audio = 1;
        break;
    case 5:
        input = 6, audio = 1;
        break;
    case 6:
        input = 5, audio = 1;
        break;
    case 7:
        input = 4, audio = 1;
        break;
    default:
        break;
    }
    (*mChip)->SelectInput(input, audio);
    OpenChip();
    mLastInputIndex = index;
    mLastAudioMode = mode;
    return 0;
}

int32_t SorrelRTBoard::GainRegisterValue(float decibels)
{
    // In range the result runs from 20 at -51.5 dB to 147 at 12 dB, and anything lower drops
    // straight to 0. For example, 0 dB gives 123, and -10.3 dB gives 102.4, cut to 102.
    if (decibels > 12.0f)
        return 147;
    if (decibels < -51.5f)
        return 0;
    return static_cast<int32_t>(std::trunc(2.0f * decibels + 123.0f));
}

void SorrelRTBoard::SetAudioGain(float decibels)
{
    (*mChip)->SetAudioGain(GainRegisterValue(decibels));
}

void SorrelRTBoard::SetBrightness(uint8_t value)
{
    (*mChip)->SetBrightness(value);
}

int32_t SorrelRTBoard::SetContrast(uint8_t value)
{
    return (*mChip)->SetContrast(value);
}

int32_t SorrelRTBoard::SetSaturation(uint8_t value)
{
    return (*mChip)->SetSaturation(value);
}

int32_t SorrelRTBoard::SetHue(uint8_t value)
{
    return (*mChip)->SetHue(value);
}

void SorrelRTBoard::SetColorRange(int64_t setting)
{
    // Setting 0 is resolved to a fixed flag at the time of this call from the range the input has
    // now.
    const bool inputFull = (*mChip)->IsInputFullRange();
    int32_t flag;
    if (setting == 0)
        flag = inputFull ? 1 : 0;
    else if (setting == 34)
        flag = 1;
    else if (setting == 257)
        flag = 0;
    else
        return;
    (*mChip)->SetColorRange(flag);
}

KX200_SignalInfo SorrelRTBoard::GetSignalInfo()
{
    // The monitor is started by the first poll and just once per board object.
    if (!mMonitorStarted) {
        (*mChip)->StartSignalMonitor();
        mMonitorStarted = true;
    }
    const KX200_SignalInfo info = (*mChip)->GetSignalInfo();
    const bool present = info.width != 0 && info.height != 0;
    const bool lastPresent = mLastWidth != 0 && mLastHeight != 0;
    if (present) {
        // A rate change counts from 1.0 upwards: 59.94 to 60 is no change, 50 to 60 is one. Size
        // and interlacing must match exactly.
        const bool differs = info.width != mLastWidth || info.height != mLastHeight ||
                             info.interlaced != mLastInterlaced || std::fabs(info.frameRate - mLastFrameRate) >= 1.0;
        if (differs)
            (*mChip)->SetLEDPattern(lastPresent ? kPatternFormatChanged : kPatternSignalFound);
    } else if (lastPresent) {
        (*mChip)->SetLEDPattern(kPatternSignalLost);
    }
    // Stored on every poll, with or without a signal, so the next poll compares with this one and
    // a steady signal sets no pattern.
    mLastWidth = info.width;
    mLastHeight = info.height;
    mLastFrameRate = info.frameRate;
    mLastInterlaced = info.interlaced;
    return info;
}

int32_t SorrelRTBoard::GetAudioSampleRate()
{
    return (*mChip)->GetAudioSampleRate();
}

void SorrelRTBoard::SetStreamingLED(int32_t on)
{
    (*mChip)->SetLEDPattern(on ^ kStreamingLEDBase);
}

bool SorrelRTBoard::ReadEDID(uint8_t* buffer)
{
    return (*mChip)->ReadEDID(buffer);
}

bool SorrelRTBoard::WriteEDID(const uint8_t* data)
{
    return (*mChip)->WriteEDID(data);
}

std::string SorrelRTBoard::GetFirmwareVersionString()
{
    return (*mChip)->GetFirmwareVersion();
}

bool SorrelRTBoard::UpdateFirmware(const std::string& path)
{
    return (*mChip)->UpdateFirmware(path);
}

bool SorrelRTBoard::ResetController()
{
    return (*mChip)->ResetController();
}

int32_t SorrelRTBoard::GetInputSelection(int32_t* index, bool* lineInput) const
{
    *index = mLastInputIndex;
    *lineInput = mLastInputIndex == 4 && mLastAudioMode == 1;
    return 0;
}

bool SorrelRTBoard::SetLEDPattern(int pattern)
{
    return (*mChip)->SetLEDPattern(pattern);
}

void SorrelRTBoard::DumpReceiverRegisters()
{
    (*mChip)->DumpReceiverRegisters();
}

uint8_t SorrelRTBoard::ReadScriptRegisters()
{
    return (*mChip)->ReadScriptRegisters();
}

// Bank, register and value are cut to their low 8 bits, so 0x1FF is sent as 0xFF.
void SorrelRTBoard::WriteReceiverRegister(int32_t bank, int32_t reg, int32_t value)
{
    (*mChip)->WriteReceiverRegister(static_cast<uint8_t>(bank), static_cast<uint8_t>(reg),
                                    static_cast<uint8_t>(value));
}

uint8_t SorrelRTBoard::ReadReceiverRegister(int32_t bank, int32_t reg)
{
    return (*mChip)->ReadReceiverRegister(static_cast<uint8_t>(bank), static_cast<uint8_t>(reg));
}
