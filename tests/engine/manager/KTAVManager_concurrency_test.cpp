// The manager from several threads: device changes reported at once on two
// threads are handled one after the other, and settings changes, source
// lists and snapshots run side by side.

#include "engine/core/KVObserverDelegate.h"
#include "tests/engine/manager/KTAVManagerTest.h"
#include "tests/support/KTAVTestUnits.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>

namespace {

// Sets up the device change handler over two fake subjects and counts what an outside observer is
// told. The count is atomic because changes are reported from several threads.
class KTAVManagerConcurrencyTest : public KTAVManagerTest {
protected:
    void SetUp() override
    {
        // The base comes first, as it installs the fake device layer and resets the manager. The
        // subjects must be added before the handler's Init, which takes them from that layer.
        KTAVManagerTest::SetUp();
        AddSubject("AVFoundation");
        AddSubject("USB");
        ASSERT_TRUE(mManager->GetDeviceChangeHandler().Init().Succeeded());
        mOutside.mCallbackLambda = [](void* context, const std::string&, KTAVPropertyKVPair, KVCProperty*) {
            ++*static_cast<std::atomic<int>*>(context);
        };
        mOutside.mCallbackContext = &mTold;
        mManager->GetDeviceChangeHandler().AddObserver(&mOutside, false);
    }
    void TearDown() override
    {
        // The handler belongs to the manager, which outlives this fixture, so it must let go of
        // the observer member before that is destroyed.
        mManager->GetDeviceChangeHandler().RemoveObserver(&mOutside, false);
        KTAVManagerTest::TearDown();
    }

    KVObserverDelegate mOutside;
    std::atomic<int> mTold{0};
};

TEST_F(KTAVManagerConcurrencyTest, OneChangeReportedOnTwoThreadsIsHandledOnce)
{
    for (int round = 0; round < 50; ++round) {
        // Refreshes the known list, so that each round's change is measured against the devices of
        // the round before.
        mManager->GetAvailableSources(0, 0, true);
        mTold = 0;
        // Even rounds plug in a device with a path of its own, odd rounds remove it, so the list
        // differs in every round.
        mDevices.SetUSBDevices(round % 2 == 0 ? std::vector<KTAVSourceDescriptor>{KTAVSourceDescriptor(
                                                    11, 1, "capture", "usb://" + std::to_string(round), "")}
                                              : std::vector<KTAVSourceDescriptor>{});
        std::latch start(2);
        std::atomic<int> changed{0};
        auto report = [&] {
            start.arrive_and_wait();
            if (mManager->GetDeviceChangeHandler().HandleDeviceChange().GetCode() == KTAVResult::Ok)
                ++changed;
        };
        std::thread a(report);
        std::thread b(report);
        // Both threads are joined before any ASSERT, which may leave the test: destroying a thread
        // that is still joinable ends the program.
        a.join();
        b.join();
        // One thread finds the change and gets Ok; the other must get a different code.
        ASSERT_EQ(changed.load(), 1) << "round " << round;
        ASSERT_EQ(mTold.load(), 2) << "round " << round;
    }
}

TEST_F(KTAVManagerConcurrencyTest, SettingsChangesSourceListsAndSnapshotsRunSideBySide)
{
    auto sink = std::make_shared<KTAVTestSink>("sink");
    ASSERT_TRUE(mManager->RegisterUnit(sink).Succeeded());
    std::atomic<int> applied{0};
    std::latch start(3);
    std::thread settings([&] {
        start.arrive_and_wait();
        for (int i = 0; i < 200; ++i) {
            KTAVEngineSettings next = mManager->GetEngineSettings();
            // The rate alternates between 30 and 31, so each call after the first differs from the
            // stored settings and none of them ends as OkNoDataChanged.
            next.maxPreviewFramerateFps = 30.0 + i % 2;
            next.primarySource.sourceDeviceType = i % 3 == 0 ? 13 : 11;
            if (mManager->SetEngineSettings(next, false, false).GetCode() == KTAVResult::Ok)
                ++applied;
        }
    });
    std::thread lists([&] {
        start.arrive_and_wait();
        // Every fourth call forces a rebuild of the list; the others take the plain path.
        for (int i = 0; i < 200; ++i)
            mManager->GetAvailableSources(0, 0, i % 4 == 0);
    });
    std::thread tables([&] {
        start.arrive_and_wait();
        for (int i = 0; i < 200; ++i) {
            EXPECT_EQ(mManager->FindUnitByID(sink->GetObjectID()), sink);
            mManager->GetActiveUnitsTable(false);
        }
    });
    settings.join();
    lists.join();
    tables.join();
    EXPECT_EQ(applied.load(), 200);
}

} // namespace
