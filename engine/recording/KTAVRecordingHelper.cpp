#include "engine/recording/KTAVRecordingHelper.h"
#include "engine/core/KTAVConstantsFileNames.h"
#include "engine/core/KTAVConstantsProperties.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <exception>
#include <set>
#include <thread>

#include "engine/containers/MP4Helper.h"
#include "engine/containers/MP4MetaData.h"
#include "engine/core/KTAVApplicationFolders.h"
#include "engine/manager/KTAVManager.h"
#include "engine/recording/KTAVProjectFileFCPXML.h"
#include "engine/recording/KTAVRecordingConversion.h"
#include "engine/recording/KTAVSmartFolderManager.h"
#include "engine/recording/KTCLibraryGrouping.h"
#include "engine/recording/metadata/KTAVRecordingMetaDataJSON.h"
#include "engine/recording/metadata/KTAVRecordingMetaDataLight.h"
#include "engine/units/KTAVEngineSettingsProviderInterface.h"
#include "engine/units/KTAVUnit.h"
#include "portable-core/base/KTAVAssertionFailed.h"
#include "portable-core/files/NoxFile.h"
#include "portable-core/logging/RelayLogging.h"

namespace KTAV_Recording {

namespace {

const char* const kOrigin = "KTAVRecordingHelper";
const char* const kSideFileExtension = ".json";
const char* const kLogExtension = ".log";
const char* const kAudioClipExtension = ".m4a";
constexpr int32_t kLibraryDirtyDelayMs = 600;
constexpr int kFileMonitorStopTimeoutMs = 2500;
constexpr int kLogLevelDiagnostic = 5;

void LogStep(const char* label, const KTAVResult& result) {
    RelayLoggerPrintf(GetGlobalRelayLogger(), kOrigin, kLogLevelDiagnostic, "%s: %s", label,
                      KTAVResult::GetCodeName(result.GetCode()));
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::vector<std::string> ListFiles(const std::string& folder, bool* listed = nullptr) {
    std::vector<std::string> names;
    const bool ok = NoxFile_ListFilesRecursive(folder, names, false, "");
    if (listed != nullptr) *listed = ok && NoxFile_DirectoryExists(folder);
    return names;
}

// Copies the log at from to the end of to, the first mention of oldName
// replaced by newName, in blocks: any size, NUL bytes and all. The old log is
// deleted afterwards, so a copy cut at a buffer's size or at a NUL would lose
// the rest of it.
bool AppendLogWithReplacement(const std::string& from, const std::string& to, const std::string& oldName,
                              const std::string& newName) {
    FILE* in = fopen(from.c_str(), "rb");
    if (in == nullptr) return false;
    FILE* out = fopen(to.c_str(), "ab");
    if (out == nullptr) {
        fclose(in);
        return false;
    }
    bool ok = true;
    bool replaced = oldName.empty();
    std::string pending;
    std::vector<char> block(1 << 20);
    for (;;) {
        const size_t n = fread(block.data(), 1, block.size(), in);
        pending.append(block.data(), n);
        const bool end = n < block.size();
        if (!replaced) {
            const size_t at = pending.find(oldName);
            if (at != std::string::npos) {
                pending.replace(at, oldName.size(), newName);
                replaced = true;
            }
        }
        // Keep a tail that may hold the start of the name until the next block.
        size_t keep = (!replaced && !end) ? std::min(pending.size(), oldName.size() - 1) : 0;
        const size_t write = pending.size() - keep;
        if (write > 0 && fwrite(pending.data(), 1, write, out) != write) ok = false;
        pending.erase(0, write);
        if (end || !ok) break;
    }
    if (ferror(in)) ok = false;
    fclose(in);
    if (fclose(out) != 0) ok = false;
    return ok;
}

// Whether the file holds text anywhere, read in blocks.
bool FileContains(const std::string& path, const std::string& text) {
    FILE* in = fopen(path.c_str(), "rb");
    if (in == nullptr) return false;
    std::string window;
    std::vector<char> block(1 << 20);
    bool found = false;
    for (;;) {
        const size_t n = fread(block.data(), 1, block.size(), in);
        window.append(block.data(), n);
        if (window.find(text) != std::string::npos) {
            found = true;
            break;
        }
        if (n < block.size()) break;
        window.erase(0, window.size() - std::min(window.size(), text.size()));
    }
    fclose(in);
    return found;
}

// A folder that lists and holds nothing.
bool IsEmptyFolder(const std::string& folder) {
    std::vector<std::string> names;
    if (!NoxFile_ListDirectory(folder, names, true)) return false;
    return std::all_of(names.begin(), names.end(), [](const std::string& n) { return n == "." || n == ".."; });
}

}  // namespace

KTAVRecordingHelper& KTAVRecordingHelper::GetInstance() {
    static KTAVRecordingHelper sHelper;
    return sHelper;
}

KTAVRecordingHelper::KTAVRecordingHelper()
    : mSmartFolderManager(KTAVSmartFolderManager::Create()), mConversion(std::make_shared<KTAVRecordingConversion>()) {
    KTAVRecordingLibraryInterface::Install(this);
    std::weak_ptr<KTAVRecordingConversion> worker = mConversion;
    KTAV_MP4::MP4Helper::SetRecordingWorkerStopQuery([worker] {
        auto conversion = worker.lock();
        return conversion && conversion->IsStopRequested();
    });
}

KTAVRecordingHelper::~KTAVRecordingHelper() {
    StopFileMonitor();
    mConversion->Stop();
    WaitForDelayedNotices();
    KTAV_MP4::MP4Helper::SetRecordingWorkerStopQuery(nullptr);
    KTAVRecordingLibraryInterface::Install(nullptr);
}

// ---- file monitor -------------------------------------------------------

KTAVResult KTAVRecordingHelper::StartFileMonitor(const std::string& folder) {
    {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        mRecordingFolder = folder;
    }
    if (mFileMonitorThread.IsRunning()) return KTAVResult::Ok;
    return StartFileMonitorThread();
}

KTAVResult KTAVRecordingHelper::StartFileMonitorThread() {
    if (mFileMonitorThread.IsRunning()) {
        KTAVAssertionFailed();
        return KTAVResult::OkNoDataChanged;
    }
    return mFileMonitorThread.Start(&FileMonitorThread, this, "KTAVRecordingHelper::FileMonitorThread")
               ? KTAVResult::Ok
               : KTAVResult::ErrUnknown;
}

KTAVResult KTAVRecordingHelper::StopFileMonitor() {
    if (!mFileMonitorThread.IsRunning()) return KTAVResult::OkNoDataChanged;
    if (mFileMonitorThread.Stop(kFileMonitorStopTimeoutMs, true, true)) return KTAVResult::Ok;
    KTAVAssertionFailed();
    return KTAVResult::ErrUnknown;
}

int64_t KTAVRecordingHelper::FileMonitorThread(void* user) {
    auto* helper = static_cast<KTAVRecordingHelper*>(user);
    while (!helper->mFileMonitorThread.IsStopRequested()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return 0;
}

std::string KTAVRecordingHelper::GetRecordingFolder() const {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return mRecordingFolder;
}

// ---- library dirty ----------------------------------------------------------

void KTAVRecordingHelper::SetLibraryDirty(bool dirty) {
    {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        mLibraryDirty = dirty;
    }
    if (KTAVUnitPtr pipeline = KTAVManager::GetInstance()->GetPreviewPipeline())
        pipeline->SetBoolProperty(kKTAVPropIsLibraryDirty, dirty, true);
}

bool KTAVRecordingHelper::IsLibraryDirty() const {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return mLibraryDirty;
}

void KTAVRecordingHelper::WaitForDelayedNotices() {
    // No helper lock is held: the threads take it before they finish.
    std::unique_lock<std::mutex> lock(mDelayedMutex);
    mDelayedDone.wait(lock, [this] { return mDelayedThreads == 0; });
}

void KTAVRecordingHelper::SetLibraryDirtyDelayed(bool dirty, int32_t delayMs) {
    if (delayMs <= 0) {
        SetLibraryDirty(dirty);
        return;
    }
    if (mDirtyPending.load() && mDirtyPendingValue.load() == dirty) return;
    mDirtyPendingValue.store(dirty);
    mDirtyPending.store(true);
    {
        std::lock_guard<std::mutex> lock(mDelayedMutex);
        ++mDelayedThreads;
    }
    // The destructor waits for the thread, so it may refer to the helper.
    auto notice = [this, dirty, delayMs] {
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        SetLibraryDirty(dirty);
        if (mDirtyPendingValue.load() == dirty) mDirtyPending.store(false);
        std::lock_guard<std::mutex> lock(mDelayedMutex);
        --mDelayedThreads;
        mDelayedDone.notify_all();
    };
    try {
        std::thread(notice).detach();
    } catch (...) {
        std::lock_guard<std::mutex> lock(mDelayedMutex);
        --mDelayedThreads;
        throw;
    }
}

// ---- naming -----------------------------------------------------------------

KTAVRecordingNaming::Context KTAVRecordingHelper::GetNamingContext() const {
    const KTAVEngineSettings settings = KTAVEngineSettingsProviderInterface::Get().GetEngineSettings();
    KTAVRecordingNaming::Context context;
    context.recordingsFolder = GetRecordingFolder();
    context.logFolder = settings.logFolder;
    context.libraryLayout = settings.activateNewLibraryStructure;
    context.now = mNowForTesting.load();
    return context;
}

std::string KTAVRecordingHelper::BuildRecordingPath(const std::string& currentPath,
                                                    const KTAVRecordingMetaData& metadata,
                                                    int64_t recordingTime) const {
    return KTAVRecordingNaming::BuildRecordingPath(GetNamingContext(), currentPath, metadata, recordingTime);
}

// ---- updates ----------------------------------------------------------------

KTAVResult KTAVRecordingHelper::UpdateRecording(std::string path, const KTAVRecordingMetaData& metadata,
                                                bool isNewRecording, int64_t recordingTime) {
    return UpdateRecordingInternal(path, metadata, isNewRecording, recordingTime, true, true);
}

KTAVResult KTAVRecordingHelper::UpdateRecordingInternal(std::string& path, const KTAVRecordingMetaData& metadata,
                                                        bool isNew, int64_t time, bool writeSideFile,
                                                        bool companions) {
    KTAVResult result = KTAVResult::Ok;
    try {
        const std::string oldPath = path;
        const KTAVRecordingNaming::Context context = GetNamingContext();
        std::string newPath = KTAVRecordingNaming::BuildRecordingPath(context, oldPath, metadata, time);
        if (newPath != oldPath) {
            // A taken name gets a suffix, since the rename would replace the
            // recording there; a name outside the recordings folder is refused.
            std::string freePath;
            result = KTAVRecordingNaming::FindFreePath(context, newPath, oldPath, freePath);
            if (result.Succeeded()) newPath = freePath;
        }
        if (result.Succeeded()) {
            result = UpdateMetaData(oldPath, newPath, metadata, isNew, time, writeSideFile);
            LogStep("UpdateMetaData()", result);
        }
        if (newPath != oldPath) {
            if (result.Succeeded()) {
                result = NoxFile_Rename(oldPath, newPath, true) ? KTAVResult::Ok : KTAVResult::ErrCouldNotOpenFile;
                LogStep("NoxFile_Rename()", result);
                if (result.Succeeded()) path = newPath;
            }
            if (companions) {
                if (result.Succeeded()) result = RenameMetaDataSideFile(oldPath, newPath);
                if (!isNew) PropagateContentToAudioClips(oldPath, metadata);
                if (result.Succeeded()) result = RemoveUnpairedGameAudio(newPath);
                if (result.Succeeded()) result = UpdateProjectFiles(oldPath, newPath, isNew);
                if (result.Succeeded()) result = UpdateRecordingLogForRecording(oldPath, newPath, isNew, metadata);
                if (result.Succeeded() && !isNew) result = RemoveOldRecordingFolders(oldPath);
            }
        }
    } catch (...) {
        KTAVAssertionFailed();
    }
    if (companions) SetLibraryDirtyDelayed(true, kLibraryDirtyDelayMs);
    return result;
}

KTAVResult KTAVRecordingHelper::UpdateMetaData(const std::string& oldPath, const std::string& newPath,
                                               const KTAVRecordingMetaData& metadata, bool isNew, int64_t time,
                                               bool writeSideFile) {
    KTAVRecordingMetaData copy(metadata);
    copy.mFile.mLocation = newPath;
    if (isNew) copy.mFile.mOriginalLocation = newPath;
    copy.mFile.mFileSizeBytes = NoxFile_GetSize(oldPath);
    if (time > 0) copy.mFile.mCreationDate = time;
    else if (copy.mFile.mCreationDate == 0) copy.mFile.mCreationDate = static_cast<int64_t>(::time(nullptr));
    copy.mMisc.mCaptureSoftware = GetApplicationName(false);
    return KTAV_MP4::WriteMetaDataMP4(oldPath, copy, writeSideFile);
}

KTAVResult KTAVRecordingHelper::RenameMetaDataSideFile(const std::string& oldPath, const std::string& newPath) {
    for (const std::string& side :
         {NoxFile_ReplaceExtension(oldPath, kSideFileExtension), oldPath + kSideFileExtension}) {
        if (NoxFile_Exists(side)) {
            NoxFile_Rename(side, NoxFile_ReplaceExtension(newPath, kSideFileExtension), true);
            break;
        }
    }
    return KTAVResult::Ok;
}

KTAVResult KTAVRecordingHelper::PropagateContentToAudioClips(const std::string& oldPath,
                                                             const KTAVRecordingMetaData& metadata) {
    const std::string folder = NoxFile_GetDirectory(oldPath);
    std::vector<std::string> names;
    NoxFile_ListDirectory(folder, names, false);
    for (const std::string& name : names) {
        std::string clipPath = NoxFile_CombinePath(folder, name);
        if (NoxFile_GetExtension(clipPath) != kAudioClipExtension || !NoxFile_Exists(clipPath)) continue;
        KTAVRecordingMetaData clip;
        if (!KTAV_MP4::ReadMetaDataMP4(clipPath, clip, true, true).Succeeded()) continue;
        if (clip.mMisc.mRecordingID != metadata.mMisc.mRecordingID) continue;
        clip.mContent.mTitle = metadata.mContent.mTitle;
        clip.mContent.mGame = metadata.mContent.mGame;
        clip.mContent.mComment = metadata.mContent.mComment;
        clip.mContent.mDescription = metadata.mContent.mDescription;
        clip.mContent.mTags = metadata.mContent.mTags;
        clip.mContent.mRating = metadata.mContent.mRating;
        UpdateRecordingInternal(clipPath, clip, false, 0, false, false);
    }
    return KTAVResult::Ok;
}

std::string KTAVRecordingHelper::ReadRecordingID(const std::string& path, KTAVResult* result) {
    KTAVRecordingMetaData metadata;
    const KTAVResult read = KTAV_MP4::ReadMetaDataMP4(path, metadata, false, false);
    if (result != nullptr) *result = read;
    return read.Succeeded() ? metadata.mMisc.mRecordingID : std::string();
}

KTAVResult KTAVRecordingHelper::RemoveUnpairedGameAudio(const std::string& newPath) {
    const std::string id = ReadRecordingID(newPath);
    if (id.empty()) return KTAVResult::ErrNotFound;
    const std::string folder = NoxFile_GetDirectory(newPath);
    std::vector<std::string> names;
    if (!NoxFile_ListDirectory(folder, names, false)) return KTAVResult::Ok;
    KTAVResult result = KTAVResult::Ok;
    std::string gameSound;
    bool commentary = false;
    for (const std::string& name : names) {
        const std::string clipPath = NoxFile_CombinePath(folder, name);
        if (NoxFile_GetExtension(clipPath) != kAudioClipExtension) continue;
        KTAVRecordingMetaData clip;
        result = KTAV_MP4::ReadMetaDataMP4(clipPath, clip, false, false);
        if (result.Succeeded() && clip.mMisc.mRecordingID == id) {
            if (clip.mFile.mClipContentType == 1) gameSound = clipPath;
            if (clip.mFile.mClipContentType == 2) commentary = true;
        }
    }
    if (!commentary && result.Succeeded() && !gameSound.empty() && !NoxFile_Delete(gameSound))
        result = KTAVResult::ErrInvalidPath;
    return result;
}

KTAVResult KTAVRecordingHelper::UpdateProjectFiles(const std::string& oldPath, const std::string& newPath,
                                                   bool isNew) {
    const int32_t projectMask = KTAVEngineSettingsProviderInterface::Get().GetEngineSettings().createProjectFile;
    if (projectMask != 0 && (projectMask & 2) != 0)
        WriteProjectFile(NoxFile_ReplaceExtension(newPath, ".fcpxml"),
                         KTAV_MP4::CollectRelatedRecordingFiles(newPath));
    if (!isNew) {
        for (const char* extension : {".fcpxml", ".aaf"}) {
            const std::string oldProject = NoxFile_ReplaceExtension(oldPath, extension);
            if (NoxFile_Exists(oldProject) && oldProject != NoxFile_ReplaceExtension(newPath, extension))
                NoxFile_Delete(oldProject);
        }
    }
    return KTAVResult::Ok;
}

KTAVResult KTAVRecordingHelper::UpdateRecordingLogForRecording(const std::string& oldPath,
                                                               const std::string& newPath, bool isNew,
                                                               const KTAVRecordingMetaData& metadata) {
    const bool library = KTAVEngineSettingsProviderInterface::Get().GetEngineSettings().activateNewLibraryStructure;
    const std::string oldKey = (!isNew && library) ? NoxFile_GetDirectory(oldPath) : oldPath;
    const std::string newKey = library ? NoxFile_GetDirectory(newPath) : newPath;
    const KTAVResult result =
        UpdateRecordingLog(oldKey, newKey, kKTAVRecordingFilePrefix + metadata.mMisc.mRecordingID);
    LogStep("UpdateRecordingLog()", result);
    return result;
}

KTAVResult KTAVRecordingHelper::UpdateRecordingLog(const std::string& oldKey, const std::string& newKey,
                                                   const std::string& idName) {
    const std::string logFolder = KTAVEngineSettingsProviderInterface::Get().GetEngineSettings().logFolder;
    if (!NoxFile_DirectoryExists(logFolder)) KTAVAssertionFailed();
    const std::string oldName = NoxFile_GetFileName(oldKey);
    const std::string newName = NoxFile_GetFileName(newKey);
    std::string oldLog = NoxFile_CombinePath(logFolder, NoxFile_ReplaceExtension(oldName, kLogExtension));
    const std::string newLog = NoxFile_CombinePath(logFolder, NoxFile_ReplaceExtension(newName, kLogExtension));
    const std::string idLog = NoxFile_CombinePath(logFolder, NoxFile_ReplaceExtension(idName, kLogExtension));
    if (!NoxFile_Exists(oldLog)) oldLog = idLog;
    if (!NoxFile_Exists(oldLog)) return KTAVResult::OkNoDataChanged;
    // Appending a log to itself and deleting it would lose it.
    if (oldLog == newLog) return KTAVResult::OkNoDataChanged;
    // A log that needs no new text and has no successor only changes its name.
    if (!NoxFile_Exists(newLog) && (oldName == newName || !FileContains(oldLog, oldName)))
        return NoxFile_Rename(oldLog, newLog, false) ? KTAVResult::Ok : KTAVResult::ErrCouldNotOpenFile;
    if (!AppendLogWithReplacement(oldLog, newLog, oldName, newName)) return KTAVResult::ErrCouldNotOpenFile;
    NoxFile_Delete(oldLog);
    return KTAVResult::Ok;
}

KTAVResult KTAVRecordingHelper::RemoveOldRecordingFolders(const std::string& oldPath) {
    const std::string folder = NoxFile_GetDirectory(oldPath);
    const std::string recordings = GetRecordingFolder();
    // Folders outside the recordings folder, and that folder itself, are not
    // the library's to remove.
    if (folder == recordings || !KTAVRecordingNaming::IsStrictDescendant(recordings, folder))
        return KTAVResult::Ok;
    if (!IsEmptyFolder(folder) || !NoxFile_DeleteDirectory(folder)) return KTAVResult::ErrCustom;
    const std::string parent = NoxFile_GetDirectory(folder);
    if (parent != recordings && KTAVRecordingNaming::IsStrictDescendant(recordings, parent) && IsEmptyFolder(parent))
        NoxFile_DeleteDirectory(parent);
    return KTAVResult::Ok;
}

// ---- listing ----------------------------------------------------------------

std::string KTAVRecordingHelper::GetRecordedPath() const {
    KTAVManager* manager = KTAVManager::GetInstance();
    return manager->IsPreviewPipelineRecording() ? manager->GetCurrentRecordingFullPath() : std::string();
}

std::vector<KTAVRecordingMetaData> KTAVRecordingHelper::ScanRecordings(const std::string& folder, bool light) {
    std::vector<KTAVRecordingMetaData> list;
    bool listed = false;
    const std::vector<std::string> names = ListFiles(folder, &listed);
    if (!listed) return list;
    const std::string recorded = GetRecordedPath();
    for (const std::string& name : names) {
        if (name.find(kKTAVTidebankFilePart) != std::string::npos || name.find(kKTAVSourceCopyFilePart) != std::string::npos ||
            name.find(kKTAVSubtrackFilePrefix) != std::string::npos)
            continue;
        const std::string extension = Lower(NoxFile_GetExtension(name));
        if (extension != ".mp4" && extension != ".m4a") continue;
        const std::string path = NoxFile_CombinePath(folder, name);
        if (!recorded.empty() && path == recorded) continue;
        // A record whose reading failed is listed with what the reader filled in.
        if (light) {
            KTAVRecordingMetaDataLight record;
            KTAV_MP4::ReadMetaDataMP4(path, record, false, true);
            list.push_back(record);
        } else {
            KTAVRecordingMetaData record;
            KTAV_MP4::ReadMetaDataMP4(path, record, true, true);
            list.push_back(record);
        }
    }
    SetLibraryDirty(false);
    return list;
}

std::vector<KTAVRecordingMetaData> KTAVRecordingHelper::GetRecordings(const std::string& folder, bool useCache,
                                                                     bool light) {
    const std::string f = folder.empty() ? GetRecordingFolder() : folder;
    if (!useCache) {
        std::vector<KTAVRecordingMetaData> list = ScanRecordings(f, light);
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        (light ? mLightCache : mFullCache)[f] = list;
        return list;
    }
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    if (!NoxFile_DirectoryExists(f)) {
        KTAVAssertionFailed();
        return {};
    }
    auto& cache = light ? mLightCache : mFullCache;
    // Dropped before the first scan: a scan clears the flag, and the other
    // folders' lists, read before the change, would stay listed as they were.
    if (mLibraryDirty) {
        mFullCache.clear();
        mLightCache.clear();
    }
    auto entry = cache.find(f);
    if (entry == cache.end()) entry = cache.emplace(f, ScanRecordings(f, light)).first;
    return entry->second;
}

KTAVResult KTAVRecordingHelper::FindLiveCommentaryCacheEntry(const std::string& folder, int32_t& value) const {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    const auto entry = mLiveCommentaryCache.find(folder);
    if (entry == mLiveCommentaryCache.end()) return KTAVResult::ErrNotFound;
    value = entry->second;
    return KTAVResult::Ok;
}

void KTAVRecordingHelper::SetLiveCommentaryCacheEntry(const std::string& folder, int32_t value) {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    mLiveCommentaryCache[folder] = value;
}

bool KTAVRecordingHelper::HasLiveCommentaryClip(const KTAVRecordingMetaData& metadata, bool useCache) {
    const std::string folder = NoxFile_GetDirectory(metadata.mFile.mLocation);
    int32_t cached = 0;
    if (FindLiveCommentaryCacheEntry(folder, cached).Succeeded()) return cached != 0;
    bool found = false;
    for (const KTAVRecordingMetaData& entry : GetRecordings(folder, useCache, true))
        if (entry.mMisc.mRecordingID == metadata.mMisc.mRecordingID && entry.mFile.mClipContentType == 2)
            found = true;
    SetLiveCommentaryCacheEntry(folder, found ? 1 : 0);
    return found;
}

std::vector<KTAVRecordingMetaData> KTAVRecordingHelper::FilterRecordingsForView(const std::string& folder,
                                                                               const LibraryView& view) {
    const std::vector<KTAVRecordingMetaData> all = GetRecordings(folder, true, false);
    std::vector<KTAVRecordingMetaData> passed;
    mSmartFolderManager->SetResultCaching(true);
    const std::vector<std::string> extensions = KTCLibraryGrouping::GetExtensionsForViewType(view.type);
    const bool anyExtension = std::find(extensions.begin(), extensions.end(), "*.*") != extensions.end();
    for (const KTAVRecordingMetaData& recording : all) {
        if (recording.mFile.mClipNumber != 0) continue;
        const std::string extension = NoxFile_GetExtension(recording.mFile.mLocation);
        if (!anyExtension && std::find(extensions.begin(), extensions.end(), extension) == extensions.end()) continue;
        bool keep = true;
        switch (view.type) {
        case 4: keep = recording.mContent.mRating == 5; break;
        case 5: keep = recording.mContent.mGame == view.game; break;
        case 6: {
            const auto& tags = recording.mContent.mTags;
            keep = tags.empty() ? view.tag.empty() : std::find(tags.begin(), tags.end(), view.tag) != tags.end();
            break;
        }
        case 8: keep = recording.mFormat.mTimeshiftedPartUsec / 1000000 > 0; break;
        case 9: {
            keep = false;
            for (const KTAVRecordingMetaData& other : all)
                if (other.mMisc.mRecordingID == recording.mMisc.mRecordingID && other.mFile.mClipContentType == 2)
                    keep = true;
            break;
        }
        case 10: {
            bool match = false;
            keep = mSmartFolderManager->MatchesSmartFolder(view.smartFolder, recording, match).Succeeded() && match;
            break;
        }
        default: break;
        }
        if (keep) passed.push_back(recording);
    }
    mSmartFolderManager->SetResultCaching(false);
    return passed;
}

bool KTAVRecordingHelper::HoldsOnlyRecording(const std::string& folder, const std::string& path) const {
    const std::string id = ReadRecordingID(path);
    std::vector<std::string> entries;
    if (!NoxFile_ListFilesRecursive(folder, entries, true, "")) return false;
    // The base names of the recording's media files; side files share them.
    std::set<std::string> bases;
    std::vector<std::string> others;
    for (const std::string& entry : entries) {
        const std::string full = NoxFile_CombinePath(folder, entry);
        if (NoxFile_DirectoryExists(full)) return false;
        const std::string extension = Lower(NoxFile_GetExtension(entry));
        const bool media = extension == ".mp4" || extension == ".m4a" || extension == ".m4v";
        if (media && (full == path || (!id.empty() && ReadRecordingID(full) == id)))
            bases.insert(NoxFile_ReplaceExtension(full, ""));
        else
            others.push_back(full);
    }
    for (const std::string& other : others)
        if (bases.count(NoxFile_ReplaceExtension(other, "")) == 0) return false;
    return true;
}

KTAVResult KTAVRecordingHelper::DeleteRecording(const std::string& path) {
    if (!NoxFile_Exists(path)) return KTAVResult::ErrNotFound;
    const std::string folder = NoxFile_GetDirectory(path);
    const std::string recordings = GetRecordingFolder();
    KTAVResult result = KTAVResult::ErrCustom;
    if (folder == recordings) {
        if (NoxFile_Delete(path) && !NoxFile_Exists(path)) result = KTAVResult::Ok;
    } else if (KTAVRecordingNaming::IsStrictDescendant(recordings, folder) && HoldsOnlyRecording(folder, path)) {
        if (NoxFile_DeleteDirectory(folder) && !NoxFile_PathExists(folder)) {
            result = KTAVResult::Ok;
            const std::string parent = NoxFile_GetDirectory(folder);
            if (parent != recordings && KTAVRecordingNaming::IsStrictDescendant(recordings, parent) &&
                IsEmptyFolder(parent))
                NoxFile_DeleteDirectory(parent);
        }
    } else {
        // A folder outside the recordings folder, or one that holds other
        // recordings or the user's files, would lose them with it: the
        // recording goes alone, with its side file.
        const std::string side = MetaDataJSONPath(path);
        if (NoxFile_Delete(path) && !NoxFile_Exists(path)) result = KTAVResult::Ok;
        if (result.Succeeded() && NoxFile_Exists(side)) NoxFile_Delete(side);
    }
    SetLibraryDirty(true);
    return result;
}

void KTAVRecordingHelper::RemoveOrphanedCompanionFiles(const std::string& recordingPath,
                                                       const std::string& extension) {
    const std::string folder = NoxFile_GetDirectory(recordingPath);
    bool listed = false;
    const std::vector<std::string> names = ListFiles(folder, &listed);
    if (!listed) return;
    std::set<std::string> liveIDs;
    std::vector<std::string> candidates;
    for (const std::string& name : names) {
        const std::string full = NoxFile_CombinePath(folder, name);
        const std::string fileExtension = NoxFile_GetExtension(name);
        if (fileExtension == ".mp4") {
            KTAVResult read = KTAVResult::Ok;
            const std::string id = ReadRecordingID(full, &read);
            // A recording that does not read may own any clip: deleting
            // clips without its ID would lose its commentary.
            if (!read.Succeeded()) return;
            if (!id.empty()) liveIDs.insert(id);
        }
        if (fileExtension == extension) candidates.push_back(full);
    }
    for (const std::string& candidate : candidates) {
        // A clip whose metadata does not read carries no Recording ID.
        const std::string id = ReadRecordingID(candidate);
        if (id.empty() || liveIDs.count(id) == 0) NoxFile_Delete(candidate);
    }
}

// ---- smart folders ----------------------------------------------------------

KTAVResult KTAVRecordingHelper::SetSmartFolderQuery(const std::string& name, const std::string& query) {
    return mSmartFolderManager->SetSmartFolderQuery(name, query);
}

KTAVResult KTAVRecordingHelper::RemoveSmartFolders(const std::vector<std::string>& names) {
    return mSmartFolderManager->RemoveSmartFolders(std::set<std::string>(names.begin(), names.end()));
}

KTAVSmartFolderResult KTAVRecordingHelper::MatchesSmartFolder(const std::string& name,
                                                              const KTAVRecordingMetaData& metadata) {
    KTAVSmartFolderResult answer;
    answer.mResult = mSmartFolderManager->MatchesSmartFolder(name, metadata, answer.mMatch);
    return answer;
}

KTAVSmartFolderResult KTAVRecordingHelper::GetDependentFolders(const std::string& name) {
    KTAVSmartFolderResult answer;
    std::set<std::string> names;
    answer.mResult = mSmartFolderManager->GetDependentFolders(name, names);
    answer.mNames.assign(names.begin(), names.end());
    return answer;
}

KTAVSmartFolderResult KTAVRecordingHelper::CompileSmartFolder(const std::string& name) {
    KTAVSmartFolderResult answer;
    answer.mResult = mSmartFolderManager->CompileSmartFolder(name, answer.mFilter);
    return answer;
}

std::string KTAVRecordingHelper::EscapeQueryValue(const std::string& text) {
    return KTAVSmartFolderManager::EscapeQueryValue(text);
}

std::string KTAVRecordingHelper::UnescapeQueryValue(const std::string& text) {
    return KTAVSmartFolderManager::UnescapeQueryValue(text);
}

}  // namespace KTAV_Recording
