#pragma once

#include <memory>

#include "portable-core/frames/core/CAbstractAdapterID.h"
#include "portable-core/frames/core/CAbstractFrameLibrary.h"
#include "portable-core/frames/metal/CMetalDeviceEntry.h"
#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/objects/TBarebonesLazyArray.h"

class MTLDevice;

// The Metal backend's library. Metal is part of the platform, so it loads
// nothing: it keeps the list of the machine's Metal devices, each named and
// given the registry ID that the CoreVideo adapter IDs carry, and finds the
// device of an adapter. A spin lock guards the list; readers get copies.
class CMetalLibrary : public CAbstractFrameLibrary {
public:
    // "<MetalLibrary>", already loaded; lists every device of the system.
    explicit CMetalLibrary(const CRelayLoggerPtr& logger);
    ~CMetalLibrary() override;

    // Type Metal (9) with subtype Default, MetalIOSurface, MetalCoreVideo or
    // MetalShared.
    bool SupportsFrameType(const CAbstractFrameType& type, const CAbstractFrameSubtype& subtype) override;
    // Empties out and appends a copy of every entry, in list order.
    virtual AFResult GetDevices(TBarebonesLazyArray<CMetalDeviceEntry>& out);
    // The device of the first entry with the CoreVideo adapter's registry
    // ID; null for another kind of adapter, none, or the multiplex adapter.
    virtual std::shared_ptr<MTLDevice> FindDeviceForAdapterID(const CCountedPtr<CAbstractAdapterID>& adapter,
                                                              bool flag);
    // The system's default device, added to the list.
    virtual std::shared_ptr<MTLDevice> CreateSystemDefaultDevice();
    // A device already listed (the same object) is not added again; null is
    // ignored.
    virtual void AddDevice(const std::shared_ptr<MTLDevice>& device);
    // Removes the first entry of that device; later entries keep their order.
    virtual void RemoveDevice(const std::shared_ptr<MTLDevice>& device);

private:
    void AddAllDevices();

    TBarebonesLazyArray<CMetalDeviceEntry> mDevices;
    int mSpinLock = 0;
};

using CMetalLibraryPtr = CCountedPtr<CMetalLibrary>;
