#pragma once

// Recordings for the recording helper's tests: one H.264 + AAC recording and
// one audio clip written by the MP4 writer once per process and copied where a test wants
// them, with a metadata record written in; engine settings with a chosen
// layout and log folder; the helper pointed at a fresh recordings folder.

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "engine/containers/KTAVRecordingLibraryInterface.h"
#include "engine/containers/MP4MetaData.h"
#include "engine/manager/KTAVManager.h"
#include "engine/recording/KTAVRecordingHelper.h"
#include "engine/units/KTAVEngineSettingsProviderInterface.h"
#include "portable-core/files/NoxFile.h"
#include "portable-core/logging/RelayLogging.h"
#include "tests/support/CTestMediaTools.h"
#include "tests/support/CTestSavedEnvironment.h"
#include "tests/support/CTestTemporaryFolder.h"
#include "tests/support/containers/CTestMP4Writer.h"

class CRecordingHelperSettings : public KTAVEngineSettingsProviderInterface {
public:
    KTAVEngineSettings GetEngineSettings() const override {
        std::lock_guard<std::mutex> lock(mMutex);
        return mSettings;
    }
    void Set(const KTAVEngineSettings& settings) {
        std::lock_guard<std::mutex> lock(mMutex);
        mSettings = settings;
    }

private:
    mutable std::mutex mMutex;
    KTAVEngineSettings mSettings;
};

// Keeps the lines the helper logs.
class CRecordingHelperLog : public CRelayLogger {
public:
    int Relay(const char* origin, int, const char* text, int length) override {
        std::lock_guard<std::mutex> lock(mMutex);
        if (std::string(origin) == "KTAVRecordingHelper") mLines.emplace_back(text, static_cast<size_t>(length));
        return length;
    }
    std::vector<std::string> Lines() {
        std::lock_guard<std::mutex> lock(mMutex);
        return mLines;
    }

private:
    std::mutex mMutex;
    std::vector<std::string> mLines;
};

class RecordingHelperTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
        tzset();
        ASSERT_TRUE(NoxFile_CreateDirectory(Recordings(), true));
        ASSERT_TRUE(NoxFile_CreateDirectory(Logs(), true));
        SetLayout(true);
        // The manager installs its own settings when it is first made, which the
        // MP4 writer of the recordings can do in the middle of a test; made
        // here, it leaves the test's settings in place.
        KTAVManager::GetInstance();
        KTAVEngineSettingsProviderInterface::Install(&mSettings);
        Helper().StartFileMonitor(Recordings());
        Helper().SetClockForTesting(0);
        SetGlobalRelayLogger(mPreviousLogger, CRelayLoggerPtr(mLog.get()));
    }
    void TearDown() override {
        CRelayLoggerPtr installed;
        SetGlobalRelayLogger(installed, mPreviousLogger);
        Helper().StopFileMonitor();
        Helper().SetLibraryDirty(true);
        KTAVEngineSettingsProviderInterface::Install(nullptr);
        mSavedZone.reset();
        tzset();
    }

    static KTAV_Recording::KTAVRecordingHelper& Helper() { return KTAV_Recording::KTAVRecordingHelper::GetInstance(); }

    void SetLayout(bool library, int32_t projectMask = 2) {
        KTAVEngineSettings settings;
        settings.activateNewLibraryStructure = library;
        settings.createProjectFile = projectMask;
        settings.logFolder = Logs();
        mSettings.Set(settings);
    }

    std::string Recordings() const { return mFolder.Path("rec"); }
    std::string Logs() const { return mFolder.Path("logs"); }

    static KTAV_Recording::KTAVRecordingMetaData Record(const std::string& game, const std::string& title,
                                                        const std::string& id, int32_t clip = 0, int32_t type = 0) {
        KTAV_Recording::KTAVRecordingMetaData m;
        m.mContent.mGame = game;
        m.mContent.mTitle = title;
        m.mMisc.mRecordingID = id;
        m.mFile.mClipNumber = clip;
        m.mFile.mClipContentType = type;
        m.mFile.mCreationDate = 1588329045;
        return m;
    }

    // A copy of the assembled recording (".m4a": the audio clip) at path with
    // the record written into it (and its side file in the library layout).
    void MakeRecording(const std::string& path, const KTAV_Recording::KTAVRecordingMetaData& record) {
        const bool audio = NoxFile_GetExtension(path) == ".m4a";
        ASSERT_TRUE(NoxFile_CreateDirectory(NoxFile_GetDirectory(path), true));
        ASSERT_TRUE(NoxFile_CopyFile(Assembled(audio), path));
        KTAV_Recording::KTAVRecordingMetaData copy(record);
        copy.mFile.mLocation = path;
        ASSERT_TRUE(KTAV_MP4::WriteMetaDataMP4(path, copy, true).Succeeded()) << path;
    }

    static std::string Text(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void WriteText(const std::string& path, const std::string& text) {
        NoxFile_CreateDirectory(NoxFile_GetDirectory(path), true);
        std::ofstream(path, std::ios::binary) << text;
    }

    // The files under the recordings folder, relative, sorted.
    std::vector<std::string> Tree() const {
        std::vector<std::string> names;
        NoxFile_ListFilesRecursive(Recordings(), names, false, "");
        std::sort(names.begin(), names.end());
        return names;
    }

    CTestTemporaryFolder mFolder{"recording-helper"};
    CRecordingHelperSettings mSettings;
    CCountedPtr<CRecordingHelperLog> mLog{new CRecordingHelperLog};

private:
    static std::string Assembled(bool audioOnly) {
        static CTestTemporaryFolder sFolder("recording-helper-sources");
        static std::once_flag sOnce;
        std::call_once(sOnce, [] {
            CTestMP4Writer::Recording av;
            av.video = CTestMediaTools::FixturePath("h264_720p50_baseline.264");
            av.audio = CTestMediaTools::FixturePath("aac_48k_stereo.aac");
            CTestMP4Writer::WriteRecording(sFolder.Path("av.mp4"), av);
            CTestMP4Writer::Recording a;
            a.audio = av.audio;
            a.trackSelection = 3;
            CTestMP4Writer::WriteRecording(sFolder.Path("a.m4a"), a);
        });
        return sFolder.Path(audioOnly ? "a.m4a" : "av.mp4");
    }

    CRelayLoggerPtr mPreviousLogger;
    std::unique_ptr<CTestSavedEnvironment> mSavedZone =
        std::make_unique<CTestSavedEnvironment>(std::initializer_list<const char*>{"TZ"});
};
