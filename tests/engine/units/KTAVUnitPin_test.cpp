/*
 * Checks unit pins on their own: their names, the queue each mode creates, what they refuse, their
 * statistics and how output pins treat their receivers. Most tests build a small unit in a
 * harness, choose the pin modes, call Init, which makes the pins, and then feed buffers and read
 * the pin's state. Modes must therefore be chosen before Init, or changed later on the single pin
 * through SetQueueMode. Passthrough pins are used where a result is checked straight after a
 * write, because they deliver within the call.
 */
#include "engine/queues/KTAVQueueStatistics.h"
#include "engine/queues/KTAVRingBuffer.h"
#include "engine/queues/KTAVThreadedBufferQueue.h"
#include "engine/units/KTAVUnitInputPin.h"
#include "engine/units/KTAVUnitOutputPin.h"
#include "tests/support/KTAVTestMediaBuffer.h"
#include "tests/support/KTAVTestReceiver.h"
#include "tests/support/KTAVTestUnits.h"
#include "tests/support/KTAVUnitHarness.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Gives the pin's queue as a threaded buffer queue, which is also the class behind the passthrough
// and pull modes. The result is null for a pin without a queue or with a ring buffer, so callers
// that use it directly must know the pin's mode.
std::shared_ptr<KTAVThreadedBufferQueue> ThreadedQueueOf(const std::shared_ptr<KTAVUnitPin>& pin)
{
    return std::dynamic_pointer_cast<KTAVThreadedBufferQueue>(pin->GetQueue());
}

TEST(KTAVUnitPinNamesTest, PinsAndQueuesAreNamedAfterTheirUnitAndItsOwner)
{
    KTAVUnitHarness<KTAVTestFilter> scaler("Scaler");
    ASSERT_TRUE(scaler.Init().Succeeded());
    EXPECT_EQ(scaler.In(0)->GetName(), "Scaler-In 0");
    EXPECT_EQ(scaler.Out(0)->GetName(), "Scaler-Out 0");
    EXPECT_EQ(scaler.Out(0)->GetDelegateName(), "Scaler-Out 0");

    KTAVUnitHarness<KTAVTestFilter> mixer("Mixer");
    ASSERT_TRUE(mixer.Init().Succeeded());
    // A queue made by Init carries the pin's name plus the unit's owner in brackets, with a fixed
    // text in place of a missing owner.
    EXPECT_EQ(ThreadedQueueOf(mixer.In(0))->GetName(), "Mixer-In 0 ((not owned))");

    auto owner = std::make_shared<KTAVTestUnit>("Pipeline", 0, 0);
    KTAVUnitHarness<KTAVTestFilter> owned("Converter", 3, 2, 1);
    // Set before Init, so that the owner is known when the pins and their queues are made.
    owned->SetOwner(owner);
    ASSERT_TRUE(owned.Init().Succeeded());
    EXPECT_EQ(ThreadedQueueOf(owned.In(1))->GetName(), "Converter-In 1 (Pipeline)");
}

TEST(KTAVUnitPinNamesTest, OutputPinWithoutUnitHasTheClassName)
{
    auto pin = std::make_shared<KTAVUnitOutputPin>(0, nullptr, KTAVPinQueueModePassthrough);
    EXPECT_EQ(pin->GetName(), "KTAVUnitOutputPin-Out 0");
    // With no unit there is no owner part either: the queue has exactly the pin's name, unlike the
    // "((not owned))" of a unit that has no owner.
    EXPECT_EQ(ThreadedQueueOf(pin)->GetName(), "KTAVUnitOutputPin-Out 0");
}

TEST(KTAVUnitPinQueueTest, EachModeMakesItsQueue)
{
    struct Case {
        KTAVPinQueueMode mode;
        // Tells the class and not the mode, so it is also true for passthrough and pull.
        bool threaded; // a KTAVThreadedBufferQueue
        bool ring;
        bool passthrough;
        bool pull;
        bool blocking;
    };
    // Ring and threaded are never both true. The last row passes 7, which gets no queue, just like
    // the mode None.
    const Case cases[] = {
        {KTAVPinQueueModeNone, false, false, false, false, false},
        {KTAVPinQueueModePassthrough, true, false, true, false, false},
        {KTAVPinQueueModeThreaded, true, false, false, false, false},
        {KTAVPinQueueModeThreadedBlocking, true, false, false, false, true},
        {KTAVPinQueueModePull, true, false, false, true, false},
        {KTAVPinQueueModePullBlocking, true, false, false, true, true},
        {KTAVPinQueueModePullRingBuffer, false, true, false, false, false},
        {static_cast<KTAVPinQueueMode>(7), false, false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        auto queue = KTAVUnitPin::CreateQueue(c.mode, "q");
        auto threaded = std::dynamic_pointer_cast<KTAVThreadedBufferQueue>(queue);
        EXPECT_EQ(threaded != nullptr, c.threaded);
        EXPECT_EQ(std::dynamic_pointer_cast<KTAVRingBuffer>(queue) != nullptr, c.ring);
        EXPECT_EQ(queue == nullptr, !c.threaded && !c.ring);
        if (threaded) {
            EXPECT_EQ(threaded->IsPassthrough(), c.passthrough);
            EXPECT_EQ(threaded->IsPull(), c.pull);
            EXPECT_EQ(threaded->IsBlocking(), c.blocking);
            // This is the limit of a queue fresh from CreateQueue, before a pin has started it.
            EXPECT_EQ(threaded->GetMaxBufferCount(), 120);
            EXPECT_EQ(threaded->GetName(), "q");
        }
    }
}

TEST(KTAVUnitPinQueueTest, StartSizesTheQueues)
{
    KTAVUnitHarness<KTAVTestSource> source("Source", 2);
    ASSERT_TRUE(source.Init().Succeeded());
    // Down from the 120 a new queue starts with; Init has started the pin by now.
    EXPECT_EQ(ThreadedQueueOf(source.Out(0))->GetMaxBufferCount(), 30);

    ASSERT_TRUE(source.Out(1)->SetQueueMode(KTAVPinQueueModePullRingBuffer).Succeeded());
    auto ring = std::dynamic_pointer_cast<KTAVRingBuffer>(source.Out(1)->GetQueue());
    ASSERT_TRUE(ring);
    // Only a lower bound, 4 * 1024 * 1024, so a ring that rounds its capacity up also passes.
    EXPECT_GE(ring->GetCapacity(), 4194304);
    EXPECT_EQ(ring->GetName(), "Source-Out 1");
}

TEST(KTAVUnitPinQueueTest, PinOfModeNoneTakesNoBuffers)
{
    KTAVUnitHarness<KTAVTestSink> sink("Sink");
    sink->SetPinModes(KTAVPinQueueModeNone, KTAVPinQueueModeNone);
    ASSERT_TRUE(sink.Init().Succeeded());
    // The refused buffer is not counted either: a pin without a queue answers before its
    // statistics change. The queue calls below fail with the same code, which differs from the
    // ErrNoData of a pin that has a queue but has seen no buffer.
    EXPECT_EQ(sink.Feed(0, 1).GetCode(), KTAVResult::ErrInvalidState);
    EXPECT_EQ(sink.In(0)->GetStatistics().bufferCount, 0);
    EXPECT_FALSE(sink.In(0)->HasData());
    KTAVQueueStatistics statistics;
    EXPECT_EQ(sink.In(0)->GetQueueStatistics(&statistics).GetCode(), KTAVResult::ErrInvalidState);
    EXPECT_EQ(sink.In(0)->DropBuffersBefore(KTAVTimestamp(0)).GetCode(), KTAVResult::ErrInvalidState);
}

TEST(KTAVUnitPinQueueTest, PullsAreOnlyForPullPins)
{
    KTAVUnitHarness<KTAVTestFilter> filter("Filter");
    filter->SetPinModes(KTAVPinQueueModeThreaded, KTAVPinQueueModePull);
    ASSERT_TRUE(filter.Init().Succeeded());
    KTAVMediaBufferPtr out;
    // The wrong kind of pin is ErrInvalidState, while a pull pin that is merely empty answers
    // ErrNoData. A consumer can thus tell a mistake in the setup from a reason to try again.
    EXPECT_EQ(filter.In(0)->PullBuffer(KTAVTimestamp(-1), &out, true).GetCode(), KTAVResult::ErrInvalidState);
    std::shared_ptr<KTAVAudioBuffer> audio;
    EXPECT_EQ(filter.In(0)->PullAudioBuffer(KTAVTimestamp(0), &audio, 480).GetCode(), KTAVResult::ErrInvalidState);

    auto pull = filter.Out(0);
    EXPECT_EQ(pull->PullBuffer(KTAVTimestamp(-1), &out, true).GetCode(), KTAVResult::ErrNoData);
    ASSERT_TRUE(filter->WriteBufferToOutputPin(0, KTAVTestMediaBuffer::Make(5, 1000)).Succeeded());
    EXPECT_EQ(pull->PullBuffer(KTAVTimestamp(-1), &out, true).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(KTAVTestMediaBuffer::SerialOf(out), 5);
    // The successful pull took the buffer out of the queue, so the pin is empty again.
    EXPECT_EQ(pull->PullBuffer(KTAVTimestamp(-1), &out, true).GetCode(), KTAVResult::ErrNoData);
}

TEST(KTAVUnitPinQueueTest, OutputPinsRefuseTheThreadedModes)
{
    // Shared by both rounds of the loop and checked after it, so a buffer that slipped through in
    // either round would show up.
    auto receiver = std::make_shared<KTAVTestReceiver>("R");
    for (const KTAVPinQueueMode mode : {KTAVPinQueueModeThreaded, KTAVPinQueueModeThreadedBlocking}) {
        SCOPED_TRACE(mode);
        // A pin made with such a mode neither starts nor takes buffers: a
        // worker would hand every buffer back to the pin's own queue.
        auto pin = std::make_shared<KTAVUnitOutputPin>(0, nullptr, mode);
        pin->AddReceiver(receiver);
        EXPECT_EQ(pin->Start().GetCode(), KTAVResult::ErrInvalidParameter);
        EXPECT_EQ(pin->AddBuffer(KTAVTestMediaBuffer::Make(1)).GetCode(), KTAVResult::ErrInvalidParameter);
        EXPECT_EQ(pin->GetStatistics().bufferCount, 0);
        EXPECT_FALSE(pin->HasData());
        pin->Release();

        // A working pin keeps its mode and queue.
        KTAVUnitHarness<KTAVTestFilter> filter("Filter");
        ASSERT_TRUE(filter.Init().Succeeded());
        // Holding the queue keeps it alive, so an equal pointer later really means the same queue.
        const auto queue = filter.Out(0)->GetQueue();
        EXPECT_EQ(filter.Out(0)->SetQueueMode(mode).GetCode(), KTAVResult::ErrInvalidParameter);
        EXPECT_EQ(filter.Out(0)->GetQueueMode(), KTAVPinQueueModePassthrough);
        EXPECT_EQ(filter.Out(0)->GetQueue(), queue);
        filter.Out(0)->AddReceiver(receiver);
        ASSERT_TRUE(filter->WriteBufferToOutputPin(0, KTAVTestMediaBuffer::Make(2)).Succeeded());

        // A unit asked for such output pins makes no pins at all.
        KTAVUnitHarness<KTAVTestFilter> refused("Refused");
        refused->SetPinModes(KTAVPinQueueModeThreaded, mode);
        EXPECT_EQ(refused.Init().GetCode(), KTAVResult::ErrInvalidParameter);
        EXPECT_EQ(refused->GetOutputPin(0), nullptr);
        // The input pin is missing too, although its own mode is allowed: one refused mode fails
        // the unit's whole Init.
        EXPECT_EQ(refused->GetInputPin(0), nullptr);
    }
    // One buffer 2 from the working filter in each of the two rounds, and no buffer 1 from the
    // refused pins.
    EXPECT_EQ(receiver->Serials(), (std::vector<int64_t>{2, 2}));
    // Input pins take both modes.
    KTAVUnitHarness<KTAVTestSink> sink("Sink");
    sink->SetPinModes(KTAVPinQueueModeThreadedBlocking, KTAVPinQueueModeNone);
    EXPECT_TRUE(sink.Init().Succeeded());
}

TEST(KTAVUnitPinQueueTest, ThreadedDelayIsOnlyForThreadedPins)
{
    KTAVUnitHarness<KTAVTestFilter> filter("Delay");
    ASSERT_TRUE(filter.Init().Succeeded());
    // The filter's output pin is passthrough here, so the call has no effect and reports nothing;
    // its threaded input pin takes the same value.
    filter.Out(0)->SetThreadedQueueDelay(200);
    EXPECT_EQ(ThreadedQueueOf(filter.Out(0))->GetDelayMsec(), 0);
    filter.In(0)->SetThreadedQueueDelay(200);
    EXPECT_EQ(ThreadedQueueOf(filter.In(0))->GetDelayMsec(), 200);
}

TEST(KTAVUnitPinQueueTest, SetQueueModeReplacesTheQueueNamedAfterThePinAlone)
{
    auto owner = std::make_shared<KTAVTestUnit>("Pipeline", 0, 0);
    KTAVUnitHarness<KTAVTestSource> source("Camera");
    source->SetOwner(owner);
    ASSERT_TRUE(source.Init().Succeeded());
    // Kept until the end of the test, so that the new queue cannot get the old one's address and
    // pass for it.
    auto before = source.Out(0)->GetQueue();
    ASSERT_TRUE(source.Out(0)->SetQueueMode(KTAVPinQueueModePullBlocking).Succeeded());
    EXPECT_NE(source.Out(0)->GetQueue(), before);
    EXPECT_EQ(source.Out(0)->GetQueueMode(), KTAVPinQueueModePullBlocking);
    EXPECT_TRUE(ThreadedQueueOf(source.Out(0))->IsBlocking());
    // The unit has an owner, yet the name lacks "(Pipeline)": only queues made by Init carry the
    // owner.
    EXPECT_EQ(ThreadedQueueOf(source.Out(0))->GetName(), "Camera-Out 0");
}

TEST(KTAVUnitPinStatisticsTest, CountsBuffersBytesAndGaps)
{
    KTAVUnitHarness<KTAVTestSink> sink("Sink");
    sink->SetPinModes(KTAVPinQueueModePassthrough, KTAVPinQueueModeNone);
    ASSERT_TRUE(sink.Init().Succeeded());
    sink.Write(0, KTAVTestMediaBuffer::Make(0, 0, 33333, 100));
    sink.Write(0, KTAVTestMediaBuffer::Make(1, 33333, 33333, 50));
    // The second buffer ends at 33333 + 33333 = 66666, but this one starts at 100000, which makes
    // the single gap. It is given no size, so the bytes stay at 100 + 50.
    sink.Write(0, KTAVTestMediaBuffer::Make(2, 100000, 33333));

    KTAVUnitPinStatistics statistics = sink.In(0)->GetStatistics();
    EXPECT_EQ(statistics.bufferCount, 3);
    EXPECT_EQ(statistics.byteCount, 150);
    EXPECT_EQ(statistics.gapCount, 1);
    // Expected time minus actual time, 66666 - 100000, so a buffer that comes later than expected
    // counts as negative.
    EXPECT_EQ(statistics.gapTotal.GetMicroseconds(), -33334);
    EXPECT_TRUE(statistics.valid);
    // The end of the last buffer, 100000 + 33333.
    EXPECT_EQ(statistics.expectedNextTimestamp.GetMicroseconds(), 133333);
    EXPECT_EQ(statistics.lastTimestamp.GetMicroseconds(), 100000);
}

TEST(KTAVUnitPinStatisticsTest, BuffersWithoutDurationOrAJitterOfOneMicrosecondCountNoGap)
{
    KTAVUnitHarness<KTAVTestSink> sink("Sink");
    sink->SetPinModes(KTAVPinQueueModePassthrough, KTAVPinQueueModeNone);
    ASSERT_TRUE(sink.Init().Succeeded());
    sink.Feed(0, 0, 0, 1000);
    // The first buffer ends at 1000, so this one is a single microsecond late, which is tolerated.
    // It ends at 2001.
    sink.Feed(0, 1, 1001, 1000);
    // Far from the expected 2001, but without a duration it is not held to it.
    sink.Feed(0, 2, 5000, 0);
    // One microsecond before 2001 and so no gap. Had the buffer at 5000 moved the expected time,
    // this one would have counted as a gap of 3000.
    sink.Feed(0, 3, 2000, 1000);
    EXPECT_EQ(sink.In(0)->GetStatistics().gapCount, 0);
    // A null buffer is ignored, so the count stays at the four that were fed.
    sink.In(0)->UpdateStatistics(nullptr);
    EXPECT_EQ(sink.In(0)->GetStatistics().bufferCount, 4);
}

TEST(KTAVUnitPinStatisticsTest, QueueStatisticsNeedABufferSinceTheLastRelease)
{
    KTAVUnitHarness<KTAVTestSink> sink("Sink");
    sink->SetPinModes(KTAVPinQueueModePassthrough, KTAVPinQueueModeNone);
    ASSERT_TRUE(sink.Init().Succeeded());
    KTAVQueueStatistics statistics;
    EXPECT_EQ(sink.In(0)->GetQueueStatistics(&statistics).GetCode(), KTAVResult::ErrNoData);

    sink.Feed(0, 1, 0, 1000);
    EXPECT_EQ(sink.In(0)->GetQueueStatistics(&statistics).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(statistics.queueMode, KTAVPinQueueModePassthrough);
    // Asked while the pin has data, so the code can only come from the null pointer and not from
    // missing statistics.
    EXPECT_EQ(sink.In(0)->GetQueueStatistics(nullptr).GetCode(), KTAVResult::ErrNullPointer);

    sink.In(0)->Release();
    EXPECT_EQ(sink.In(0)->GetQueueStatistics(&statistics).GetCode(), KTAVResult::ErrNoData);
    EXPECT_EQ(sink.In(0)->GetStatistics().bufferCount, 0);
    // Release sets the expected time back to -1, so the first buffer afterwards is not measured
    // against the stream before it.
    EXPECT_EQ(sink.In(0)->GetStatistics().expectedNextTimestamp.GetMicroseconds(), -1);
}

// Gives each test a source with one passthrough output pin. Emit therefore delivers on the calling
// thread, and receivers can be checked at once without waiting.
class KTAVUnitOutputPinTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mUnit->SetPinModes(KTAVPinQueueModeNone, KTAVPinQueueModePassthrough);
        // A fatal failure here makes GoogleTest skip the test body, so the tests may use mPin
        // without checking it.
        ASSERT_TRUE(mUnit.Init().Succeeded());
        mPin = mUnit.Out(0);
    }
    // Lists the entries in their stored order. The pin holds its receivers weakly, so a destroyed
    // one still has a place and appears as "(gone)".
    std::vector<std::string> ReceiverNames()
    {
        std::vector<std::string> names;
        for (const auto& entry : mPin->GetReceivers()) {
            auto receiver = entry.lock();
            names.push_back(receiver ? receiver->GetDelegateName() : "(gone)");
        }
        return names;
    }

    KTAVUnitHarness<KTAVTestSource> mUnit{"Source"};
    std::shared_ptr<KTAVUnitOutputPin> mPin;
};

TEST_F(KTAVUnitOutputPinTest, KeepsMoreThanFourReceivers)
{
    // These are the owning references; the pin alone would not keep the receivers alive.
    std::vector<std::shared_ptr<KTAVTestReceiver>> receivers;
    for (int i = 0; i < 5; ++i) {
        receivers.push_back(std::make_shared<KTAVTestReceiver>("R" + std::to_string(i)));
        mPin->AddReceiver(receivers.back());
    }
    EXPECT_EQ(mPin->GetReceiverCount(), 5);
    ASSERT_TRUE(mUnit->Emit(0, KTAVTestMediaBuffer::Make(1)).Succeeded());
    for (const auto& receiver : receivers)
        EXPECT_EQ(receiver->Count(), 1u);
}

TEST_F(KTAVUnitOutputPinTest, RemovingAReceiverAlsoDropsExpiredEntries)
{
    auto a = std::make_shared<KTAVTestReceiver>("A");
    auto b = std::make_shared<KTAVTestReceiver>("B");
    auto c = std::make_shared<KTAVTestReceiver>("C");
    mPin->AddReceiver(a);
    mPin->AddReceiver(b);
    mPin->AddReceiver(c);
    c.reset();
    EXPECT_EQ(ReceiverNames(), (std::vector<std::string>{"A", "B", "(gone)"}));
    // Takes out B and sweeps the expired entry of C in the same pass, so three entries become one.
    mPin->RemoveReceiver(b);
    EXPECT_EQ(ReceiverNames(), std::vector<std::string>{"A"});
    mPin->ClearReceivers();
    EXPECT_EQ(mPin->GetReceiverCount(), 0);
}

TEST_F(KTAVUnitOutputPinTest, DestroyedReceiverIsSkipped)
{
    auto only = std::make_shared<KTAVTestReceiver>("Only");
    mPin->AddReceiver(only);
    only.reset();
    EXPECT_EQ(mUnit->Emit(0, KTAVTestMediaBuffer::Make(1)).GetCode(), KTAVResult::Ok);
    // Delivery skips the expired entry but does not remove it, so the count covers entries and not
    // living receivers.
    EXPECT_EQ(mPin->GetReceiverCount(), 1);
}

TEST_F(KTAVUnitOutputPinTest, DeliveryReachesEveryReceiverAndReportsTheLastFailure)
{
    auto a = std::make_shared<KTAVTestReceiver>("A");
    auto b = std::make_shared<KTAVTestReceiver>("B");
    auto c = std::make_shared<KTAVTestReceiver>("C");
    b->SetResult(KTAVResult::ErrInvalidState);
    for (const auto& receiver : {a, b, c})
        mPin->AddReceiver(receiver);

    // B fails in the middle, C still gets the buffer, and C's success does not hide B's error.
    EXPECT_EQ(mPin->Deliver(KTAVTestMediaBuffer::Make(1)).GetCode(), KTAVResult::ErrInvalidState);
    for (const auto& receiver : {a, b, c})
        EXPECT_EQ(receiver->Count(), 1u) << receiver->GetDelegateName();

    c->SetResult(KTAVResult::ErrNoData);
    // Now B and C both fail, and the code of C, the later in order, is the answer.
    EXPECT_EQ(mPin->Deliver(KTAVTestMediaBuffer::Make(2)).GetCode(), KTAVResult::ErrNoData);
}

TEST_F(KTAVUnitOutputPinTest, InputPinReceiversTakeTheBufferThroughTheirOwnQueue)
{
    KTAVUnitHarness<KTAVTestSink> sink("Sink");
    sink->SetPinModes(KTAVPinQueueModePassthrough, KTAVPinQueueModeNone);
    ASSERT_TRUE(sink.Init().Succeeded());
    mPin->AddReceiver(sink.In(0));
    // The connection is reported by the name of the input pin, not by that of its unit.
    EXPECT_EQ(mUnit->GetOutputPinConnectedTo(0), "Sink-In 0");

    ASSERT_TRUE(mUnit->Emit(0, KTAVTestMediaBuffer::Make(9)).Succeeded());
    // The input pin counts the buffer as its own before it reaches the sink, so both ends of the
    // connection are checked.
    EXPECT_EQ(sink.In(0)->GetStatistics().bufferCount, 1);
    EXPECT_EQ(sink->Received().Serials(), std::vector<int64_t>{9});
}

TEST(KTAVUnitInputPinTest, PinOfADestroyedUnitAnswersNullPointer)
{
    std::shared_ptr<KTAVUnitInputPin> pin;
    {
        auto sink = std::make_shared<KTAVTestSink>("Sink");
        sink->SetPinModes(KTAVPinQueueModePassthrough, KTAVPinQueueModeNone);
        ASSERT_TRUE(sink->Init().Succeeded());
        // The test's reference keeps only the pin alive; the sink itself goes at the end of this
        // scope.
        pin = sink->GetInputPin(0);
        sink->Deinit();
    }
    // The pin does not own its unit, so it has to look for it on each delivery and fail when it is
    // gone.
    EXPECT_EQ(pin->DeliverToUnit(KTAVTestMediaBuffer::Make(1)).GetCode(), KTAVResult::ErrNullPointer);
    EXPECT_EQ(pin->ReceiveMediaBuffer(nullptr, KTAVTestMediaBuffer::Make(1)).GetCode(), KTAVResult::ErrNullPointer);
}

} // namespace
