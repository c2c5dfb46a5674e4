// "Settings.json": the engine settings as one JSON object, and the folders
// derived from where the file lies.

#include "engine/settings/KTAVEngineSettings.h"

#include "engine/core/KTAVApplicationFolders.h"
#include "engine/core/KTAVConstantsFolders.h"
#include "engine/core/KTAVFileLogger.h"
#include "engine/settings/KTAVSettingsJSON.h"
#include "engine/settings/KTAVSettingsPlatformHooks.h"
#include "platform/foundation/NSLog.h"
#include "platform/posix/PosixDamagedFile.h"
#include "platform/posix/PosixReadRegularFile.h"
#include "portable-core/JSON/CQJSONReader.h"
#include "portable-core/base/KTAVAssertionFailed.h"
#include "portable-core/files/NoxFile.h"
#include "portable-core/threads/CNoxThreadMutexLocker.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <sys/stat.h>

namespace {

// Text for people who open the file: it is written beside both scaler numbers, and ReadFromFile
// does not read it back. Its numbering has to agree with kScaler in KTAVEngineSettingsCheck.cpp.
const char* const kVideoScalerInfo =
    "KTAVVideoScalerAlgorithm { Unknown = -1, MainConcept, MainConceptSRScaler, Velmora, IntelVPPSoftware };";

// The settings never live relative to the working directory: without a home
// folder the caller's path is empty or relative and is refused.
bool IsAbsolutePath(const std::string& path)
{
    return !path.empty() && path.front() == '/';
}

// Leaves the field untouched when the key cannot be read as an integer. A number beyond 32 bits
// keeps its low 32 bits, so 4294967297 arrives as 1; CheckValues later compares the number in the
// file itself and restores the default.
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

// Saves a snapshot of the values as one JSON object. The mutex is held for the copy and for the
// bookkeeping of failures, not while the file is written, so a slow disk does not hold up other
// users of the settings.
KTAVResult KTAVEngineSettings::WriteToFile(const std::string& path) const
{
    if (!IsAbsolutePath(path))
        return KTAVResult(KTAVResult::ErrInvalidPath, "settings path \"%s\" is not absolute", path.c_str());
    KTAVEngineSettingsValues v;
    bool refused = false;
    bool firstRefusal = false;
    {
        CNoxThreadMutexLocker lock(mMutex);
        // ReadFromFile found a file here that it could neither read nor move aside, and writing
        // would destroy it. Paths are compared as text, so the caller has to spell the path the
        // same way for reading and saving.
        refused = mUnreadFile == path;
        if (refused) {
            // Looked up before the next line records the path, otherwise no refusal would ever
            // count as the first.
            firstRefusal = mUnwritableFile != path;
            mUnwritableFile = path;
        } else {
            // Copies just the values part of this object, which is all that the rest of the method
            // uses.
            v = *this;
        }
    }
    if (refused) {
        KTAVAssertionFailed();
        // Said at the first refusal, not at every change.
        if (firstRefusal)
            NSLog("The engine settings cannot be saved to %s: the file could not be read, so it is not written over",
                  path.c_str());
        return KTAVResult(KTAVResult::ErrNoData, "the settings in \"%s\" could not be read; not written over",
                          path.c_str());
    }

    TJSON json;
    // ReadFromFile looks for the old keys when it finds 2 here, so a version 2 file is converted
    // by its next save and those keys are not consulted again.
    json.SetInt("version", 3);
    // A record that cannot be converted is logged and the remaining ones are still written.
    WriteJSONObject(v.primarySource, "primarySource", json).LogIfFailed("WriteToFile");
    WriteJSONObject(v.micSource, "micSource", json).LogIfFailed("WriteToFile");
    TJSON sourceList = TJSON::EmptyArray();
    for (const KTAVEngineSourceSettings& entry : v.sources) {
        const std::string text = entry.ToJSON();
        bool whole = false;
        // Each entry delivers its own JSON as text; it is parsed again so that it is stored as a
        // nested object and not as a quoted string. Text that does not parse whole into an object
        // is left out of the list.
        const TJSON parsed = TJSON::Parse(text.data(), text.size(), &whole);
        if (whole && parsed.IsObject())
            sourceList.AppendValue(parsed);
    }
    // Written even when empty, because ReadFromFile keeps the list it holds if the key is missing;
    // an empty array is what clears it.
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
    // Cleared so that a number found after a failure stems from this call. If it is still 0, the
    // messages below fall back to fixed words instead of quoting an unrelated error.
    errno = 0;
    if (!TJSONWriteFileIndented(path, json, &level)) {
        // Saved at once, as the assertion, the mutex and the logging that follow may change errno.
        const int error = errno;
        KTAVAssertionFailed();
        // Said once for a file that stays unwritable, not at every change.
        bool first = false;
        {
            CNoxThreadMutexLocker lock(mMutex);
            // Shares mUnwritableFile with the refusal above, so a path that was already reported
            // for either reason is not reported again until a save to it succeeds.
            first = mUnwritableFile != path;
            mUnwritableFile = path;
        }
        if (first)
            NSLog("The engine settings cannot be saved to %s: %s", path.c_str(),
                  error != 0 ? strerror(error) : "the file could not be written");
        return KTAVResult(KTAVResult::ErrNoData, "could not write \"%s\": %s", path.c_str(),
                          error != 0 ? strerror(error) : "not every byte was written");
    }
    CNoxThreadMutexLocker lock(mMutex);
    // A successful save ends the silence: the next failure for this path is logged again. A mark
    // for a different path stays.
    if (mUnwritableFile == path)
        mUnwritableFile.clear();
    return KTAVResult::Ok;
}

// Ends in one of four ways: no file, a file that cannot be read now, a damaged file, or a settings
// object. The first and last lift the write protection of the path. An unreadable file is
// protected from later saves, and a damaged one is protected if it cannot be moved aside. Keys
// missing from the file leave the values that the copy started with, so a partial file is
// acceptable.
KTAVResult KTAVEngineSettings::ReadFromFile(const std::string& path)
{
    if (!IsAbsolutePath(path))
        return KTAVResult(KTAVResult::ErrInvalidPath,
                          "settings path \"%s\" is not absolute (no home folder known?)", path.c_str());

    // Read into a copy that replaces the values at the end, under the mutex.
    KTAVEngineSettingsValues v = GetValues();
    KTAVResult result = KTAVResult::Ok;
    TJSON json;
    struct stat info {};
    // stat follows links, so a link whose target is gone counts as a missing file. Any other
    // failure, such as a folder without search permission, goes on to the read, which reports its
    // own error.
    const bool found = stat(path.c_str(), &info) == 0;
    // Anything there that is not a regular file is left as a file that
    // cannot be read: taken as missing, a FIFO or a link to a device was
    // replaced by the defaults at once, and nothing said why.
    if (!found && (errno == ENOENT || errno == ENOTDIR)) {
        result = KTAVResult::OkFileNotFound;
    } else {
        bool whole = false;
        int readError = 0;
        bool tooDeep = false;
        const bool read = TJSONReadFile(path, json, &whole, &readError, &tooDeep);
        // Has to come before the test for damage: a good file that is unreadable for the moment
        // would otherwise be moved aside as broken.
        if (!read && readError != 0) {
            // Settings that may well be good but could not be read now
            // (no permission, too many open files, an I/O error) stay where
            // they are, and this object will not write over them; the
            // values stay and the folders beside the file are made. Passed
            // over in silence with no folders, every later save was refused
            // and nothing said why.
            const KTAVResult unread(KTAVResult::ErrNoData, "could not read \"%s\": %s; the file is left as it is",
                                    path.c_str(), PosixReadFileErrorText(readError).c_str());
            // True the first time for this path, so repeated reads of the same unreadable file
            // give one log line. From here on WriteToFile refuses the path.
            if (ProtectUnreadFile(path))
                NSLog("Engine settings: %s", unread.GetMessage().c_str());
            MakeDerivedFolders(path, v);
            SetValues(v);
            return unread;
        }
        if (!read || !whole || !json.IsObject()) {
            // Needs a name of its own, since why may point into it until SetAsideDamagedFile has
            // returned.
            const std::string deepText =
                "its JSON text is nested deeper than " + std::to_string(kCQJSONMaxDepth) + " levels";
            // The order picks the most telling reason: an empty file and one nested too deep also
            // fail to parse, and would be called damaged if that case came first.
            const char* why = !read && info.st_size == 0 ? "the file is empty"
                              : tooDeep                   ? deepText.c_str()
                              : !read || !whole           ? "its JSON text is damaged or cut short"
                                                          : "it holds no JSON object";
            bool keptAside = false;
            const KTAVResult damaged = SetAsideDamagedFile(path, why, keptAside);
            // Kept aside, the file leaves its place as on a first start: the
            // values stay and the folders beside it are made all the same.
            if (keptAside) {
                MakeDerivedFolders(path, v);
                SetValues(v);
            }
            // Without a copy aside, neither the folders nor the values are touched, and the path
            // is protected against saving.
            return damaged;
        }

        // Stays 0 when the key is missing, which leaves the old keys unread.
        int64_t version = 0;
        ReadJSONInt(json, "version", version);
        ReadJSONObject(json, "primarySource", v.primarySource);
        ReadJSONObject(json, "micSource", v.micSource);
        TJSON sourceList;
        if (ReadJSONMember(json, "sources", sourceList).Succeeded() && sourceList.IsArray()) {
            // The file's list replaces the one held: appended behind the entries
            // of an earlier read, its entries would never be found (look-ups
            // take the first entry of an ID).
            v.sources.clear();
            for (int i = 0; i < sourceList.GetCount(); ++i) {
                KTAVEngineSourceSettings entry;
                // An entry is appended for every element, even one from which nothing could be
                // taken. CheckValues depends on this: it corrects sources[i] by looking at element
                // i of the file.
                entry.FromJSON(sourceList.GetElement(i).ToString(nullptr));
                v.sources.push_back(entry);
            }
        }
        ReadJSONObject(json, "videoDecoderSource", v.videoDecoderSource);
        ReadJSONInt(json, "maxNumberLogFiles", v.maxNumberLogFiles);
        ReadSize(json, "maxPreviewResolution", v.maxPreviewResolution);
        ReadJSONDouble(json, "maxPreviewFramerateFps", v.maxPreviewFramerateFps);
        ReadJSONBool(json, "enablePreviewDuringRecording", v.enablePreviewDuringRecording);
        ReadSize(json, "maxPreviewDuringRecordingResolution", v.maxPreviewDuringRecordingResolution);
        ReadJSONDouble(json, "maxPreviewDuringRecordingFrameRateFps", v.maxPreviewDuringRecordingFrameRateFps);
        ReadJSONBool(json, "showFrameRateOverlayInPreview", v.showFrameRateOverlayInPreview);
        // On after every read, whatever the file says under this key.
        v.enableVideoRendering = true;
        ReadJSONBool(json, "enableAudioProcessing", v.enableAudioProcessing);
        ReadJSONBool(json, "audioMute", v.audioMute);
        ReadJSONBool(json, "autoDefaultAudioSelection", v.autoDefaultAudioSelection);
        ReadJSONBool(json, "autoRestartAudio", v.autoRestartAudio);
        ReadJSONBool(json, "previewPageSelected", v.previewPageSelected);
        ReadJSONObject(json, "videoDecoderPlayer", v.videoDecoderPlayer);
        ReadJSONString(json, "screenshotFolder", v.screenshotFolder);
        ReadJSONObject(json, "recording", v.recording);
        ReadJSONObject(json, "videoEncoder", v.videoEncoder);
        ReadJSONObject(json, "videoEncoderBitRateLimits", v.videoEncoderBitRateLimits);
        ReadJSONObject(json, "videoEncoderSettings", v.videoEncoderSettings);
        TJSON member;
        // Timeshift and corvane are built anew from their JSON text and replace the old record as
        // a whole, so members that the file leaves out do not keep their earlier values.
        if (ReadJSONMember(json, "timeshift", member).Succeeded())
            v.timeshift = KTAVTimeshiftSettings(member.ToString(nullptr));
        if (ReadJSONMember(json, "corvane", member).Succeeded()) {
            KTAVCorvaneSettings relay;
            relay.FromJSON(member.ToString(nullptr));
            v.corvane = relay;
        }
        ReadInt32(json, "encoderVideoScaler", v.encoderVideoScaler);
        ReadInt32(json, "sourceVideoScaler", v.sourceVideoScaler);
        ReadJSONInt(json, "processorAdditionalDelayMs", v.processorAdditionalDelayMs);
        ReadJSONBool(json, "processorJitterCompensation", v.processorJitterCompensation);
        ReadJSONBool(json, "activateNewLibraryStructure", v.activateNewLibraryStructure);
        ReadInt32(json, "createProjectFile", v.createProjectFile);
        ReadJSONBool(json, "activateLiveCommentaryFeature", v.activateLiveCommentaryFeature);
        ReadJSONBool(json, "liveCommentaryEnableMonitoring", v.liveCommentaryEnableMonitoring);
        ReadJSONBool(json, "isLiveCommentaryActivated", v.isLiveCommentaryActivated);
        ReadJSONBool(json, "liveCommentaryForceMono", v.liveCommentaryForceMono);
        ReadJSONDouble(json, "liveCommentaryAudioGain", v.liveCommentaryAudioGain);
        // Has to follow the reads above. With the feature off, monitoring and activation are
        // forced off even if the file has them on; the gain and the mono setting are kept for when
        // it is turned on again.
        if (!v.activateLiveCommentaryFeature) {
            v.liveCommentaryEnableMonitoring = false;
            v.isLiveCommentaryActivated = false;
        }
        // Runs last so that the old keys win over anything read under the current names. Its
        // result becomes the result of the whole read.
        if (version == 2)
            result = ReadVersion2Keys(json, v);
    }
    // Reached when the file is missing or was readable, so saving to this path is allowed again
    // after an earlier failed read.
    ForgetUnreadFile(path);

    // A version 2 file that lacks one of its required keys skips this block, while the values read
    // so far are still taken over below.
    if (result.Succeeded()) {
        MakeDerivedFolders(path, v);
        CheckValues(json, path, v);
    }
    SetValues(v);
    return result;
}

// The folders beside the settings file, derived from its place and made
// (the log folder tidied).
void KTAVEngineSettings::MakeDerivedFolders(const std::string& path, KTAVEngineSettingsValues& v)
{
    // "/home/app/Settings.json" gives the data folder "/home/app". WriteToFile does not store this
    // folder or those derived from it, so moving the settings file moves them along at the next
    // read.
    const size_t slash = path.rfind('/');
    v.dataFolder = slash == std::string::npos ? path : path.substr(0, slash);
    v.overridesFolder = NoxFile_CombinePath(v.dataFolder, kKTAVFolderOverrides);
    NoxFile_CreateDirectory(v.overridesFolder, true);
    v.logFolder = NoxFile_CombinePath(v.dataFolder, kKTAVFolderLog);
    // Only the path is set; unlike the overrides, EDID and tmp folders, no directory is created
    // for it here.
    v.logRecordingsFolder = NoxFile_CombinePath(v.logFolder, kKTAVFolderRecordings);
    KTAVFileLogger::RotateLogFolder(v.logFolder, GetApplicationName(true), v.maxNumberLogFiles);
    InitLoggingPlatformSpecific();
    v.edidFolder = NoxFile_CombinePath(v.dataFolder, kKTAVFolderEDID);
    NoxFile_CreateDirectory(v.edidFolder, true);
    v.tmpFolder = NoxFile_CombinePath(v.dataFolder, kKTAVFolderTmp);
    NoxFile_CreateDirectory(v.tmpFolder, true);
}

// A file that holds no settings object: moved aside under a name no earlier
// copy has, so that the defaults written later are not the only trace of the
// user's settings. Either way the log tells what became of it.
KTAVResult KTAVEngineSettings::SetAsideDamagedFile(const std::string& path, const char* why, bool& keptAside)
{
    // Logs the message and hands the same result back, so that the log and the caller get the same
    // account on every way out.
    const auto told = [](const KTAVResult& result) {
        NSLog("Engine settings: %s", result.GetMessage().c_str());
        return result;
    };
    keptAside = false;
    std::string kept;
    // Gives 0 or an errno value. kept receives the new name, which the message passes on so that
    // the user can find the copy.
    const int error = PosixSetAsideDamagedFile(path, kMaxDamagedCopies, kept);
    if (error == 0) {
        keptAside = true;
        // The path is free now, so WriteToFile may create a new file there.
        ForgetUnreadFile(path);
        return told(KTAVResult(KTAVResult::ErrNoData, "could not read \"%s\" (%s); kept as \"%s\"", path.c_str(), why,
                               kept.c_str()));
    }
    // The damaged file is still in place and may be the only trace of the settings, so saving over
    // it is blocked. The return value is not needed, because this case is logged each time.
    ProtectUnreadFile(path);
    // EEXIST means that all kMaxDamagedCopies names are taken. No older copy is dropped to make
    // room; saving stays blocked until a later read succeeds, finds no file or can move it aside.
    if (error == EEXIST)
        return told(KTAVResult(KTAVResult::ErrNoData, "could not read \"%s\" (%s); %d damaged copies are kept "
                               "already, so the file is left as it is", path.c_str(), why, kMaxDamagedCopies));
    return told(KTAVResult(KTAVResult::ErrNoData,
                           "could not read \"%s\" (%s) and could not keep it aside (%s); the file is left as it is",
                           path.c_str(), why, strerror(error)));
}

// Marks the path that WriteToFile must not write over and tells whether the mark is new. One path
// is held at a time, so marking another replaces the first.
bool KTAVEngineSettings::ProtectUnreadFile(const std::string& path)
{
    CNoxThreadMutexLocker lock(mMutex);
    const bool first = mUnreadFile != path;
    mUnreadFile = path;
    return first;
}

// Clears the mark only if it belongs to this path, so a good read of one file does not open
// another to being overwritten.
void KTAVEngineSettings::ForgetUnreadFile(const std::string& path)
{
    CNoxThreadMutexLocker lock(mMutex);
    if (mUnreadFile == path)
        mUnreadFile.clear();
}

// Takes over the keys of the older layout. The first failure among the recording and bit rate keys
// is what the caller gets, and after a failure the remaining recording keys are not read.
KTAVResult KTAVEngineSettings::ReadVersion2Keys(const TJSON& json, KTAVEngineSettingsValues& v)
{
    KTAVResult result = ReadJSONInt(json, "mMaxRecordingThumbnailWidth", v.recording.mThumbnailWidth);
    if (result.Succeeded())
        result = ReadJSONBool(json, "recordingEnableGOPCache", v.recording.mEnableGOPCache);
    if (result.Succeeded())
        result = ReadJSONString(json, "recordingFolder", v.recording.mRecordingFolder);

    // Version 2 had one decoder choice, which now fills both the source and the player. It is
    // optional: without it both keep their values and the result is not affected.
    KTAVVideoDecoderSelector decoder;
    if (ReadJSONObject(json, "videoDecoder", decoder).Succeeded()) {
        v.videoDecoderSource = decoder;
        v.videoDecoderPlayer = decoder;
    }

    // Pairs each old key with the name under which SetMaxBitRates expects the rate. The test for 8
    // below counts these rows and has to change with them.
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
            // An earlier failure from the recording keys is kept as the more basic one. The loop
            // ends at the first missing rate either way, since a partial table is not used.
            if (result.Succeeded())
                result = read;
            break;
        }
        // The old keys count bits per second, the limits megabits: 50000000 becomes 50.0.
        table[name] = bps / 1000000.0;
    }
    // All or nothing: with seven rates read, or with an earlier failure, the limits stay as they
    // were and old and new rates are not mixed.
    if (table.size() == 8 && result.Succeeded())
        result = v.videoEncoderBitRateLimits.SetMaxBitRates(table);
    return result;
}
