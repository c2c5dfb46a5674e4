#pragma once

#include <cstdint>

#include "portable-core/frames/core/CAbstractAdapterID.h"
#include "portable-core/frames/corevideo/CCoreVideoLibrary.h"
#include "portable-core/objects/CCountedPtr.h"

// The GPU a CoreVideo frame is meant for, named by its Metal device's
// registry ID. The multiplex adapter (registry ID INT64_MAX) stands for every
// GPU: it is the same adapter as each of them.
class CCoreVideoAdapterID : public virtual CAbstractAdapterID {
public:
    static constexpr unsigned long long kMultiplexRegistryID = 0x7FFFFFFFFFFFFFFFull;

    CCoreVideoAdapterID(const CAbstractGPUManufacturer& manufacturer, const char* name,
                        const CCountedPtr<CCoreVideoLibrary>& library, unsigned long long registryID,
                        const CRelayLoggerPtr& logger);
    ~CCoreVideoAdapterID() override;

    // Another CoreVideo adapter is the same when the registry IDs agree or
    // either is the multiplex one; any other adapter as the base decides.
    bool IsSameAdapter(const CAbstractAdapterID* other) const override;
    // "[CoreVideoAdapter " PrintFields " " registry ID "]".
    void Print(CLogText& text) const override;
    // Mixes the registry ID alone, so names do not matter.
    NoxHash128State GetHash() const override;
    // "Apple_GPU_Multiplex", or "RegistryID:" and the ID in lower-case hex.
    virtual void AppendRegistryID(CLogText& text) const;

    const CCountedPtr<CCoreVideoLibrary>& GetLibrary() const { return mLibrary; }
    unsigned long long GetRegistryID() const { return mRegistryID; }
    bool IsMultiplex() const { return mRegistryID == kMultiplexRegistryID; }

private:
    CCountedPtr<CCoreVideoLibrary> mLibrary;
    unsigned long long mRegistryID;
};

using CCoreVideoAdapterIDPtr = CCountedPtr<CCoreVideoAdapterID>;
