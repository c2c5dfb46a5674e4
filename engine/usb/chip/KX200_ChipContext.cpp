/*
 * Owns the state and helper objects of one chip and passes USB requests on to the transport. The
 * I2C, firmware and LED helpers are created on first use; the latter two keep a raw pointer to the
 * I2C object, which itself is given this context, so creation starts with I2C and destruction
 * takes it after them. Firmware images are read and checked here before the update helper sees
 * them.
 */
#include "engine/usb/chip/KX200_ChipContext.h"

#include "engine/usb/chip/KX200_ControllerUpdate.h"
#include "engine/usb/chip/KX200_Delay.h"
#include "engine/usb/chip/KX200_FirmwareStatus.h"
#include "engine/usb/chip/KX200_Mac_I2C_IO.h"
#include "engine/usb/chip/KX200_Mac_LEDHelper.h"
#include "engine/usb/chip/Mac_Firmware.h"
#include "platform/foundation/NSLog.h"
#include "platform/iokit/SorrelSystemControllerValues.h"
#include "platform/posix/PosixReadRegularFile.h"

#include <algorithm>
#include <cerrno>
#include <vector>

KX200_ChipContext::KX200_ChipContext(std::shared_ptr<KX200_Transport> transport)
    : receiver(std::make_unique<HdmiRxState>())
    , mTransport(std::move(transport))
{
    // The buffers are allocated without being cleared, so their contents are undefined until first
    // written.
    for (auto& buffer : frameBuffers)
        buffer.reset(new uint8_t[kFrameBufferBytes]);
    HdmiTx_InitDefaults(receiver->tx);
    HdmiTx_ContextHook(receiver->tx);
}

// Releases users before what they use: the LED and firmware helpers hold raw pointers into i2c,
// and i2c is built on this context, whose transfers need mTransport. The hook takes the
// transmitter state, so it runs before the receiver holding it is freed.
KX200_ChipContext::~KX200_ChipContext()
{
    for (auto& buffer : frameBuffers)
        buffer.reset();
    if (receiver) {
        HdmiTx_ContextHook(receiver->tx);
        receiver.reset();
    }
    ledHelper.reset();
    firmware.reset();
    i2c.reset();
    animationsFolder.clear();
    mTransport.reset();
}

void KX200_ChipContext::SetAnimationFolder(const std::string& folder)
{
    animationsFolder = folder;
}

// The animations are loaded once, when the helper is created. The folder therefore has to be set
// before the first LED pattern; a later SetAnimationFolder only stores the path.
void KX200_ChipContext::EnsureLEDHelper()
{
    KX200_Mac_I2C_IO& io = EnsureI2C();
    if (ledHelper)
        return;
    ledHelper = std::make_unique<KX200_Mac_LEDHelper>(&io);
    ledHelper->LoadAnimations(animationsFolder);
}

bool KX200_ChipContext::SetLEDPattern(int pattern)
{
    EnsureLEDHelper();
    return ledHelper ? ledHelper->SetPattern(pattern) : false;
}

bool KX200_ChipContext::RestartController()
{
    return EnsureI2C().RestartController();
}

void KX200_ChipContext::EnsureFirmware()
{
    EnsureI2C();
    if (!firmware)
        firmware = std::make_unique<Mac_Firmware>(i2c.get());
}

std::string KX200_ChipContext::GetFirmwareVersionText()
{
    EnsureFirmware();
    return std::to_string(firmware->GetVersion());
}

namespace {

// The whole file when it is a regular file that reads and has an image's
// length; else empty. What is no regular file of a sensible size is told.
std::vector<uint8_t> ReadImageFile(const std::string& path)
{
    std::string text;
    if (const int error = PosixReadRegularFile(path, text); error != 0) {
        // A missing file is an ordinary case and stays silent; other errors are logged. Both come
        // back as an empty image.
        if (error != ENOENT && error != ENOTDIR)
            NSLog("Could not read the firmware image %s: %s", path.c_str(), PosixReadFileErrorText(error).c_str());
        return {};
    }
    if (text.size() < kKX200FirmwareMinFileBytes || text.size() > kKX200FirmwareMaxFileBytes)
        return {};
    return std::vector<uint8_t>(text.begin(), text.end());
}

} // namespace

// The result is true whether or not the image was accepted; a refused file is reported through
// KX200_PostFirmwareStatus.
bool KX200_ChipContext::UpdateFirmwareFromFile(std::string path)
{
    EnsureFirmware();
    const std::vector<uint8_t> image = ReadImageFile(path);
    // The signature starts at the second byte. The empty test must come first, as begin() + 1 is
    // not valid on an empty vector, and std::equal does not check the image's end, so the minimum
    // file size has to cover the signature plus one byte.
    if (image.empty() ||
        !std::equal(kSorrelImageSignature, kSorrelImageSignature + sizeof kSorrelImageSignature, image.begin() + 1)) {
        KX200_PostFirmwareStatus(kKX200UpdateErrorFile);
        return true;
    }
    firmware->Update(image.data(), image.size());
    return true;
}

bool KX200_ChipContext::WriteEDID(const uint8_t* data)
{
    // Creates the I2C object as well, so i2c can be used directly below.
    EnsureFirmware();
    return i2c->WriteEDIDMemory(data);
}

bool KX200_ChipContext::ReadEDID(uint8_t* buffer)
{
    EnsureFirmware();
    return i2c->ReadEDIDMemory(buffer);
}

KX200_Mac_I2C_IO& KX200_ChipContext::EnsureI2C()
{
    if (!i2c)
        i2c = std::make_unique<KX200_Mac_I2C_IO>(this);
    return *i2c;
}

int32_t KX200_ChipContext::ControlTransfer(uint8_t request, uint16_t value, uint16_t index, uint8_t* data,
                                           uint32_t length, bool read)
{
    // A control transfer moves at most 0xFFFF bytes; a longer one is refused
    // rather than cut short.
    if (length > 0xFFFF)
        return -1;
    uint32_t transferred = 0;
    // The transport takes the index before the value and a write flag instead of a read flag, so
    // the order here differs from this method's own. The transferred count is not passed on; a
    // caller that must notice an unfilled read presets its buffer, as KX200_BringUp does with
    // 0xFF.
    return mTransport->ControlTransfer(request, index, value, data, static_cast<uint16_t>(length), !read,
                                       &transferred);
}

bool KX200_ChipContext::IsInterruptReadArmed()
{
    return mTransport->IsInterruptReadArmed();
}

bool KX200_ChipContext::IsInterruptReadPending()
{
    return mTransport->IsInterruptReadPending();
}

void KX200_ChipContext::StopInterruptRead()
{
    mTransport->StopInterruptRead();
}

void KX200_ChipContext::StartInterruptRead()
{
    mTransport->StartInterruptRead();
    // Holds the caller for 10 ms after the read is started.
    KX200_DelayMs(10);
}

bool KX200_ChipContext::StartInterruptThread()
{
    return mTransport->StartInterruptThread();
}

bool KX200_ChipContext::StopInterruptThread()
{
    return mTransport->StopInterruptThread();
}

int32_t KX200_ChipContext::NotifyStreamStart()
{
    return 0;
}

int32_t KX200_ChipContext::NotifyStreamIdle()
{
    return 0;
}
