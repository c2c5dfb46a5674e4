/*
 * Checks how the engine settings are read from and written to a JSON file, working on real files
 * in a test folder. A read has distinct outcomes: a missing file counts as a first start, a
 * readable one is laid over the defaults, a damaged one is moved aside, and one that cannot be
 * read is left alone. The last outcome is remembered by the settings object, which then refuses to
 * write to that path until a read succeeds. Log captures are created before the calls whose
 * messages they compare. Descriptor limits, symbolic links and a killed child process provoke the
 * failures.
 */
#include "engine/settings/KTAVEngineSettings.h"
#include "platform/foundation/testing/NSLogTesting.h"
#include "tests/engine/settings/SettingsTestHome.h"
#include "tests/support/CTestUnreadableFiles.h"

#include <nlohmann/json.hpp>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using SettingsFile = SettingsTestHome;

// The ordered type keeps the members as they stand in the file, which the checks of the first and
// last key need; the plain json type would sort them. Malformed text throws and so fails the test.
nlohmann::ordered_json ParseFile(const std::string& text)
{
    return nlohmann::ordered_json::parse(text);
}

// The folders a read derives from the file's place, so that two objects
// compare by their other values alone.
void TakeDerivedFolders(KTAVEngineSettings& to, const KTAVEngineSettings& from)
{
    // If a read comes to derive another folder that the comparison covers, it has to be copied
    // here too, or equal settings will compare as different.
    to.dataFolder = from.dataFolder;
    to.overridesFolder = from.overridesFolder;
    to.logFolder = from.logFolder;
    to.logRecordingsFolder = from.logRecordingsFolder;
    to.edidFolder = from.edidFolder;
    to.tmpFolder = from.tmpFolder;
}

// Runs what with too many open files: the lowest free descriptor becomes the
// limit while it runs.
void WithNoDescriptorFree(const std::function<void()>& what)
{
    // open returns the lowest free number, so opening and closing once finds it. The limit is one
    // above the highest number allowed: with 0, 1 and 2 in use, free is 3 and a limit of 3 makes
    // the next open fail with EMFILE, while descriptors already open keep working.
    const int free = open("/dev/null", O_RDONLY);
    ASSERT_GE(free, 0);
    close(free);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit tight = saved;
    // Only the soft limit is lowered. The hard limit stays, so the old value can be put back
    // without privileges.
    tight.rlim_cur = static_cast<rlim_t>(free);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
    // The limit is restored after this call returns, so what must not throw, and it must not close
    // a descriptor below the limit, which would make room for a new one.
    what();
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
}

} // namespace

// A missing file has a success code of its own, not an error, and the untouched object can then be
// written as the set of defaults.
TEST_F(SettingsFile, FirstLoadFindsNoFileThenTheWrittenDefaultsReadBack)
{
    KTAVEngineSettings first;
    EXPECT_EQ(first.ReadFromFile(settingsPath).GetCode(), KTAVResult::OkFileNotFound);
    ASSERT_EQ(first.WriteToFile(settingsPath).GetCode(), KTAVResult::Ok);

    const nlohmann::ordered_json file = ParseFile(ReadText(settingsPath));
    EXPECT_EQ(file["version"], 3);
    // The first and last keys pin the order of the members in the written text, not just their
    // presence.
    EXPECT_EQ(file.begin().key(), "activateLiveCommentaryFeature");
    EXPECT_EQ((--file.end()).key(), "videoEncoderSettings");
    EXPECT_EQ(file["maxPreviewResolution"].dump(), R"({"height":2160,"width":3840})");
    EXPECT_EQ(file["timeshift"]["timeshiftSizeSec"], 7200);
    EXPECT_EQ(file["timeshift"]["startModeInfo"], "{ Disabled, Manual, Automatic }");
    EXPECT_EQ(file["videoEncoder"]["encoderGpuId"], -1);
    EXPECT_EQ(file["corvane"]["maxResolution"]["width"], 1920);
    EXPECT_TRUE(file["sources"].is_array());

    KTAVEngineSettings second;
    EXPECT_EQ(second.ReadFromFile(settingsPath).GetCode(), KTAVResult::Ok);
    // None of these folders is named in the checks on the file; the read derives them from where
    // the settings file lies and creates them.
    for (const char* folder : {"Overrides", "Log", "EDID", "Tmp"})
        EXPECT_TRUE(std::filesystem::is_directory(dataFolder + "/" + folder)) << folder;
    EXPECT_EQ(second.dataFolder, dataFolder);
    EXPECT_EQ(second.logRecordingsFolder, dataFolder + "/Log/Recordings");
}

// A member forgotten by the writer or by the reader would come back as its default and break the
// comparison at the end. A new setting is covered once it gets a value here that differs from its
// default.
TEST_F(SettingsFile, ChangedSettingsSurviveAWriteAndARead)
{
    KTAVEngineSettings written;
    KTAVEngineSourceSettings device;
    device.mEnableHDR = true;
    device.mCustomEDIDFilePath = "/edid/Custom_EDID_A.bin";
    device.mPictureSettings.mPictureHue = -7;
    // Must lie within the 25 to 152 a read accepts; beyond that the read would put in the default
    // of 128 and the comparison would fail.
    device.mAudioInputVolumeHDMI = 150;
    written.SetSourceSettings("usb#vid_1234&pid_0001", device);
    written.primarySource = {};
    written.primarySource.sourceDeviceType = 11;
    written.primarySource.sourceDevicePath = "usb#vid_1234&pid_0001";
    written.audioMute = true;
    written.maxPreviewResolution = {1920, 1080};
    written.recording.mRecordingQuality = 0.8;
    written.videoEncoder.mEncoderType = 6;
    // Zero is a real value here, as the default is -1; it must not be mistaken for an unset
    // member.
    written.videoEncoder.mGPUID = 0;
    written.videoEncoderSettings.mCommandLine = "preset=fast";
    written.videoEncoderBitRateLimits.mMaxBitRateMbpsAt1080p60 = 45;
    // Ten minutes are 600 whole seconds. The file holds the size in seconds and a read does not
    // take a fraction, so 600.5 seconds would not come back.
    written.timeshift.mSize = KTAVDuration::OneMinute() * 10;
    written.corvane.enabled = true;
    // The read goes through single precision, which holds 30 exactly. A rate such as 59.94 would
    // come back slightly changed and make the objects unequal.
    written.corvane.maxFramerateFps = 30;
    written.createProjectFile = 2;
    written.liveCommentaryAudioGain = 0.25;
    // Off flags too: each is written, so none falls back to its default.
    written.activateLiveCommentaryFeature = false;
    written.processorJitterCompensation = false;
    written.autoDefaultAudioSelection = false;
    ASSERT_EQ(written.WriteToFile(settingsPath).GetCode(), KTAVResult::Ok);

    KTAVEngineSettings read;
    ASSERT_EQ(read.ReadFromFile(settingsPath).GetCode(), KTAVResult::Ok);
    // The written object never read a file, so it lacks the folders the other one derived; without
    // this the two would differ for that reason alone.
    TakeDerivedFolders(written, read);
    EXPECT_TRUE(read == written);
    EXPECT_FALSE(read.activateLiveCommentaryFeature);
}

// Every case expects the read as a whole to succeed: a member that is missing, null or of the
// wrong type costs at most its own value, never the rest of the file.
TEST_F(SettingsFile, MembersAreReadLeniently)
{
    struct Case {
        const char* name;
        const char* text;
        std::function<void(const KTAVEngineSettings&)> check;
    };
    // The preview resolution is taken only as a pair: with a width of 0 the valid height of 720 is
    // dropped too and 3840 x 2160 stays. A timeshift size of 600.5 is not rounded but gives way to
    // the default of 7200 seconds.
    const Case cases[] = {
        {"only a version", R"({"version": 3})",
         [](const auto& s) { EXPECT_TRUE(s.enableVideoRendering); EXPECT_EQ(s.maxNumberLogFiles, 10); }},
        {"video rendering is forced on", R"({"enableVideoRendering": false})",
         [](const auto& s) { EXPECT_TRUE(s.enableVideoRendering); }},
        {"negative device type", R"({"primarySource": {"sourceDeviceType": -5, "sourceDevicePath": "p"}})",
         [](const auto& s) { EXPECT_EQ(s.primarySource.sourceDeviceType, 1); EXPECT_EQ(s.primarySource.sourceDevicePath, "p"); }},
        {"zero width", R"({"maxPreviewResolution": {"width": 0, "height": 720}})",
         [](const auto& s) { EXPECT_EQ(s.maxPreviewResolution.width, 3840); EXPECT_EQ(s.maxPreviewResolution.height, 2160); }},
        {"missing height", R"({"maxPreviewResolution": {"width": 1280}})",
         [](const auto& s) { EXPECT_EQ(s.maxPreviewResolution.width, 3840); }},
        {"empty relay object", R"({"corvane": {}})",
         [](const auto& s) {
             // The mere presence of the object switches the relay and its GPU conversion on, even
             // when it is empty; the next case shows both off without it.
             EXPECT_TRUE(s.corvane.enabled); EXPECT_TRUE(s.corvane.useGPUConversion);
             EXPECT_EQ(s.corvane.maxResolutionWidth, 1920); EXPECT_EQ(s.corvane.maxFramerateFps, 60.0);
         }},
        {"no relay object", R"({"version": 3})",
         [](const auto& s) { EXPECT_FALSE(s.corvane.enabled); EXPECT_FALSE(s.corvane.useGPUConversion); }},
        {"relay rate at single precision", R"({"corvane": {"maxFramerateFps": 59.94}})",
         [](const auto& s) { EXPECT_EQ(s.corvane.maxFramerateFps, static_cast<double>(59.94f)); }},
        {"fractional timeshift size", R"({"timeshift": {"timeshiftSizeSec": 600.5}})",
         [](const auto& s) { EXPECT_EQ(s.timeshift.mSize.GetMicroseconds(), 7200LL * 1000000); }},
        {"timeshift size taken", R"({"timeshift": {"timeshiftSizeSec": 600}})",
         [](const auto& s) { EXPECT_EQ(s.timeshift.mSize.GetMicroseconds(), 600LL * 1000000); }},
        {"commentary feature off", R"({"activateLiveCommentaryFeature": false, "isLiveCommentaryActivated": true, "liveCommentaryEnableMonitoring": true})",
         [](const auto& s) { EXPECT_FALSE(s.isLiveCommentaryActivated); EXPECT_FALSE(s.liveCommentaryEnableMonitoring); }},
        {"null members are skipped", R"({"audioMute": null, "maxNumberLogFiles": null})",
         [](const auto& s) { EXPECT_FALSE(s.audioMute); EXPECT_EQ(s.maxNumberLogFiles, 10); }},
        {"wrong types convert", R"({"maxNumberLogFiles": 4.6, "audioMute": "1", "screenshotFolder": 5, "maxPreviewFramerateFps": "30"})",
         [](const auto& s) {
             // 4.6 is rounded to 5, not cut to 4, and the texts "1" and "30" are converted. A
             // number in place of the folder text is not converted: the folder stays empty.
             EXPECT_EQ(s.maxNumberLogFiles, 5); EXPECT_TRUE(s.audioMute);
             EXPECT_EQ(s.screenshotFolder, ""); EXPECT_EQ(s.maxPreviewFramerateFps, 30.0);
         }},
        {"sources that are not an array", R"({"sources": {"id": "x"}})",
         [](const auto& s) { EXPECT_TRUE(s.sources.empty()); }},
        {"source entries start from the defaults", R"({"sources": [{"id": "a", "audioInput": 2}, {"id": "b"}]})",
         [](const auto& s) {
             // The second entry has no audioInput and must show the default of 1. Were the entries
             // read into one reused object, the 2 of the first would leak into it. The size is
             // asserted first because the indexing depends on it.
             ASSERT_EQ(s.sources.size(), 2u); EXPECT_EQ(s.sources[0].mAudioInput, 2);
             EXPECT_EQ(s.sources[1].mAudioInput, 1); EXPECT_EQ(s.sources[1].mEDIDMode, 2);
         }},
        {"negative decoder type", R"({"videoDecoderPlayer": {"decoderTypeH264": -1, "decoderAutomaticHEVC": true}})",
         [](const auto& s) { EXPECT_EQ(s.videoDecoderPlayer.decoderTypeH264, 0); EXPECT_TRUE(s.videoDecoderPlayer.decoderAutomaticHEVC); }},
        {"a scaler beyond 32 bits takes the default", R"({"sourceVideoScaler": 4294967298})",
         [](const auto& s) { EXPECT_EQ(s.sourceVideoScaler, 3); }},
    };
    // The last case is 2^32 + 2: cut to 32 bits it would become 2, a valid scaler, so the range
    // has to be checked on the wide value before it is narrowed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteText(settingsPath, c.text);
        // A fresh object for each case, so a value left by the case before cannot make a check
        // pass.
        KTAVEngineSettings s;
        EXPECT_EQ(s.ReadFromFile(settingsPath).GetCode(), KTAVResult::Ok);
        c.check(s);
    }
}

// A number outside its range would stop the output in silence (no picture
// of 0 x 0 pixels, a delay of years); it is told with its key and value and
// its default is used, while the values beside it are read as usual.
TEST_F(SettingsFile, ANumberOutsideItsRangeIsToldAndTakesItsDefault)
{
    struct Case {
        const char* name;
        const char* text;
        // The expected log lines in the order they are written, without the path the loop puts in
        // front. An empty list means the read must log nothing.
        std::vector<std::string> told;
        std::function<void(const KTAVEngineSettings&)> check;
    };
    // The messages are compared word for word, so a changed range, default or wording has to be
    // changed here as well. The value is told as a plain number: 1e15 appears as 1000000000000000.
    const Case cases[] = {
        {"relay picture of no pixels", R"({"corvane": {"maxResolution": {"width": 0, "height": 0}}})",
         {"corvane.maxResolution.width=\"0\" is not a whole number from 16 to 16384; the default, 1920, is used",
          "corvane.maxResolution.height=\"0\" is not a whole number from 16 to 16384; the default, 1080, is used"},
         [](const auto& s) {
             // The relay still counts as present although both of its numbers were refused, so it
             // stays enabled.
             EXPECT_EQ(s.corvane.maxResolutionWidth, 1920); EXPECT_EQ(s.corvane.maxResolutionHeight, 1080);
             EXPECT_TRUE(s.corvane.enabled);
         }},
        {"relay picture too large", R"({"corvane": {"maxResolution": {"width": 100000, "height": 720}}})",
         {"corvane.maxResolution.width=\"100000\" is not a whole number from 16 to 16384; the default, 1920, is used"},
         [](const auto& s) {
             // Width and height fall back separately here: the bad width becomes 1920 while 720 is
             // kept. That differs from maxPreviewResolution, which is taken as a pair.
             EXPECT_EQ(s.corvane.maxResolutionWidth, 1920); EXPECT_EQ(s.corvane.maxResolutionHeight, 720);
         }},
        {"relay frame rate of 0", R"({"corvane": {"maxFramerateFps": 0}})",
         {"corvane.maxFramerateFps=\"0\" is not a number above 0 up to 240; the default, 60, is used"},
         [](const auto& s) { EXPECT_EQ(s.corvane.maxFramerateFps, 60.0); }},
        {"delay of years", R"({"processorAdditionalDelayMs": 1e15})",
         {"processorAdditionalDelayMs=\"1000000000000000\" is not a whole number from -10000 to 10000; the default, 20, is used"},
         [](const auto& s) { EXPECT_EQ(s.processorAdditionalDelayMs, 20); }},
        {"delay of years back", R"({"processorAdditionalDelayMs": -1000000000000000})",
         {"processorAdditionalDelayMs=\"-1000000000000000\" is not a whole number from -10000 to 10000; the default, "
          "20, is used"},
         [](const auto& s) { EXPECT_EQ(s.processorAdditionalDelayMs, 20); }},
        {"device type beyond 32 bits", R"({"primarySource": {"sourceDeviceType": 1099511627776, "sourceUsageType": 4}})",
         {"primarySource.sourceDeviceType=\"1099511627776\" is not a whole number from 0 to 13; the default, 1, is used"},
         [](const auto& s) { EXPECT_EQ(s.primarySource.sourceDeviceType, 1); EXPECT_EQ(s.primarySource.sourceUsageType, 4); }},
        {"a number given as text", R"({"maxPreviewFramerateFps": "1000"})",
         {"maxPreviewFramerateFps=\"1000\" is not a number above 0 up to 240; the default, 60, is used"},
         [](const auto& s) { EXPECT_EQ(s.maxPreviewFramerateFps, 60.0); }},
        {"an object for a number reads as 0", R"({"maxNumberLogFiles": {}})",
         {"maxNumberLogFiles=\"{}\" is not a whole number from 1 to 1000; the default, 10, is used"},
         [](const auto& s) { EXPECT_EQ(s.maxNumberLogFiles, 10); }},
        {"the engine's own limits", R"({"recording": {"thumbnailWidth": 100, "recordingQuality": 1.5}})",
         {"recording.thumbnailWidth=\"100\" is not a whole number from 480 to 16384; the default, 720, is used",
          "recording.recordingQuality=\"1.5\" is not a number from 0 to 1; the default, 0.35, is used"},
         [](const auto& s) { EXPECT_EQ(s.recording.mThumbnailWidth, 720); EXPECT_EQ(s.recording.mRecordingQuality, 0.35); }},
        {"timeshift sizes", R"({"timeshift": {"startMode": 7, "timeshiftSizeSec": 0}})",
         {"timeshift.startMode=\"7\" is not a whole number from 0 to 2; the default, 2, is used",
          "timeshift.timeshiftSizeSec=\"0\" is not a whole number from 1 to 31622400; the default, 7200, is used"},
         [](const auto& s) {
             // The two values are judged separately, so each gets its own message. The size is
             // compared in microseconds: 7200 s are 7,200,000,000 us.
             EXPECT_EQ(s.timeshift.mStartMode, 2); EXPECT_EQ(s.timeshift.mSize.GetMicroseconds(), 7200LL * 1000000);
         }},
        {"one entry of the device list", R"({"sources": [{"id": "a"}, {"id": "b", "audioInputVolumeHDMI": 999, "audioInput": 2}]})",
         {"sources[1].audioInputVolumeHDMI=\"999\" is not a whole number from 25 to 152; the default, 128, is used"},
         [](const auto& s) {
             // The key in the message counts entries from zero, so sources[1] is the entry with
             // the id "b". Its other values are still read: audioInput stays 2.
             ASSERT_EQ(s.sources.size(), 2u); EXPECT_EQ(s.sources[1].mID, "b");
             EXPECT_EQ(s.sources[1].mAudioInputVolumeHDMI, 128); EXPECT_EQ(s.sources[1].mAudioInput, 2);
         }},
        {"the ends of the ranges are kept",
         R"({"corvane": {"maxResolution": {"width": 16, "height": 16384}, "maxFramerateFps": 240},
             "processorAdditionalDelayMs": -10000, "sourceVideoScaler": -1, "maxPreviewFramerateFps": 0.5})",
         {},
         [](const auto& s) {
             // Both ends of a whole-number range belong to it, as does 240 for the rates. Their
             // lower end does not, since a rate must be above 0; 0.5 shows that a small fraction
             // passes.
             EXPECT_EQ(s.corvane.maxResolutionWidth, 16); EXPECT_EQ(s.corvane.maxResolutionHeight, 16384);
             EXPECT_EQ(s.corvane.maxFramerateFps, 240.0); EXPECT_EQ(s.processorAdditionalDelayMs, -10000);
             EXPECT_EQ(s.sourceVideoScaler, -1); EXPECT_EQ(s.maxPreviewFramerateFps, 0.5);
         }},
    };
    // The device type 1099511627776 in the table is 2^40, whose low 32 bits are 0, a number inside
    // the range 0 to 13. It is refused only if the check comes before the narrowing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteText(settingsPath, c.text);
        // Made after the file is written and before the read, and anew in each round, so it holds
        // the messages of this one read.
        NSLogTestingCapture log;
        KTAVEngineSettings s;
        EXPECT_EQ(s.ReadFromFile(settingsPath).GetCode(), KTAVResult::Ok);
        std::vector<std::string> expected;
        for (const std::string& line : c.told)
            expected.push_back(settingsPath + ": " + line);
        // Comparing whole lists also catches an extra message, a missing one or a changed order.
        EXPECT_EQ(log.messages(), expected);
        c.check(s);
    }
}

// The old layout keeps recording values as single members at the top level; the read moves them
// into the nested settings used now.
TEST_F(SettingsFile, VersionTwoFilesAreConverted)
{
    // Version 2 stores the limits in bits per second and the settings hold megabits: 30000000 must
    // become 30.0 and 31000000 must become 31.0.
    const std::string maxima =
        R"("maxBitRateBpsAt1080p30": 30000000, "maxBitRateBpsAt1080p60": 60000000, "maxBitRateBpsAt1440p30": 50000000,
           "maxBitRateBpsAt1440p60": 100000000, "maxBitRateBpsAt2160p30": 70000000, "maxBitRateBpsAt2160p60": 150000000,
           "maxBitRateBpsAt720p30": 15000000, "maxBitRateBpsAt720p60": 31000000)";
    WriteText(settingsPath, R"({"version": 2, "mMaxRecordingThumbnailWidth": 640, "recordingEnableGOPCache": false,
        "recordingFolder": "/old/recordings", "videoDecoder": {"decoderTypeH264": 3},
        "videoEncoderSettings": {)" + maxima + "}}");
    KTAVEngineSettings s;
    EXPECT_EQ(s.ReadFromFile(settingsPath).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(s.recording.mThumbnailWidth, 640);
    EXPECT_FALSE(s.recording.mEnableGOPCache);
    EXPECT_EQ(s.recording.mRecordingFolder, "/old/recordings");
    // The single old decoder object supplies both present ones, so the 3 has to show up for
    // sources and for the player.
    EXPECT_EQ(s.videoDecoderSource.decoderTypeH264, 3);
    EXPECT_EQ(s.videoDecoderPlayer.decoderTypeH264, 3);
    EXPECT_EQ(s.videoEncoderBitRateLimits.mMaxBitRateMbpsAt1080p30, 30.0);
    EXPECT_EQ(s.videoEncoderBitRateLimits.mMaxBitRateMbpsAt2160p60, 150.0);
    EXPECT_EQ(s.videoEncoderBitRateLimits.mMaxBitRateMbpsAt720p60, 31.0);
    EXPECT_EQ(s.dataFolder, dataFolder);

    // The successful read above made this folder. It is removed so that its absence at the end
    // proves the failing read did not make it again.
    std::filesystem::remove_all(dataFolder + "/Tmp");
    // This file lacks recordingFolder and videoDecoder, which the one above had; a conversion that
    // misses required members ends with ErrNotFound.
    WriteText(settingsPath, R"({"version": 2, "mMaxRecordingThumbnailWidth": 640, "recordingEnableGOPCache": false,
        "videoEncoderSettings": {)" + maxima + "}}");
    KTAVEngineSettings incomplete;
    EXPECT_EQ(incomplete.ReadFromFile(settingsPath).GetCode(), KTAVResult::ErrNotFound);
    // A failed conversion is not rolled back: values taken before the failure stay in the object,
    // while the folders are neither derived nor created.
    EXPECT_EQ(incomplete.recording.mThumbnailWidth, 640);
    EXPECT_EQ(incomplete.videoEncoderBitRateLimits.mMaxBitRateMbpsAt1080p30, 30.0); // read before the check
    EXPECT_TRUE(incomplete.tmpFolder.empty());
    EXPECT_FALSE(std::filesystem::exists(dataFolder + "/Tmp"));
}

// Kept aside, a damaged file leaves its place as on a first start: the
// values stay at their defaults, the folders beside it are made, and the log
// says where it went and why.
TEST_F(SettingsFile, UnreadableFilesGiveDefaultsAndAreKeptAside)
{
    struct Case {
        const char* name;
        // A std::string rather than a plain pointer, because one of the texts contains zero bytes.
        std::string text;
        const char* why;
    };
    // The binary text is given its length of 6, as it would otherwise end at its first zero byte
    // and become a second empty case. The truncated text has complete members before the break, so
    // the comparison with the defaults shows that none of them is applied.
    const Case cases[] = {
        {"empty", "", "the file is empty"},
        {"truncated", R"({"audioMute": true, "maxNumberLogFiles": 4, "primarySource": {"sourceDev)", "cut short"},
        {"damaged", "{\"audioMute\": tru\x01\x02 garbage", "damaged"},
        {"not an object", "[1, 2, 3]", "holds no JSON object"},
        {"binary", std::string("\0\0\xff\xfe\x00{", 6), "damaged"},
        // Valid, but deeper than the reader goes: the reason is the depth.
        {"nested too deep", "{\"audioMute\": true, \"a\": " + std::string(100000, '[') + std::string(100000, ']') + "}",
         "its JSON text is nested deeper than 512 levels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs an empty folder: with the ".bad" copy of the case before still there,
        // the new one would get another name.
        std::filesystem::remove_all(dataFolder);
        std::filesystem::create_directories(dataFolder);
        WriteText(settingsPath, c.text);
        NSLogTestingCapture log;
        KTAVEngineSettings s;
        EXPECT_EQ(s.ReadFromFile(settingsPath).GetCode(), KTAVResult::ErrNoData);
        EXPECT_FALSE(std::filesystem::exists(settingsPath));
        // The copy must equal the original byte for byte, so that a user can still recover values
        // from it.
        EXPECT_EQ(ReadText(settingsPath + ".bad"), c.text);

        for (const char* made : {"Overrides", "Log", "EDID", "Tmp"})
            EXPECT_TRUE(std::filesystem::is_directory(dataFolder + "/" + made)) << made;
        EXPECT_EQ(s.tmpFolder, dataFolder + "/Tmp");
        EXPECT_EQ(s.logRecordingsFolder, dataFolder + "/Log/Recordings");
        KTAVEngineSettings defaults;
        // The read gave the object its folders even though the content was lost, so they are
        // copied before the comparison with the defaults.
        TakeDerivedFolders(defaults, s);
        EXPECT_TRUE(s == defaults);

        const std::vector<std::string> lines = log.messages();
        ASSERT_EQ(lines.size(), 1u);
        // Checked in pieces, as the part in brackets varies with the damage: the path, the reason
        // from the table, and the name of the copy.
        EXPECT_NE(lines[0].find("\"" + settingsPath + "\" ("), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(c.why), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find("kept as \"" + settingsPath + ".bad\""), std::string::npos) << lines[0];
    }
}

// The second damaged file must not replace the copy of the first, so it goes to ".bad.2" when
// ".bad" is taken.
TEST_F(SettingsFile, EveryDamagedFileIsKeptUnderANameOfItsOwn)
{
    const std::string first = R"({"audioMute": tru)";
    const std::string second = "[1]";
    for (const std::string& text : {first, second}) {
        WriteText(settingsPath, text);
        KTAVEngineSettings s;
        const KTAVResult result = s.ReadFromFile(settingsPath);
        EXPECT_EQ(result.GetCode(), KTAVResult::ErrNoData);
        // The caller learns from the message, not from the code, that a copy exists; the code is
        // the same as for a file that had to stay in place.
        EXPECT_NE(result.GetMessage().find("kept as"), std::string::npos) << result.GetMessage();
        // The copy is kept, so the defaults may now be written.
        EXPECT_EQ(s.WriteToFile(settingsPath).GetCode(), KTAVResult::Ok);
    }
    EXPECT_EQ(ReadText(settingsPath + ".bad"), first);
    EXPECT_EQ(ReadText(settingsPath + ".bad.2"), second);
}

// Counterpart of the test above: without a copy the file on disk is the last trace of the
// settings, so the same object must refuse to write its defaults there.
TEST_F(SettingsFile, ADamagedFileThatCannotBeKeptAsideStaysAndIsNotWrittenOver)
{
    // No name longer than 255 bytes exists, so ".bad" cannot be added to this one.
    const std::string path = dataFolder + "/" + std::string(252, 's');
    // The file's own name of 252 characters is allowed, but ".bad" would bring it to 256, one more
    // than the limit.
    const std::string text = R"({"audioMute": tru)";
    WriteText(path, text);
    KTAVEngineSettings s;
    const KTAVResult result = s.ReadFromFile(path);
    EXPECT_EQ(result.GetCode(), KTAVResult::ErrNoData);
    // The message must not claim a copy that was never made.
    EXPECT_EQ(result.GetMessage().find("kept as"), std::string::npos) << result.GetMessage();
    EXPECT_EQ(ReadText(path), text);
    EXPECT_EQ(s.WriteToFile(path).GetCode(), KTAVResult::ErrNoData);
    EXPECT_EQ(ReadText(path), text);
}

// What is not a regular file of a sensible size is neither waited on nor
// read, nor replaced by the defaults: it is told and left like a file that
// cannot be read.
TEST_F(SettingsFile, AFileThatIsNotARegularFileOfASensibleSizeIsLeftAndTold)
{
    for (const CTestUnreadableFile& file : CTestUnreadableFiles()) {
        SCOPED_TRACE(file.name);
        std::filesystem::remove_all(dataFolder);
        std::filesystem::create_directories(dataFolder);
        file.make(settingsPath);
        // symlink_status looks at the entry itself and does not follow a link, so a link replaced
        // by the file it points to would be noticed.
        const auto type = std::filesystem::symlink_status(settingsPath).type();
        NSLogTestingCapture log;
        KTAVEngineSettings s;
        const KTAVResult result = s.ReadFromFile(settingsPath);
        EXPECT_EQ(result.GetCode(), KTAVResult::ErrNoData);
        // The message handed to the caller and the log line are the same text; the log only puts
        // "Engine settings: " in front.
        const std::string told = "could not read \"" + settingsPath + "\": " + file.why + "; the file is left as it is";
        EXPECT_EQ(result.GetMessage(), told);
        EXPECT_EQ(log.messages(), std::vector<std::string>{"Engine settings: " + told});
        EXPECT_EQ(s.tmpFolder, dataFolder + "/Tmp");
        EXPECT_EQ(s.WriteToFile(settingsPath).GetCode(), KTAVResult::ErrNoData);
        // An unchanged type shows that the refused save did not put a regular file in the place of
        // what was there.
        EXPECT_EQ(std::filesystem::symlink_status(settingsPath).type(), type);
        EXPECT_FALSE(std::filesystem::exists(settingsPath + ".bad"));
    }
}

TEST_F(SettingsFile, AGoodFileThatCannotBeOpenedIsLeftAndNotWrittenOver)
{
    // Both values differ from the defaults, so a save that wrongly put defaults over this file
    // would change its text.
    KTAVEngineSettings good;
    good.audioMute = true;
    good.maxNumberLogFiles = 4;
    ASSERT_EQ(good.WriteToFile(settingsPath).GetCode(), KTAVResult::Ok);
    const std::string before = ReadText(settingsPath);

    KTAVEngineSettings s;
    // Copied before the read, to show afterwards that the failed read changed nothing but the
    // derived folders.
    const KTAVEngineSettings untouched = s;
    // Starts as Ok so that the check below fails if the helper gives up before it runs the read.
    KTAVResult result = KTAVResult::Ok;
    // Nothing is wrong with the file itself; only this process cannot open it for the moment, so
    // moving it aside as damaged would lose good settings.
    WithNoDescriptorFree([&] { result = s.ReadFromFile(settingsPath); });
    EXPECT_EQ(result.GetCode(), KTAVResult::ErrNoData);
    EXPECT_EQ(result.GetMessage().find("kept as"), std::string::npos) << result.GetMessage();
    KTAVEngineSettings expected = untouched;
    TakeDerivedFolders(expected, s);
    EXPECT_TRUE(s == expected);
    EXPECT_EQ(ReadText(settingsPath), before);
    EXPECT_FALSE(std::filesystem::exists(settingsPath + ".bad"));

    // The defaults of this object never replace what it could not read...
    EXPECT_EQ(s.WriteToFile(settingsPath).GetCode(), KTAVResult::ErrNoData);
    EXPECT_EQ(ReadText(settingsPath), before);
    // ...until a later read of the file succeeds.
    ASSERT_EQ(s.ReadFromFile(settingsPath).GetCode(), KTAVResult::Ok);
    // The true value comes from the file, so the write that is now allowed saves the real settings
    // and not the defaults.
    EXPECT_TRUE(s.audioMute);
    EXPECT_EQ(s.WriteToFile(settingsPath).GetCode(), KTAVResult::Ok);
}

// A file that is there but cannot be read is left as it is, and the run goes
// on as on a first start: the log says once which file and why, the folders
// beside it are made, and the first save refused is told as well.
TEST_F(SettingsFile, AnUnreadableFileIsToldItsFoldersAreMadeAndTheFirstRefusedSaveIsTold)
{
    struct Case {
        const char* name;
        // The errno the read is expected to meet; its strerror text is part of the expected log
        // line.
        int error;
        // Makes the file unreadable for the read it runs (also as root), then undoes that.
        std::function<void(const std::function<void()>&)> unreadable;
    };
    const Case cases[] = {
        {"an I/O error", EIO,
         [&](const std::function<void()>& read) {
             // Memory at address 0 is never mapped, so its first byte cannot be read.
             std::filesystem::create_symlink("/proc/self/mem", settingsPath);
             // Opening the link works and the first read fails. The link stays in place for the
             // checks after the read; the next round removes it with the folder, which does not
             // touch its target.
             read();
         }},
        {"too many open files", EMFILE,
         [&](const std::function<void()>& read) {
             // The content is valid and differs from the default, so a value that slipped through
             // would show as audioMute being true.
             WriteText(settingsPath, R"({"audioMute": true})");
             WithNoDescriptorFree(read);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dataFolder);
        std::filesystem::create_directories(dataFolder);
        NSLogTestingCapture log;
        KTAVEngineSettings s;
        s.audioMute = false;
        KTAVResult first = KTAVResult::Ok;
        KTAVResult again = KTAVResult::Ok;
        // Both reads run while the file is unreadable. The second must return the same error but
        // add no line to the log.
        c.unreadable([&] {
            first = s.ReadFromFile(settingsPath);
            again = s.ReadFromFile(settingsPath);
        });
        EXPECT_EQ(first.GetCode(), KTAVResult::ErrNoData);
        EXPECT_EQ(again.GetCode(), KTAVResult::ErrNoData);
        EXPECT_FALSE(s.audioMute);
        for (const char* made : {"Overrides", "Log", "EDID", "Tmp"})
            EXPECT_TRUE(std::filesystem::is_directory(dataFolder + "/" + made)) << made;
        EXPECT_EQ(s.tmpFolder, dataFolder + "/Tmp");
        EXPECT_EQ(s.edidFolder, dataFolder + "/EDID");

        // For the link its target is noted, since its content cannot be read; for the regular file
        // its text is.
        const std::string before = std::filesystem::is_symlink(settingsPath)
                                       ? std::filesystem::read_symlink(settingsPath).string()
                                       : ReadText(settingsPath);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(s.WriteToFile(settingsPath).GetCode(), KTAVResult::ErrNoData);
        EXPECT_EQ(std::filesystem::is_symlink(settingsPath) ? std::filesystem::read_symlink(settingsPath).string()
                                                            : ReadText(settingsPath),
                  before);
        EXPECT_FALSE(std::filesystem::exists(settingsPath + ".bad"));

        const std::vector<std::string> lines = log.messages();
        // Two failed reads and three refused saves leave just two lines: one for the first read
        // and one for the first save.
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0], "Engine settings: could not read \"" + settingsPath + "\": " + strerror(c.error) +
                                "; the file is left as it is");
        EXPECT_EQ(lines[1], "The engine settings cannot be saved to " + settingsPath +
                                ": the file could not be read, so it is not written over");
    }
}

// A file that cannot be written is told once, with its path and the error,
// not at every change; once a write succeeds, a new failure is told again.
TEST_F(SettingsFile, AnUnwritableFileIsLoggedOnceWithItsPathAndError)
{
    // A regular file where the folder should be: no write gets through, not even as root.
    WriteText(dataFolder + "/blocked", "");
    // The path runs through a regular file as if it were a folder, which the system answers with
    // ENOTDIR; the expected line ends with that error's text.
    const std::string blocked = dataFolder + "/blocked/Settings.json";
    NSLogTestingCapture log;
    KTAVEngineSettings s;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(s.WriteToFile(blocked).GetCode(), KTAVResult::ErrNoData);
    std::vector<std::string> lines = log.messages();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "The engine settings cannot be saved to " + blocked + ": " + strerror(ENOTDIR));

    ASSERT_EQ(s.WriteToFile(settingsPath).GetCode(), KTAVResult::Ok);
    // The log still holds the one line from before: a write that succeeds says nothing.
    EXPECT_EQ(log.messages().size(), 1u);
    // The same path is made writable by a real folder and then blocked again. The write that
    // succeeds in between is what makes the next failure worth telling, which gives the second
    // line.
    std::filesystem::remove(dataFolder + "/blocked");
    std::filesystem::create_directories(dataFolder + "/blocked");
    ASSERT_EQ(s.WriteToFile(blocked).GetCode(), KTAVResult::Ok);
    std::filesystem::remove_all(dataFolder + "/blocked");
    WriteText(dataFolder + "/blocked", "");
    EXPECT_EQ(s.WriteToFile(blocked).GetCode(), KTAVResult::ErrNoData);
    EXPECT_EQ(log.messages().size(), 2u);
}

TEST_F(SettingsFile, AReadReplacesTheSourceListInsteadOfAppending)
{
    KTAVEngineSettings written;
    written.SetSourceSettings("device-a", KTAVEngineSourceSettings());
    written.SetSourceSettings("device-b", KTAVEngineSourceSettings());
    ASSERT_EQ(written.WriteToFile(settingsPath).GetCode(), KTAVResult::Ok);

    KTAVEngineSettings read;
    // The object starts with three entries that the file does not have; they must be gone after
    // the read and not be kept beside the two from the file.
    for (const char* id : {"x", "y", "z"})
        read.SetSourceSettings(id, KTAVEngineSourceSettings());
    // The second round reads into an object that already holds both entries; appending would give
    // four.
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(read.ReadFromFile(settingsPath).GetCode(), KTAVResult::Ok);
        ASSERT_EQ(read.sources.size(), 2u) << "round " << round;
        EXPECT_EQ(read.sources[0].mID, "device-a");
        EXPECT_EQ(read.sources[1].mID, "device-b");
    }
}

TEST_F(SettingsFile, AFailedWriteKeepsThePreviousFile)
{
    KTAVEngineSettings s;
    s.audioMute = true;
    ASSERT_EQ(s.WriteToFile(settingsPath).GetCode(), KTAVResult::Ok);
    const std::string before = ReadText(settingsPath);

    // The rename cannot replace a folder: the write fails after the temp file.
    const std::string blocked = dataFolder + "/blocked.json";
    // The folder is not empty, so it cannot be replaced by a file. The write gets as far as its
    // temporary file and must then fail.
    std::filesystem::create_directories(blocked + "/inside");
    EXPECT_EQ(s.WriteToFile(blocked).GetCode(), KTAVResult::ErrNoData);
    EXPECT_TRUE(std::filesystem::is_directory(blocked + "/inside"));
    // The parent folder does not exist and the write does not create it, so this one fails earlier
    // than the case above.
    EXPECT_EQ(s.WriteToFile(dataFolder + "/missing/Settings.json").GetCode(), KTAVResult::ErrNoData);

    // A failed write has to remove its temporary file; nothing with ".tmp" in its name may stay
    // beside the settings.
    for (const auto& entry : std::filesystem::directory_iterator(dataFolder))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
    EXPECT_EQ(ReadText(settingsPath), before);
}

// Relies on the new content being written to another file and then renamed over the old one: a
// reader sees the old text or the new, whenever the writer dies.
TEST_F(SettingsFile, AWriterKilledMidWriteNeverLeavesAFileThatLosesTheSettings)
{
    // The two objects are told apart by a pair of values: a has audioMute true with the default of
    // 10 log files, b has false with 3.
    KTAVEngineSettings a;
    a.audioMute = true;
    a.sources.resize(200); // a file large enough to be caught mid-write
    for (size_t i = 0; i < a.sources.size(); ++i)
        a.sources[i].mID = "device-" + std::to_string(i);
    KTAVEngineSettings b = a;
    b.audioMute = false;
    b.maxNumberLogFiles = 3;
    // A complete file exists before the first child starts, so even a child killed before its
    // first write leaves something readable.
    ASSERT_EQ(a.WriteToFile(settingsPath).GetCode(), KTAVResult::Ok);

    for (int round = 0; round < 5; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        // The child never leaves this loop and so never returns into the test framework; SIGKILL
        // ends it without running any cleanup.
        if (child == 0) {
            for (int i = 0;; ++i)
                (i % 2 == 0 ? b : a).WriteToFile(settingsPath);
        }
        // The delay grows from 30 to 110 ms over the rounds, so that the kill falls at different
        // moments of a write.
        std::this_thread::sleep_for(std::chrono::milliseconds(30 + 20 * round));
        kill(child, SIGKILL);
        int status = 0;
        // Once this returns the child is gone, so the read below does not race with a writer, and
        // no dead process is left behind.
        waitpid(child, &status, 0);

        KTAVEngineSettings read;
        ASSERT_EQ(read.ReadFromFile(settingsPath).GetCode(), KTAVResult::Ok) << "round " << round;
        EXPECT_EQ(read.sources.size(), 200u);
        // Either pair is fine, but a mixture, such as audioMute true with 3 log files, would mean
        // that two writes were blended.
        EXPECT_TRUE(read.audioMute ? read.maxNumberLogFiles == 10 : read.maxNumberLogFiles == 3);
    }
    // Whatever the killed writers left beside the file goes with the next write.
    ASSERT_EQ(a.WriteToFile(settingsPath).GetCode(), KTAVResult::Ok);
    for (const auto& entry : std::filesystem::directory_iterator(dataFolder))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}
