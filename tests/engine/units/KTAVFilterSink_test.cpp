/*
 * Checks what filters and sinks get from their base classes: the pins Init makes, the type and
 * flags seen through the interfaces, the property lists and the order in which filters change
 * state. DefaultFilter and DefaultSink leave Init alone to show the base behaviour, while the
 * other tests use the recording units of the test support. Most tests hold one unit in a harness;
 * the ordering test needs a graph. The push tests take a sink through Init, Run and Pause, since
 * its state decides whether a buffer is let in.
 */
#include "engine/core/KTAVConstantsProperties.h"
#include "engine/units/KTAVFilter.h"
#include "engine/units/KTAVSink.h"
#include "engine/units/KTAVUnitInputPin.h"
#include "engine/units/KTAVUnitOutputPin.h"
#include "tests/support/KTAVTestGraph.h"
#include "tests/support/KTAVTestUnits.h"
#include "tests/support/KTAVUnitHarness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A filter that keeps the base Init, as most concrete filters do.
class DefaultFilter : public KTAVFilter {
public:
    DefaultFilter(bool blockingInput, int inputs, int outputs)
        : KTAVFilter("Default", nullptr, KTAVFilterCreationDescriptor{9, blockingInput}, inputs, outputs)
    {
    }
};

// A sink that keeps the base Init.
class DefaultSink : public KTAVSink {
public:
    // Type 8, context 0, the blocking flag under test and a set output flag; the 2 is the number
    // of input pins.
    explicit DefaultSink(bool blockingInput)
        : KTAVSink("Default", nullptr, KTAVSinkCreationDescriptor{8, 0, blockingInput, true}, 2)
    {
    }
    bool AcceptsVideo() override { return true; }
    bool AcceptsAudio() override { return false; }
};

TEST(KTAVFilterTest, DefaultInitChoosesInputModeFromTheBlockingFlag)
{
    for (bool blocking : {false, true}) {
        SCOPED_TRACE(blocking);
        KTAVUnitHarness<DefaultFilter> filter(blocking, 2, 1);
        ASSERT_EQ(filter.Init().GetCode(), KTAVResult::Ok);
        // The base Init makes the pins but does not move the state on; a concrete unit does that
        // itself, as KTAVTestFilter does further down, where Init leaves it paused.
        EXPECT_EQ(filter->GetUnitState(), KTAVUnitStateUninitialized);
        const auto expected = blocking ? KTAVPinQueueModeThreadedBlocking : KTAVPinQueueModeThreaded;
        EXPECT_EQ(filter.In(0)->GetQueueMode(), expected);
        EXPECT_EQ(filter.In(1)->GetQueueMode(), expected);
        // The blocking flag is about inputs alone; the output pin is passthrough either way.
        EXPECT_EQ(filter.Out(0)->GetQueueMode(), KTAVPinQueueModePassthrough);
        EXPECT_EQ(filter->GetBlockingInput(), blocking);
        filter.Deinit();
    }
}

TEST(KTAVFilterTest, FilterWithoutPinsInitialises)
{
    KTAVUnitHarness<DefaultFilter> device(false, 0, 0);
    EXPECT_EQ(device.Init().GetCode(), KTAVResult::Ok);
    // Asking for a pin that was not made gives an empty pointer.
    EXPECT_FALSE(device.In(0));
    EXPECT_FALSE(device.Out(0));
}

TEST(KTAVFilterTest, TypeIsTheSameThroughTheInterface)
{
    KTAVUnitHarness<KTAVTestFilter> processor("Processor", 1);
    KTAVFilterInterface& interface = *processor;
    EXPECT_EQ(interface.GetFilterType(), 1);
    EXPECT_EQ(processor->GetFilterType(), 1);
    KTAVUnitInterface& unitInterface = *processor;
    // Init with no arguments is reached through the plain unit interface as well and acts on the
    // same object.
    EXPECT_TRUE(unitInterface.Init().Succeeded());
    EXPECT_EQ(processor->GetUnitState(), KTAVUnitStatePaused);
}

TEST(KTAVFilterTest, ProcessorStartsLastAndPausesFirstAmongFilters)
{
    KTAVTestGraph graph;
    // The processor, type 1, is added first on purpose: it still starts last, so the order comes
    // from the types and not from the order of adding. Pausing runs exactly backwards.
    graph.Add<KTAVTestFilter>("Processor", 1);
    graph.Add<KTAVTestFilter>("Scaler", 2);
    graph.Add<KTAVTestFilter>("Mixer", 4);
    ASSERT_TRUE(graph.Init().Succeeded());
    graph.Run();
    EXPECT_EQ(graph.Events(), (std::vector<std::string>{"Scaler:Running", "Mixer:Running", "Processor:Running"}));
    graph.ClearEvents();
    graph.Pause();
    EXPECT_EQ(graph.Events(), (std::vector<std::string>{"Processor:Paused", "Mixer:Paused", "Scaler:Paused"}));
}

TEST(KTAVFilterTest, FilterMapIsTheUnitMap)
{
    // The same pointer on each call means one shared map, and equal contents mean that filters add
    // no property of their own.
    const KVCMap* map = KTAVFilter::GetPropertyList();
    EXPECT_EQ(map, KTAVFilter::GetPropertyList());
    EXPECT_EQ(*map, *KTAVUnit::GetPropertyList());
}

TEST(KTAVSinkTest, DefaultInitMakesInputPinsOnly)
{
    for (bool blocking : {false, true}) {
        SCOPED_TRACE(blocking);
        KTAVUnitHarness<DefaultSink> sink(blocking);
        ASSERT_EQ(sink.Init().GetCode(), KTAVResult::Ok);
        const auto expected = blocking ? KTAVPinQueueModeThreadedBlocking : KTAVPinQueueModeThreaded;
        EXPECT_EQ(sink.In(0)->GetQueueMode(), expected);
        EXPECT_EQ(sink.In(1)->GetQueueMode(), expected);
        // A sink has no output side, so even index 0 is empty.
        EXPECT_FALSE(sink.Out(0));
        EXPECT_EQ(sink->GetNumOutputPins(), 0);
    }
}

TEST(KTAVSinkTest, TypeAndOutputFlagAreTheSameThroughTheInterface)
{
    KTAVUnitHarness<DefaultSink> sink(false);
    KTAVSinkInterface& interface = *sink;
    EXPECT_EQ(interface.GetSinkType(), 8);
    EXPECT_TRUE(interface.GetOutputFlag());
    EXPECT_EQ(sink->GetSinkType(), 8);
    EXPECT_TRUE(sink->GetOutputFlag());
    EXPECT_EQ(sink->GetDescriptor().context, 0u);
}

TEST(KTAVSinkTest, AudioBufferSizeIsUnsetUntilWritten)
{
    KTAVUnitHarness<KTAVTestSink> sink("Sink");
    // -1 stands for not set, which keeps 0 free as a real value.
    EXPECT_EQ(sink->GetIntProperty(kKTAVPropAudioBufferSizeMs), -1);
    sink->SetIntProperty(kKTAVPropAudioBufferSizeMs, 120);
    EXPECT_EQ(sink->GetAudioBufferSizeMsec(), 120);
    // Sinks add exactly one entry to the unit's list.
    EXPECT_EQ(KTAVSink::GetPropertyList()->size(), KTAVUnit::GetPropertyList()->size() + 1);
}

// The parameter is the number of input pins, 1 or 2.
class KTAVSinkPushTest : public ::testing::TestWithParam<int> {};

TEST_P(KTAVSinkPushTest, PushesReachTheirPinOnlyWhileRunning)
{
    const int pins = GetParam();
    KTAVUnitHarness<KTAVTestSink> sink("Sink", pins);
    // Passthrough hands a buffer over within the push itself, so the deliveries can be read
    // straight away; a threaded queue would make the test wait.
    sink->SetPinModes(KTAVPinQueueModePassthrough, KTAVPinQueueModeNone);
    ASSERT_TRUE(sink.Init().Succeeded());
    KTAVUnitPushInterface& push = *sink;

    // Init leaves the sink short of running, and a push is then refused outright: nothing is
    // received and nothing waits in the pin for a later Run.
    EXPECT_EQ(push.PushVideoBuffer(KTAVTestMediaBuffer::Make(1)).GetCode(), KTAVResult::ErrInvalidState);
    EXPECT_EQ(push.PushAudioBuffer(KTAVTestMediaBuffer::Make(2, 0, 0, 0, KTAVMediaTypeAudio)).GetCode(),
              KTAVResult::ErrInvalidState);
    EXPECT_EQ(sink->Received().Count(), 0u);
    EXPECT_EQ(sink.In(0)->GetStatistics().bufferCount, 0);

    ASSERT_TRUE(sink.Run().Succeeded());
    ASSERT_TRUE(push.PushVideoBuffer(KTAVTestMediaBuffer::Make(1)).Succeeded());
    ASSERT_TRUE(push.PushAudioBuffer(KTAVTestMediaBuffer::Make(2, 0, 0, 0, KTAVMediaTypeAudio)).Succeeded());
    auto deliveries = sink->Received().Deliveries();
    ASSERT_EQ(deliveries.size(), 2u);
    EXPECT_EQ(deliveries[0].pinIndex, 0);
    // Audio takes the second pin where there is one; with a single pin it shares pin 0 with video.
    EXPECT_EQ(deliveries[1].pinIndex, pins >= 2 ? 1 : 0);

    ASSERT_TRUE(sink.Pause().Succeeded());
    EXPECT_EQ(push.PushVideoBuffer(KTAVTestMediaBuffer::Make(3)).GetCode(), KTAVResult::ErrInvalidState);
}

INSTANTIATE_TEST_SUITE_P(OneAndTwoPins, KTAVSinkPushTest, ::testing::Values(1, 2));

TEST(KTAVSinkTest, PushToASinkWithoutPinsIsRefused)
{
    KTAVUnitHarness<KTAVTestSink> sink("Sink", 0);
    ASSERT_TRUE(sink.Init().Succeeded());
    ASSERT_TRUE(sink.Run().Succeeded());
    // The sink is running, so the state check passes and the error is the one for a pin that does
    // not exist.
    EXPECT_EQ(sink->PushVideoBuffer(KTAVTestMediaBuffer::Make(1)).GetCode(), KTAVResult::ErrNullPointer);
}

} // namespace
