/*
 * Drives the generation-4 device by sending one-byte commands to its controller and exchanging
 * small fixed blocks with it. The settings, status and capture methods go through Read and Write,
 * which hand the command byte and any payload to the I2C object. A picture or audio setting is
 * read from the device, changed in one byte and written back, so no copy is kept here. Signal
 * details come from the status block and are also put into the shared receiver state when there is
 * one.
 */
#include "engine/usb/chip/KX200_Implv4.h"

#include "engine/usb/chip/KX200_ChipContext.h"
#include "engine/usb/chip/KX200_Mac_I2C_IO.h"
#include "engine/usb/chip/KX200_V4PictureBlock.h"
#include "engine/usb/chip/KX200_V4Status.h"

#include <vector>

namespace {

constexpr uint32_t kAudioBlockSize = 4;

} // namespace

// The base class is built first, so GetContext() can already be called when the I2C object is
// made.
KX200_Implv4::KX200_Implv4(std::shared_ptr<KX200_Transport> transport, uint16_t vendorID, uint16_t productID)
    : KX200_Impl(std::move(transport), vendorID, productID)
    , mI2C(std::make_unique<KX200_Mac_I2C_IO>(GetContext()))
{
}

KX200_Implv4::~KX200_Implv4()
{
    // The I2C object holds a plain pointer to the context, so it goes before the base class is
    // torn down.
    mI2C.reset();
}

int32_t KX200_Implv4::Read(uint8_t command, uint8_t* buffer, uint32_t count)
{
    return mI2C->Transfer(kControllerAddress, 1, &command, count, buffer);
}

int32_t KX200_Implv4::Write(uint8_t command, const uint8_t* bytes, uint32_t count)
{
    // Command and payload go out as one transfer: Open, for example, sends the two bytes 0x10
    // 0x01.
    std::vector<uint8_t> frame{command};
    frame.insert(frame.end(), bytes, bytes + count);
    return mI2C->Transfer(kControllerAddress, static_cast<uint32_t>(frame.size()), frame.data(), 0, nullptr);
}

int32_t KX200_Implv4::Open()
{
    // Power first, then the system registers; capture is switched on last.
    mI2C->PowerUpV4();
    mI2C->SetupSystemRegistersV4();
    const uint8_t on = 1;
    Write(kCommandCapture, &on, 1);
    return 0;
}

int32_t KX200_Implv4::Close()
{
    const uint8_t off = 0;
    Write(kCommandCapture, &off, 1);
    return 0;
}

KX200_SignalInfo KX200_Implv4::GetSignalInfo()
{
    uint8_t bytes[KX200_V4Status::kSize] = {};
    if (Read(kCommandStatus, bytes, sizeof bytes) != 0)
        return {};
    const KX200_V4Status status = KX200_V4Status::FromBytes(bytes);
    if (!status.signal0 || !status.signal1 || !status.height || !status.width)
        return {};
    // Bit 1 of the flags: 0x02 gives 1, 0x05 gives 0.
    const int32_t fractional = (status.flags >> 1) & 1;
    // A lost signal returns before this point, so the receiver state keeps the last good size and
    // rate.
    if (HdmiRxState* rx = GetContext()->receiver.get()) {
        rx->width = status.width;
        rx->height = status.height;
        rx->frameRate = status.rate;
        rx->fractional = fractional;
    }
    return Report(status.width, status.height, status.rate, fractional);
}

int32_t KX200_Implv4::GetAudioSampleRate()
{
    static constexpr int32_t kRates[] = {32000, 44100, 48000, 88200, 96000, 176400, 192000};
    uint8_t bytes[KX200_V4Status::kSize] = {};
    if (Read(kCommandStatus, bytes, sizeof bytes) != 0)
        return 48000;
    const uint8_t index = bytes[10];
    // The index counts from 1: 3 gives 48000 and 7 gives 192000. A block left at zero, or an index
    // of 8, falls back to 48000.
    return index >= 1 && index <= 7 ? kRates[index - 1] : 48000;
}

int32_t KX200_Implv4::SetPictureByte(int index, uint8_t value)
{
    uint8_t block[KX200_V4PictureBlock::kSize] = {};
    const int32_t result = Read(kCommandPicture, block, sizeof block);
    // Going on after a failed read would write zeros over the other picture settings.
    if (result != 0)
        return result;
    // The index is not checked; callers pass the offsets from KX200_V4PictureBlock.
    block[index] = value;
    return Write(kCommandPicture, block, sizeof block);
}

void KX200_Implv4::SetBrightness(uint8_t value)
{
    SetPictureByte(KX200_V4PictureBlock::kBrightness, value);
}

int32_t KX200_Implv4::SetContrast(uint8_t value)
{
    return SetPictureByte(KX200_V4PictureBlock::kContrast, value);
}

int32_t KX200_Implv4::SetSaturation(uint8_t value)
{
    return SetPictureByte(KX200_V4PictureBlock::kSaturation, value);
}

int32_t KX200_Implv4::SetHue(uint8_t value)
{
    return SetPictureByte(KX200_V4PictureBlock::kHue, value);
}

void KX200_Implv4::SetColorRange(int32_t flag)
{
    uint8_t block[KX200_V4PictureBlock::kSize] = {};
    if (Read(kCommandPicture, block, sizeof block) != 0)
        return;
    if (flag == 1)
        block[KX200_V4PictureBlock::kFullRange] = 1;
    else if (flag == 0 || flag == 2)
        block[KX200_V4PictureBlock::kFullRange] = 0;
    Write(kCommandPicture, block, sizeof block);
}

bool KX200_Implv4::IsInputFullRange()
{
    uint8_t bytes[KX200_V4Status::kSize] = {};
    if (Read(kCommandStatus, bytes, sizeof bytes) != 0)
        return false;
    return (bytes[9] & 0x04) != 0;
}

int32_t KX200_Implv4::SelectInput(int32_t, int32_t audio)
{
    uint8_t block[kAudioBlockSize] = {};
    const int32_t result = Read(kCommandAudio, block, sizeof block);
    if (result != 0)
        return result;
    // Only the first byte changes; the other three go back as they were read.
    block[0] = audio != 0 ? 1 : 0;
    return Write(kCommandAudio, block, sizeof block);
}

int32_t KX200_Implv4::ReadStatusBlock(uint8_t block[12])
{
    return Read(kCommandStatus, block, KX200_V4Status::kSize);
}

int32_t KX200_Implv4::WriteStatusBlock(const uint8_t block[12])
{
    return Write(kCommandStatus, block, KX200_V4Status::kSize);
}

int32_t KX200_Implv4::ReadPictureBlock(uint8_t block[KX200_V4PictureBlock::kSize])
{
    return Read(kCommandPicture, block, KX200_V4PictureBlock::kSize);
}

int32_t KX200_Implv4::WritePictureBlock(const uint8_t block[KX200_V4PictureBlock::kSize])
{
    return Write(kCommandPicture, block, KX200_V4PictureBlock::kSize);
}

int32_t KX200_Implv4::ReadAudioBlock(uint8_t block[4])
{
    return Read(kCommandAudio, block, kAudioBlockSize);
}

int32_t KX200_Implv4::WriteAudioBlock(const uint8_t block[4])
{
    return Write(kCommandAudio, block, kAudioBlockSize);
}

int32_t KX200_Implv4::SendCaptureInverted(uint8_t state)
{
    // Only bit 0 counts: state 1 sends 0, while 0 and 2 both send 1.
    const uint8_t inverted = static_cast<uint8_t>((state & 1) ^ 1);
    return Write(kCommandCapture, &inverted, 1);
}
