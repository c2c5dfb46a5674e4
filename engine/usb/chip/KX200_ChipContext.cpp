#include "engine/usb/chip/KX200_ChipContext.h"

#include "engine/usb/chip/KX200_Delay.h"
#include "engine/usb/chip/KX200_Mac_I2C_IO.h"
#include "engine/usb/chip/KX200_Mac_LEDHelper.h"
#include "engine/usb/chip/Mac_Firmware.h"

KX200_ChipContext::KX200_ChipContext(std::shared_ptr<KX200_Transport> transport)
    : receiver(std::make_unique<HdmiRxState>())
    , mTransport(std::move(transport))
{
    HdmiTx_InitDefaults(receiver->tx);
    HdmiTx_ContextHook(receiver->tx);
}

KX200_ChipContext::~KX200_ChipContext()
{
    if (receiver)
        HdmiTx_ContextHook(receiver->tx);
    ledHelper.reset();
    firmware.reset();
    i2c.reset();
}

void KX200_ChipContext::SetAnimationFolder(const std::string& folder)
{
    animationsFolder = folder;
}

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

bool KX200_ChipContext::WriteEDID(const uint8_t* data)
{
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
