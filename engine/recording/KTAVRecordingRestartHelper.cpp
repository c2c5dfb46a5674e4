/*
 * Restarts a recording, or the timeshift, when the signal resolution, frame rate or HDR property
 * of a preview source changes. RegisterRecording fills a map keyed by source ID, with one extra
 * key for the timeshift, and adds the observers; SetManager has to come first. UpdateObserver
 * filters each notice, finds the entry concerned and posts the stop, pause and start to mQueue,
 * away from the notifying thread. mEntriesMutex guards the map and is released before calls to the
 * manager or the restart operations, so a task looks its entry up again afterwards.
 */
#include "engine/recording/KTAVRecordingRestartHelper.h"

#include "engine/core/KTAVConstantsDeviceModels.h"
#include "engine/core/KTAVConstantsProperties.h"
#include "engine/core/KVCMapBuilder.h"
#include "engine/manager/KTAVManager.h"
#include "engine/manager/KTAVPropertyAccess.h"
#include "portable-core/threads/NoxDispatchQueue.h"

#include <chrono>
#include <thread>

namespace {

constexpr int32_t kTimeshiftRecordingType = 3;
constexpr int32_t kOrdinaryRecordingType = 1;

// Holds addresses, not copies, so the array does not depend on the strings being constructed
// before it.
const std::string* const kObservedProperties[] = {&kKTAVPropDeviceSignalResolution, &kKTAVPropVideoIsHDR,
                                                   &kKTAVPropDeviceSignalFrameRate};

// The engine's own restart steps, through the manager.
class ManagerRestartOperations final : public KTAVRecordingRestartOperations {
public:
    void StopRecording(const KTAV_Recording::KTAVRecordingMetaData& metadata, bool timeshiftWasRunning) override
    {
        KTAVManager::GetInstance()->StopRecordingInternal(std::string(), timeshiftWasRunning, metadata, true);
    }
    KTAVResult StartRecording(const std::vector<KTAVSourceDescriptor>& sources, const std::string& name,
                              const KTAV_Recording::KTAVRecordingMetaData& metadata) override
    {
        return KTAVManager::GetInstance()->StartRecordingInternal(sources, kOrdinaryRecordingType, name, metadata,
                                                                  true);
    }
    KTAVResult StopTimeshift(const std::string& reason) override
    {
        return KTAVManager::GetInstance()->StopTimeshift(reason, true);
    }
    KTAVResult StartTimeshift() override { return KTAVManager::GetInstance()->StartTimeshift(); }
    void Pause(int64_t microseconds) override
    {
        std::this_thread::sleep_for(std::chrono::microseconds(microseconds));
    }
};

} // namespace

KTAVRecordingRestartHelper::KTAVRecordingRestartHelper()
    : KTAVObject("Main Restart Helper", KTAVRecordingRestartHelper::GetPropertyList()),
      mOperations(std::make_shared<ManagerRestartOperations>()),
      mQueue(std::make_unique<NoxDispatchQueue>("KTAVRecordingRestartHelper", 1))
{
}

KTAVRecordingRestartHelper::~KTAVRecordingRestartHelper()
{
    // Observers go first, as a notice can still post to mQueue. The queue is then reset here,
    // while the map and mutexes that its tasks reach through this still exist; members are
    // destroyed only after this body.
    RemoveObservers();
    mQueue.reset();
}

const KVCMap* KTAVRecordingRestartHelper::GetPropertyList()
{
    static const KVCMap* map = KVCMapBuilder<KTAVRecordingRestartHelper>(nullptr).Build();
    return map;
}

void KTAVRecordingRestartHelper::SetManager(KTAVManager* manager)
{
    // The manager is not owned here. The default operations do not use this pointer; they go
    // through KTAVManager::GetInstance().
    mManager.store(manager);
}

void KTAVRecordingRestartHelper::SetOperations(std::shared_ptr<KTAVRecordingRestartOperations> operations)
{
    std::lock_guard<std::mutex> lock(mOperationsMutex);
    // Null brings back the manager's own steps. A restart under way keeps the set it took from
    // GetOperations, since it holds a shared pointer to it.
    mOperations = operations ? std::move(operations) : std::make_shared<ManagerRestartOperations>();
}

std::shared_ptr<KTAVRecordingRestartOperations> KTAVRecordingRestartHelper::GetOperations() const
{
    std::lock_guard<std::mutex> lock(mOperationsMutex);
    return mOperations;
}

bool KTAVRecordingRestartHelper::IsObservedProperty(const std::string& name)
{
    for (const std::string* observed : kObservedProperties)
        if (name == *observed)
            return true;
    return false;
}

KTAVResult KTAVRecordingRestartHelper::RegisterRecording(const std::vector<KTAVSourceDescriptor>& sources,
                                                         int32_t type, const std::string& name,
                                                         const KTAV_Recording::KTAVRecordingMetaData& metadata)
{
    KTAVManager* manager = mManager.load();
    if (manager == nullptr || (type != kTimeshiftRecordingType && sources.empty()))
        return KTAVResult::ErrInvalidParameter;
    // The exchange lets only the first registration add the observers. They stay on when
    // UnregisterRecordings empties the map; UpdateObserver then returns early.
    if (!mObserversAdded.exchange(true)) {
        for (const std::string* observed : kObservedProperties)
            AddObserverToAllObjects(manager, this, observed->c_str());
    }
    RecordingRestartEntry entry;
    entry.sources = sources;
    entry.type = type;
    entry.name = name;
    entry.metadata.CopyFrom(metadata);

    std::lock_guard<std::mutex> lock(mEntriesMutex);
    if (type == kTimeshiftRecordingType) {
        // The first timeshift entry stays, with its binding; SetTimeshiftEntryMetaData changes its
        // metadata. Ordinary entries below are replaced instead, one copy per source, so a
        // recording of two sources fills two keys.
        mEntries.try_emplace(mTimeshiftKey, entry);
    } else {
        for (const KTAVSourceDescriptor& source : sources)
            mEntries.insert_or_assign(source.mID, entry);
    }
    return KTAVResult::Ok;
}

KTAVResult KTAVRecordingRestartHelper::UnregisterRecordings(const std::string& name)
{
    std::lock_guard<std::mutex> lock(mEntriesMutex);
    // An empty name drops the timeshift entry too. With a name, the entries of all its sources go,
    // and matching none is still Ok.
    if (name.empty()) {
        mEntries.clear();
        return KTAVResult::Ok;
    }
    for (auto it = mEntries.begin(); it != mEntries.end();)
        it = it->second.name == name ? mEntries.erase(it) : std::next(it);
    return KTAVResult::Ok;
}

bool KTAVRecordingRestartHelper::HasTimeshiftEntry() const
{
    std::lock_guard<std::mutex> lock(mEntriesMutex);
    return mEntries.count(mTimeshiftKey) != 0;
}

void KTAVRecordingRestartHelper::SetTimeshiftEntryMetaData(const KTAV_Recording::KTAVRecordingMetaData& metadata)
{
    std::lock_guard<std::mutex> lock(mEntriesMutex);
    auto it = mEntries.find(mTimeshiftKey);
    if (it != mEntries.end())
        it->second.metadata.CopyFrom(metadata);
}

KTAVRecordingRestartHelper::RecordingRestartEntry KTAVRecordingRestartHelper::GetEntry(const std::string& key) const
{
    std::lock_guard<std::mutex> lock(mEntriesMutex);
    auto it = mEntries.find(key);
    if (it == mEntries.end())
        return {};
    // The caller gets a copy made under the lock, so it holds nothing that points into the map.
    RecordingRestartEntry copy;
    copy.sources = it->second.sources;
    copy.type = it->second.type;
    copy.name = it->second.name;
    copy.metadata.CopyFrom(it->second.metadata);
    copy.recording = it->second.recording;
    copy.restarting = it->second.restarting;
    copy.bound = it->second.bound;
    copy.boundSourceID = it->second.boundSourceID;
    return copy;
}

size_t KTAVRecordingRestartHelper::GetEntryCount() const
{
    std::lock_guard<std::mutex> lock(mEntriesMutex);
    return mEntries.size();
}

int64_t KTAVRecordingRestartHelper::GetEffectiveTimeshiftState() const
{
    KTAVManager* manager = mManager.load();
    // While this flag is set the state counts as 2, whatever the manager reports.
    if (mTimeshiftStarting.load())
        return 2;
    return manager != nullptr ? manager->GetTimeshiftState() : 0;
}

void KTAVRecordingRestartHelper::UpdateObserver(const std::string& key, KTAVPropertyKVPair pair,
                                                KVCProperty* /*property*/)
{
    KTAVManager* manager = mManager.load();
    if (manager == nullptr || GetEntryCount() == 0 || !IsObservedProperty(pair.key))
        return;

    // Only the preview pipeline's sources and the units they own count.
    const KTAVUnitDescriptor descriptor = manager->GetUnitDescriptorByID(key);
    std::string previewID = manager->GetPreviewPipelineName();
    if (previewID.empty())
        previewID = manager->GetPreviewPipelineID();
    if (previewID.empty())
        return;
    bool inPreview = descriptor.mOwnerID == previewID;
    // Looks one level further up: a decoder owned by source A counts when A is owned by the
    // preview. Deeper nesting does not count.
    if (!inPreview && !descriptor.mOwnerID.empty())
        inPreview = manager->GetUnitDescriptorByID(descriptor.mOwnerID).mOwnerID == previewID;
    if (!inPreview)
        return;

    const int64_t state = GetEffectiveTimeshiftState();
    if (state == 0)
        return;
    // In state 2 an unbound timeshift entry means that the timeshift itself is restarted and no
    // recording is looked up. Once FindRecordingKey has bound the entry, the same change restarts
    // it through RestartRecording.
    if (state == 2) {
        bool unboundTimeshift = false;
        {
            std::lock_guard<std::mutex> lock(mEntriesMutex);
            auto it = mEntries.find(mTimeshiftKey);
            unboundTimeshift = it != mEntries.end() && !it->second.bound;
        }
        if (unboundTimeshift) {
            if (!mTimeshiftRestartRunning.load())
                Post([this] { RestartTimeshift(); });
            return;
        }
    }
    const std::string entryKey = FindRecordingKey(key);
    if (entryKey.empty())
        return;
    {
        // Notices that arrive while the entry restarts are dropped. RestartRecording tests the
        // flag again, since several can be posted before the first task sets it.
        std::lock_guard<std::mutex> lock(mEntriesMutex);
        auto it = mEntries.find(entryKey);
        if (it != mEntries.end() && it->second.restarting)
            return;
    }
    Post([this, entryKey] { RestartRecording(entryKey); });
}

// Maps the changed object to an entry key, and can also bind the timeshift entry on the way. The
// order of the checks decides: the timeshift by state, the object's own ID, the object bound
// earlier, the lone model match, and last the unit's owner. An empty result means that no entry is
// concerned.
std::string KTAVRecordingRestartHelper::FindRecordingKey(const std::string& objectID)
{
    KTAVManager* manager = mManager.load();
    if (manager == nullptr || GetEntryCount() == 0)
        return {};
    const int64_t state = manager->GetTimeshiftState();
    const KTAVUnitDescriptor descriptor = manager->GetUnitDescriptorByID(objectID);
    {
        std::lock_guard<std::mutex> lock(mEntriesMutex);
        auto timeshift = mEntries.find(mTimeshiftKey);
        const bool hasTimeshift = timeshift != mEntries.end();
        // In these states the timeshift entry takes the change even when objectID has an entry of
        // its own. boundSourceID follows the latest object, and the check further down relies on
        // it once the state has moved on.
        if (hasTimeshift && (state == 3 || (state == 2 && timeshift->second.bound))) {
            timeshift->second.bound = true;
            timeshift->second.boundSourceID = objectID;
            return mTimeshiftKey;
        }
        if (mEntries.count(objectID) != 0)
            return objectID;
        if (hasTimeshift && timeshift->second.boundSourceID == objectID)
            return mTimeshiftKey;
        // A unit of this model stands for the timeshift entry when it is alone.
        if (hasTimeshift && mEntries.size() == 1 &&
            descriptor.mName.find(kKTAVDeviceModelCalixSPlus) != std::string::npos)
            return mTimeshiftKey;
    }
    // A unit a registered source owns (its decoder, its device unit).
    for (const KTAVUnitDescriptor& unit : manager->GetUnitDescriptors(true, nullptr)) {
        if (unit.mID != objectID)
            continue;
        // The unit list is fetched without the lock, so the map is asked again here. With source A
        // registered, a decoder owned by A gives A; an owner without an entry gives an empty key.
        std::lock_guard<std::mutex> lock(mEntriesMutex);
        if (!unit.mOwnerID.empty() && mEntries.count(unit.mOwnerID) != 0)
            return unit.mOwnerID;
        return {};
    }
    return {};
}

void KTAVRecordingRestartHelper::RestartRecording(const std::string& key)
{
    KTAVManager* manager = mManager.load();
    if (key.empty() || manager == nullptr)
        return;
    RecordingRestartEntry entry;
    {
        std::lock_guard<std::mutex> lock(mEntriesMutex);
        // A key unregistered after the task was posted has nothing left to
        // restart: the user's stop stands.
        auto it = mEntries.find(key);
        if (it == mEntries.end() || it->second.restarting)
            return;
        RecordingRestartEntry& stored = it->second;
        // Set under the same lock as the test, so two tasks cannot both start on one key. What the
        // steps need is copied out, as stored must not be used once the lock is gone.
        stored.restarting = true;
        entry.sources = stored.sources;
        entry.name = stored.name;
        entry.metadata.CopyFrom(stored.metadata);
        entry.recording = stored.recording;
    }
    const std::shared_ptr<KTAVRecordingRestartOperations> operations = GetOperations();
    // Read before the stop, which is told whether state 2 was in force; asked afterwards, the
    // manager could answer differently.
    const int64_t state = manager->GetTimeshiftState();
    bool recording = entry.recording;
    if (recording) {
        operations->StopRecording(entry.metadata, state == 2);
        recording = false;
        {
            std::lock_guard<std::mutex> lock(mEntriesMutex);
            auto it = mEntries.find(key);
            if (it != mEntries.end())
                it->second.recording = false;
        }
        operations->Pause(kRestartPauseMicroseconds);
    }
    // The restarted recording is always an ordinary one.
    if (operations->StartRecording(entry.sources, entry.name, entry.metadata).Succeeded())
        recording = true;
    // Looked up again, because the entry can be unregistered while the lock is free; it is then
    // not put back. A failed start leaves recording false, so the next change skips the stop and
    // the pause and only tries the start.
    std::lock_guard<std::mutex> lock(mEntriesMutex);
    auto it = mEntries.find(key);
    if (it != mEntries.end()) {
        it->second.recording = recording;
        it->second.restarting = false;
    }
}

void KTAVRecordingRestartHelper::RestartTimeshift()
{
    // Claims the flag in one step, so a second call that overlaps this one returns. The start
    // below follows whatever the stop returned.
    if (mTimeshiftRestartRunning.exchange(true))
        return;
    const std::shared_ptr<KTAVRecordingRestartOperations> operations = GetOperations();
    operations->StopTimeshift(kTimeshiftRestartReason);
    operations->Pause(kRestartPauseMicroseconds);
    operations->StartTimeshift();
    mTimeshiftRestartRunning.store(false);
}

void KTAVRecordingRestartHelper::RemoveObservers()
{
    KTAVManager* manager = mManager.load();
    // Removal goes through the manager, so it must still be set and alive. Clearing the flag makes
    // a second call do nothing and lets a later RegisterRecording add the observers again.
    if (manager == nullptr || !mObserversAdded.exchange(false))
        return;
    for (const std::string* observed : kObservedProperties)
        RemoveObserverFromAllObjects(manager, this, observed->c_str());
}

void KTAVRecordingRestartHelper::Post(std::function<void()> f)
{
    mQueue->dispatch_async(std::move(f));
}
