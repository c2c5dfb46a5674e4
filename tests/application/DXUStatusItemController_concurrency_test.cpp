// Engine notifications arrive on engine threads: the controller's reactions
// run on the main thread, in the order told, and never reach a controller
// that is gone.

#include "application/DXUStatusItemController.h"
#include "platform/foundation/NSThread.h"
#include "platform/foundation/NSUserDefaults.h"
#include "tests/application/DXUApplicationTest.h"

#include <atomic>
#include <thread>

namespace {

class DXUStatusItemControllerConcurrencyTest : public DXUApplicationTest {
protected:
    void SetUp() override
    {
        DXUApplicationTest::SetUp();
        mEngine->mHonourNewThread = true;
        // The sink's picture is renewed after each settings change: it asks for the pipelines first.
        mEngine->mOnPipelineDescriptors = [this] {
            const DXUStatusItemControllerPtr controller = mWatched.lock();
            mReactions.push_back(
                {NSThread::isMainThread(), controller ? controller->selectedCaptureDevicePath().value_or("none") : "none"});
        };
        NSUserDefaults::standardUserDefaults()->setBool(false, "ShouldBeActive");
    }
    void Store(const std::string& path)
    {
        KTAVEngineSettings settings = mEngine->GetEngineSettings();
        settings.primarySource.sourceDevicePath = path;
        mEngine->SetEngineSettings(settings, true, true);
    }

    struct Reaction {
        bool onMainThread;
        std::string path;
        bool operator==(const Reaction&) const = default;
    };
    std::vector<Reaction> mReactions;
    std::weak_ptr<DXUStatusItemController> mWatched;
};

TEST_F(DXUStatusItemControllerConcurrencyTest, SettingsChangesFromEngineThreadsRunOnTheMainThread)
{
    mEngine->AddDevice("A", "usb-A");
    mEngine->AddDevice("B", "usb-B");
    const DXUStatusItemControllerPtr controller = DXUStatusItemController::controller();
    mWatched = controller;
    controller->setNdiAvailable(true);
    controller->show();

    // Each change is told on its own thread; the main queue keeps their order
    // as long as each thread is done before the next change is made.
    for (const char* path : {"usb-A", "usb-B", "usb-A"}) {
        Store(path);
        mEngine->JoinNotificationThreads();
    }
    EXPECT_TRUE(mReactions.empty());
    mLoop.RunPending();
    // Each reaction reads the settings as they are when it runs.
    EXPECT_EQ(mReactions, (std::vector<Reaction>{{true, "usb-A"}, {true, "usb-A"}, {true, "usb-A"}}));
    EXPECT_EQ(controller->selectedCaptureDevicePath(), "usb-A");
}

TEST_F(DXUStatusItemControllerConcurrencyTest, DeviceChangesFromAnEngineThreadRebuildTheMenuOnTheMainThread)
{
    const DXUStatusItemControllerPtr controller = DXUStatusItemController::controller();
    controller->setNdiAvailable(true);
    controller->show();
    const NSMenuPtr before = controller->statusItemMenu();
    mEngine->AddDevice("A", "usb-A");
    mEngine->TellDeviceChange(true);
    mEngine->JoinNotificationThreads();
    EXPECT_EQ(controller->statusItemMenu(), before);
    mLoop.RunPending();
    ASSERT_NE(controller->statusItemMenu(), before);
    EXPECT_EQ(controller->statusItemMenu()->itemAtIndex(1)->title(), "A");
}

TEST_F(DXUStatusItemControllerConcurrencyTest, NothingReachesAReleasedController)
{
    DXUStatusItemControllerPtr controller = DXUStatusItemController::controller();
    std::weak_ptr<DXUStatusItemController> watched = controller;
    Store("usb-A");
    mEngine->TellDeviceChange(true);
    mEngine->JoinNotificationThreads();
    controller.reset();
    EXPECT_TRUE(watched.expired());
    EXPECT_EQ(mEngine->DeviceObserverCount(), 0u);
    EXPECT_EQ(mEngine->SettingsListenerCount(), 0u);
    mLoop.RunPending();
    EXPECT_TRUE(mReactions.empty());
}

TEST_F(DXUStatusItemControllerConcurrencyTest, ReleasingWhileTheEngineTellsIsSafe)
{
    // An engine thread keeps telling while the main thread makes and drops
    // controllers; removal waits for a tell in progress.
    std::atomic<bool> done{false};
    std::thread engine([&] {
        for (int i = 0; i < 300; ++i) {
            mEngine->TellDeviceChange(false);
            std::this_thread::yield();
        }
        done = true;
    });
    for (int i = 0; i < 50 || !done.load(); ++i) {
        DXUStatusItemControllerPtr controller = DXUStatusItemController::controller();
        mLoop.RunPending();
        controller.reset();
    }
    engine.join();
    mLoop.RunPending();
    EXPECT_EQ(mEngine->DeviceObserverCount(), 0u);
}

} // namespace
