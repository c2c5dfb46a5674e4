/*
 * Runs units and pins with real threads and checks what arrives, in what order and on which
 * thread. The parameterised test moves 1000 numbered buffers from a source through a filter to a
 * sink, once for each combination of pin queue modes, with the emitter throttled by how many the
 * sink has received. The other tests work on a single unit in a harness: a writer blocked on a
 * full pin, two pushers racing a state change, and receivers that come and go during delivery.
 * Threads talk through atomics, and final counts are read after the threads are joined.
 */
#include "engine/core/KTAVConstantsProperties.h"
#include "engine/queues/KTAVThreadedBufferQueue.h"
#include "engine/units/KTAVUnitInputPin.h"
#include "engine/units/KTAVUnitOutputPin.h"
#include "portable-core/threads/NoxThreadFunctions.h"
#include "tests/support/KTAVTestGraph.h"
#include "tests/support/KTAVTestMediaBuffer.h"
#include "tests/support/KTAVTestUnits.h"
#include "tests/support/KTAVUnitHarness.h"
#include "tests/support/TestWaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kBufferCount = 1000;
// Serves as both the timestamp step and the duration of a buffer, so each one starts where the
// last ended: buffer 1 covers 16667 to 33334 and buffer 2 starts at 33334. The gap count of 0
// expected at the sink depends on this.
constexpr int64_t kFrameUs = 16667;
// Threaded and pull queues hold 30 buffers and drop one when full; the
// writer keeps fewer than that in flight so that nothing may be lost.
constexpr size_t kInFlight = 20;

// Polls until at most kInFlight of the written buffers are still on their way. With 25 written it
// returns once the receiver has 5. The limit is added to the count rather than subtracted from
// written, because both are unsigned and 5 - 20 would wrap to a huge number.
void WaitUntilBelow(KTAVTestReceiver& receiver, size_t written)
{
    while (written > receiver.Count() + kInFlight)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
}

struct GraphCase {
    // Becomes the suffix of the test's name, so it must be unique among the cases and free of
    // spaces and punctuation, as GoogleTest demands.
    const char* name;
    KTAVPinQueueMode sourceOutput;
    KTAVPinQueueMode filterInput;
    KTAVPinQueueMode sinkInput;
};

class KTAVUnitGraphTest : public ::testing::TestWithParam<GraphCase> {};

// Source -> filter -> sink, through pins of the mode under test, with the
// whole graph started and stopped through its container.
TEST_P(KTAVUnitGraphTest, CarriesEveryBufferOnceAndInOrder)
{
    const GraphCase& c = GetParam();
    KTAVTestGraph graph;
    auto sink = graph.Add<KTAVTestSink>("Sink");
    auto filter = graph.Add<KTAVTestFilter>("Filter");
    auto source = graph.Add<KTAVTestSource>("Source");
    source->SetPinModes(KTAVPinQueueModeNone, c.sourceOutput);
    filter->SetPinModes(c.filterInput, KTAVPinQueueModePassthrough);
    sink->SetPinModes(c.sinkInput, KTAVPinQueueModeNone);
    ASSERT_TRUE(graph.Init().Succeeded());
    ASSERT_TRUE(graph.Connect(filter, 0, sink, 0).Succeeded());
    // A pull pin does not push to receivers, so in these modes the source stays unconnected and
    // the consumer thread below carries its buffers to the filter.
    const bool pulled = c.sourceOutput == KTAVPinQueueModePull || c.sourceOutput == KTAVPinQueueModePullBlocking;
    if (!pulled) {
        ASSERT_TRUE(graph.Connect(source, 0, filter, 0).Succeeded());
    }

    ASSERT_EQ(graph.Run().GetCode(), KTAVResult::Ok);
    // The start order differs from the order of the Add calls: the source comes first and the
    // filter last.
    EXPECT_EQ(graph.Events(), (std::vector<std::string>{"Source:Running", "Sink:Running", "Filter:Running"}));

    // A pull source is drained by a consumer thread of its own, as the
    // processor would, which hands each buffer on to the filter.
    std::atomic<bool> producerDone{false};
    std::thread consumer;
    if (pulled) {
        consumer = std::thread([&] {
            int moved = 0;
            // Only successful pulls count, so an empty queue just means another round. The loop
            // ends after the last buffer has been moved, not when the producer is done.
            while (moved < kBufferCount) {
                KTAVMediaBufferPtr buffer;
                if (source->GetOutputPin(0)->PullBuffer(KTAVTimestamp::Invalid(), &buffer, true).Succeeded()) {
                    filter->WriteBufferToInputPin(0, buffer);
                    ++moved;
                } else if (producerDone.load()) {
                    // The producer's end changes only the pace of the retries, from yielding to
                    // sleeping; buffers still queued are pulled as before.
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                } else {
                    std::this_thread::yield();
                }
            }
        });
    }
    for (int i = 0; i < kBufferCount; ++i) {
        // At this point i buffers have been emitted. After the wait at most 20 of them are
        // outstanding, so the next one makes 21, still under the 30 a queue holds.
        WaitUntilBelow(sink->Received(), static_cast<size_t>(i));
        ASSERT_TRUE(source->Emit(0, KTAVTestMediaBuffer::Make(i, i * kFrameUs, kFrameUs)).Succeeded()) << i;
    }
    producerDone = true;
    if (consumer.joinable())
        consumer.join();

    // With threaded pins the last buffers may still be in a worker's queue when the final Emit
    // returns, so the serials are compared only after all have arrived.
    ASSERT_TRUE(sink->Received().WaitFor(kBufferCount));
    std::vector<int64_t> expected(kBufferCount);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(sink->Received().Serials(), expected);
    EXPECT_EQ(filter->GetInputPin(0)->GetStatistics().bufferCount, kBufferCount);
    EXPECT_EQ(sink->GetInputPin(0)->GetStatistics().gapCount, 0);

    // Drops the three Running events, so that the next comparison sees the pause alone. Its order
    // is the start order reversed.
    graph.ClearEvents();
    ASSERT_EQ(graph.Pause().GetCode(), KTAVResult::Ok);
    EXPECT_EQ(graph.Events(), (std::vector<std::string>{"Filter:Paused", "Sink:Paused", "Source:Paused"}));
    // Nothing arrives late or twice after the stop.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(sink->Received().Count(), static_cast<size_t>(kBufferCount));
}

// No case gives the source a threaded output, since output pins refuse those modes. In
// PullBlocking the filter's passthrough input makes the filter run on the consumer thread, and the
// sink's worker takes over from there.
INSTANTIATE_TEST_SUITE_P(
    QueueModes, KTAVUnitGraphTest,
    ::testing::Values(
        GraphCase{"Passthrough", KTAVPinQueueModePassthrough, KTAVPinQueueModePassthrough,
                  KTAVPinQueueModePassthrough},
        GraphCase{"Threaded", KTAVPinQueueModePassthrough, KTAVPinQueueModeThreaded, KTAVPinQueueModeThreaded},
        GraphCase{"ThreadedBlocking", KTAVPinQueueModePassthrough, KTAVPinQueueModeThreadedBlocking,
                  KTAVPinQueueModeThreadedBlocking},
        GraphCase{"Pull", KTAVPinQueueModePull, KTAVPinQueueModeThreaded, KTAVPinQueueModePassthrough},
        GraphCase{"PullBlocking", KTAVPinQueueModePullBlocking, KTAVPinQueueModePassthrough,
                  KTAVPinQueueModeThreadedBlocking}),
    [](const ::testing::TestParamInfo<GraphCase>& info) { return std::string(info.param.name); });

TEST(KTAVUnitThreadsTest, ThreadedPinsDeliverOnTheirWorkerAndPassthroughPinsOnTheWriter)
{
    KTAVUnitHarness<KTAVTestSink> sink("Scaler", 2);
    sink->SetPinModes(KTAVPinQueueModeThreaded, KTAVPinQueueModeNone);
    ASSERT_TRUE(sink.Init().Succeeded());
    // Both pins were made threaded by Init; switching one of them lets a single unit show both
    // kinds of delivery.
    ASSERT_TRUE(sink.In(1)->SetQueueMode(KTAVPinQueueModePassthrough).Succeeded());

    ASSERT_TRUE(sink.Feed(0, 1).Succeeded());
    ASSERT_TRUE(sink.Feed(1, 2).Succeeded());
    ASSERT_TRUE(sink->Received().WaitFor(2));
    // The worker and this thread race, so a delivery is recognised by its pin index and not by its
    // position in the list.
    for (const auto& delivery : sink->Received().Deliveries()) {
        if (delivery.pinIndex == 0) {
            // The kernel keeps the first 15 bytes of "TBQ - Scaler-In 0 ((not owned))".
            EXPECT_EQ(delivery.threadName, "TBQ - Scaler-In");
            EXPECT_NE(delivery.threadID, GetCurrentThreadID());
        } else {
            EXPECT_EQ(delivery.threadID, GetCurrentThreadID());
        }
    }
}

TEST(KTAVUnitThreadsTest, BlockedWriterGivesUpWhenThePinIsReleased)
{
    KTAVUnitHarness<KTAVTestSource> source("Source");
    source->SetPinModes(KTAVPinQueueModeNone, KTAVPinQueueModePullBlocking);
    ASSERT_TRUE(source.Init().Succeeded());
    for (int i = 0; i < 30; ++i)
        ASSERT_TRUE(source->Emit(0, KTAVTestMediaBuffer::Make(i)).Succeeded());

    std::atomic<int32_t> code{0};
    // The pin already holds 30 buffers, so this one, the thirty-first, has to wait for room.
    std::thread writer([&] { code = source->Emit(0, KTAVTestMediaBuffer::Make(30)).GetCode(); });
    auto queue = std::dynamic_pointer_cast<KTAVThreadedBufferQueue>(source.Out(0)->GetQueue());
    ASSERT_TRUE(queue);
    // Makes sure that Release meets a writer that is really waiting. Without this the release
    // could come before the thread had reached Emit, and the wake-up would go untested.
    EXPECT_TRUE(TestWaitUntil([&] { return queue->GetWaitingWriterCount() == 1; }));
    source.Out(0)->Release();
    writer.join();
    EXPECT_FALSE(KTAVResult(code.load()).Succeeded());
}

TEST(KTAVUnitThreadsTest, SinkTakesVideoAndAudioPushedFromTwoThreadsWhileItsStateChanges)
{
    // Blocking pins, so that no pushed buffer is dropped for want of room.
    KTAVUnitHarness<KTAVTestSink> sink("NDI", 2, 8, true);
    ASSERT_TRUE(sink.Init().Succeeded());
    ASSERT_TRUE(sink.Run().Succeeded());
    // A push may be refused while the state changes; only the accepted ones are owed to the
    // receiver.
    std::atomic<int> accepted{0};
    std::atomic<bool> stop{false};
    auto pusher = [&](bool video) {
        for (int i = 0; i < 200; ++i) {
            auto buffer = KTAVTestMediaBuffer::Make(i, 0, 0, 0, video ? KTAVMediaTypeVideo : KTAVMediaTypeAudio);
            KTAVResult result = video ? sink->PushVideoBuffer(buffer) : sink->PushAudioBuffer(buffer);
            if (result.Succeeded())
                ++accepted;
            if (i % 20 == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    std::thread toggler([&] {
        while (!stop.load()) {
            sink->SetBoolProperty(kKTAVPropUnitPauseState, true);
            // Each round ends with the pause state off, so stopping the toggler cannot leave the
            // sink paused with buffers still to deliver.
            sink->SetBoolProperty(kKTAVPropUnitPauseState, false);
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
    });
    std::thread video(pusher, true);
    std::thread audio(pusher, false);
    video.join();
    audio.join();
    // Set only after both pushers are joined, so the state keeps changing for as long as buffers
    // are pushed.
    stop = true;
    toggler.join();

    ASSERT_TRUE(sink->Received().WaitFor(static_cast<size_t>(accepted.load())));
    for (const auto& delivery : sink->Received().Deliveries()) {
        const bool isVideo = delivery.buffer->GetMediaType() == KTAVMediaTypeVideo;
        EXPECT_EQ(delivery.pinIndex, isVideo ? 0 : 1);
    }
}

TEST(KTAVUnitThreadsTest, ReceiversChangeWhileAnOutputPinDelivers)
{
    KTAVUnitHarness<KTAVTestSource> source("Source");
    source->SetPinModes(KTAVPinQueueModeNone, KTAVPinQueueModePassthrough);
    ASSERT_TRUE(source.Init().Succeeded());
    auto steady = std::make_shared<KTAVTestReceiver>("Steady");
    // Connected before the changer starts, so this receiver is present for every Emit and must get
    // all 1000 buffers.
    source->ConnectOutputPin(0, steady);
    std::atomic<bool> stop{false};
    std::thread changer([&] {
        while (!stop.load()) {
            auto passing = std::make_shared<KTAVTestReceiver>("Passing");
            source->ConnectOutputPin(0, passing);
            std::this_thread::yield();
            // Takes out the same receiver the round connected, so after the join only the steady
            // one remains.
            source->DisconnectOutputPin(0, passing);
        }
    });
    for (int i = 0; i < kBufferCount; ++i)
        ASSERT_TRUE(source->Emit(0, KTAVTestMediaBuffer::Make(i)).Succeeded());
    stop = true;
    changer.join();
    // Needs no wait: a passthrough pin delivers on the emitting thread, before Emit returns.
    EXPECT_EQ(steady->Count(), static_cast<size_t>(kBufferCount));
    EXPECT_EQ(source.Out(0)->GetReceiverCount(), 1);
}

} // namespace
