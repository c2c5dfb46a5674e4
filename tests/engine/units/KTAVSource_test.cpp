/*
 * Checks what a source promises its callers: the pin layout, which calls each state allows, what
 * requests drop and pulls hand out, the dropout counter, the audio delay and the properties. Many
 * tests share a running source with video on pin 0 and audio on pin 1; they emit or deliver
 * buffers, then look at result codes and at what is left in the queues. Pins are created first,
 * which leaves the source paused, and pulling works only once it runs.
 */
#include "engine/core/KTAVConstantsProperties.h"
#include "engine/core/KVObserverDelegate.h"
#include "engine/queues/KTAVQueueInterface.h"
#include "engine/queues/KTAVRingBuffer.h"
#include "engine/units/KTAVUnitOutputPin.h"
#include "tests/support/KTAVTestMediaBuffer.h"
#include "tests/support/KTAVTestSourceUnits.h"
#include "tests/support/KTAVUnitHarness.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int64_t kFrameUs = 16667;

// The source type affects the pin layout. Type 1, the default here, turns its audio pin into a
// ring buffer, while type 5 does not.
KTAVSourceCreationDescriptor Descriptor(int32_t sourceType = 1, int32_t usageType = 1)
{
    return KTAVSourceCreationDescriptor{sourceType, usageType};
}

// A Running video and audio source made the factory's way (Pull).
class RunningAVSource : public ::testing::Test {
protected:
    // Creating the pins has to come before Run. If either assertion fails, gtest skips the test
    // body, so the tests can rely on a running source.
    void SetUp() override
    {
        ASSERT_TRUE(mSource->CreateOutputPins(KTAVPinQueueModePull).Succeeded());
        ASSERT_TRUE(mSource.Run().Succeeded());
    }

    // Counts the buffers waiting on a pin. The pin must exist, because the result of Out is used
    // directly.
    int QueuedOn(int pin) { return mSource.Out(pin)->GetQueue()->GetBufferCount(); }

    KTAVUnitHarness<KTAVTestPullSource> mSource{"AV", Descriptor(), 2, true, true};
};

} // namespace

// One layout to try: the requested mode goes in and the mode expected on each pin comes out. The
// name becomes the gtest suffix, so it must be unique and hold only characters gtest accepts
// there.
struct PinLayoutCase {
    const char* name;
    int32_t sourceType;
    int pins;
    bool video;
    bool audio;
    // Requested once for the whole source; an audio pin may still end up in another mode.
    KTAVPinQueueMode mode;
    KTAVPinQueueMode expectedPin0;
    KTAVPinQueueMode expectedPin1; // None when the source has one pin
};

class KTAVSourcePinLayoutTest : public ::testing::TestWithParam<PinLayoutCase> {};

TEST_P(KTAVSourcePinLayoutTest, AudioPinBecomesARingBuffer)
{
    const PinLayoutCase& c = GetParam();
    KTAVUnitHarness<KTAVTestPullSource> source(c.name, Descriptor(c.sourceType), c.pins, c.video, c.audio);
    ASSERT_TRUE(source->CreateOutputPins(c.mode).Succeeded());

    // Creating pins alone brings the source to Paused. The source goes on reporting the requested
    // mode, even where the audio pin has been switched to a ring buffer.
    EXPECT_EQ(source->GetUnitState(), KTAVUnitStatePaused);
    EXPECT_EQ(source->GetOutputQueueMode(), c.mode);
    EXPECT_EQ(source->GetInputPin(0), nullptr);
    ASSERT_NE(source.Out(0), nullptr);
    EXPECT_EQ(source.Out(0)->GetQueueMode(), c.expectedPin0);
    if (c.expectedPin1 != KTAVPinQueueModeNone) {
        ASSERT_NE(source.Out(1), nullptr);
        EXPECT_EQ(source.Out(1)->GetQueueMode(), c.expectedPin1);
    }
    for (int pin = 0; pin < c.pins; ++pin) {
        // The cast gives null for any other queue class, so the pin's mode and its real queue type
        // must agree in both directions.
        auto ring = std::dynamic_pointer_cast<KTAVRingBuffer>(source.Out(pin)->GetQueue());
        if (source.Out(pin)->GetQueueMode() == KTAVPinQueueModePullRingBuffer) {
            ASSERT_NE(ring, nullptr);
            // The bound is 4 * 1024 * 1024.
            EXPECT_GE(ring->GetCapacity(), 4194304);
        } else {
            EXPECT_EQ(ring, nullptr);
        }
    }
}

// AudioOnly has its ring buffer on pin 0, which shows that the switch follows the kind of pin and
// not its index. Blocking shows that the requested mode reaches the video pin alone, and type 5
// that audio can also stay in plain Pull.
INSTANTIATE_TEST_SUITE_P(
    Layouts, KTAVSourcePinLayoutTest,
    ::testing::Values(
        PinLayoutCase{"VideoAndAudio", 1, 2, true, true, KTAVPinQueueModePull, KTAVPinQueueModePull,
                      KTAVPinQueueModePullRingBuffer},
        PinLayoutCase{"AudioOnly", 6, 1, false, true, KTAVPinQueueModePull, KTAVPinQueueModePullRingBuffer,
                      KTAVPinQueueModeNone},
        PinLayoutCase{"VideoOnly", 7, 1, true, false, KTAVPinQueueModePull, KTAVPinQueueModePull,
                      KTAVPinQueueModeNone},
        PinLayoutCase{"Blocking", 1, 2, true, true, KTAVPinQueueModePullBlocking, KTAVPinQueueModePullBlocking,
                      KTAVPinQueueModePullRingBuffer},
        PinLayoutCase{"SourceTypeFiveKeepsItsMode", 5, 2, true, true, KTAVPinQueueModePull, KTAVPinQueueModePull,
                      KTAVPinQueueModePull}),
    [](const ::testing::TestParamInfo<PinLayoutCase>& info) { return std::string(info.param.name); });

// Deinit removes the pins but not the memory of how they were requested. Init alone must bring
// back a blocking pin 0 and a ring buffer on pin 1, without a second call to CreateOutputPins.
TEST(KTAVSourceLifecycleTest, InitAfterDeinitMakesThePinsAgainInTheirModes)
{
    KTAVUnitHarness<KTAVTestPullSource> source("AV", Descriptor(), 2, true, true);
    ASSERT_TRUE(source->CreateOutputPins(KTAVPinQueueModePullBlocking).Succeeded());
    source.Deinit();
    ASSERT_EQ(source.Out(0), nullptr);

    ASSERT_TRUE(source.Init().Succeeded());

    EXPECT_EQ(source.Out(0)->GetQueueMode(), KTAVPinQueueModePullBlocking);
    EXPECT_EQ(source.Out(1)->GetQueueMode(), KTAVPinQueueModePullRingBuffer);
    EXPECT_EQ(source->GetUnitState(), KTAVUnitStatePaused);
}

TEST(KTAVSourceLifecycleTest, PullOperationsNeedARunningSource)
{
    KTAVUnitHarness<KTAVTestPullSource> source("AV", Descriptor(), 2, true, true);
    const KTAVTimestamp now(1000);
    const KTAVDuration block(20000);
    auto frame = KTAVTestVideoFrame::Make(1, 0);
    // Starts out pointing at a real frame, so that a refused pull which cleared or replaced the
    // caller's pointer would show.
    std::shared_ptr<KTAVVideoBuffer> video = frame;
    KTAVAudioBufferPtr audio;

    // The same four calls are tried in two states: before the pins exist and while the source is
    // paused. Each state has its own error code.
    auto expectAll = [&](int32_t code) {
        EXPECT_EQ(source->RequestVideoFrame(now, -1).GetCode(), code);
        EXPECT_EQ(source->PullVideoFrame(now, &video, -1).GetCode(), code);
        EXPECT_EQ(source->RequestAudioFrame(now, block, -1).GetCode(), code);
        EXPECT_EQ(source->PullAudioBuffer(now, &audio, block, -1).GetCode(), code);
    };
    expectAll(KTAVResult::ErrNotInitialized);
    ASSERT_TRUE(source->CreateOutputPins(KTAVPinQueueModePull).Succeeded());
    // Emitting works while paused although pulling does not. This frame covers the time 1000 used
    // above, so the count of one at the end shows that the refused calls took nothing from the
    // queue.
    ASSERT_TRUE(source->Emit(0, KTAVTestVideoFrame::Make(2, 0, kFrameUs)).Succeeded());
    expectAll(KTAVResult::ErrInvalidState);

    EXPECT_EQ(video, frame); // untouched
    EXPECT_EQ(source.Out(0)->GetQueue()->GetBufferCount(), 1);
}

TEST_F(RunningAVSource, RequestDropsWhatIsTooOldAndPullHandsOutTheDueFrame)
{
    for (int64_t serial = 0; serial < 3; ++serial)
        ASSERT_TRUE(mSource->Emit(0, KTAVTestVideoFrame::Make(serial, serial * kFrameUs, kFrameUs)).Succeeded());
    // Due is 17667. Frame 0 ended at 16667 and is too old, frame 1 covers 16667 to 33334 and is
    // due, and frame 2 starts only at 33334.
    const KTAVTimestamp due(kFrameUs + 1000);

    EXPECT_EQ(mSource->RequestVideoFrame(due, -1).GetCode(), KTAVResult::Ok);
    // The first request already dropped frame 0, so the same request again finds nothing to remove
    // and says so with a different success code.
    EXPECT_EQ(mSource->RequestVideoFrame(due, -1).GetCode(), KTAVResult::OkNoDataChanged);

    std::shared_ptr<KTAVVideoBuffer> frame;
    ASSERT_EQ(mSource->PullVideoFrame(due, &frame, -1).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(KTAVTestVideoFrame::SerialOf(frame), 1);
    // Frame 2 lies in the future of this due time.
    EXPECT_EQ(mSource->PullVideoFrame(due, &frame, -1).GetCode(), KTAVResult::ErrNoData);
    EXPECT_EQ(QueuedOn(0), 1);
}

TEST_F(RunningAVSource, PulledFrameHasItsForceChangeFlagCleared)
{
    auto frame = KTAVTestVideoFrame::Make(1, 0, kFrameUs);
    frame->GetVideoFormat()->mFirstFlag = 1;
    ASSERT_TRUE(mSource->Emit(0, frame).Succeeded());

    std::shared_ptr<KTAVVideoBuffer> pulled;
    ASSERT_TRUE(mSource->PullVideoFrame(KTAVTimestamp(0), &pulled, -1).Succeeded());
    // The pull hands out the very object that was emitted, so the flag is cleared on the shared
    // frame and not on a copy.
    ASSERT_EQ(pulled, frame);
    EXPECT_EQ(pulled->GetVideoFormat()->mFirstFlag, 0);
}

TEST(KTAVSourcePullTest, AudioRequestDropsOnTheAudioPinAtTimeMinusDuration)
{
    // Two plain pull pins, so what the request drops can be counted.
    KTAVUnitHarness<KTAVTestSource> source("AV", 2);
    source->SetPinModes(KTAVPinQueueModeNone, KTAVPinQueueModePull);
    ASSERT_TRUE(source.Init().Succeeded());
    ASSERT_TRUE(source.Run().Succeeded());
    // This buffer ends at 10000 and would be dropped too if the request reached pin 0. Its
    // survival shows that -1 selects the audio pin.
    ASSERT_TRUE(source->Emit(0, KTAVTestMediaBuffer::Make(100, 0, 10000)).Succeeded());
    for (int64_t start = 0; start <= 20000; start += 10000)
        ASSERT_TRUE(source->Emit(1, KTAVTestMediaBuffer::Make(start, start, 10000)).Succeeded());

    // Everything ending before 30000 - 10000 goes: only the block at 0.
    EXPECT_EQ(source->RequestAudioFrame(KTAVTimestamp(30000), KTAVDuration(10000), -1).GetCode(), KTAVResult::Ok);

    // The limit is 20000. The block at 10000 ends exactly there, which is not before it, so it
    // stays together with the block at 20000.
    EXPECT_EQ(source.Out(1)->GetQueue()->GetBufferCount(), 2);
    EXPECT_EQ(source.Out(0)->GetQueue()->GetBufferCount(), 1);
}

TEST_F(RunningAVSource, AudioBlocksComeOutOfTheRingBufferByDuration)
{
    ASSERT_TRUE(mSource->Emit(1, KTAVMakeTestAudioBlock(0, 40000)).Succeeded());
    KTAVAudioBufferPtr block;
    // The length asked for need not match the blocks written: one block of 40000 went in and 20000
    // is asked for.
    ASSERT_TRUE(mSource->PullAudioBuffer(KTAVTimestamp(0), &block, KTAVDuration(20000), -1).Succeeded());
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(mSource->PullAudioFrame(KTAVTimestamp(0), &block, 960, -1).GetCode(), KTAVResult::ErrNoData);
}

// With -1 the source picks the pin by kind. An explicit index that has no pin is an error and does
// not fall back to that choice.
TEST_F(RunningAVSource, MissingPinIsReported)
{
    std::shared_ptr<KTAVVideoBuffer> frame;
    EXPECT_EQ(mSource->PullVideoFrame(KTAVTimestamp(0), &frame, 5).GetCode(), KTAVResult::ErrNullPointer);
    EXPECT_EQ(mSource->RequestAudioFrame(KTAVTimestamp(0), KTAVDuration(1), 7).GetCode(), KTAVResult::ErrNullPointer);
}

// Buffers delivered from outside carry no pin index, so the source sorts them by kind. The null
// sender is accepted.
TEST_F(RunningAVSource, DeliveredBuffersGoToThePinOfTheirKind)
{
    EXPECT_TRUE(mSource->ReceiveMediaBuffer(nullptr, KTAVTestVideoFrame::Make(1, 0, kFrameUs)).Succeeded());
    EXPECT_TRUE(mSource->ReceiveMediaBuffer(nullptr, KTAVMakeTestAudioBlock(0, 20000)).Succeeded());

    EXPECT_EQ(QueuedOn(0), 1);
    EXPECT_EQ(mSource.Out(0)->GetStatistics().bufferCount, 1);
    EXPECT_EQ(mSource.Out(1)->GetStatistics().bufferCount, 1);
    // The ring buffer is checked by the size it holds, while the delivery itself is counted in the
    // pin's statistics.
    EXPECT_GT(mSource.Out(1)->GetQueue()->GetBufferSize(), 0);

    // Delivery is refused while paused, unlike a direct Emit, which the lifecycle test above shows
    // succeeding in that state.
    ASSERT_TRUE(mSource.Pause().Succeeded());
    EXPECT_EQ(mSource->ReceiveMediaBuffer(nullptr, KTAVTestVideoFrame::Make(2, 0)).GetCode(),
              KTAVResult::ErrInvalidState);
    EXPECT_EQ(QueuedOn(0), 1);
}

// The counter runs down from 25. After 24 silent blocks one is left and the check stays false; the
// 25th brings it to zero, the check fires, and passing true sets it back to 25, so the next check
// is false again.
TEST(KTAVSourceDropoutTest, CounterFiresOnceAfterTwentyFiveSilentBlocks)
{
    // Used without the harness: the counter needs neither Init nor pins.
    KTAVTestPullSource source("Audio", Descriptor(6), 1, false, true);
    EXPECT_FALSE(source.CheckAudioDropoutCounter(true));
    for (int block = 0; block < 24; ++block)
        source.CountAudioDropout();
    EXPECT_FALSE(source.CheckAudioDropoutCounter(true));
    source.CountAudioDropout();

    EXPECT_TRUE(source.CheckAudioDropoutCounter(true));
    EXPECT_EQ(source.GetAudioDropoutCounter(), 25);
    EXPECT_FALSE(source.CheckAudioDropoutCounter(true));
}

// Of the 40 silent blocks, 25 bring the counter to zero and the other 15 leave it there. A check
// with false reports the dropout without resetting, so the following check still fires, and only
// that one restores 25.
TEST(KTAVSourceDropoutTest, CounterStopsAtZeroAndStaysThereWithoutRearming)
{
    KTAVTestPullSource source("Audio", Descriptor(6), 1, false, true);
    for (int block = 0; block < 40; ++block)
        source.CountAudioDropout();
    EXPECT_EQ(source.GetAudioDropoutCounter(), 0);
    EXPECT_TRUE(source.CheckAudioDropoutCounter(false));
    EXPECT_TRUE(source.CheckAudioDropoutCounter(true));
    EXPECT_EQ(source.GetAudioDropoutCounter(), 25);
}

TEST_F(RunningAVSource, AudioDelayRestartsTheClockAndEmptiesPinZero)
{
    ASSERT_TRUE(mSource->Emit(0, KTAVTestVideoFrame::Make(1, 0, kFrameUs)).Succeeded());
    ASSERT_EQ(QueuedOn(0), 1);
    // Taken before the change so that the new start time can be bracketed between two readings of
    // the clock.
    const KTAVTimestamp before = KTAVTimestamp::Now();

    // One set has several effects: it stores the delay, moves the start time to now and discards
    // the frame waiting on pin 0. Callers lose queued video whenever they change the delay.
    mSource->SetIntProperty(kKTAVPropSourceAudioDelayMs, 120);

    EXPECT_EQ(mSource->GetIntProperty(kKTAVPropSourceAudioDelayMs), 120);
    EXPECT_GE(mSource->GetSourceStartTime(), before);
    EXPECT_LE(mSource->GetSourceStartTime(), KTAVTimestamp::Now());
    EXPECT_EQ(mSource->GetIntProperty(kKTAVPropSourceStartTimeUsec), mSource->GetSourceStartTime().GetMicroseconds());
    EXPECT_EQ(QueuedOn(0), 0);
    // The statistics start again with the clock.
    EXPECT_EQ(mSource.Out(0)->GetStatistics().bufferCount, 0);
}

// Pins down what a source answers before anything has been set. The starting values are not
// uniform: integer settings read -1, and several switches start as true.
TEST(KTAVSourcePropertiesTest, BaseAnswers)
{
    KTAVUnitHarness<KTAVTestSource> source("Plain", 1, 7, 2);
    EXPECT_EQ(source->GetDoubleProperty(kKTAVPropVideoFramerateFps), 0.0);
    EXPECT_EQ(source->GetSizeProperty(kKTAVPropVideoSize).width, 0);
    EXPECT_EQ(source->GetStringProperty(kKTAVPropVideoDecoderInfo),
              "KTAVVideoDecoderType { Unknown, MainConcept, Intel, NVIDIA, AMD, LAV }");
    // The base source accepts a gain but does not keep it, so it still reads 0.0 afterwards.
    source->SetDoubleProperty(kKTAVPropSourceAudioGain, 0.5);
    EXPECT_EQ(source->GetDoubleProperty(kKTAVPropSourceAudioGain), 0.0);
    EXPECT_EQ(source->GetIntProperty(kKTAVPropAudioBufferSizeMs), -1);
    EXPECT_EQ(source->GetIntProperty(kKTAVPropSourceStartTimeUsec), -1);
    EXPECT_EQ(source->GetIntProperty(kKTAVPropSourceIntervalHDRHysteresisMsec), -1);
    EXPECT_TRUE(source->GetBoolProperty(kKTAVPropTimestampWatchdog));
    EXPECT_TRUE(source->GetBoolProperty(kKTAVPropSourceSupportsInterlacedFormats));
    EXPECT_TRUE(source->GetBoolProperty(kKTAVPropSourceIsSupportedResolution));
    EXPECT_FALSE(source->GetBoolProperty(kKTAVPropVideoIsHDR));
    EXPECT_FALSE(source->GetBoolProperty(kKTAVPropScalerEnabled));
    EXPECT_EQ(source->GetSizeProperty(kKTAVPropScalerResolution).ToString(), "1920x1080");
    EXPECT_TRUE(source->GetBoolProperty(kKTAVPropScalerHighQuality));
    // The type and subtype are the last two constructor arguments, handed back unchanged.
    EXPECT_EQ(source->GetSourceType(), 7);
    EXPECT_EQ(source->GetSourceSubType(), 2);
}

// "Video: Is HDR" is the source's own read-only answer; the HDR detection
// reports its decision by a forced set, which stores nothing and reaches the
// property's observers (the recording restart among them).
TEST(KTAVSourcePropertiesTest, AForcedSetOfTheReadOnlyHDRStateReachesItsObservers)
{
    KTAVUnitHarness<KTAVTestSource> source("Plain");
    std::vector<bool> heard;
    auto observer = std::make_shared<KVObserverDelegate>();
    // The callback writes to heard by reference, so the vector must outlive the observer.
    // Declaring it first ensures that.
    observer->mCallbackLambda = [&heard](void*, const std::string&, KTAVPropertyKVPair pair, KVCProperty*) {
        heard.push_back(pair.value.boolValue);
    };
    source->AddPropertyObserver(KVOItem::FromWeak(observer), kKTAVPropVideoIsHDR);

    // The last argument forces the set on a property that is otherwise read-only.
    source->SetBoolProperty(kKTAVPropVideoIsHDR, true, true);
    source->SetBoolProperty(kKTAVPropVideoIsHDR, false, true);
    source->RemovePropertyObserver(KVOItem::FromWeak(observer), kKTAVPropVideoIsHDR);

    // Both sets are heard, in order. The second carries the value the getter gives anyway, so
    // notification does not depend on a stored value having changed.
    EXPECT_EQ(heard, (std::vector<bool>{true, false}));
    EXPECT_FALSE(source->GetBoolProperty(kKTAVPropVideoIsHDR));
}

TEST(KTAVSourcePropertiesTest, StoredSettingsReadBack)
{
    KTAVUnitHarness<KTAVTestSource> source("Plain");
    source->SetIntProperty(kKTAVPropAudioBufferSizeMs, 300);
    source->SetBoolProperty(kKTAVPropSourceMuteAudio, true);
    source->SetBoolProperty(kKTAVPropSourceMuteVideo, true);
    // The watchdog and the interlaced support start as true, so they are set to false here;
    // writing true would prove nothing about storage.
    source->SetBoolProperty(kKTAVPropTimestampWatchdog, false);
    source->SetBoolProperty(kKTAVPropSourceEnableSourceCopy, true);
    source->SetBoolProperty(kKTAVPropSourceSupportsInterlacedFormats, false);
    source->SetIntProperty(kKTAVPropSourceStartTimeUsec, 4242);
    EXPECT_EQ(source->GetIntProperty(kKTAVPropAudioBufferSizeMs), 300);
    EXPECT_TRUE(source->GetBoolProperty(kKTAVPropSourceMuteAudio));
    EXPECT_TRUE(source->GetBoolProperty(kKTAVPropSourceMuteVideo));
    EXPECT_FALSE(source->GetBoolProperty(kKTAVPropTimestampWatchdog));
    EXPECT_TRUE(source->GetBoolProperty(kKTAVPropSourceEnableSourceCopy));
    EXPECT_FALSE(source->GetBoolProperty(kKTAVPropSourceSupportsInterlacedFormats));
    // The start time is written as plain microseconds through the property and read back as a
    // timestamp through its own getter.
    EXPECT_EQ(source->GetSourceStartTime(), KTAVTimestamp(4242));
}

// A filter can feed a source directly, because the source is itself a buffer receiver. The
// feeder's pin then reports the source's name as its target.
TEST(KTAVSourceDelegateTest, ASourceIsAReceiverNamedAfterItself)
{
    KTAVUnitHarness<KTAVTestPullSource> source("Camera", Descriptor(), 1, true, false);
    ASSERT_TRUE(source->CreateOutputPins(KTAVPinQueueModePull).Succeeded());
    // The source has to be running before the feeder writes, since a paused source refuses
    // delivered buffers.
    ASSERT_TRUE(source.Run().Succeeded());
    KTAVUnitHarness<KTAVTestFilter> feeder("Feeder");
    ASSERT_TRUE(feeder.Init().Succeeded());
    std::shared_ptr<KTAVMediaBufferDelegate> asReceiver = source.Ptr();
    feeder->ConnectOutputPin(0, asReceiver);
    EXPECT_EQ(feeder->GetOutputPinConnectedTo(0), "Camera");

    ASSERT_TRUE(feeder->WriteBufferToOutputPin(0, KTAVTestVideoFrame::Make(1, 0)).Succeeded());
    // The frame has gone from the feeder's output pin through the receiver interface into the
    // source's own video queue.
    EXPECT_EQ(source.Out(0)->GetQueue()->GetBufferCount(), 1);
}
