#pragma once

#include <memory>

#include "portable-core/frames/conversion/CAbstractSpawningDeviceSet.h"

class KTAVFrameConversionSupportFactory;
class KTAVGPUInterface;

// The parent of the device set of the engine's interop hub. Asked for a
// device on an adapter, it first has the engine's GPU manager open the GPU
// of that adapter; it never takes devices from outside.
class CKTAVAliasingDeviceSet : public CAbstractSpawningDeviceSet {
public:
    CKTAVAliasingDeviceSet(KTAVFrameConversionSupportFactory* supportFactory,
                           const CAbstractLibraryLoaderSetPtr& librarySet, CAbstractFrameDeviceSetPtr parent);
    // The same over a new root interop set as parent.
    CKTAVAliasingDeviceSet(KTAVFrameConversionSupportFactory* supportFactory,
                           const CAbstractLibraryLoaderSetPtr& librarySet);
    ~CKTAVAliasingDeviceSet() override;

    // Always false; the list is not changed.
    bool AddDevice(const CAbstractFrameDevicePtr& device) override;
    bool RemoveDevice(const CAbstractFrameDevicePtr& device) override;
    // A child interop set with this set as parent; null when it cannot be
    // made.
    CAbstractFrameDevicePtr MakeNewDevice(bool newDevicesFromParentSet) override;
    // Null for a spec without adapter; otherwise the adapter is prepared
    // (its result ignored) and the first compatible device answered.
    CAbstractFrameDevicePtr FindDeviceForSpecLocked(StAnyMutex& lock, const CAbstractFrameSpec& spec) override;

    virtual AFResult PrepareAdapter(const CCountedPtr<CAbstractAdapterID>& adapter);
    // Always null.
    virtual CAbstractFrameDevicePtr GetPreparedDevice();
    // 0x80070057 without an engine library in the library set or without
    // adapter; the GPU manager's failure as a carried engine code; else the
    // answer of OnAdapterGPUPrepared.
    virtual AFResult PrepareAdapterLocked(StAnyMutex& lock, const CCountedPtr<CAbstractAdapterID>& adapter);
    // Receives the engine's GPU object of an adapter; 0.
    virtual AFResult OnAdapterGPUPrepared(StAnyMutex& lock, const CCountedPtr<CAbstractAdapterID>& adapter,
                                          const std::shared_ptr<KTAVGPUInterface>& engineGPU);

    // Keeps the first device of the type on the adapter with the id; drops
    // every other such device it meets up to and including the first
    // dropped. 0x80070057 for id 0 or no adapter; 0 when the device with the
    // id stayed, else 1.
    AFResult PruneDevicesForAdapterLocked(StAnyMutex& lock, const CCountedPtr<CAbstractAdapterID>& adapter,
                                          const CAbstractFrameType& type, void* apiSpecificID);
};

using CKTAVAliasingDeviceSetPtr = CCountedPtr<CKTAVAliasingDeviceSet>;
