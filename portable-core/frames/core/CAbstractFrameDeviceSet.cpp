#include "portable-core/frames/core/CAbstractFrameDeviceSet.h"

#include "portable-core/objects/TRegisteredDynCast.h"

#include "portable-core/frames/core/CAbstractFrame.h"
#include "portable-core/frames/core/CAbstractFrameStore.h"
#include "portable-core/frames/core/InitRecursiveMutex.h"
#include "portable-core/logging/RelayLogging.h"
#include "portable-core/objects/SafeNew.h"

namespace {

CRelayLoggerPtr ChooseLogger(const CCountedPtr<CAbstractFrameDeviceSet>& parent, const CRelayLoggerPtr& logger)
{
    if (logger)
        return logger;
    if (parent && parent->GetLogger())
        return parent->GetLogger();
    return GetGlobalRelayLogger();
}

}  // namespace

CAbstractFrameDeviceSet::CAbstractFrameDeviceSet(const CCountedPtr<CAbstractFrameDeviceSet>& parent,
                                                 bool newDevicesFromParentSet, const CRelayLoggerPtr& logger)
    : CAbstractFrameDevice(ChooseLogger(parent, logger), kRetireIntervalNs), mParentSet(parent),
      mNewDevicesFromParentSet(newDevicesFromParentSet)
{
    InitRecursiveMutex(mSetMutex);
}

CAbstractFrameDeviceSet::~CAbstractFrameDeviceSet()
{
    mDevices.Free();
    mParentSet.reset();
    pthread_mutex_destroy(&mSetMutex);
}

CAbstractFrameType CAbstractFrameDeviceSet::GetType()
{
    return kFrameTypeAbstract;
}

CCountedPtr<CAbstractAdapterID> CAbstractFrameDeviceSet::GetAdapterID()
{
    return nullptr;
}

CAbstractFramePtr CAbstractFrameDeviceSet::MakeFrame(const CAbstractFrameSpec& spec)
{
    const CAbstractFrameDevicePtr device = GetDeviceForSpec(spec, true, true);
    return device ? device->MakeFrame(spec) : nullptr;
}

bool CAbstractFrameDeviceSet::IsSpecCompatible(const CAbstractFrameSpec&)
{
    return true;
}

void CAbstractFrameDeviceSet::Print(CLogText& text)
{
    text.Append("[");
    static_cast<const CAbstractFrameDeviceSet&>(*this).PrintFields(text);
    text.Append("]");
}

CAbstractFramePtr CAbstractFrameDeviceSet::MakeFrameForStore(const CAbstractFrameStorePtr& store)
{
    // No store has no frame description to read: nothing is made for it.
    if (!store)
        return nullptr;
    StAnyMutex lock(mSetMutex);
    const CAbstractFrameSpec& spec = store->GetSpec();
    for (int i = 0; i < mDevices.GetCount(); ++i) {
        const CAbstractFrameDevicePtr device = mDevices[i];
        if (!device || !device->IsSpecCompatible(spec))
            continue;
        if (CAbstractFramePtr frame = device->MakeFrameForStore(store))
            return frame;
    }
    const CAbstractFrameDevicePtr made = AttemptToMakeNewDeviceLocked(spec, true, true, lock);
    if (!made)
        return nullptr;
    AppendDeviceLocked(lock, made);
    return made->MakeFrameForStore(store);
}

CAbstractFrameDevicePtr CAbstractFrameDeviceSet::GetDevice(int index)
{
    StAnyMutex lock(mSetMutex);
    if (index < 0 || index >= mDevices.GetCount())
        return nullptr;
    return mDevices[index];
}

bool CAbstractFrameDeviceSet::AddDevice(const CAbstractFrameDevicePtr& device)
{
    if (!device)
        return false;
    StAnyMutex lock(mSetMutex);
    for (int i = 0; i < mDevices.GetCount(); ++i)
        if (mDevices[i] == device)
            return true;
    return AppendDeviceLocked(lock, device);
}

bool CAbstractFrameDeviceSet::AppendDeviceLocked(StAnyMutex&, const CAbstractFrameDevicePtr& device)
{
    return mDevices.Append(device) == 0;
}

bool CAbstractFrameDeviceSet::RemoveDevice(const CAbstractFrameDevicePtr& device)
{
    StAnyMutex lock(mSetMutex);
    for (int i = 0; i < mDevices.GetCount(); ++i) {
        if (mDevices[i] == device) {
            mDevices.RemoveAt(i);
            return true;
        }
    }
    return false;
}

bool CAbstractFrameDeviceSet::ContainsDevice(const CAbstractFrameDevicePtr& device, bool searchParent)
{
    StAnyMutex lock(mSetMutex);
    for (int i = 0; i < mDevices.GetCount(); ++i)
        if (mDevices[i] == device)
            return true;
    return searchParent && mParentSet && mParentSet->ContainsDevice(device, true);
}

int CAbstractFrameDeviceSet::IndexOfDevice(const CAbstractFrameDevicePtr& device)
{
    StAnyMutex lock(mSetMutex);
    for (int i = 0; i < mDevices.GetCount(); ++i)
        if (mDevices[i] == device)
            return i;
    return -1;
}

CAbstractFrameDevicePtr CAbstractFrameDeviceSet::FindDeviceForSpec(const CAbstractFrameSpec& spec, bool searchParent)
{
    StAnyMutex lock(mSetMutex);
    CAbstractFrameDevicePtr found = FindDeviceForSpecLocked(lock, spec);
    if (!found && searchParent && mParentSet)
        found = mParentSet->FindDeviceForSpec(spec, true);
    return found;
}

CAbstractFrameDevicePtr CAbstractFrameDeviceSet::GetDeviceForSpec(const CAbstractFrameSpec& spec, bool useParent,
                                                                  bool addNew)
{
    StAnyMutex lock(mSetMutex);
    return GetDeviceForSpecLocked(spec, useParent, addNew, lock);
}

CAbstractFrameDevicePtr CAbstractFrameDeviceSet::FindDevice(const CAbstractFrameType& type, void* apiSpecificID,
                                                            bool searchParent)
{
    if (!apiSpecificID)
        return nullptr;
    StAnyMutex lock(mSetMutex);
    CAbstractFrameDevicePtr found = FindDeviceByTypeAndAPIIDLocked(lock, type, apiSpecificID);
    if (!found && searchParent && mParentSet)
        found = mParentSet->FindDevice(type, apiSpecificID, true);
    return found;
}

CAbstractFrameDevicePtr CAbstractFrameDeviceSet::MakeNewDevice(bool newDevicesFromParentSet)
{
    // The registered form takes the parent as a plain pointer; the
    // constructor holds it counted.
    CCountedPtr<CAbstractFrameDeviceSet> child;
    SafeNew(child, this, newDevicesFromParentSet, GetLogger());
    return child;
}

CAbstractFrameDevicePtr CAbstractFrameDeviceSet::AttemptToMakeNewDeviceLocked(const CAbstractFrameSpec&, bool, bool,
                                                                              StAnyMutex&)
{
    return nullptr;
}

void CAbstractFrameDeviceSet::PrintFields(CLogText& text) const
{
    StAnyMutex lock(mSetMutex);
    bool printed = false;
    for (int i = 0; i < mDevices.GetCount(); ++i) {
        if (!mDevices[i])
            continue;
        text.AppendFormat(16, "%s%d:", printed ? " " : "", i);
        printed = true;
        mDevices[i]->Print(text);
    }
    if (mParentSet) {
        if (printed)
            text.Append(" ");
        if (mNewDevicesFromParentSet)
            text.Append("NewDevicesFromParentSet ");
        text.Append("ParentSet:");
        mParentSet->Print(text);
    }
}

CAbstractFrameDevicePtr CAbstractFrameDeviceSet::FindDeviceForSpecLocked(StAnyMutex&, const CAbstractFrameSpec& spec)
{
    for (int i = 0; i < mDevices.GetCount(); ++i)
        if (mDevices[i] && mDevices[i]->IsSpecCompatible(spec))
            return mDevices[i];
    return nullptr;
}

CAbstractFrameDevicePtr CAbstractFrameDeviceSet::GetDeviceForSpecLocked(const CAbstractFrameSpec& spec,
                                                                        bool useParent, bool addNew, StAnyMutex& lock)
{
    CAbstractFrameDevicePtr result = FindDeviceForSpecLocked(lock, spec);
    const bool askParent = useParent && mParentSet;
    if (!result && askParent) {
        if (mNewDevicesFromParentSet)
            result = mParentSet->GetDeviceForSpec(spec, true, true);
        else
            result = mParentSet->FindDeviceForSpec(spec, true);
    }
    if (!result) {
        result = AttemptToMakeNewDeviceLocked(spec, useParent, addNew, lock);
        if (result && addNew)
            AppendDeviceLocked(lock, result);
    }
    if (!result && askParent && !mNewDevicesFromParentSet)
        result = mParentSet->GetDeviceForSpec(spec, true, true);
    return result;
}

CAbstractFrameDevicePtr CAbstractFrameDeviceSet::FindDeviceByTypeAndAPIIDLocked(StAnyMutex&,
                                                                                const CAbstractFrameType& type,
                                                                                void* apiSpecificID)
{
    for (int i = 0; i < mDevices.GetCount(); ++i)
        if (mDevices[i] && mDevices[i]->GetType() == type && mDevices[i]->GetAPISpecificID() == apiSpecificID)
            return mDevices[i];
    return nullptr;
}

int CAbstractFrameDeviceSet::GetDeviceCount()
{
    StAnyMutex lock(mSetMutex);
    return mDevices.GetCount();
}

namespace {

// Cross-module registrations of the class.
const TRegisteredDynCast<CAbstractFrameDeviceSet> sRegisteredDynCast;

}  // namespace
