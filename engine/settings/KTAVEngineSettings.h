#pragma once

#include "engine/settings/KTAVEngineSettingsValues.h"
#include "engine/settings/KTAVSettingsNotificationInterface.h"
#include "portable-core/JSON/TJSON.h"
#include "portable-core/threads/CNoxThreadMutex.h"

#include <memory>
#include <string>

// How the engine is to work, copied by value everywhere. Beside its values an
// object keeps its own mutex and listener list, neither of which is copied.
// Apply, assignment and ReadFromFile change the values under the mutex, and
// copies, comparisons and WriteToFile take them under it, so these may run on
// different threads; the fields themselves and SetSourceSettings are for a
// copy that one thread holds. Listeners hear every change once.
class KTAVEngineSettings : public KTAVEngineSettingsValues {
public:
    // The defaults, with the data, desktop and movies folders computed (not created).
    KTAVEngineSettings();
    // Copies the values and their change number only: the copy has its own
    // mutex and no listeners.
    KTAVEngineSettings(const KTAVEngineSettings& other);
    // Copies the values; the target keeps its mutex and its listeners.
    KTAVEngineSettings& operator=(const KTAVEngineSettings& other);
    ~KTAVEngineSettings();

    bool operator==(const KTAVEngineSettings& other) const;
    bool operator!=(const KTAVEngineSettings& other) const { return !(*this == other); }

    // The values as one consistent copy.
    KTAVEngineSettingsValues GetValues() const;
    // The number of the newest change to these values (copies keep it); 0
    // when they never changed through Apply, Store or NotifyListeners. A
    // listener that hears a change numbered below one it has taken holds
    // values newer than it: a change told on the caller's thread may
    // overtake one queued for the notification thread.
    uint64_t GetChangeNumber() const;

    // The screenshot folder, recording record, encoder choice, limits or configuration differ.
    bool RecordingSettingsDiffer(const KTAVEngineSettings& other) const;
    // Only those recording values differ (a differing screenshot folder gives false).
    bool OnlyRecordingSettingsDiffer(const KTAVEngineSettings& other) const;

    // The first entry whose ID matches byte for byte; else the source defaults (empty ID).
    KTAVEngineSourceSettings GetSourceSettings(const std::string& id) const;
    // Replaces the values of the first entry with that ID, or appends a copy;
    // either way the entry carries the ID. Always 1.
    KTAVResult SetSourceSettings(const std::string& id, const KTAVEngineSourceSettings& settings);

    bool IsLiveCommentaryActive() const;

    // "Settings.json": 1 read, 3 no file, -13 from an incomplete version-2
    // file, -101 for a path that is not absolute, -12 unreadable. A file that
    // holds no settings (empty, damaged, not an object) is moved aside as
    // "Settings.json.bad" (".bad.2" and on when that exists) and the move is
    // logged; the values stay as they were and the folders beside the file
    // are made as after a read. A file that could not be read (no
    // permission, too many open files, an I/O error) is left as it is and
    // logged with the error (once while it stays unreadable); the values
    // stay and the folders are made all the same. WriteToFile of this object
    // will not write over it until a read of it succeeds, and logs the first
    // write it refuses. A read replaces the values the file holds, the
    // source list included.
    KTAVResult ReadFromFile(const std::string& path);
    // Replaces the file atomically; 1 written, -12 not written (the previous
    // file stays as it was, also when this object could not read it; the
    // first failure on a path is logged with the error or the reason), -101
    // for a path that is not absolute.
    KTAVResult WriteToFile(const std::string& path) const;

    // Empty pointers are ignored. A listener added twice is told twice.
    void AddListener(const std::shared_ptr<KTAVSettingsNotificationInterface>& listener);
    // Removes every entry of that listener.
    void RemoveListener(const std::shared_ptr<KTAVSettingsNotificationInterface>& listener);
    // Tells every listener about the current values, on the calling thread.
    void NotifyListeners();
    // Takes newSettings' values when they differ; false when equal (nobody is
    // told). With onOwnThread the change is queued for a notification thread,
    // which tells the queued changes in the order they were made. Otherwise
    // the listeners hear of it on the calling thread before this returns,
    // without waiting for a delivery on another thread (so it may overtake
    // queued changes); called from inside a listener, the change is told on
    // that thread right after the one being told.
    bool Apply(const KTAVEngineSettings& newSettings, bool onOwnThread);
    // Apply's first half for a caller that holds GetMutex() over a longer
    // step: takes the values and hands back the change (empty when equal)
    // without telling anybody, so that the caller can tell it through
    // TellChange once it no longer holds the mutex (listeners take their own
    // locks, which other threads hold while they read the settings).
    std::shared_ptr<const KTAVEngineSettings> Store(const KTAVEngineSettings& newSettings);
    // Tells every listener of a change from Store, on the calling thread.
    void TellChange(std::shared_ptr<const KTAVEngineSettings> change);
    // The recursive mutex under which the values change, for a caller that
    // reads, compares and applies as one step.
    CNoxThreadMutex& GetMutex() const { return mMutex; }

    struct Notifier;

private:
    // The notification thread: tells the queued changes of the notifier it
    // is given (a heap-held shared pointer, which it deletes), then ends.
    static int64_t NotifyListenersThreadProc(void* user);

    // After a read: reports preview limits below the recording preview
    // limits, a thumbnail width under 480 or a quality outside [0, 1] to the
    // assertion hook. Then every number that the file (parsed as file, at
    // path) gives outside its range is logged with its key and value and
    // replaced by its default, so that no value from the file can stop the
    // output in silence.
    static void CheckValues(const TJSON& file, const std::string& path, KTAVEngineSettingsValues& values);
    static void MakeDerivedFolders(const std::string& path, KTAVEngineSettingsValues& values);
    static KTAVResult ReadVersion2Keys(const TJSON& json, KTAVEngineSettingsValues& values);
    // Moves a damaged file aside and logs it; keptAside tells whether it moved.
    KTAVResult SetAsideDamagedFile(const std::string& path, const char* why, bool& keptAside);
    // Marks the file as one not to write over; true when it was not marked yet.
    bool ProtectUnreadFile(const std::string& path);
    void ForgetUnreadFile(const std::string& path);
    void SetValues(const KTAVEngineSettingsValues& values);

    // Numbers the values as the newest change and copies them (the caller
    // holds mMutex, so the numbers follow the order of the changes).
    std::shared_ptr<const KTAVEngineSettings> MakeChange();

    static constexpr int kMaxDamagedCopies = 100;

    mutable CNoxThreadMutex mMutex{true};
    std::shared_ptr<Notifier> mNotifier;
    // A settings file this object could not read, which it must not replace.
    std::string mUnreadFile;
    // The file the last write failed on, so that the log tells it once.
    mutable std::string mUnwritableFile;
    uint64_t mChangeNumber = 0;
};
