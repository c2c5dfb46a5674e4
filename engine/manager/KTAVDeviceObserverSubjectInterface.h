#pragma once

#include "engine/core/KTAVResult.h"
#include "engine/manager/KTAVSourceDescriptor.h"

#include <cstdint>
#include <vector>

class KVObserver;

// What the device-change handler holds of a device observer subject. Subjects
// are held by shared pointers made for their concrete class, which destroy
// them as that class; the destructor here is not virtual and not public.
class KTAVDeviceObserverSubjectInterface {
public:
    virtual KTAVResult Init() = 0;
    virtual void Deinit() = 0;
    virtual KTAVResult AddObserver(KVObserver* observer, bool internal) = 0;
    virtual KTAVResult RemoveObserver(KVObserver* observer, bool internal) = 0;
    virtual void SetType(int32_t type) = 0;
    virtual void NotifyObservers(bool internal) = 0;
    virtual bool ProvidesSourceDescriptors() = 0;
    virtual std::vector<KTAVSourceDescriptor> GetSourceDescriptors() = 0;
    virtual KTAVResult QueryFlag(bool& flag) = 0;

    // 65535 when constructed; 2 once the engine's platform hook has set it up.
    int32_t mSubjectType = 65535;

protected:
    ~KTAVDeviceObserverSubjectInterface() = default;
};
