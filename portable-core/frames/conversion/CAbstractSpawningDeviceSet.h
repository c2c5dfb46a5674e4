#pragma once

#include "portable-core/frames/conversion/CAbstractLibraryLoaderSet.h"
#include "portable-core/frames/core/CAbstractFrameDeviceSet.h"
#include "portable-core/frames/core/CAbstractSupportFactory.h"

// A device set that makes the CPU memory-buffer device the first time a
// MemoryBuffer spec on a CPU adapter (or on none) is asked for. Other
// backends derive, make their own devices and hand the rest down to this
// one; children it makes are spawning sets sharing its factory and library
// set.
class CAbstractSpawningDeviceSet : public CAbstractFrameDeviceSet {
public:
    // The support factory must not be null: its logger is the set's.
    CAbstractSpawningDeviceSet(const CCountedPtr<CAbstractSupportFactory>& supportFactory,
                               const CAbstractLibraryLoaderSetPtr& librarySet,
                               const CCountedPtr<CAbstractFrameDeviceSet>& parent, bool newDevicesFromParentSet);
    ~CAbstractSpawningDeviceSet() override;

    // "[" PrintSpawningFields "]".
    void Print(CLogText& text) override;
    CAbstractFrameDevicePtr MakeNewDevice(bool newDevicesFromParentSet) override;
    CAbstractFrameDevicePtr AttemptToMakeNewDeviceLocked(const CAbstractFrameSpec& spec, bool useParent, bool addNew,
                                                         StAnyMutex& lock) override;
    // The device set's bracketed form, " LibrarySet:" and " SupportFactory:".
    virtual void PrintSpawningFields(CLogText& text);

    const CAbstractLibraryLoaderSetPtr& GetLibrarySet() const { return mLibrarySet; }
    const CCountedPtr<CAbstractSupportFactory>& GetSupportFactory() const { return mSupportFactory; }

private:
    CAbstractLibraryLoaderSetPtr mLibrarySet;
    CCountedPtr<CAbstractSupportFactory> mSupportFactory;
};

using CAbstractSpawningDeviceSetPtr = CCountedPtr<CAbstractSpawningDeviceSet>;
