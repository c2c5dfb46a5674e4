// "Settings.json": the engine settings as one JSON object, and the folders
// derived from where the file lies.

#include "engine/settings/KTAVEngineSettings.h"

#include "engine/core/KTAVApplicationFolders.h"
#include "engine/core/KTAVFileLogger.h"
#include "engine/settings/KTAVSettingsJSON.h"
#include "portable-core/base/KTAVAssertionFailed.h"
#include "portable-core/files/NoxFile.h"
#include "portable-core/threads/CNoxThreadMutexLocker.h"

#include <map>

namespace {

const char* const kVideoScalerInfo =
    "KTAVVideoScalerAlgorithm { Unknown = -1, MainConcept, MainConceptSRScaler, Velmora, IntelVPPSoftware };";

// The settings never live relative to the working directory: without a home
// folder the caller's path is empty or relative and is refused.
bool IsAbsolutePath(const std::string& path)
{
    return !path.empty() && path.front() == '/';
}

void ReadInt32(const TJSON& json, const char* key, int32_t& field)
{
    int64_t value = 0;
    if (ReadJSONInt(json, key, value).Succeeded())
        field = static_cast<int32_t>(static_cast<uint32_t>(value));
}

void ReadSize(const TJSON& json, const char* key, KTCSizeInteger& size)
{
    ReadJSONSize(json, key, size.width, size.height);
}

} // namespace

KTAVResult KTAVEngineSettings::WriteToFile(const std::string& path) const
{
    if (!IsAbsolutePath(path))
        return KTAVResult(KTAVResult::ErrInvalidPath, "settings path \"%s\" is not absolute", path.c_str());
    const KTAVEngineSettingsValues v = GetValues();

    TJSON json;
    json.SetInt("version", 3);
    WriteJSONObject(v.primarySource, "primarySource", json).LogIfFailed("WriteToFile");
    WriteJSONObject(v.micSource, "micSource", json).LogIfFailed("WriteToFile");
    TJSON sourceList = TJSON::EmptyArray();
    for (const KTAVEngineSourceSettings& entry : v.sources) {
        const std::string text = entry.ToJSON();
        bool whole = false;
        const TJSON parsed = TJSON::Parse(text.data(), text.size(), &whole);
        if (whole && parsed.IsObject())
            sourceList.AppendValue(parsed);
    }
    json.SetMember("sources", sourceList);
    WriteJSONObject(v.videoDecoderSource, "videoDecoderSource", json).LogIfFailed("WriteToFile");
    json.SetInt("maxNumberLogFiles", v.maxNumberLogFiles);
    WriteJSONSize(json, "maxPreviewResolution", v.maxPreviewResolution.width, v.maxPreviewResolution.height);
    json.SetDouble("maxPreviewFramerateFps", v.maxPreviewFramerateFps);
    json.SetBool("enablePreviewDuringRecording", v.enablePreviewDuringRecording);
    WriteJSONSize(json, "maxPreviewDuringRecordingResolution", v.maxPreviewDuringRecordingResolution.width,
                  v.maxPreviewDuringRecordingResolution.height);
    json.SetDouble("maxPreviewDuringRecordingFrameRateFps", v.maxPreviewDuringRecordingFrameRateFps);
    json.SetBool("showFrameRateOverlayInPreview", v.showFrameRateOverlayInPreview);
    json.SetBool("enableVideoRendering", v.enableVideoRendering);
    json.SetBool("enableAudioProcessing", v.enableAudioProcessing);
    json.SetBool("audioMute", v.audioMute);
    json.SetBool("autoDefaultAudioSelection", v.autoDefaultAudioSelection);
    json.SetBool("autoRestartAudio", v.autoRestartAudio);
    json.SetBool("previewPageSelected", v.previewPageSelected);
    WriteJSONObject(v.videoDecoderPlayer, "videoDecoderPlayer", json).LogIfFailed("WriteToFile");
    json.SetString("screenshotFolder", v.screenshotFolder);
    WriteJSONObject(v.recording, "recording", json).LogIfFailed("WriteToFile");
    WriteJSONObject(v.videoEncoder, "videoEncoder", json).LogIfFailed("WriteToFile");
    WriteJSONObject(v.videoEncoderBitRateLimits, "videoEncoderBitRateLimits", json).LogIfFailed("WriteToFile");
    WriteJSONObject(v.videoEncoderSettings, "videoEncoderSettings", json).LogIfFailed("WriteToFile");
    WriteJSONObject(v.timeshift, "timeshift", json).LogIfFailed("WriteToFile");
    WriteJSONObject(v.corvane, "corvane", json).LogIfFailed("WriteToFile");
    json.SetInt("encoderVideoScaler", v.encoderVideoScaler);
    json.SetString("encoderVideoScalerInfo", kVideoScalerInfo);
    json.SetInt("sourceVideoScaler", v.sourceVideoScaler);
    json.SetString("sourceVideoScalerInfo", kVideoScalerInfo);
    json.SetInt("processorAdditionalDelayMs", v.processorAdditionalDelayMs);
    json.SetBool("processorJitterCompensation", v.processorJitterCompensation);
    json.SetBool("activateNewLibraryStructure", v.activateNewLibraryStructure);
    json.SetInt("createProjectFile", v.createProjectFile);
    // Written whatever its value: a missing key reads as on, which would
    // silently undo a user's "off".
    json.SetBool("activateLiveCommentaryFeature", v.activateLiveCommentaryFeature);
    json.SetBool("liveCommentaryEnableMonitoring", v.liveCommentaryEnableMonitoring);
    json.SetDouble("liveCommentaryAudioGain", v.liveCommentaryAudioGain);
    json.SetBool("isLiveCommentaryActivated", v.isLiveCommentaryActivated);
    json.SetBool("liveCommentaryForceMono", v.liveCommentaryForceMono);

    // Written beside the file and renamed over it: an interrupted write
    // leaves the previous file whole.
    int level = 0;
    if (!TJSONWriteFileIndented(path, json, &level)) {
        KTAVAssertionFailed();
        return KTAVResult(KTAVResult::ErrNoData, "could not write \"%s\"", path.c_str());
    }
    return KTAVResult::Ok;
}

KTAVResult KTAVEngineSettings::ReadFromFile(const std::string& path)
{
    if (!IsAbsolutePath(path))
        return KTAVResult(KTAVResult::ErrInvalidPath,
                          "settings path \"%s\" is not absolute (no home folder known?)", path.c_str());

    KTAVResult result = KTAVResult::Ok;
    if (!NoxFile_Exists(path)) {
        result = KTAVResult::OkFileNotFound;
    } else {
        TJSON json;
        bool whole = false;
        if (!TJSONReadFile(path, json, &whole) || !whole || !json.IsObject()) {
            // Kept for the user: the defaults written later must not be the
            // only trace of their settings.
            const std::string kept = path + ".bad";
            NoxFile_Delete(kept);
            NoxFile_Rename(path, kept, false);
            return KTAVResult(KTAVResult::ErrNoData, "could not read \"%s\"; kept as \"%s\"", path.c_str(),
                              kept.c_str());
        }

        CNoxThreadMutexLocker lock(mMutex);
        int64_t version = 0;
        ReadJSONInt(json, "version", version);
        ReadJSONObject(json, "primarySource", primarySource);
        ReadJSONObject(json, "micSource", micSource);
        TJSON sourceList;
        if (ReadJSONMember(json, "sources", sourceList).Succeeded() && sourceList.IsArray()) {
            for (int i = 0; i < sourceList.GetCount(); ++i) {
                KTAVEngineSourceSettings entry;
                entry.FromJSON(sourceList.GetElement(i).ToString(nullptr));
                sources.push_back(entry);
            }
        }
        ReadJSONObject(json, "videoDecoderSource", videoDecoderSource);
        ReadJSONInt(json, "maxNumberLogFiles", maxNumberLogFiles);
        ReadSize(json, "maxPreviewResolution", maxPreviewResolution);
        ReadJSONDouble(json, "maxPreviewFramerateFps", maxPreviewFramerateFps);
        ReadJSONBool(json, "enablePreviewDuringRecording", enablePreviewDuringRecording);
        ReadSize(json, "maxPreviewDuringRecordingResolution", maxPreviewDuringRecordingResolution);
        ReadJSONDouble(json, "maxPreviewDuringRecordingFrameRateFps", maxPreviewDuringRecordingFrameRateFps);
        ReadJSONBool(json, "showFrameRateOverlayInPreview", showFrameRateOverlayInPreview);
        enableVideoRendering = true;
        ReadJSONBool(json, "enableAudioProcessing", enableAudioProcessing);
        ReadJSONBool(json, "audioMute", audioMute);
        ReadJSONBool(json, "autoDefaultAudioSelection", autoDefaultAudioSelection);
        ReadJSONBool(json, "autoRestartAudio", autoRestartAudio);
        ReadJSONBool(json, "previewPageSelected", previewPageSelected);
        ReadJSONObject(json, "videoDecoderPlayer", videoDecoderPlayer);
        ReadJSONString(json, "screenshotFolder", screenshotFolder);
        ReadJSONObject(json, "recording", recording);
        ReadJSONObject(json, "videoEncoder", videoEncoder);
        ReadJSONObject(json, "videoEncoderBitRateLimits", videoEncoderBitRateLimits);
        ReadJSONObject(json, "videoEncoderSettings", videoEncoderSettings);
        TJSON member;
        if (ReadJSONMember(json, "timeshift", member).Succeeded())
            timeshift = KTAVTimeshiftSettings(member.ToString(nullptr));
        if (ReadJSONMember(json, "corvane", member).Succeeded()) {
            KTAVCorvaneSettings relay;
            relay.FromJSON(member.ToString(nullptr));
            corvane = relay;
        }
        ReadInt32(json, "encoderVideoScaler", encoderVideoScaler);
        ReadInt32(json, "sourceVideoScaler", sourceVideoScaler);
        ReadJSONInt(json, "processorAdditionalDelayMs", processorAdditionalDelayMs);
        ReadJSONBool(json, "processorJitterCompensation", processorJitterCompensation);
        ReadJSONBool(json, "activateNewLibraryStructure", activateNewLibraryStructure);
        ReadInt32(json, "createProjectFile", createProjectFile);
        ReadJSONBool(json, "activateLiveCommentaryFeature", activateLiveCommentaryFeature);
        ReadJSONBool(json, "liveCommentaryEnableMonitoring", liveCommentaryEnableMonitoring);
        ReadJSONBool(json, "isLiveCommentaryActivated", isLiveCommentaryActivated);
        ReadJSONBool(json, "liveCommentaryForceMono", liveCommentaryForceMono);
        ReadJSONDouble(json, "liveCommentaryAudioGain", liveCommentaryAudioGain);
        if (!activateLiveCommentaryFeature) {
            liveCommentaryEnableMonitoring = false;
            isLiveCommentaryActivated = false;
        }
        if (version == 2)
            result = ReadVersion2Keys(json);
    }

    if (!result.Succeeded())
        return result;

    CNoxThreadMutexLocker lock(mMutex);
    const size_t slash = path.rfind('/');
    dataFolder = slash == std::string::npos ? path : path.substr(0, slash);
    overridesFolder = NoxFile_CombinePath(dataFolder, "Overrides");
    NoxFile_CreateDirectory(overridesFolder, true);
    logFolder = NoxFile_CombinePath(dataFolder, "Log");
    logRecordingsFolder = NoxFile_CombinePath(logFolder, "Recordings");
    KTAVFileLogger::RotateLogFolder(logFolder, GetApplicationName(true), maxNumberLogFiles);
    edidFolder = NoxFile_CombinePath(dataFolder, "EDID");
    NoxFile_CreateDirectory(edidFolder, true);
    tmpFolder = NoxFile_CombinePath(dataFolder, "Tmp");
    NoxFile_CreateDirectory(tmpFolder, true);
    CheckValues();
    return result;
}

KTAVResult KTAVEngineSettings::ReadVersion2Keys(const TJSON& json)
{
    KTAVResult result = ReadJSONInt(json, "mMaxRecordingThumbnailWidth", recording.mThumbnailWidth);
    if (result.Succeeded())
        result = ReadJSONBool(json, "recordingEnableGOPCache", recording.mEnableGOPCache);
    if (result.Succeeded())
        result = ReadJSONString(json, "recordingFolder", recording.mRecordingFolder);

    KTAVVideoDecoderSelector decoder;
    if (ReadJSONObject(json, "videoDecoder", decoder).Succeeded()) {
        videoDecoderSource = decoder;
        videoDecoderPlayer = decoder;
    }

    const std::pair<const char*, const char*> maxima[] = {
        {"maxBitRateBpsAt1080p30", "1080p30"}, {"maxBitRateBpsAt1080p60", "1080p60"},
        {"maxBitRateBpsAt1440p30", "1440p30"}, {"maxBitRateBpsAt1440p60", "1440p60"},
        {"maxBitRateBpsAt2160p30", "2160p30"}, {"maxBitRateBpsAt2160p60", "2160p60"},
        {"maxBitRateBpsAt720p30", "720p30"},   {"maxBitRateBpsAt720p60", "720p60"},
    };
    const TJSON encoder = json.GetMember("videoEncoderSettings");
    std::map<std::string, double> table;
    for (const auto& [key, name] : maxima) {
        double bps = 0.0;
        const KTAVResult read = ReadJSONDouble(encoder, key, bps);
        if (!read.Succeeded()) {
            if (result.Succeeded())
                result = read;
            break;
        }
        table[name] = bps / 1000000.0;
    }
    if (table.size() == 8 && result.Succeeded())
        result = videoEncoderBitRateLimits.SetMaxBitRates(table);
    return result;
}
