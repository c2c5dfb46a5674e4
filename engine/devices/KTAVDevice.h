#pragma once

#include "engine/devices/KTAVDeviceDescription.h"
#include "engine/units/KTAVFilter.h"

#include <memory>
#include <string>

// The base of the engine's device units: a filter without pins (type 0)
// named "Device <name>" that carries its device's description and publishes
// it as the read-only JSON property "Device Description". The device keeps
// its owner only weakly.
class KTAVDevice : public KTAVFilter {
public:
    // The unit has the given map (a null map: the filter's). A given owner
    // becomes the unit's owner.
    KTAVDevice(const std::string& name, const KVCMap* properties, const KTAVUnitPtr& owner);
    ~KTAVDevice() override;

    // The getter of "Device Description": the description's ToJSON.
    std::string DeviceInfo() const;

    const KTAVDeviceDescription& GetDescription() const { return mDescription; }
    void SetDescription(const KTAVDeviceDescription& description) { mDescription = description; }
    KTAVUnitPtr GetDeviceOwner() const { return mDeviceOwner.lock(); }

    // The filter's properties plus "Device Description".
    static const KVCMap* GetPropertyList();

private:
    KTAVDeviceDescription mDescription;
    std::weak_ptr<KTAVUnit> mDeviceOwner;
};
