/*
 * Decides from the USB vendor and product ids alone.
 */
#include "engine/usb/chip/KX200_IsBoardListed.h"

#include "engine/core/KTAVMakerVendorIDs.h"

bool KX200_IsBoardListed(const KX200_BoardIdentity& identity)
{
    if (identity.vendorID == kKTAVMakerUSBVendorID) {
        switch (identity.productID) {
        case 79:
        case 94:
        case 116:
        case 118:
            return true;
        default:
            return false;
        }
    }
    // 62773 is 0xF535, so the low 12 bits must be 0x535: products 1333 and 5429 both match.
    if (identity.vendorID == kKX200RemappedVendorID)
        return (identity.productID & 0xFFF) == (kKX200RemappedProductID & 0xFFF);
    return false;
}
