/*
 * Starts and stops a recording 40 times on the test thread while a second thread keeps reporting
 * frame rate and HDR changes, and restarts call back into the same manager. The reporting thread
 * is joined first, then a task posted to the restart helper is awaited, and a last stop follows.
 * Only in that order do the final checks look at a state that is no longer being changed.
 */
#include "tests/engine/recording/RecordingControlFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

namespace {

// The engine's restart steps through the manager, without the pause.
class CRestartThroughManager final : public KTAVRecordingRestartOperations {
public:
    void StopRecording(const KTAV_Recording::KTAVRecordingMetaData& metadata, bool timeshiftWasRunning) override
    {
        // The last argument marks the stop as part of a restart, which keeps the entry the helper
        // needs for starting again.
        KTAVManager::GetInstance()->StopRecordingInternal("", timeshiftWasRunning, metadata, true);
    }
    KTAVResult StartRecording(const std::vector<KTAVSourceDescriptor>& sources, const std::string& name,
                              const KTAV_Recording::KTAVRecordingMetaData& metadata) override
    {
        return KTAVManager::GetInstance()->StartRecordingInternal(sources, 1, name, metadata, true);
    }
    KTAVResult StopTimeshift(const std::string&) override { return KTAVResult::Ok; }
    KTAVResult StartTimeshift() override { return KTAVResult::Ok; }
    void Pause(int64_t) override {}
};

class KTAVRecordingControlConcurrencyTest : public RecordingControlFixture {};

// Device threads report signal changes while the application starts and
// stops recordings and the restart helper restarts them.
TEST_F(KTAVRecordingControlConcurrencyTest, SignalChangesWhileRecordingsStartAndStop)
{
    mControl->GetRecordingRestartHelper()->SetOperations(std::make_shared<CRestartThroughManager>());
    std::atomic<bool> stop{false};
    std::thread device([&] {
        KTAVPropertyKVPair pair(KVCPropertyTypeDouble, kKTAVPropDeviceSignalFrameRate);
        while (!stop.load()) {
            // The rate grows with each pass, so two reports in a row do not carry the same value.
            pair.value.doubleValue += 1.0;
            mControl->GetRecordingRestartHelper()->UpdateObserver(mSource->GetObjectID(), pair, nullptr);
            mSource->ReportHDRChange();
            std::this_thread::yield();
        }
    });
    // The source is named explicitly because a start with an empty list registers nothing for
    // restarts.
    const std::vector<KTAVSourceDescriptor> sources{MainDescriptor()};
    for (int i = 0; i < 40; ++i) {
        mManager->StartRecordingInternal(sources, 1, "n", Titled("t"), false);
        mOperations->RunDetachedWork();
        mManager->StopRecordingInternal("", false, Titled("t"), false);
        mOperations->RunDetachedWork();
    }
    stop.store(true);
    // Joined before the marker task is posted, so that no later report can add work behind it.
    device.join();
    std::promise<void> done;
    mControl->GetRecordingRestartHelper()->Post([&done] { done.set_value(); });
    // The posted task refers to the local promise, which must stay alive until the task has run.
    done.get_future().wait();
    // A restart that ran after the last stop may have started a recording again.
    mManager->StopRecordingInternal("", false, Titled("t"), false);
    mOperations->RunDetachedWork();

    EXPECT_TRUE(mPipeline->GetRecordings().empty());
    EXPECT_EQ(mManager->GetTimeshiftState(), 0);
    EXPECT_EQ(mControl->GetRecordingRestartHelper()->GetEntryCount(), 0u);
}

} // namespace
