// The engine manager's start-up, its settings and their file, settings
// changes under a running timeshift, the teardown and the temporary files.

#include "engine/buffers/KTAVMemoryPoolGPU.h"
#include "engine/buffers/KTAVMemoryPoolRAM.h"
#include "engine/manager/KTAVTimeshiftInformation.h"
#include "portable-core/files/NoxFile.h"
#include "tests/engine/manager/KTAVManagerTest.h"
#include "tests/support/KTAVTestPipeline.h"
#include "tests/support/KTAVTestUnits.h"
#include "tests/support/TestWaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>

namespace {

// The values the timeshift state took, in order.
class StateObserver : public KVObserver {
public:
    void UpdateObserver(const std::string& /*key*/, KTAVPropertyKVPair pair, KVCProperty* /*property*/) override
    {
        states.push_back(pair.value.intValue);
    }
    std::vector<int64_t> states;
};

// Adds a settings listener and a settings file in the test's own folder. Tests that need them call
// LoadSettings; the others run without either.
class KTAVManagerLifeTest : public KTAVManagerTest {
protected:
    void TearDown() override
    {
        // Runs after every test, also after those that never added the listener, so removing an
        // unknown one must do no harm.
        mManager->RemoveSettingsNotificationHandler(mListener);
        KTAVManagerTest::TearDown();
    }

    std::string SettingsPath() const { return mHome.Path("Settings.json"); }

    std::string ReadFile(const std::string& path)
    {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // A settings file in the test folder and a listener on the settings.
    void LoadSettings()
    {
        // The folder is new, so the load reports a missing file, which counts as success. The
        // listener is added afterwards and therefore counts only the changes a test makes. A
        // failed ASSERT leaves this helper, not the test that called it.
        ASSERT_EQ(mManager->LoadEngineSettings(mHome.GetPath()).GetCode(), KTAVResult::OkFileNotFound);
        mManager->AddSettingsNotificationHandler(mListener);
    }

    std::shared_ptr<KTAVTestSettingsListener> mListener = std::make_shared<KTAVTestSettingsListener>();
};

TEST_F(KTAVManagerLifeTest, InitWithoutGPUMakesOnlyTheRAMPoolAndListensToTheSubjects)
{
    // No GPU at all, together with an empty bundle: both optional parts of the start-up are
    // missing at once.
    MTLSoftwareGPUTesting::SetDevices({});
    UseTestBundle();
    auto subject = AddSubject("USB");
    EXPECT_FALSE(mManager->IsInitialized());
    // Without the resource bundle the platform hook's ErrNotFound is the answer.
    EXPECT_EQ(mManager->Init().GetCode(), KTAVResult::ErrNotFound);
    // Init reports the failure but still finishes its work: the manager counts as initialised,
    // with its RAM pool and device handler in place.
    EXPECT_TRUE(mManager->IsInitialized());
    ASSERT_NE(mManager->GetMemoryPoolRAM(), nullptr);
    EXPECT_EQ(mManager->GetMemoryPoolRAM()->GetName(), "MEMPOOL RAM");
    EXPECT_EQ(mManager->GetMemoryPoolGPU(0), nullptr);
    EXPECT_TRUE(mManager->GetDeviceChangeHandler().IsInitialized());
    // The manager listens on the internal list, apart from the public one that outside observers
    // join.
    EXPECT_EQ(subject->ObserverCount(true), 1u);
}

TEST_F(KTAVManagerLifeTest, InitMakesAPoolPerGPUAndTheRecordingFolderWithItsMonitor)
{
    // The numbers 1 and 2 are the IDs under which the pools are looked up and named below. ID 0
    // belongs to neither device and finds no pool; there is no fallback to the first GPU.
    MTLSoftwareGPUTesting::SetDevices({{"First GPU", 1, true, "AMDRadeon", true}, {"Second GPU", 2, true, "", true}});
    // The program's own resource bundle holds the capabilities file.
    EXPECT_EQ(mManager->Init().GetCode(), KTAVResult::Ok);
    ASSERT_NE(mManager->GetMemoryPoolGPU(1), nullptr);
    ASSERT_NE(mManager->GetMemoryPoolGPU(2), nullptr);
    EXPECT_EQ(mManager->GetMemoryPoolGPU(1)->GetName(), "MEMPOOL GPU 1 - First GPU");
    EXPECT_EQ(mManager->GetMemoryPoolGPU(2)->GetName(), "MEMPOOL GPU 2 - Second GPU");
    EXPECT_EQ(mManager->GetMemoryPoolGPU(0), nullptr);
    const std::string folder = mManager->GetEngineSettings().recording.mRecordingFolder;
    EXPECT_TRUE(NoxFile_DirectoryExists(folder));
    // The folder is made and watched by Init itself, as nothing else in this test touches it.
    EXPECT_EQ(mRecording.mMonitoredFolder, folder);
}

TEST_F(KTAVManagerLifeTest, LoadWritesTheDefaultsOnAFirstStartAndReadsThemLater)
{
    EXPECT_EQ(mManager->LoadEngineSettings(mHome.GetPath()).GetCode(), KTAVResult::OkFileNotFound);
    EXPECT_TRUE(NoxFile_Exists(SettingsPath()));
    // The first call wrote the defaults, so the same call now finds a file and returns plain Ok.
    EXPECT_EQ(mManager->LoadEngineSettings(mHome.GetPath()).GetCode(), KTAVResult::Ok);
    // A damaged file is reported and the settings stay as they were.
    std::ofstream(SettingsPath()) << "{ not json";
    EXPECT_FALSE(mManager->LoadEngineSettings(mHome.GetPath()).Succeeded());
}

TEST_F(KTAVManagerLifeTest, EqualSettingsAreNeitherToldSavedNorTimeshifted)
{
    LoadSettings();
    // With the file gone, its return would give away a save. The timeshift state set next serves
    // the same purpose: a restart of the timeshift would change the 2.
    NoxFile_Delete(SettingsPath());
    mManager->GetTimeshiftInformation()->SetTimeshiftState(2, true);
    EXPECT_EQ(mManager->SetEngineSettings(mManager->GetEngineSettings(), true, true).GetCode(),
              KTAVResult::OkNoDataChanged);
    EXPECT_FALSE(NoxFile_Exists(SettingsPath()));
    EXPECT_EQ(mListener->count, 0);
    EXPECT_EQ(mManager->GetTimeshiftInformation()->GetTimeshiftState(), 2);
}

TEST_F(KTAVManagerLifeTest, AChangeIsStoredToldAndSaved)
{
    LoadSettings();
    KTAVEngineSettings settings = mManager->GetEngineSettings();
    settings.maxPreviewFramerateFps = 25.0;
    EXPECT_EQ(mManager->SetEngineSettings(settings, true, true).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(mManager->GetEngineSettings().maxPreviewFramerateFps, 25.0);
    // Listeners are told on another thread, so the test has to wait. The listener stores its
    // thread before it raises the count, so once the count is 1 the thread read on the next line
    // is set.
    EXPECT_TRUE(TestWaitUntil([&] { return mListener->count == 1; }));
    EXPECT_NE(mListener->Thread(), std::this_thread::get_id());
    KTAVEngineSettings read;
    // Reads the file into a separate object, so the value comes from the disk and not from the
    // manager's memory.
    ASSERT_EQ(read.ReadFromFile(SettingsPath()).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(read.maxPreviewFramerateFps, 25.0);
}

TEST_F(KTAVManagerLifeTest, AnEncoderChangeWithoutTimeshiftIsToldAsAskedAndAssignsTheGPU)
{
    mManager->Init();
    LoadSettings();
    auto pipeline = std::make_shared<KTAVTestPipeline>();
    ASSERT_TRUE(mManager->RegisterUnit(pipeline).Succeeded());
    KTAVEngineSettings settings = mManager->GetEngineSettings();
    // Flipping the flag makes a real change whatever the default is.
    settings.videoEncoder.mAutomatic = !settings.videoEncoder.mAutomatic;
    EXPECT_EQ(mManager->SetEngineSettings(settings, true, false).GetCode(), KTAVResult::Ok);
    EXPECT_TRUE(TestWaitUntil([&] { return mListener->count == 1; }));
    EXPECT_NE(mListener->Thread(), std::this_thread::get_id());
    EXPECT_EQ(mManager->GetTimeshiftInformation()->GetTimeshiftState(), 0);
    std::shared_ptr<KTAVGPUInterface> gpu;
    // The test never assigns a GPU itself; the pipeline has one because the encoder settings
    // changed.
    EXPECT_TRUE(pipeline->GetGPU(&gpu).Succeeded());
}

TEST_F(KTAVManagerLifeTest, ResetKeepsTheFoldersAndTheDefaultEncoderWithoutEncoders)
{
    LoadSettings();
    KTAVEngineSettings settings = mManager->GetEngineSettings();
    const KTAVEngineSettings defaults;
    // Both values are set relative to the defaults, so they differ from them and the reset has
    // something to undo.
    settings.maxPreviewFramerateFps = defaults.maxPreviewFramerateFps + 5.0;
    settings.videoEncoder.mEncoderType = defaults.videoEncoder.mEncoderType + 1;
    ASSERT_TRUE(mManager->SetEngineSettings(settings, false, false).Succeeded());
    EXPECT_EQ(mManager->ResetEngineSettings().GetCode(), KTAVResult::Ok);
    const KTAVEngineSettings reset = mManager->GetEngineSettings();
    EXPECT_EQ(reset.maxPreviewFramerateFps, defaults.maxPreviewFramerateFps);
    EXPECT_EQ(reset.videoEncoder.mEncoderType, defaults.videoEncoder.mEncoderType);
    // The folders came from the load and are not part of the reset. The check for a non-empty
    // folder below makes sure that two empty strings are not what compares equal.
    EXPECT_EQ(reset.tmpFolder, settings.tmpFolder);
    EXPECT_EQ(reset.logFolder, settings.logFolder);
    EXPECT_FALSE(reset.tmpFolder.empty());
}

TEST_F(KTAVManagerLifeTest, ResetTakesTheFirstUsableEncodersChoice)
{
    LoadSettings();
    KTAVVideoEncoderDescriptor encoder;
    encoder.mEncoderType = 6;
    encoder.mAutomatic = true;
    encoder.mGPUID = 7;
    // Two encoders are on offer and the second is a default descriptor, so finding 6, true and 7
    // in the settings shows that the first one was taken.
    KTAVManagerTesting::SetAvailableVideoEncoders({encoder, KTAVVideoEncoderDescriptor()});
    EXPECT_TRUE(mManager->ResetEngineSettings().Succeeded());
    const KTAVVideoEncoderSelector choice = mManager->GetEngineSettings().videoEncoder;
    EXPECT_EQ(choice.mEncoderType, 6);
    EXPECT_TRUE(choice.mAutomatic);
    EXPECT_EQ(choice.mGPUID, 7u);
}

TEST_F(KTAVManagerLifeTest, TeardownPausesDeinitialisesAndReleasesEveryUnitThenWritesTheSettings)
{
    mManager->Init();
    LoadSettings();
    auto pipeline = std::make_shared<KTAVTestPipeline>();
    auto sink = std::make_shared<KTAVTestSink>("sink");
    auto filter = std::make_shared<KTAVTestFilter>("filter");
    for (const KTAVUnitPtr& unit : std::vector<KTAVUnitPtr>{pipeline, sink, filter})
        ASSERT_TRUE(mManager->RegisterUnit(unit).Succeeded());
    // The pipeline is left out on purpose of the Init calls: it only has a running state stored,
    // and the teardown must bring it back to uninitialised like the other two.
    ASSERT_TRUE(sink->Init().Succeeded());
    ASSERT_TRUE(filter->Init().Succeeded());
    pipeline->StoreUnitState(KTAVUnitStateRunning);
    // Deleted so that the file found at the end can only have been written by the teardown.
    NoxFile_Delete(SettingsPath());
    // The fixture's TearDown makes the same call again afterwards, so tearing down twice in a row
    // has to work.
    KTAVManagerTesting::TearDownAndReset();
    EXPECT_FALSE(mManager->IsInitialized());
    EXPECT_TRUE(mManager->GetAllUnits().empty());
    // The test's own shared pointers keep the units alive after the manager has let go of them, so
    // their final state can still be read.
    for (const KTAVUnitPtr& unit : std::vector<KTAVUnitPtr>{pipeline, sink, filter})
        EXPECT_EQ(unit->GetUnitState(), KTAVUnitStateUninitialized) << unit->GetFriendlyName();
    EXPECT_EQ(mManager->GetMemoryPoolGPU(0), nullptr);
    EXPECT_FALSE(mManager->GetDeviceChangeHandler().IsInitialized());
    EXPECT_TRUE(mRecording.mMonitoredFolder.empty());
    EXPECT_TRUE(NoxFile_Exists(SettingsPath()));
}

TEST_F(KTAVManagerLifeTest, TeardownOfAManagerNeverInitialisedGoesOn)
{
    auto sink = std::make_shared<KTAVTestSink>("sink");
    ASSERT_TRUE(mManager->RegisterUnit(sink).Succeeded());
    // There are no pools, handler or monitor to stop here, but the unit registered before any Init
    // must still be released.
    KTAVManagerTesting::TearDownAndReset();
    EXPECT_TRUE(mManager->GetAllUnits().empty());
    EXPECT_FALSE(mManager->IsInitialized());
}

TEST_F(KTAVManagerLifeTest, TemporaryFilesAndTimeshiftFilesGoOtherFilesStay)
{
    LoadSettings();
    const KTAVEngineSettings settings = mManager->GetEngineSettings();
    const std::string& recordings = settings.recording.mRecordingFolder;
    // The manager is not initialised in this test, so the recording folder has to be made by hand.
    ASSERT_TRUE(NoxFile_CreateDirectory(recordings, true));
    ASSERT_TRUE(NoxFile_CreateDirectory(settings.tmpFolder + "/kept folder", true));
    // In the temporary folder every plain file goes, whatever its name. In the recording folder
    // the name decides: "old_Tidebank_2.mp4" goes too, so the mark counts anywhere in the name,
    // and only "clip.mp4" has none.
    for (const std::string& path :
         {settings.tmpFolder + "/a.tmp", settings.tmpFolder + "/b", recordings + "/_Tidebank.mp4",
          recordings + "/old_Tidebank_2.mp4", recordings + "/_Timeshift.mp4", recordings + "/clip.mp4"})
        std::ofstream(path) << "x";
    EXPECT_EQ(mManager->DeleteTemporaryFiles().GetCode(), KTAVResult::Ok);
    std::vector<std::string> left;
    NoxFile_ListDirectory(recordings, left, false);
    EXPECT_EQ(left, std::vector<std::string>{"clip.mp4"});
    left.clear();
    NoxFile_ListDirectory(settings.tmpFolder, left, false);
    // The listing leaves out folders, so it is empty although "kept folder" is still there, as the
    // next line checks.
    EXPECT_TRUE(left.empty());
    EXPECT_TRUE(NoxFile_DirectoryExists(settings.tmpFolder + "/kept folder"));
    // Nothing left to delete is no failure.
    EXPECT_EQ(mManager->DeleteTemporaryFiles().GetCode(), KTAVResult::Ok);
}

TEST_F(KTAVManagerLifeTest, AllowingAllDevicesLoadsAnEmptyDatabaseAndMarksTheSourceList)
{
    // Builds the source list once while no device is present, so the later call would have an old
    // list to return.
    mManager->GetAvailableSources(0, 0, false);
    // A failed load leaves the database empty, yet the permission is still passed on to the device
    // layer.
    mDevices.mLoadResult = KTAVResult::ErrNotFound;
    mManager->SetAllowAllDevices(true);
    EXPECT_TRUE(mDevices.mAllowAll);
    ASSERT_EQ(mDevices.mLoadedFolders.size(), 1u);
    EXPECT_EQ(mDevices.mLoadedFolders[0], "");
    // The next plain call rebuilds: a device plugged meanwhile shows up.
    mDevices.SetUSBDevices({KTAVSourceDescriptor(11, 1, "capture", "usb://1", "")});
    // No refresh is asked for, so the one capture device can only show up because the list was
    // marked as outdated.
    EXPECT_EQ(mManager->GetAvailableSources(11, 0, false).size(), 1u);
}

} // namespace
