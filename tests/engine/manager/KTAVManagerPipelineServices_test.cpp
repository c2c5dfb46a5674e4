// The manager's operations that the pipelines call: settings changes with
// saving, the canvas, the encoder list, the GPU-vendor encoder types and the
// main source of a pipeline.

#include "engine/manager/KTAVManager.h"
#include "engine/manager/testing/KTAVManagerTesting.h"
#include "portable-core/JSON/TJSON.h"
#include "tests/support/CTestTemporaryFolder.h"
#include "tests/support/KTAVTestPipeline.h"
#include "tests/support/KTAVTestSourceUnits.h"
#include "tests/support/TestWaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>

namespace {

// Records the last rate, the calling thread and the number of calls. The count is raised last: the
// thread ID is a plain field, and a test that has seen the atomic count change may then read it
// from another thread.
class CountingListener : public KTAVSettingsNotificationInterface {
public:
    void NotifySettingsChanged(const KTAVEngineSettings& settings) override
    {
        lastRate = settings.maxPreviewFramerateFps;
        thread = std::this_thread::get_id();
        ++count;
    }
    std::atomic<int> count{0};
    std::atomic<double> lastRate{0.0};
    std::thread::id thread;
};

class KTAVManagerPipelineServicesTest : public KTAVManagerUnitsTest {
protected:
    // The settings belong to a manager shared between tests, so a copy is kept for TearDown. The
    // file path is moved into a temporary folder before a test can save anything.
    void SetUp() override
    {
        KTAVManagerUnitsTest::SetUp();
        mSaved = std::make_unique<KTAVEngineSettings>(mManager->GetEngineSettings());
        KTAVManagerTesting::SetSettingsFilePath(mFolder.Path("Settings.json"));
    }
    // The listener goes first, so that restoring the settings is not told to it. The restore asks
    // for no saving and comes before the testing overrides are reset.
    void TearDown() override
    {
        mManager->RemoveSettingsNotificationHandler(mListener);
        mManager->SetEngineSettings(*mSaved, false, false);
        KTAVManagerTesting::Reset();
        KTAVManagerUnitsTest::TearDown();
    }

    // Works on a copy, so the manager changes only when a test passes the result to
    // SetEngineSettings().
    KTAVEngineSettings WithRate(double rate)
    {
        KTAVEngineSettings settings = mManager->GetEngineSettings();
        settings.maxPreviewFramerateFps = rate;
        return settings;
    }

    KTAVManager* mManager = KTAVManager::GetInstance();
    CTestTemporaryFolder mFolder{"manager-services"};
    // A pointer, because the copy can be taken only once the base fixture has been set up.
    std::unique_ptr<KTAVEngineSettings> mSaved;
    std::shared_ptr<CountingListener> mListener = std::make_shared<CountingListener>();
};

TEST_F(KTAVManagerPipelineServicesTest, UnchangedSettingsAreNeitherToldNorSaved)
{
    mManager->AddSettingsNotificationHandler(mListener);
    // The second argument asks for listeners to be told on another thread, the third for saving.
    // Saving is asked for here, yet equal settings end the call before any file is written.
    EXPECT_EQ(mManager->SetEngineSettings(mManager->GetEngineSettings(), false, true).GetCode(),
              KTAVResult::OkNoDataChanged);
    EXPECT_EQ(mListener->count, 0);
    TJSON json;
    EXPECT_FALSE(TJSONReadFile(mFolder.Path("Settings.json"), json));
}

TEST_F(KTAVManagerPipelineServicesTest, ChangedSettingsAreStoredToldAndSaved)
{
    mManager->AddSettingsNotificationHandler(mListener);
    EXPECT_EQ(mManager->SetEngineSettings(WithRate(25.0), false, true).GetCode(), KTAVResult::Ok);
    // Told on the calling thread before the call returned.
    EXPECT_EQ(mListener->count, 1);
    EXPECT_EQ(mListener->thread, std::this_thread::get_id());
    EXPECT_EQ(mManager->GetEngineSettings().maxPreviewFramerateFps, 25.0);

    // Read into a fresh object, so the rate can only have come from the file.
    KTAVEngineSettings read;
    EXPECT_EQ(read.ReadFromFile(mFolder.Path("Settings.json")).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(read.maxPreviewFramerateFps, 25.0);
}

TEST_F(KTAVManagerPipelineServicesTest, NotifyTellsTheListenersOnAThreadOfTheirOwn)
{
    mManager->AddSettingsNotificationHandler(mListener);
    EXPECT_EQ(mManager->SetEngineSettings(WithRate(24.0), true, false).GetCode(), KTAVResult::Ok);
    // The call may return before the listener has run, so the test waits for the count before it
    // reads the other fields.
    ASSERT_TRUE(TestWaitUntil([&] { return mListener->count == 1; }));
    EXPECT_EQ(mListener->lastRate, 24.0);
    EXPECT_NE(mListener->thread, std::this_thread::get_id());
    // Not saved.
    TJSON json;
    EXPECT_FALSE(TJSONReadFile(mFolder.Path("Settings.json"), json));
}

// A change that cannot be saved still holds and is told, and answers a
// success that says what was not done: a pipeline storing its encoder
// choice as it starts goes on.
TEST_F(KTAVManagerPipelineServicesTest, AChangeThatCannotBeSavedIsKeptToldAndReportedAsIncomplete)
{
    // An ordinary file named "blocked" stands where the second case needs a folder, so nothing can
    // be created below it.
    std::ofstream(mFolder.Path("blocked"));
    const std::pair<const char*, std::string> cases[] = {
        {"no settings file", ""},
        {"a folder that cannot be written", mFolder.Path("blocked") + "/Settings.json"},
    };
    mManager->AddSettingsNotificationHandler(mListener);
    // The rate rises to 30 and then 31, so each case is a real change; an equal rate would answer
    // OkNoDataChanged and never reach the saving.
    double rate = 29.0;
    for (const auto& [name, path] : cases) {
        SCOPED_TRACE(name);
        KTAVManagerTesting::SetSettingsFilePath(path);
        rate += 1.0;
        // The listener stays registered over both cases, so each one is measured from the count it
        // starts with.
        const int told = mListener->count;
        const KTAVResult result = mManager->SetEngineSettings(WithRate(rate), false, true);
        EXPECT_EQ(result.GetCode(), KTAVResult::OkButIncomplete);
        EXPECT_NE(result.GetMessage().find("not saved"), std::string::npos) << result.GetMessage();
        EXPECT_NE(result.GetMessage().find(path), std::string::npos) << result.GetMessage();
        EXPECT_EQ(mManager->GetEngineSettings().maxPreviewFramerateFps, rate);
        EXPECT_EQ(mListener->count, told + 1);
    }
}

TEST_F(KTAVManagerPipelineServicesTest, CanvasComesFromTheSettingsUnlessATestSetsTheRate)
{
    KTAVEngineSettings settings = WithRate(50.0);
    settings.maxPreviewResolution = {1280, 720};
    mManager->SetEngineSettings(settings, false, false);
    EXPECT_EQ(mManager->GetCanvasFramerate(nullptr, false), 50.0);
    EXPECT_EQ(mManager->GetCanvasSize(nullptr), (KTCSizeInteger{1280, 720}));
    // A rate of 0.0 is a real override and not the lack of one; std::nullopt is what hands the
    // rate back to the settings, here 50.
    KTAVManagerTesting::SetCanvasFramerate(0.0);
    EXPECT_EQ(mManager->GetCanvasFramerate(nullptr, true), 0.0);
    KTAVManagerTesting::SetCanvasFramerate(std::nullopt);
    EXPECT_EQ(mManager->GetCanvasFramerate(nullptr, false), 50.0);
}

TEST_F(KTAVManagerPipelineServicesTest, EncoderListIsEmptyUntilEncodersExist)
{
    EXPECT_TRUE(mManager->GetAvailableVideoEncoders().empty());
    KTAVVideoEncoderDescriptor encoder;
    encoder.mEncoderType = 6;
    encoder.mGPUID = 0;
    KTAVManagerTesting::SetAvailableVideoEncoders({encoder});
    const auto list = mManager->GetAvailableVideoEncoders();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].mEncoderType, 6);
    // The test sets neither the unit kind nor the filter type, yet a listed encoder has to carry
    // both.
    EXPECT_EQ(list[0].mUnitKind, KTAVUnitKindFilter);
    EXPECT_EQ(list[0].mFilterType, 5);
}

TEST_F(KTAVManagerPipelineServicesTest, MainSourceIsTheOwnedMainUsageSourceThatNoSourceOwns)
{
    auto owner = std::make_shared<KTAVTestPipeline>();
    owner->SetFriendlyName("pipeline");
    auto other = std::make_shared<KTAVTestPipeline>();
    ASSERT_TRUE(mManager->RegisterUnit(owner).Succeeded());
    ASSERT_TRUE(mManager->RegisterUnit(other).Succeeded());
    // A pipeline without a main source gives a descriptor with source type 0, not an error.
    EXPECT_EQ(mManager->GetMainSourceDescriptor(owner->GetObjectID()).mSourceType, 0);

    // Creates a source of the given type and usage owned by the given unit, and returns it so that
    // it can own another one in turn.
    auto create = [&](int32_t type, int32_t usage, const KTAVUnitPtr& by) {
        KTAVUnitPtr unit;
        EXPECT_TRUE(mManager->CreateSource({type, usage}, unit, by, false).Succeeded());
        return unit;
    };
    // Makes source type 7 creatable for as long as this object lives, so it has to stand before
    // the first create() and stay in scope until the end.
    auto scoped = KTAVScopedUnitType::Source(7, [](KTAVSourceCreationDescriptor descriptor) {
        return std::shared_ptr<KTAVSource>(
            std::make_shared<KTAVTestPullSource>("Source", descriptor, 1, true, false));
    });
    create(7, 1, other);             // another pipeline's
    create(7, 2, owner);             // not a main source
    KTAVUnitPtr composite = create(7, 1, owner);
    create(7, 1, composite);         // a part of the composite source
    // One of the four sources is left. The first has another owner, the second has usage 2 and the
    // fourth is owned by a source; the composite has usage 1 and the pipeline itself as owner.
    const KTAVSourceDescriptor main = mManager->GetMainSourceDescriptor(owner->GetObjectID());
    EXPECT_EQ(main.mID, composite->GetObjectID());
    EXPECT_EQ(main.mSourceType, 7);
    EXPECT_EQ(main.mUsageType, 1);
    EXPECT_EQ(main.mUnitKind, KTAVUnitKindSource);
    EXPECT_TRUE(main.mIsOwned);
    EXPECT_EQ(main.mOwnerID, owner->GetObjectID());
    EXPECT_EQ(main.mOwnerName, "pipeline");
    EXPECT_EQ(main.mDevicePath, "");
}

TEST_F(KTAVManagerPipelineServicesTest, PreviewPipelineNameIsTheRegisteredPreviewsObjectID)
{
    EXPECT_EQ(mManager->GetPreviewPipelineName(), "");
    // A playback pipeline is no preview; the registered preview names itself.
    auto playback = std::make_shared<KTAVTestPipeline>(2);
    // The constructor argument is the pipeline type, 1 for a preview and 2 for playback. The
    // playback pipeline is added first to show that the name does not simply come from the first
    // one registered.
    auto preview = std::make_shared<KTAVTestPipeline>(1);
    mManager->AddPipeline(playback);
    EXPECT_EQ(mManager->GetPreviewPipelineName(), "");
    mManager->AddPipeline(preview);
    EXPECT_EQ(mManager->GetPreviewPipelineName(), preview->GetObjectID());
    EXPECT_EQ(mManager->GetPreviewPipelineName(), mManager->GetPreviewPipelineID());
    // A test may name another one.
    KTAVManagerTesting::SetPreviewPipelineName("ABC");
    EXPECT_EQ(mManager->GetPreviewPipelineName(), "ABC");
    // AddPipeline() put both into the shared manager, so they are removed before the test ends.
    mManager->RemovePipeline(preview);
    mManager->RemovePipeline(playback);
}

} // namespace
