/*
 * Derives a record's decimal ID from its name and path.
 */
#include "engine/devices/KTAVDeviceDescriptor.h"

#include "engine/core/KTAVStringHash.h"

std::string KTAVDeviceDescriptor::ComputeID(const KTAVDeviceDescriptor& record)
{
    const uint64_t nameHash = KTAVStringHash64(record.mName);
    const uint64_t pathHash = KTAVStringHash64(record.mDevicePath);
    // The shift makes order count: hashes 5 and 3 give 3, swapped they give 9.
    return std::to_string(nameHash ^ (pathHash << 1));
}
