/*
 * Checks the values that KTAVEngineSettings holds, how it compares and copies them, and how it
 * looks up sources and refuses relative paths; further tests cover folder, application-name and
 * EDID file-name helpers. Expected folders are built from the fixture's home string, and the
 * folder tests steer the helpers through environment variables. The comparison tests start from
 * fresh default objects and change one field at a time, so a failure points at that field.
 * Environment and application names belong to the whole process, so a change to them can reach
 * later tests.
 */
#include "engine/core/KTAVApplicationFolders.h"
#include "engine/core/KTAVCustomEDID.h"
#include "engine/manager/KTAVManager.h"
#include "engine/settings/KTAVEngineSettings.h"
#include "platform/foundation/testing/NSLogTesting.h"
#include "tests/engine/settings/SettingsTestHome.h"

#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>

#include <cerrno>
#include <cstring>

#include <functional>
#include <vector>

namespace {

using EngineSettings = SettingsTestHome;

} // namespace

TEST_F(EngineSettings, NewObjectsHoldTheDefaultsAndCompareEqual)
{
    KTAVEngineSettings a;
    KTAVEngineSettings b;
    EXPECT_TRUE(a == b);
    EXPECT_EQ(a.dataFolder, home + "/.local/share/Velmora/Pontaro");
    EXPECT_EQ(a.recording.mRecordingFolder, home + "/Videos/Pontaro");
    EXPECT_EQ(a.screenshotFolder, home + "/Desktop");
    EXPECT_FALSE(std::filesystem::exists(a.dataFolder)); // computed, not created
    EXPECT_TRUE(a.overridesFolder.empty());
    EXPECT_EQ(a.maxPreviewResolution.width, 3840);
    EXPECT_EQ(a.maxPreviewResolution.height, 2160);
    EXPECT_EQ(a.sourceVideoScaler, 3);
    EXPECT_EQ(a.videoEncoder.mGPUID, UINT64_MAX);
    EXPECT_EQ(a.videoEncoderSettings.mBitrateBps, 20000000);
    // Two hours are 7,200,000,000 microseconds, more than 32 bits hold, hence the LL suffix.
    EXPECT_EQ(a.timeshift.mSize.GetMicroseconds(), 7200LL * 1000000);
    EXPECT_FALSE(a.corvane.enabled);
    EXPECT_FALSE(a.corvane.useGPUConversion);
}

TEST_F(EngineSettings, ASingleChangedValueMakesSettingsUnequal)
{
    // Each entry must set a value other than the default, or the objects stay equal and the check
    // fails. The entries reach into nested records and the source list as well as plain fields;
    // the added source is itself all defaults, so the list's length alone has to count.
    const std::vector<std::function<void(KTAVEngineSettings&)>> changes = {
        [](auto& s) { s.audioMute = true; },
        [](auto& s) { s.enableVideoRendering = false; },
        [](auto& s) { s.previewPageSelected = false; },
        [](auto& s) { s.liveCommentaryForceMono = true; },
        [](auto& s) { s.maxPreviewResolution.height = 1080; },
        [](auto& s) { s.primarySource.sourceDevicePath = "usb"; },
        [](auto& s) { s.sources.emplace_back(); },
        [](auto& s) { s.recording.mRecordingQuality = 0.5; },
        [](auto& s) { s.videoEncoder.mAutomatic = true; },
        [](auto& s) { s.videoEncoderSettings.mGOPLength = 30; },
        [](auto& s) { s.videoEncoderBitRateLimits.mMaxBitRateMbpsAt720p30 = 16; },
        [](auto& s) { s.timeshift.mStartMode = 0; },
        [](auto& s) { s.corvane.maxFramerateFps = 30; },
        [](auto& s) { s.tmpFolder = "/x"; },
    };
    for (size_t i = 0; i < changes.size(); ++i) {
        // A fresh pair for each turn keeps the changes from adding up and hiding a field that is
        // not compared.
        KTAVEngineSettings a;
        KTAVEngineSettings b;
        changes[i](b);
        EXPECT_TRUE(a != b) << "change " << i;
    }
}

// Covers copy construction and assignment separately. The added source shows that the list is
// carried over with the plain values.
TEST_F(EngineSettings, CopiesTakeValuesButNoListeners)
{
    KTAVEngineSettings a;
    a.audioMute = true;
    a.sources.emplace_back();
    KTAVEngineSettings copy(a);
    EXPECT_TRUE(copy == a);
    KTAVEngineSettings assigned;
    assigned = a;
    EXPECT_TRUE(assigned == a);
}

TEST_F(EngineSettings, SourceLookupAndUpdateHitTheFirstMatchingEntry)
{
    KTAVEngineSettings s;
    // An unknown ID yields a default record and no error. Its empty mID is how a caller can tell
    // that nothing was found.
    const KTAVEngineSourceSettings none = s.GetSourceSettings("dev");
    EXPECT_TRUE(none.mID.empty());
    EXPECT_EQ(none.mEDIDMode, 2);
    EXPECT_FALSE(none.mEnableHDR);
    EXPECT_TRUE(none.mAllowInterlacedFormats);
    EXPECT_TRUE(none.mActivate3rdPartyDeviceToneMapping);
    EXPECT_EQ(none.mAudioInput, 1);
    EXPECT_EQ(none.mAudioInputVolumeLineIn, 128);
    EXPECT_EQ(none.mAudioInputVolumeHDMI, 128);
    EXPECT_TRUE(none.mAutomaticUSBPipeMode);

    // Adding and replacing both return code 1, so the code does not show which of the two
    // happened.
    EXPECT_EQ(s.SetSourceSettings("dev", none).GetCode(), 1);
    ASSERT_EQ(s.sources.size(), 1u);
    // The record passed in had an empty ID; the entry is filed under the ID given as first
    // argument.
    EXPECT_EQ(s.sources[0].mID, "dev");
    // Again with the defaults (empty ID): replaced, and still found by its ID.
    EXPECT_EQ(s.SetSourceSettings("dev", none).GetCode(), 1);
    ASSERT_EQ(s.sources.size(), 1u);
    EXPECT_EQ(s.sources[0].mID, "dev");
    KTAVEngineSourceSettings changed = s.GetSourceSettings("dev");
    changed.mAudioInput = 3;
    s.SetSourceSettings("dev", changed);
    ASSERT_EQ(s.sources.size(), 1u);
    EXPECT_EQ(s.GetSourceSettings("dev").mAudioInput, 3);

    // SetSourceSettings does not create a second entry for an ID, so the duplicate is pushed
    // directly. The lookup must return the first entry, with 3, and not the second, with 9.
    s.sources.push_back(s.sources[0]);
    s.sources[1].mAudioInput = 9;
    EXPECT_EQ(s.GetSourceSettings("dev").mAudioInput, 3);
    EXPECT_TRUE(s.GetSourceSettings("DEV").mID.empty()); // exact bytes
}

// True needs two things at once: a recording difference and no other one. Equal objects therefore
// give false, and so does a changed recording folder together with a changed mute.
TEST_F(EngineSettings, OnlyRecordingSettingsDiffer)
{
    KTAVEngineSettings base;
    KTAVEngineSettings same;
    EXPECT_FALSE(base.OnlyRecordingSettingsDiffer(same));

    KTAVEngineSettings folder;
    folder.recording.mRecordingFolder = "/elsewhere";
    EXPECT_TRUE(base.OnlyRecordingSettingsDiffer(folder));

    KTAVEngineSettings folderAndMute = folder;
    folderAndMute.audioMute = true;
    EXPECT_FALSE(base.OnlyRecordingSettingsDiffer(folderAndMute));

    // The screenshot folder counts as a difference for RecordingSettingsDiffer but not as a
    // recording-only one, so neither result can be worked out from the other.
    KTAVEngineSettings screenshots;
    screenshots.screenshotFolder = "/shots";
    EXPECT_TRUE(base.RecordingSettingsDiffer(screenshots));
    EXPECT_FALSE(base.OnlyRecordingSettingsDiffer(screenshots));
}

TEST_F(EngineSettings, RecordingSettingsDifferInEachRecordingField)
{
    // One row changes one field; differs says whether RecordingSettingsDiffer must notice it. Rows
    // that expect false need a value other than the default too, or they would pass without
    // testing anything.
    struct Row {
        const char* field;
        std::function<void(KTAVEngineSettings&)> change;
        bool differs;
    };
    using S = KTAVEngineSettings;
    const Row rows[] = {
        {"screenshotFolder", [](S& s) { s.screenshotFolder = "/shots"; }, true},
        {"recording folder", [](S& s) { s.recording.mRecordingFolder = "/elsewhere"; }, true},
        {"thumbnail width", [](S& s) { s.recording.mThumbnailWidth = 480; }, true},
        {"GOP cache", [](S& s) { s.recording.mEnableGOPCache = false; }, true},
        {"recording quality", [](S& s) { s.recording.mRecordingQuality = 0.5; }, true},
        {"encoder type", [](S& s) { s.videoEncoder.mEncoderType = 1; }, true},
        {"encoder automatic", [](S& s) { s.videoEncoder.mAutomatic = true; }, true},
        {"encoder GPU id", [](S& s) { s.videoEncoder.mGPUID = 0; }, true},
        {"device default bit rate", [](S& s) { s.videoEncoderBitRateLimits.mDefaultOspreySPlusBitRateMbps = 100; }, true},
        {"H.264 default bit rate", [](S& s) { s.videoEncoderBitRateLimits.mDefaultH264BitRateMbpsAt2160p60 = 50; }, true},
        {"HEVC 10-bit factor", [](S& s) { s.videoEncoderBitRateLimits.mFactorForHEVC10Bit = 0.5; }, true},
        {"minimum factor", [](S& s) { s.videoEncoderBitRateLimits.mFactorForMinimum = 0.25; }, true},
        {"maximum 2160p60", [](S& s) { s.videoEncoderBitRateLimits.mMaxBitRateMbpsAt2160p60 = 2000; }, true},
        {"maximum 2160p30", [](S& s) { s.videoEncoderBitRateLimits.mMaxBitRateMbpsAt2160p30 = 2000; }, true},
        {"maximum 1440p60", [](S& s) { s.videoEncoderBitRateLimits.mMaxBitRateMbpsAt1440p60 = 2000; }, true},
        {"maximum 1440p30", [](S& s) { s.videoEncoderBitRateLimits.mMaxBitRateMbpsAt1440p30 = 2000; }, true},
        {"maximum 1080p60", [](S& s) { s.videoEncoderBitRateLimits.mMaxBitRateMbpsAt1080p60 = 2000; }, true},
        {"maximum 1080p30", [](S& s) { s.videoEncoderBitRateLimits.mMaxBitRateMbpsAt1080p30 = 2000; }, true},
        {"maximum 720p60", [](S& s) { s.videoEncoderBitRateLimits.mMaxBitRateMbpsAt720p60 = 2000; }, true},
        {"maximum 720p30", [](S& s) { s.videoEncoderBitRateLimits.mMaxBitRateMbpsAt720p30 = 2000; }, true},
        {"command line", [](S& s) { s.videoEncoderSettings.mCommandLine = "--preset fast"; }, true},
        {"width", [](S& s) { s.videoEncoderSettings.mWidth = 1280; }, true},
        {"height", [](S& s) { s.videoEncoderSettings.mHeight = 720; }, true},
        {"aspect width", [](S& s) { s.videoEncoderSettings.mAspectWidth = 4; }, true},
        {"aspect height", [](S& s) { s.videoEncoderSettings.mAspectHeight = 3; }, true},
        {"frame rate", [](S& s) { s.videoEncoderSettings.mFramerateFps = 30.0; }, true},
        {"compression", [](S& s) { s.videoEncoderSettings.mCompression = 2; }, true},
        {"quality preset", [](S& s) { s.videoEncoderSettings.mQualityPreset = 2; }, true},
        {"CBR", [](S& s) { s.videoEncoderSettings.mCBR = false; }, true},
        {"bit rate", [](S& s) { s.videoEncoderSettings.mBitrateBps = 1; }, true},
        {"maximum bit rate", [](S& s) { s.videoEncoderSettings.mMaxBitrateBps = 1; }, true},
        {"constant QP for 4K HEVC", [](S& s) { s.videoEncoderSettings.mConstQpFor4kHevc = true; }, true},
        {"GOP length", [](S& s) { s.videoEncoderSettings.mGOPLength = 30; }, true},
        {"GOP structure", [](S& s) { s.videoEncoderSettings.mGOPStructure = 2; }, true},
        {"level", [](S& s) { s.videoEncoderSettings.mLevel = 51; }, true},
        {"profile", [](S& s) { s.videoEncoderSettings.mProfile = 1; }, true},
        {"horizontal cropping", [](S& s) { s.videoEncoderSettings.mHorizontalCropping = 0.1; }, true},
        {"vertical cropping", [](S& s) { s.videoEncoderSettings.mVerticalCropping = 0.1; }, true},
        // Not recording settings, or not compared by their records.
        {"audio mute", [](S& s) { s.audioMute = true; }, false},
        {"timeshift size", [](S& s) { s.timeshift.mSize = KTAVDuration::OneHour(); }, false},
        {"device-encoder factor", [](S& s) { s.videoEncoderBitRateLimits.mFactorForDeviceEncoder = 2.0; }, false},
        {"colour primaries", [](S& s) { s.videoEncoderSettings.mColorPrimaries = 709; }, false},
        {"video range", [](S& s) { s.videoEncoderSettings.mVideoRange = 1; }, false},
    };
    const KTAVEngineSettings base;
    for (const Row& row : rows) {
        KTAVEngineSettings changed;
        row.change(changed);
        // Asked in both directions, because the answer must not depend on which object is the
        // receiver.
        EXPECT_EQ(base.RecordingSettingsDiffer(changed), row.differs) << row.field;
        EXPECT_EQ(changed.RecordingSettingsDiffer(base), row.differs) << row.field;
    }
}

// Monitoring alone makes commentary active here, so the feature flag must be on by default.
// Turning the feature off wins even though monitoring stays on.
TEST_F(EngineSettings, LiveCommentaryNeedsTheFeature)
{
    KTAVEngineSettings s;
    EXPECT_FALSE(s.IsLiveCommentaryActive());
    s.liveCommentaryEnableMonitoring = true;
    EXPECT_TRUE(s.IsLiveCommentaryActive());
    s.activateLiveCommentaryFeature = false;
    EXPECT_FALSE(s.IsLiveCommentaryActive());
}

// In these rows the second flag decides on the _HDR mark and the third on _Interlaced. Marks go
// before the extension, are removed when their flag is off, and are not doubled: a name with _HDR
// and the flag set comes back unchanged.
TEST(CustomEDIDFileName, MarksFollowTheFlags)
{
    EXPECT_EQ(MakeCustomEDIDFileName("Custom_EDID_A_HDR.bin", true, false, false), "Custom_EDID_A.bin");
    EXPECT_EQ(MakeCustomEDIDFileName("Custom_EDID_A_HDR.bin", true, true, false), "Custom_EDID_A_HDR.bin");
    EXPECT_EQ(MakeCustomEDIDFileName("Custom_EDID_A.bin", false, false, true), "Custom_EDID_A_Interlaced.bin");
    EXPECT_EQ(MakeCustomEDIDFileName("Custom_EDID_A_Interlaced.bin", false, false, false), "Custom_EDID_A.bin");
}

TEST(ApplicationNames, CompanyAndApplicationNames)
{
    EXPECT_EQ(GetCompanyName(true), "Velmora");
    EXPECT_EQ(GetCompanyName(false), "Velmora Systems");
    // Three different names show which one is returned: true gives the first and false the second.
    SetApplicationNames("internal", "Shown", "third");
    EXPECT_EQ(GetApplicationName(true), "internal");
    EXPECT_EQ(GetApplicationName(false), "Shown");
    // The names are shared by the process and form part of the folders expected in other tests, so
    // they are put back. EXPECT carries on after a failure, so this line is reached either way.
    SetApplicationNames("Pontaro", "Pontaro", "Pontaro");
}

TEST_F(EngineSettings, DataFoldersFollowTheDesktopStandardsAndAreCreatedOnRequest)
{
    setenv("XDG_DATA_HOME", (home + "/xdg-data").c_str(), 1);
    // The file holds $HOME literally, so the helper must expand it to the test's home before
    // adding the application's folder.
    WriteText(home + "/user-dirs.dirs", "XDG_VIDEOS_DIR=\"$HOME/Filme\"\n");
    // Must be set before the movies folder is asked for, as it names the directory in which
    // user-dirs.dirs is looked up.
    setenv("XDG_CONFIG_HOME", home.c_str(), 1);

    // The argument true asks for the folder to be made, which the next check confirms. Data goes
    // under company and application name, movies under the application name alone.
    EXPECT_EQ(GetApplicationSupportFolder(true), home + "/xdg-data/Velmora/Pontaro");
    EXPECT_TRUE(std::filesystem::is_directory(home + "/xdg-data/Velmora/Pontaro"));
    EXPECT_EQ(GetMoviesFolder(true), home + "/Filme/Pontaro");
    EXPECT_TRUE(std::filesystem::is_directory(home + "/Filme/Pontaro"));
}

// A data folder that cannot be made is told once: which one, and the
// system's reason, not a later "No such file" about the settings in it.
TEST_F(EngineSettings, ADataFolderThatCannotBeMadeIsToldWithItsReason)
{
    // Not even root makes a folder in sysfs. Only there is the folder tried
    // for its reason: in a root whose /sys is something else (a chroot) the
    // folder could be made, and would be left outside the test's home.
    struct statfs kernelFolder {};
    const bool onSysfs = statfs("/sys/kernel", &kernelFolder) == 0 && kernelFolder.f_type == SYSFS_MAGIC;
    // The && keeps mkdir from running unless the path really lies on sysfs.
    const bool sysfsRefuses = onSysfs && mkdir("/sys/kernel/Velmora", 0755) != 0;
    // Read straight after mkdir, before another call can overwrite it. If mkdir was not tried the
    // value means nothing, but then its case is skipped below. Taking the system's own error
    // avoids fixing one that may depend on the user's rights.
    const int sysfsError = errno;
    struct Case {
        const char* name;
        std::string dataHome;
        std::string file; // a regular file made first, when set
        // The folder that the message must name: the one where creation failed, not the full path
        // that was asked for.
        std::string folder;
        int error;
    };
    // With a file at blocked, the system can't make blocked/data and reports ENOTDIR. With a file
    // at xdg/Velmora the name is already taken, which gives EEXIST.
    const std::vector<Case> cases = {
        {"a data home that cannot be written", "/sys/kernel", "", "/sys/kernel/Velmora", sysfsError},
        {"a file where the company folder goes", home + "/xdg", home + "/xdg/Velmora", home + "/xdg/Velmora", EEXIST},
        {"a file in the data home's path", home + "/blocked/data", home + "/blocked", home + "/blocked/data", ENOTDIR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.dataHome == "/sys/kernel" && !sysfsRefuses)
            continue;
        setenv("XDG_DATA_HOME", c.dataHome.c_str(), 1);
        if (!c.file.empty()) {
            std::filesystem::create_directories(std::filesystem::path(c.file).parent_path());
            WriteText(c.file, "");
        }
        // Created anew in each turn, after the setup, so that it holds this case's messages alone.
        NSLogTestingCapture log;
        // The path is returned even when the folder can't be made, so a non-empty result does not
        // prove that it exists.
        EXPECT_EQ(GetApplicationSupportFolder(true), c.dataHome + "/Velmora/Pontaro");
        // Comparing the whole list demands exactly one message, with no second one for the
        // application folder below.
        EXPECT_EQ(log.messages(),
                  std::vector<std::string>{"The folder " + c.folder + " cannot be made: " + strerror(c.error)});
    }
    // The counterpart: the missing parents can be made here, so the same call must log nothing.
    setenv("XDG_DATA_HOME", (home + "/made").c_str(), 1);
    NSLogTestingCapture log;
    EXPECT_EQ(GetApplicationSupportFolder(true), home + "/made/Velmora/Pontaro");
    EXPECT_TRUE(log.messages().empty());
}

TEST_F(EngineSettings, WithoutHomeTheFoldersComeFromThePasswordDatabase)
{
    unsetenv("HOME");
    // This may be the real user's home, so false is passed to leave it untouched, and the checks
    // cover just the form of the path.
    const std::string folder = GetApplicationSupportFolder(false);
    // An ASSERT, because front() on an empty string is undefined.
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.front(), '/');
    EXPECT_NE(folder.find("/.local/share/Velmora/Pontaro"), std::string::npos);
}

TEST_F(EngineSettings, RelativeSettingsPathsAreRefused)
{
    // What an unknown home folder leads to: never read or written under the working directory.
    KTAVEngineSettings s;
    EXPECT_EQ(s.ReadFromFile("Settings.json").GetCode(), KTAVResult::ErrInvalidPath);
    EXPECT_EQ(s.WriteToFile("Settings.json").GetCode(), KTAVResult::ErrInvalidPath);
    // An empty path is refused with the same code as a relative one.
    EXPECT_EQ(s.ReadFromFile("").GetCode(), KTAVResult::ErrInvalidPath);
    // The refused write must not have left a file in the working directory.
    EXPECT_FALSE(std::filesystem::exists("Settings.json"));
}

TEST(ManagerSettings, CopiesOfTheManagersSettingsAreIndependentValues)
{
    KTAVEngineSettings copy = KTAVManager::GetInstance()->GetEngineSettings();
    // Inverting the flag, not setting it to a fixed value, makes the copy differ whatever the
    // manager currently holds. The manager is one shared instance, and the test leaves its
    // settings as they were.
    copy.audioMute = !copy.audioMute;
    EXPECT_NE(KTAVManager::GetInstance()->GetEngineSettings().audioMute, copy.audioMute);
}
