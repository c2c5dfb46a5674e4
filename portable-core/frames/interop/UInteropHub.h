#pragma once

#include "portable-core/frames/conversion/UAbstractHub.h"
#include "portable-core/frames/interop/CInteropSupportFactory.h"
#include "portable-core/frames/interop/UInteropStatics.h"
#include "portable-core/objects/TSingletonAppWideStorage.h"

// The one device set and frame converter through which the process converts
// frames between the CPU, CoreVideo, Metal and CUDA backends, over the
// interop statics. One object per process, in app-wide singleton storage;
// whichever caller builds it first decides its support factory.
class UInteropHub : public UAbstractHub {
public:
    // Takes the statics (built now when absent) and the factory's device set
    // over their loader set; a piece that cannot be had is logged and left
    // null, the hub exists all the same.
    explicit UInteropHub(const CInteropSupportFactoryPtr& supportFactory);
    explicit UInteropHub(CInteropSupportFactory* supportFactory);
    ~UInteropHub() override;

    void AddRef() override;
    void Release() override;

    // The hub with one reference, built now (with a plain support factory on
    // the statics' logger and first adapter) when there is none; null when
    // the statics or the hub cannot be built.
    static CCountedPtr<UInteropHub> GetInstance(const CRelayLoggerPtr& logger);
};

using UInteropHubPtr = CCountedPtr<UInteropHub>;
using UInteropHubStorage = TSingletonAppWideStorage<UInteropHub>;
