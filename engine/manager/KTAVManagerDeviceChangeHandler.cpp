#include "engine/manager/KTAVManagerDeviceChangeHandler.h"
#include "engine/core/KTAVConstantsUnitTypes.h"

#include "engine/core/KTAVConstantsProperties.h"
#include "engine/manager/KTAVManager.h"
#include "engine/manager/KTAVManagerPlatformHooks.h"
#include "engine/units/KTAVUnit.h"
#include "portable-core/base/KTAVAssertionFailed.h"
#include "portable-core/threads/CNoxThreadMutexLocker.h"

#include <map>
#include <string>

namespace {

constexpr size_t kMostVanishedAtOnce = 2;

// The sources of a list by device key, which a new display name leaves
// alone; a later entry with the same key replaces an earlier one.
std::map<std::string, KTAVSourceDescriptor> ByDeviceKey(const std::vector<KTAVSourceDescriptor>& sources)
{
    std::map<std::string, KTAVSourceDescriptor> keyed;
    for (const KTAVSourceDescriptor& source : sources) {
        if (source.mSourceType != kKTAVFilePlayerSourceType)
            keyed[source.ComputeID(true)] = source;
    }
    return keyed;
}

// A unit that is updating its device's firmware must not be interrupted.
bool IsUpdatingDevice(KTAVUnit& unit)
{
    return unit.HasProperty(kKTAVPropDeviceIsUpdating) && unit.GetBoolProperty(kKTAVPropDeviceIsUpdating);
}

} // namespace

KTAVManagerDeviceChangeHandler::KTAVManagerDeviceChangeHandler(KTAVManager& manager) : mManager(manager) {}

KTAVManagerDeviceChangeHandler::~KTAVManagerDeviceChangeHandler()
{
    Deinit();
}

KTAVResult KTAVManagerDeviceChangeHandler::Init()
{
    std::list<std::shared_ptr<KTAVDeviceObserverSubjectInterface>> subjects = CreateDeviceObserversPlatformSpecific();
    {
        CNoxThreadMutexLocker locker(mSubjectsMutex);
        mSubjects.swap(subjects);
    }
    mObserverDelegate.mCallbackLambda = [](void* context, const std::string& /*key*/, KTAVPropertyKVPair /*pair*/,
                                           KVCProperty* /*property*/) {
        static_cast<KTAVManagerDeviceChangeHandler*>(context)->HandleDeviceChange();
    };
    mObserverDelegate.mCallbackContext = this;
    {
        CNoxThreadMutexLocker locker(mHandleMutex);
        mLastSeen.reset();
    }
    AddObserver(&mObserverDelegate, true);
    mInitialized.store(true, std::memory_order_release);
    // Subjects of an earlier Init go here, outside the lock.
    for (const auto& old : subjects)
        old->RemoveObserver(&mObserverDelegate, true);
    return KTAVResult::Ok;
}

void KTAVManagerDeviceChangeHandler::Deinit()
{
    mInitialized.store(false, std::memory_order_release);
    std::list<std::shared_ptr<KTAVDeviceObserverSubjectInterface>> subjects;
    {
        CNoxThreadMutexLocker locker(mSubjectsMutex);
        subjects.swap(mSubjects);
    }
    // Outside the lock: a subject's removal may wait for a change being told
    // on another thread, which reads the subject list.
    for (const auto& subject : subjects)
        subject->RemoveObserver(&mObserverDelegate, true);
}

std::list<std::shared_ptr<KTAVDeviceObserverSubjectInterface>> KTAVManagerDeviceChangeHandler::CopySubjects() const
{
    CNoxThreadMutexLocker locker(mSubjectsMutex);
    return mSubjects;
}

void KTAVManagerDeviceChangeHandler::AddObserver(KVObserver* observer, bool internal)
{
    for (const auto& subject : CopySubjects())
        subject->AddObserver(observer, internal);
}

void KTAVManagerDeviceChangeHandler::RemoveObserver(KVObserver* observer, bool internal)
{
    for (const auto& subject : CopySubjects())
        subject->RemoveObserver(observer, internal);
}

std::vector<KTAVSourceDescriptor> KTAVManagerDeviceChangeHandler::GetAvailableSources()
{
    const std::list<std::shared_ptr<KTAVDeviceObserverSubjectInterface>> subjects = CopySubjects();
    if (!IsInitialized() || subjects.empty())
        KTAVAssertionFailed();
    std::vector<KTAVSourceDescriptor> sources;
    for (const auto& subject : subjects) {
        if (!subject->ProvidesSourceDescriptors())
            continue;
        std::vector<KTAVSourceDescriptor> more = subject->GetSourceDescriptors();
        sources.insert(sources.end(), more.begin(), more.end());
    }
    return sources;
}

KTAVResult KTAVManagerDeviceChangeHandler::HandleDeviceChange()
{
    CNoxThreadMutexLocker locker(mHandleMutex);
    // The manager's cached list may have been rebuilt by any caller since
    // the device went (the application rebuilds it for its menu): measured
    // against it, the change could pass unseen and nobody would be told.
    const auto before = mLastSeen ? *mLastSeen : ByDeviceKey(mManager.GetAvailableSources(0, 0, false));
    const auto after = ByDeviceKey(mManager.GetAvailableSources(0, 0, true));
    mLastSeen = after;

    size_t vanished = 0;
    for (const auto& [key, source] : before)
        vanished += after.count(key) == 0 ? 1 : 0;
    size_t added = 0;
    for (const auto& [key, source] : after)
        added += before.count(key) == 0 ? 1 : 0;
    if (vanished == 0 && added == 0)
        return KTAVResult::OkNoDataChanged;

    if (vanished > 0) {
        if (vanished > kMostVanishedAtOnce)
            KTAVAssertionFailed();
        // Every registered source whose device is absent now, not only those
        // that vanished with this change.
        for (const KTAVSourceDescriptor& registered : mManager.GetSourceDescriptors(KTAVUnitPtr())) {
            if (registered.mSourceType == kKTAVFilePlayerSourceType || after.count(registered.ComputeID(true)) != 0)
                continue;
            KTAVUnitPtr unit = mManager.FindUnitByID(registered.mID);
            if (unit && !IsUpdatingDevice(*unit))
                unit->Deinit();
        }
    }
    for (const auto& subject : CopySubjects())
        subject->NotifyObservers(false);
    return KTAVResult::Ok;
}
