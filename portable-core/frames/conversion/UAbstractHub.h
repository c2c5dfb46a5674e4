#pragma once

#include <atomic>

#include "portable-core/frames/conversion/CAbstractFrameConverter.h"
#include "portable-core/frames/conversion/CAbstractSpawningDeviceSet.h"
#include "portable-core/frames/conversion/UAbstractStatics.h"
#include "portable-core/objects/CCountedObject.h"
#include "portable-core/objects/CCountedPtr.h"

// One frame-library setup as the rest of the system uses it: the statics,
// the device set and the frame converter over them. Each backend's hub
// derives and passes its statics and spawning set.
class UAbstractHub : public virtual CCountedObject {
public:
    struct ConstructionPars {
        UAbstractStaticsPtr statics;
        CAbstractSpawningDeviceSetPtr deviceSet;
    };

    ~UAbstractHub() override;
    UAbstractHub(const UAbstractHub&) = delete;
    UAbstractHub& operator=(const UAbstractHub&) = delete;

    const UAbstractStaticsPtr& GetStatics() const { return mStatics; }
    const CAbstractSpawningDeviceSetPtr& GetDeviceSet() const { return mDeviceSet; }
    // Null when the hub has no device set or statics, or the converter could
    // not be built.
    const CAbstractFrameConverterPtr& GetConverter() const { return mConverter; }

    // Hubs that made a converter in this process; never reset.
    static int GetConstructionCount();

protected:
    explicit UAbstractHub(const ConstructionPars& pars);

private:
    UAbstractStaticsPtr mStatics;
    CAbstractSpawningDeviceSetPtr mDeviceSet;
    CAbstractFrameConverterPtr mConverter;
};

using UAbstractHubPtr = CCountedPtr<UAbstractHub>;
