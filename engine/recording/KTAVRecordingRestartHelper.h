#pragma once

#include "engine/core/KTAVObject.h"
#include "engine/core/KTAVResult.h"
#include "engine/manager/KTAVSourceDescriptor.h"
#include "engine/recording/metadata/KTAVRecordingMetaData.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class KTAVManager;
class NoxDispatchQueue;

// What a restart does to the recordings: stop and start a recording, stop
// and start the timeshift, and the pause between the two. The recording
// control hands the helper the engine's own; tests record the calls and let
// the pause pass at once.
class KTAVRecordingRestartOperations {
public:
    virtual ~KTAVRecordingRestartOperations() = default;

    virtual void StopRecording(const KTAV_Recording::KTAVRecordingMetaData& metadata, bool timeshiftWasRunning) = 0;
    virtual KTAVResult StartRecording(const std::vector<KTAVSourceDescriptor>& sources, const std::string& name,
                                      const KTAV_Recording::KTAVRecordingMetaData& metadata) = 0;
    virtual KTAVResult StopTimeshift(const std::string& reason) = 0;
    virtual KTAVResult StartTimeshift() = 0;
    virtual void Pause(int64_t microseconds) = 0;
};

// Watches the preview pipeline's sources for a change of "Video: Is HDR",
// "Device Signal Frame Rate" or "Device Signal Resolution" while a recording
// or the timeshift buffer recording runs, and restarts the affected
// recording (stop, 1.5 s, start again into a new file) or the whole
// timeshift on its own one-worker queue. The entry map is read and written
// from the notifying device threads, the queue worker and recording
// control, so it is kept under a mutex; a task works on copies and never
// calls out while holding it.
class KTAVRecordingRestartHelper : public KTAVObject {
public:
    static constexpr int64_t kRestartPauseMicroseconds = 1500000;
    static constexpr const char* kTimeshiftKey = "timeshift";
    static constexpr const char* kTimeshiftRestartReason = "KTAVRecordingRestartHelper-Format changed";

    struct RecordingRestartEntry {
        std::vector<KTAVSourceDescriptor> sources;
        int32_t type = 0;
        std::string name;
        KTAV_Recording::KTAVRecordingMetaData metadata;
        bool recording = true;
        bool restarting = false;
        bool bound = false;
        std::string boundSourceID;
    };

    KTAVRecordingRestartHelper();
    // Takes the observers off every object before the queue goes.
    ~KTAVRecordingRestartHelper() override;

    void SetManager(KTAVManager* manager);
    // Must outlive the helper's tasks; null restores the engine's own.
    void SetOperations(std::shared_ptr<KTAVRecordingRestartOperations> operations);

    // ErrInvalidParameter without manager, or without sources for a type
    // other than 3. Type 3 keeps an existing timeshift entry; other types
    // store one entry per source object ID, replacing what was there.
    KTAVResult RegisterRecording(const std::vector<KTAVSourceDescriptor>& sources, int32_t type,
                                 const std::string& name, const KTAV_Recording::KTAVRecordingMetaData& metadata);
    // An empty name removes every entry, else those of that name. Ok.
    KTAVResult UnregisterRecordings(const std::string& name);
    bool HasTimeshiftEntry() const;
    void SetTimeshiftEntryMetaData(const KTAV_Recording::KTAVRecordingMetaData& metadata);
    // While set, the timeshift state counts as 2.
    void SetTimeshiftStarting(bool starting) { mTimeshiftStarting.store(starting); }
    bool IsTimeshiftStarting() const { return mTimeshiftStarting.load(); }

    using KTAVObject::UpdateObserver;
    void UpdateObserver(const std::string& key, KTAVPropertyKVPair pair, KVCProperty* property) override;

    // The entry key a change of that unit concerns; empty when none. Binds
    // the timeshift entry while a recording from the buffer runs.
    std::string FindRecordingKey(const std::string& objectID);

    // The task bodies, run on the queue.
    void RestartRecording(const std::string& key);
    void RestartTimeshift();

    // Removes the three observers from every object (the manager's teardown).
    void RemoveObservers();

    // A copy of the entry of that key (a default one when there is none).
    RecordingRestartEntry GetEntry(const std::string& key) const;
    size_t GetEntryCount() const;
    // Runs f on the queue worker once every task posted before has run.
    void Post(std::function<void()> f);

    static const KVCMap* GetPropertyList();

private:
    static bool IsObservedProperty(const std::string& name);
    int64_t GetEffectiveTimeshiftState() const;
    std::shared_ptr<KTAVRecordingRestartOperations> GetOperations() const;

    std::atomic<bool> mTimeshiftStarting{false};
    const std::string mTimeshiftKey{kTimeshiftKey};
    std::atomic<KTAVManager*> mManager{nullptr};
    mutable std::mutex mEntriesMutex;
    std::map<std::string, RecordingRestartEntry> mEntries;
    std::atomic<bool> mTimeshiftRestartRunning{false};
    std::atomic<bool> mObserversAdded{false};
    mutable std::mutex mOperationsMutex;
    std::shared_ptr<KTAVRecordingRestartOperations> mOperations;
    std::unique_ptr<NoxDispatchQueue> mQueue;
};
