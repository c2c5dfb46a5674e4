/*
 * Holds what the chip versions share: it builds the context and the identity record, links them,
 * and forwards controller, LED, EDID and firmware calls to the context. Signal reading and picture
 * control are left to derived classes, which use Report to build their result.
 */
#include "engine/usb/chip/KX200_Impl.h"

#include "engine/usb/chip/KX200_ChipContext.h"

// The identity record is filled with the product before the vendor, the reverse of the parameter
// order.
KX200_Impl::KX200_Impl(std::shared_ptr<KX200_Transport> transport, uint16_t vendorID, uint16_t productID)
    : mIdentity(std::make_unique<KX200_BoardIdentity>(KX200_BoardIdentity{0, 0, productID, vendorID}))
    , mContext(std::make_unique<KX200_ChipContext>(std::move(transport)))
{
    mContext->identity = mIdentity.get();
    mContext->receiver->tx.chipContext = mContext.get();
}

KX200_Impl::~KX200_Impl()
{
    mIdentity.reset();
    mContext.reset();
}

bool KX200_Impl::ResetController()
{
    return mContext->RestartController();
}

void KX200_Impl::SetAnimationFolder(const std::string& folder)
{
    mContext->SetAnimationFolder(folder);
}

bool KX200_Impl::SetLEDPattern(int pattern)
{
    return mContext->SetLEDPattern(pattern);
}

bool KX200_Impl::UpdateFirmware(const std::string& path)
{
    return mContext->UpdateFirmwareFromFile(path);
}

std::string KX200_Impl::GetFirmwareVersion()
{
    return mContext->GetFirmwareVersionText();
}

bool KX200_Impl::WriteEDID(const uint8_t* data)
{
    return mContext->WriteEDID(data);
}

bool KX200_Impl::ReadEDID(uint8_t* buffer)
{
    return mContext->ReadEDID(buffer);
}

KX200_SignalInfo KX200_Impl::Report(int32_t width, int32_t height, int32_t rate, int32_t fractional)
{
    KX200_SignalInfo info;
    info.width = width;
    info.height = height;
    // With fractional 1 the rate is scaled by 1000/1001, so 60 becomes about 59.94; with 0 it is
    // unchanged.
    info.frameRate = rate * (1001.0 - fractional) / 1001.0;
    if ((width == 1920 && height == 540) || (width == 720 && (height == 288 || height == 240))) {
        info.height = height * 2;
        info.interlaced = 1;
    }
    return info;
}
