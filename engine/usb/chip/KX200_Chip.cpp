/*
 * Picks the chip implementation from the product id and passes it the transport, vendor and
 * product; the facade then owns it.
 */
#include "engine/usb/chip/KX200_Chip.h"

#include "engine/usb/chip/KX200_Implv1thru3.h"
#include "engine/usb/chip/KX200_Implv4.h"

KX200_Chip::KX200_Chip(std::unique_ptr<KX200_Impl> impl)
    : mImpl(std::move(impl))
{
}

std::unique_ptr<KX200_Chip> KX200_Chip::Create(std::shared_ptr<KX200_Transport> transport, uint16_t vendorID,
                                               uint16_t productID)
{
    // Compares all 16 bits, so 0x1076 goes to generations 1-3.
    if (productID == 118)
        return std::make_unique<KX200_Chip>(std::make_unique<KX200_Implv4>(std::move(transport), vendorID, 118));
    return std::make_unique<KX200_Chip>(
        std::make_unique<KX200_Implv1thru3>(std::move(transport), vendorID, productID));
}
