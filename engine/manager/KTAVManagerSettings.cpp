// The manager's engine settings, their file and their listeners.

#include "engine/manager/KTAVManager.h"
#include "engine/core/KTAVConstantsFileNames.h"
#include "engine/core/KTAVConstantsFolders.h"
#include "engine/manager/KTAVTimeshiftInformation.h"
#include "portable-core/base/KTAVAssertionFailed.h"
#include "portable-core/files/NoxFile.h"
#include "portable-core/threads/CNoxThreadMutexLocker.h"

namespace {

constexpr int64_t kTimeshiftStateRunning = 2;
constexpr int64_t kTimeshiftStateStopped = 0;

bool EncoderChoiceDiffers(const KTAVVideoEncoderSelector& a, const KTAVVideoEncoderSelector& b)
{
    return a.mEncoderType != b.mEncoderType || a.mGPUID != b.mGPUID || a.mAutomatic != b.mAutomatic;
}

} // namespace

KTAVEngineSettings KTAVManager::GetEngineSettings() const
{
    return mEngineSettings;
}

std::string KTAVManager::GetSettingsFilePath() const
{
    std::lock_guard<std::mutex> lock(mSettingsFilePathMutex);
    return mSettingsFilePath;
}

void KTAVManager::AddSettingsNotificationHandler(const std::shared_ptr<KTAVSettingsNotificationInterface>& handler)
{
    mEngineSettings.AddListener(handler);
}

void KTAVManager::RemoveSettingsNotificationHandler(const std::shared_ptr<KTAVSettingsNotificationInterface>& handler)
{
    mEngineSettings.RemoveListener(handler);
}

KTAVResult KTAVManager::LoadEngineSettings(const std::string& folder)
{
    if (!NoxFile_DirectoryExists(folder))
        KTAVAssertionFailed();
    const std::string path = NoxFile_CombinePath(folder, kKTAVSettingsFileName);
    {
        std::lock_guard<std::mutex> lock(mSettingsFilePathMutex);
        mSettingsFilePath = path;
    }
    const KTAVResult result = mEngineSettings.ReadFromFile(path);
    if (result.GetCode() == KTAVResult::OkFileNotFound)
        mEngineSettings.WriteToFile(path);
    return result;
}

KTAVResult KTAVManager::SaveEngineSettings()
{
    return mEngineSettings.WriteToFile(GetSettingsFilePath());
}

KTAVResult KTAVManager::SetEngineSettings(const KTAVEngineSettings& settings, bool notify, bool save)
{
    bool timeshiftStopped = false;
    bool encoderChanged = false;
    // A change told on this thread is told after the settings mutex is let
    // go: listeners take their pipelines' mutexes, under which the canvas
    // reads the settings.
    std::shared_ptr<const KTAVEngineSettings> changeToTell;
    // A running timeshift whose recording settings change stops first,
    // outside the settings mutex: its stop takes the timeshift and playback
    // locks, under which the settings are read.
    std::string oldFolder;
    bool unchanged = false;
    {
        CNoxThreadMutexLocker locker(mEngineSettings.GetMutex());
        timeshiftStopped = mTimeshiftInformation->GetTimeshiftState() == kTimeshiftStateRunning
                           && mEngineSettings.RecordingSettingsDiffer(settings);
        oldFolder = mEngineSettings.recording.mRecordingFolder;
    }
    if (timeshiftStopped) {
        StopTimeshift("SetEngineSettings", false);
        if (oldFolder != settings.recording.mRecordingFolder)
            NoxFile_Delete(NoxFile_CombinePath(oldFolder, kKTAVTidebankFilePart + kKTAVExtensionMP4));
    }
    {
        // One caller at a time reads, compares and stores, so a change made
        // meanwhile is never compared against stale values or lost.
        CNoxThreadMutexLocker locker(mEngineSettings.GetMutex());
        const KTAVEngineSettings old = mEngineSettings;
        encoderChanged = EncoderChoiceDiffers(old.videoEncoder, settings.videoEncoder);
        const std::string& newFolder = settings.recording.mRecordingFolder;
        const bool folderChanged = old.recording.mRecordingFolder != newFolder;
        if (folderChanged && !NoxFile_DirectoryExists(newFolder))
            NoxFile_CreateDirectory(newFolder, true);
        // An encoder change under a running timeshift is told at once, on this thread.
        const bool notifyOnOwnThread = notify && !(encoderChanged && timeshiftStopped);
        if (notifyOnOwnThread) {
            unchanged = !mEngineSettings.Apply(settings, true);
        } else {
            changeToTell = mEngineSettings.Store(settings);
            unchanged = !changeToTell;
        }
    }
    if (unchanged) {
        // Another caller stored the same values meanwhile: the timeshift
        // stopped for them starts again, or it would stay stopped for good.
        if (timeshiftStopped)
            StartTimeshift();
        return KTAVResult::OkNoDataChanged;
    }
    mEngineSettings.TellChange(std::move(changeToTell));
    if (timeshiftStopped)
        StartTimeshift();
    if (encoderChanged)
        AssignPipelineGPU(KTAVUnitPtr());
    if (!save)
        return KTAVResult::Ok;
    // The change holds whether or not it reaches the file, so a caller that
    // goes on with it (a pipeline storing its encoder choice as it starts)
    // is not failed by a folder that cannot be written; the write logs that.
    const KTAVResult written = mEngineSettings.WriteToFile(GetSettingsFilePath());
    if (written.Succeeded())
        return written;
    return KTAVResult(KTAVResult::OkButIncomplete, "stored and told but not saved: %s", written.GetMessage().c_str());
}

KTAVResult KTAVManager::ResetEngineSettings()
{
    KTAVEngineSettings defaults;
    const std::vector<KTAVVideoEncoderDescriptor> encoders = GetAvailableVideoEncoders();
    // Without a usable encoder the default choice stays.
    if (!encoders.empty()) {
        defaults.videoEncoder.mEncoderType = encoders.front().mEncoderType;
        defaults.videoEncoder.mAutomatic = encoders.front().mAutomatic;
        defaults.videoEncoder.mGPUID = static_cast<uint64_t>(encoders.front().mGPUID);
    }
    const KTAVEngineSettings current = GetEngineSettings();
    defaults.overridesFolder = current.overridesFolder;
    defaults.logFolder = current.logFolder;
    defaults.logRecordingsFolder = current.logRecordingsFolder;
    defaults.edidFolder = current.edidFolder;
    defaults.tmpFolder = current.tmpFolder;
    return SetEngineSettings(defaults, true, true);
}
