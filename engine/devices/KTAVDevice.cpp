/*
 * Builds a pinless filter unit around a device description and exposes that description as a
 * property on top of the filter's own.
 */
#include "engine/devices/KTAVDevice.h"

#include "engine/core/KTAVConstantsProperties.h"
#include "engine/core/KVCMapBuilder.h"

KTAVDevice::KTAVDevice(const std::string& name, const KVCMap* properties, const KTAVUnitPtr& owner)
    : KTAVFilter("Device <" + name + ">", properties, KTAVFilterCreationDescriptor{0, false}, 0, 0),
      mDeviceOwner(owner)
{
    // SetOwner is skipped for a null owner; GetDeviceOwner then yields null, as it does once the
    // owner is gone.
    if (owner)
        SetOwner(owner);
}

KTAVDevice::~KTAVDevice() = default;

const KVCMap* KTAVDevice::GetPropertyList()
{
    // Built once, on the first call, then shared by all devices.
    static const KVCMap* map = KVCMapBuilder<KTAVDevice>(KTAVFilter::GetPropertyList())
                                   .Json(kKTAVPropDeviceDescription, KVCPropertyAccessReadOnly, nullptr,
                                         &KTAVDevice::DeviceInfo)
                                   .Build();
    return map;
}

std::string KTAVDevice::DeviceInfo() const
{
    return mDescription.ToJSON();
}
