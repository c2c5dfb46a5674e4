#pragma once

#include <pthread.h>

#include "portable-core/frames/core/CAbstractFrameDevice.h"
#include "portable-core/frames/core/CAbstractFrameSpec.h"
#include "portable-core/frames/core/CAbstractFrameType.h"
#include "portable-core/frames/core/StAnyMutex.h"
#include "portable-core/logging/CRelayLogger.h"
#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/objects/TBarebonesLazyArray.h"
#include "portable-core/text/CLogText.h"

// The frame devices in use, in the order they were added, and which of them
// serves a frame description. A set is a device: it makes frames on the device it finds.
// A set may have a parent, which it searches and, with
// NewDevicesFromParentSet, asks for the devices it lacks. The base makes no
// device; a spawning set overrides AttemptToMakeNewDeviceLocked.
//
// Every operation holds the set's recursive mutex (the "Locked" ones are
// called with it held), device making included, so racing callers make one
// device. A child asks its parent with its own mutex held: child before
// parent, never the reverse.
class CAbstractFrameDeviceSet : public CAbstractFrameDevice {
public:
    static constexpr int64_t kRetireIntervalNs = 1000000;

    // The logger given, else the parent's, else the process-wide one.
    CAbstractFrameDeviceSet(const CCountedPtr<CAbstractFrameDeviceSet>& parent, bool newDevicesFromParentSet,
                            const CRelayLoggerPtr& logger);
    ~CAbstractFrameDeviceSet() override;

    CAbstractFrameType GetType() override;
    CCountedPtr<CAbstractAdapterID> GetAdapterID() override;
    // A frame of the device that GetDeviceForSpec gives with both flags set,
    // asked after the set's mutex is released.
    CAbstractFramePtr MakeFrame(const CAbstractFrameSpec& spec) override;
    bool IsSpecCompatible(const CAbstractFrameSpec& spec) override;
    // "[" the set's own PrintFields "]".
    void Print(CLogText& text) override;
    CAbstractFramePtr MakeFrameForStore(const CAbstractFrameStorePtr& store) override;

    // Null for an index outside the list.
    virtual CAbstractFrameDevicePtr GetDevice(int index);
    // False for null or when the list cannot grow; true when already listed.
    virtual bool AddDevice(const CAbstractFrameDevicePtr& device);
    virtual bool RemoveDevice(const CAbstractFrameDevicePtr& device);
    virtual bool ContainsDevice(const CAbstractFrameDevicePtr& device, bool searchParent);
    virtual int IndexOfDevice(const CAbstractFrameDevicePtr& device);
    // The first compatible device here, then (when asked) up the parents.
    virtual CAbstractFrameDevicePtr FindDeviceForSpec(const CAbstractFrameSpec& spec, bool searchParent);
    // Finds, takes from the parent or makes a device for the frame description.
    virtual CAbstractFrameDevicePtr GetDeviceForSpec(const CAbstractFrameSpec& spec, bool useParent, bool addNew);
    // Null at once for id 0.
    virtual CAbstractFrameDevicePtr FindDevice(const CAbstractFrameType& type, void* apiSpecificID,
                                               bool searchParent);
    // A child set of this one with this set's logger; null when it cannot
    // be made.
    virtual CAbstractFrameDevicePtr MakeNewDevice(bool newDevicesFromParentSet);
    virtual CAbstractFrameDevicePtr AttemptToMakeNewDeviceLocked(const CAbstractFrameSpec& spec, bool useParent,
                                                                 bool addNew, StAnyMutex& lock);
    // The set's own fields: "0:[...] 1:[...] NewDevicesFromParentSet ParentSet:[...]".
    // It stands beside the device's field printer, which stays as it is and
    // is the one a non-const set answers to PrintFields.
    using CAbstractFrameDevice::PrintFields;
    virtual void PrintFields(CLogText& text) const;
    virtual CAbstractFrameDevicePtr FindDeviceForSpecLocked(StAnyMutex& lock, const CAbstractFrameSpec& spec);
    virtual CAbstractFrameDevicePtr GetDeviceForSpecLocked(const CAbstractFrameSpec& spec, bool useParent,
                                                           bool addNew, StAnyMutex& lock);
    virtual CAbstractFrameDevicePtr FindDeviceByTypeAndAPIIDLocked(StAnyMutex& lock, const CAbstractFrameType& type,
                                                                   void* apiSpecificID);

    const CCountedPtr<CAbstractFrameDeviceSet>& GetParentSet() const { return mParentSet; }
    bool GetNewDevicesFromParentSet() const { return mNewDevicesFromParentSet; }
    int GetDeviceCount();

protected:
    pthread_mutex_t& GetSetMutex() { return mSetMutex; }
    // Appends without the presence test; the caller holds the mutex.
    bool AppendDeviceLocked(StAnyMutex& lock, const CAbstractFrameDevicePtr& device);

private:
    mutable pthread_mutex_t mSetMutex;
    CCountedPtr<CAbstractFrameDeviceSet> mParentSet;
    TBarebonesLazyArray<CAbstractFrameDevicePtr> mDevices;
    bool mNewDevicesFromParentSet;
};

using CAbstractFrameDeviceSetPtr = CCountedPtr<CAbstractFrameDeviceSet>;
