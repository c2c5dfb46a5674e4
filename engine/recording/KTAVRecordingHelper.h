#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/containers/KTAVRecordingLibraryInterface.h"
#include "engine/core/KTAVResult.h"
#include "engine/recording/KTAVRecordingNaming.h"
#include "engine/recording/KTAVSmartFolderResult.h"
#include "engine/recording/metadata/KTAVRecordingMetaData.h"
#include "portable-core/threads/CNoxThread.h"

class KTAVSmartFolderManager;

namespace KTAV_Recording {

class KTAVRecordingConversion;

// The process-wide helper of everything that happens to recording files
// after the recorder wrote them: their names, metadata, side files, clips,
// logs and project files, the library listing with its caches, the
// library-dirty flag, the file monitor and the conversion worker.
class KTAVRecordingHelper : public KTAVRecordingLibraryInterface {
public:
    // A library view: its type and the texts some types compare with.
    struct LibraryView {
        uint32_t type = 0;
        std::string game;
        std::string tag;
        std::string smartFolder;
    };

    // Made on first call, when it installs itself as the recording library
    // of the MP4 metadata writers; destroyed at process exit.
    static KTAVRecordingHelper& GetInstance();

    // Stores the recordings folder and starts the monitor thread when idle.
    KTAVResult StartFileMonitor(const std::string& folder);
    KTAVResult StartFileMonitorThread();
    // Ok when the thread ended, ErrUnknown when not; OkNoDataChanged when idle.
    KTAVResult StopFileMonitor();
    std::string GetRecordingFolder() const;

    // Writes the metadata into the recording, names it after it and, with
    // updateCompanions, moves its side file and log, keeps its clips in step,
    // writes its project file and marks the library dirty 600 ms later. On
    // success path holds the new path.
    KTAVResult UpdateRecordingInternal(std::string& path, const KTAVRecordingMetaData& metadata, bool isNewRecording,
                                       int64_t recordingTime, bool writeSideFile, bool updateCompanions);
    KTAVResult UpdateRecording(std::string path, const KTAVRecordingMetaData& metadata, bool isNewRecording,
                               int64_t recordingTime);

    void SetLibraryDirty(bool dirty);
    bool IsLibraryDirty() const;
    void SetLibraryDirtyDelayed(bool dirty, int32_t delayMs) override;
    // Returns once every delayed dirty notice has been given.
    void WaitForDelayedNotices();

    // Naming (see KTAVRecordingNaming) with the helper's folder and settings.
    KTAVRecordingNaming::Context GetNamingContext() const;
    std::string BuildRecordingPath(const std::string& currentPath, const KTAVRecordingMetaData& metadata,
                                   int64_t recordingTime) const;

    // Listing, without the file the engine is recording now. A file whose
    // metadata cannot be read is listed with what the reader filled in.
    std::vector<KTAVRecordingMetaData> GetRecordings(const std::string& folder, bool useCache, bool light);
    std::vector<KTAVRecordingMetaData> ScanRecordings(const std::string& folder, bool light);
    bool HasLiveCommentaryClip(const KTAVRecordingMetaData& metadata, bool useCache);
    KTAVResult FindLiveCommentaryCacheEntry(const std::string& folder, int32_t& value) const;
    void SetLiveCommentaryCacheEntry(const std::string& folder, int32_t value);
    std::vector<KTAVRecordingMetaData> FilterRecordingsForView(const std::string& folder, const LibraryView& view);
    // Removes a recording; outside the recordings folder's top level its
    // own folder goes with it, when that holds nothing but its files.
    KTAVResult DeleteRecording(const std::string& path);
    // Deletes the companions whose Recording ID is empty or carried by no
    // ".mp4" of the folder tree; nothing when some ".mp4" cannot be read.
    void RemoveOrphanedCompanionFiles(const std::string& recordingPath, const std::string& extension);
    // The Recording ID of a file; empty when it cannot be read.
    static std::string ReadRecordingID(const std::string& path, KTAVResult* result = nullptr);

    // Smart folders, passed on to the manager.
    KTAVResult SetSmartFolderQuery(const std::string& name, const std::string& query);
    KTAVResult RemoveSmartFolders(const std::vector<std::string>& names);
    KTAVSmartFolderResult MatchesSmartFolder(const std::string& name, const KTAVRecordingMetaData& metadata);
    KTAVSmartFolderResult GetDependentFolders(const std::string& name);
    KTAVSmartFolderResult CompileSmartFolder(const std::string& name);
    static std::string EscapeQueryValue(const std::string& text);
    static std::string UnescapeQueryValue(const std::string& text);

    const std::shared_ptr<KTAVRecordingConversion>& GetConversion() const { return mConversion; }

    // A fixed "now" for names (0: the clock).
    void SetClockForTesting(int64_t now) { mNowForTesting.store(now); }

private:
    KTAVRecordingHelper();
    ~KTAVRecordingHelper() override;

    static int64_t FileMonitorThread(void* user);

    KTAVResult UpdateMetaData(const std::string& oldPath, const std::string& newPath,
                              const KTAVRecordingMetaData& metadata, bool isNew, int64_t time, bool writeSideFile);
    KTAVResult RenameMetaDataSideFile(const std::string& oldPath, const std::string& newPath);
    KTAVResult PropagateContentToAudioClips(const std::string& oldPath, const KTAVRecordingMetaData& metadata);
    KTAVResult RemoveUnpairedGameAudio(const std::string& newPath);
    KTAVResult UpdateProjectFiles(const std::string& oldPath, const std::string& newPath, bool isNew);
    KTAVResult UpdateRecordingLogForRecording(const std::string& oldPath, const std::string& newPath, bool isNew,
                                              const KTAVRecordingMetaData& metadata);
    KTAVResult UpdateRecordingLog(const std::string& oldKey, const std::string& newKey, const std::string& idName);
    KTAVResult RemoveOldRecordingFolders(const std::string& oldPath);
    // The engine manager's path of the recording it writes; empty when none.
    std::string GetRecordedPath() const;
    // Whether every file of folder belongs to the recording at path.
    bool HoldsOnlyRecording(const std::string& folder, const std::string& path) const;

    std::shared_ptr<KTAVSmartFolderManager> mSmartFolderManager;
    std::string mRecordingFolder;
    mutable std::recursive_mutex mMutex;  // folder, caches, dirty flag
    std::map<std::string, std::vector<KTAVRecordingMetaData>> mFullCache;
    std::map<std::string, std::vector<KTAVRecordingMetaData>> mLightCache;
    bool mLibraryDirty = true;
    std::map<std::string, int32_t> mLiveCommentaryCache;
    CNoxThread mFileMonitorThread{false};
    std::shared_ptr<KTAVRecordingConversion> mConversion;
    std::atomic<int64_t> mNowForTesting{0};
    std::atomic<bool> mDirtyPending{false};
    std::atomic<bool> mDirtyPendingValue{false};
    // The delayed-notice threads still running; the destructor waits for them.
    std::mutex mDelayedMutex;
    std::condition_variable mDelayedDone;
    int mDelayedThreads = 0;
};

}  // namespace KTAV_Recording
