/*
 * Sets two threads that report signal changes against the test thread, which registers, looks up
 * and unregisters recordings 200 times, and then checks the order of the calls the restarts made.
 * The threads share the helper and an atomic stop flag with the test. They are joined before the
 * queue is drained, so no new change can arrive while the call list is read.
 */
#include "tests/engine/recording/RecordingRestartFixture.h"

#include "engine/manager/testing/KTAVManagerTesting.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

class KTAVRecordingRestartHelperConcurrencyTest : public RecordingRestartFixture {};

// Device threads report signal changes while recording control registers
// and unregisters recordings and the queue restarts them.
TEST_F(KTAVRecordingRestartHelperConcurrencyTest, ChangesFromDeviceThreadsWhileRecordingsStartAndStop)
{
    KTAVManagerTesting::SetTimeshiftState(1);
    auto second = AddSource("Second", mPipeline);
    std::atomic<bool> stop{false};
    std::vector<std::thread> devices;
    for (const auto& source : {mSource, second}) {
        devices.emplace_back([&, source] {
            while (!stop.load()) {
                source->ReportHDRChange();
                Change(source);
                std::this_thread::yield();
            }
        });
    }
    for (int i = 0; i < 200; ++i) {
        mHelper->RegisterRecording({Describe(mSource), Describe(second)}, 1, std::string("n").append(std::to_string(i % 3)), Titled("t"));
        mHelper->RegisterRecording({}, 3, "", Titled("ts"));
        mHelper->SetTimeshiftEntryMetaData(Titled("u"));
        mHelper->FindRecordingKey(second->GetObjectID());
        // Even rounds clear all entries. An odd round drops just the name n1, which its sources
        // carry when i % 3 is 1, as for i = 7; after i = 3 the entries named n0 stay for the next
        // round.
        mHelper->UnregisterRecordings(i % 2 == 0 ? "" : "n1");
    }
    stop.store(true);
    for (auto& device : devices)
        device.join();
    Drain();

    // The restarts ran one at a time: each stop is followed by its pause
    // and its start.
    const auto calls = mOperations->Calls();
    for (size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].rfind("StopRecording", 0) != 0)
            continue;
        // Fatal on purpose, since the next lines read up to two places past i.
        ASSERT_LT(i + 2, calls.size());
        EXPECT_EQ(calls[i + 1], "Pause:1500000");
        EXPECT_EQ(calls[i + 2].rfind("StartRecording", 0), 0u);
    }
    mHelper->UnregisterRecordings("");
    EXPECT_EQ(mHelper->GetEntryCount(), 0u);
}

} // namespace
