/*
 * Maps a device's bus, vendor and product to a family code by fixed tables, one branch for each
 * known pair of bus and vendor; the sub-key plays no part.
 */
#include "engine/devices/KTAVDeviceFamily.h"

#include "engine/core/KTAVMakerVendorIDs.h"

int32_t GetDeviceFamily(const KTAVDeviceIdentity& identity)
{
    if (identity.mBus == KTAVDeviceBusUSB && identity.mVendorID == kKTAVMakerUSBVendorID) {
        switch (identity.mProductID) {
        case 0x004F:
        case 0x005E:
        case 0x0074:
        case 0x0076:
            return 2;
        case 0x0061:
        case 0x0062:
            return 4;
        case 0x0066:
        case 0x0067:
            return 5;
        case 0x0068:
        case 0x0075:
            return 6;
        case 0x006A:
        case 0x006B:
            return 8;
        default:
            return 0;
        }
    }
    if (identity.mBus == KTAVDeviceBusUSB && identity.mVendorID == kKTAVPartnerUSBVendorID)
        return identity.mProductID == 0xF5F0 ? 6 : 0;
    if (identity.mBus == KTAVDeviceBusPCI && identity.mVendorID == kKTAVMakerPCIVendorID) {
        // Device IDs 3 to 16.
        static const int32_t kFamilies[] = {1, 0, 1, 1, 3, 3, 0, 0, 3, 3, 0, 7, 0, 1};
        // The table starts at ID 3, so ID 14 reads index 11 and gives 7. The range check must
        // match the table's 14 entries; ID 17 falls through to 0.
        if (identity.mProductID >= 3 && identity.mProductID <= 16)
            return kFamilies[identity.mProductID - 3];
    }
    return 0;
}
