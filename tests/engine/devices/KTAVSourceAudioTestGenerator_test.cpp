/*
 * Requests blocks from the audio test generator and compares every sample with a tone computed
 * here. A request makes a block, advances a sample counter shared across blocks, stores the block
 * as the last one and passes it to the level meter; a pull then hands out audio from the ring or
 * copies the last block. Since the phase runs on with the shared counter, a test must read the
 * counter before a request to know the first frame. Pins have to be created and the unit set
 * running before either call works.
 */
#include "engine/buffers/KTAVAudioBuffer.h"
#include "engine/buffers/KTAVBufferRAM.h"
#include "engine/core/KTAVConstantsProperties.h"
#include "engine/devices/KTAVSourceAudioTestGenerator.h"
#include "tests/engine/devices/KTAVTestSourcesTest.h"
#include "tests/support/KTAVTestAudioLevelmeter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// Defined here because M_PI is not part of standard C++.
constexpr double kPi = 3.14159265358979323846;

// Copies a block's samples out while it is locked for reading. A null block or a failed lock gives
// an empty vector, so callers that index the result must know the block is good.
std::vector<float> Samples(const KTAVAudioBufferPtr& block)
{
    std::vector<float> samples;
    std::shared_ptr<KTAVBufferRAM> storage;
    if (!block || !block->LockRead(&storage).Succeeded())
        return samples;
    const auto* data = reinterpret_cast<const float*>(storage->GetData());
    // The size is in bytes and a float takes 4: 960 stereo frames are 7680 bytes, hence 1920
    // samples.
    samples.assign(data, data + storage->GetSize() / 4);
    block->UnlockRead();
    return samples;
}

// The tone as the single-precision phase gives it: frame t, frequency
// value f (the pitch heard is f / 2), amplitude a.
double Expected(int64_t f, int64_t t, double amplitude)
{
    // Multiplying before dividing, all in float, is part of the expected result: another order or
    // double precision rounds differently. At t = 0 the phase is 0 and the sine of -pi/2 gives
    // -amplitude. With f = 880 one second adds 880 half turns, which is 440 Hz.
    const float phase = static_cast<float>(f) * static_cast<float>(t) / 48000.0f;
    return std::sin(static_cast<double>(phase) * kPi - kPi / 2) * amplitude;
}

// What single precision leaves of the phase (a few units of its last
// place), as a sample difference.
double Tolerance(int64_t f, int64_t t, double amplitude)
{
    // Taken in double because it measures the error of the float phase, which grows with the frame
    // number. For f = 880, t = 960 and amplitude 0.2 the phase is 17.6 and the allowance about
    // 3.5e-6.
    const double phase = static_cast<double>(f) * static_cast<double>(t) / 48000.0;
    return amplitude * kPi * (phase * 3e-7 + 1e-7) + 1e-7;
}

class KTAVSourceAudioTestGeneratorTest : public KTAVTestSourcesTest {
protected:
    void SetUp() override
    {
        // The base fixture sets up first and tears down last, so the source lives entirely inside
        // its environment.
        KTAVTestSourcesTest::SetUp();
        mSource = std::make_shared<KTAVSourceAudioTestGenerator>(KTAVSourceCreationDescriptor{6, 4});
        ASSERT_TRUE(mSource->CreateOutputPins(KTAVPinQueueModePull).Succeeded());
        ASSERT_TRUE(mSource->SetUnitState(KTAVUnitStateRunning).Succeeded());
    }
    void TearDown() override
    {
        mSource->Deinit();
        KTAVTestSourcesTest::TearDown();
    }
    KTAVAudioBufferPtr Request(int64_t timestampUs, int64_t durationUs = 20000)
    {
        // A refused request is recorded as a failure, but the function goes on and returns
        // whatever block was last, possibly an older one.
        EXPECT_TRUE(mSource->RequestAudioFrame(KTAVTimestamp(timestampUs), KTAVDuration(durationUs), -1).Succeeded());
        return mSource->GetLastBlock();
    }
    // Every sample of the block against the tone of value frequency from
    // frame first on.
    static void ExpectTone(const KTAVAudioBufferPtr& block, int64_t first, int64_t frequency, int32_t beepFactor10,
                           double amplitude)
    {
        const std::vector<float> samples = Samples(block);
        ASSERT_FALSE(samples.empty());
        // The factor is in tenths to stay in integers. For 880 and a factor of 15 the left value
        // is 1320 and the right one (880 - 440) * 15 / 10 = 660.
        const int64_t left = frequency * beepFactor10 / 10;
        const int64_t right = (frequency - frequency / 2) * beepFactor10 / 10;
        // Samples are interleaved, left before right, so frame i sits at 2i and 2i + 1.
        for (size_t i = 0; i < samples.size() / 2; ++i) {
            const auto t = first + static_cast<int64_t>(i);
            ASSERT_NEAR(samples[2 * i], Expected(left, t, amplitude), Tolerance(left, t, amplitude)) << "frame " << i;
            ASSERT_NEAR(samples[2 * i + 1], Expected(right, t, amplitude), Tolerance(right, t, amplitude))
                << "frame " << i;
        }
    }

    std::shared_ptr<KTAVSourceAudioTestGenerator> mSource;
};

TEST_F(KTAVSourceAudioTestGeneratorTest, ABlockHoldsTheFramesOfItsDurationInFloatStereo)
{
    struct Case {
        int64_t durationUs;
        int64_t frames;
    };
    // Frames are the duration times 48 per millisecond, rounded down: 10001 us would be 480.048
    // frames and gives 480. A duration of zero still yields a block, an empty one.
    for (const Case& c : {Case{20000, 960}, Case{10001, 480}, Case{10000, 480}, Case{50000, 2400}, Case{0, 0}}) {
        SCOPED_TRACE(c.durationUs);
        const int64_t before = KTAVTestSourcesTesting::GetSampleCounter();
        KTAVAudioBufferPtr block = Request(500000, c.durationUs);
        ASSERT_TRUE(block);
        EXPECT_EQ(block->GetName(), "KTAVSourceAudioTestGenerator");
        // Eight bytes a frame: two channels of 4-byte floats.
        EXPECT_EQ(block->GetDataSize(), c.frames * 8);
        EXPECT_EQ(block->GetTimestamp().GetMicroseconds(), 500000);
        EXPECT_EQ(block->GetDuration().GetMicroseconds(), c.durationUs);
        auto format = block->GetAudioFormat();
        EXPECT_EQ(format->GetSampleRate(), 48000u);
        EXPECT_EQ(format->GetChannelCount(), 2u);
        EXPECT_EQ(format->GetSampleType(), KTAVAudioSampleTypeFloat);
        EXPECT_EQ(KTAVTestSourcesTesting::GetSampleCounter(), before + c.frames);
    }
}

TEST_F(KTAVSourceAudioTestGeneratorTest, ABlockWhoseByteCountPasses32BitsIsNotMade)
{
    // 2^29 + 4 frames are 2^32 + 32 bytes: counted in 32 bits that would be
    // a block of 32 bytes with all the frames written into it.
    KTAVAudioBufferPtr before = Request(500000);
    const int32_t counter = KTAVTestSourcesTesting::GetSampleCounter();
    // One microsecond is 6/125 of a frame, so this inverts the frame count: 536870916 * 125 / 6 is
    // exactly 11184810750 us, a little over three hours. The product needs 64 bits.
    const KTAVDuration huge((int64_t{536870916} * 125) / 6);
    EXPECT_EQ(mSource->RequestAudioFrame(KTAVTimestamp(520000), huge, -1).GetCode(), KTAVResult::ErrNullPointer);
    // A refused block leaves no trace: the last block and the counter stay as they were.
    EXPECT_EQ(mSource->GetLastBlock(), before);
    EXPECT_EQ(KTAVTestSourcesTesting::GetSampleCounter(), counter);
}

TEST_F(KTAVSourceAudioTestGeneratorTest, TheToneSoundsHalfTheValueOnTheLeftAndAQuarterOnTheRight)
{
    for (int64_t frequency : {880, 1108}) {
        SCOPED_TRACE(frequency);
        // Takes effect with the next block, without restarting the source or the counter.
        mSource->SetIntProperty(kKTAVPropTestSignalFrequencyHz, frequency);
        const int64_t first = KTAVTestSourcesTesting::GetSampleCounter();
        KTAVAudioBufferPtr block = Request(500000);
        // The amplitude is the float 0.2f widened to double; the double 0.2 is a slightly
        // different number.
        ExpectTone(block, first, frequency, 10, static_cast<double>(0.2f));
        // Holds for the block that starts at frame 0; the next round begins further along the
        // tone.
        if (first == 0) {
            EXPECT_FLOAT_EQ(Samples(block)[0], -0.2f);
        }
    }
}

TEST_F(KTAVSourceAudioTestGeneratorTest, TheFirstBlockOfEachNewSecondBeepsAtTheNextPitch)
{
    // One request and the beep counter expected after it. The counter runs 1, 2, 3 and back to 0,
    // so it wraps after four pitches.
    struct Step {
        int64_t timestampUs;
        int32_t beepCounter; // -1: no beep
    };
    // The first block never beeps; a gap of seconds beeps once; an earlier
    // block does not beep.
    const Step steps[] = {{500000, -1}, {520000, -1}, {1000000, 1}, {1020000, -1}, {4500000, 2},
                          {3000000, -1}, {5000000, 3}, {6000000, 0}, {7000000, 1},
                          // The seconds are counted in 32 bits: 2^31 s is earlier than 2^31 - 1 s.
                          {2147483647000000, 2}, {2147483648000000, -1}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.timestampUs);
        const int64_t first = KTAVTestSourcesTesting::GetSampleCounter();
        KTAVAudioBufferPtr block = Request(step.timestampUs);
        if (step.beepCounter < 0) {
            ExpectTone(block, first, 880, 10, static_cast<double>(0.2f));
        } else {
            EXPECT_EQ(mSource->GetBeepCounter(), step.beepCounter);
            // A beep is louder, 0.8 against 0.2, and raises the pitch in steps of a half: counters
            // 0 to 3 give factors of 1.0, 1.5, 2.0 and 2.5, or left values of 880, 1320, 1760 and
            // 2200.
            ExpectTone(block, first, 880, step.beepCounter * 5 + 10, 0.8);
        }
    }
}

TEST_F(KTAVSourceAudioTestGeneratorTest, NewPinsForgetTheLastBlockTimeButNotTheBeepCounter)
{
    Request(500000);
    Request(1000000);
    ASSERT_EQ(mSource->GetBeepCounter(), 1);
    mSource->Deinit();
    ASSERT_TRUE(mSource->CreateOutputPins(KTAVPinQueueModePull).Succeeded());
    ASSERT_TRUE(mSource->SetUnitState(KTAVUnitStateRunning).Succeeded());
    // Second 2 is later than second 1, but with the last time forgotten this counts as a first
    // block and does not beep.
    Request(2000000);
    EXPECT_EQ(mSource->GetBeepCounter(), 1);
    Request(3000000);
    // The counter goes on from 1 to 2 instead of starting over.
    EXPECT_EQ(mSource->GetBeepCounter(), 2);
}

TEST_F(KTAVSourceAudioTestGeneratorTest, WithoutTheRingTwoPullsCopyTheLastBlock)
{
    mSource->SetBoolProperty(kKTAVPropTestRingbufferForAudio, false);
    KTAVAudioBufferPtr block = Request(500000);
    KTAVAudioBufferPtr first;
    KTAVAudioBufferPtr second;
    // Without the ring the time and length asked for do not matter: neither pull matches the
    // request, and both succeed.
    ASSERT_TRUE(mSource->PullAudioBuffer(KTAVTimestamp(0), &first, KTAVDuration(1), 3).Succeeded());
    ASSERT_TRUE(mSource->PullAudioBuffer(KTAVTimestamp(9000000), &second, KTAVDuration(40000), -1).Succeeded());
    // Each pull gets a block object of its own with equal samples, so one receiver does not share
    // storage objects with the next.
    EXPECT_NE(first, block);
    EXPECT_NE(first, second);
    EXPECT_EQ(Samples(first), Samples(block));
    EXPECT_EQ(Samples(second), Samples(block));
}

TEST_F(KTAVSourceAudioTestGeneratorTest, WithTheRingPullsTakeTheRequestedBlocks)
{
    KTAVAudioBufferPtr out;
    // Nothing has been requested yet, so the ring has no audio for this time; the pull fails and
    // leaves the output empty.
    EXPECT_FALSE(mSource->PullAudioBuffer(KTAVTimestamp(500000), &out, KTAVDuration(20000), -1).Succeeded());
    EXPECT_FALSE(out);
    KTAVAudioBufferPtr block = Request(500000);
    ASSERT_TRUE(mSource->PullAudioBuffer(KTAVTimestamp(500000), &out, KTAVDuration(20000), -1).Succeeded());
    EXPECT_EQ(Samples(out), Samples(block));
}

TEST_F(KTAVSourceAudioTestGeneratorTest, AudioBufferSizeReadsTheLengthOfTheLastRequest)
{
    // Reads -1 until a request has been made.
    EXPECT_EQ(mSource->GetIntProperty(kKTAVPropAudioBufferSizeMs), -1);
    Request(500000);
    EXPECT_EQ(mSource->GetIntProperty(kKTAVPropAudioBufferSizeMs), 20);
    // Writing does not change the length: the value goes on reading the 20 ms of the last request.
    mSource->SetIntProperty(kKTAVPropAudioBufferSizeMs, 50);
    EXPECT_EQ(mSource->GetIntProperty(kKTAVPropAudioBufferSizeMs), 20);
}

TEST_F(KTAVSourceAudioTestGeneratorTest, RequestsAndPullsAreRefusedByStateMuteAndKind)
{
    KTAVAudioBufferPtr out;
    const KTAVTimestamp time(500000);
    const KTAVDuration block(20000);
    mSource->SetMuteAudio(true);
    EXPECT_EQ(mSource->RequestAudioFrame(time, block, -1).GetCode(), KTAVResult::ErrNoData);
    EXPECT_EQ(mSource->PullAudioBuffer(time, &out, block, -1).GetCode(), KTAVResult::ErrNoData);
    // The output pointer is checked before the mute, so null is reported even while muted.
    EXPECT_EQ(mSource->PullAudioBuffer(time, nullptr, block, -1).GetCode(), KTAVResult::ErrNullPointer);
    // Refused requests must not move the tone on or leave a block behind.
    EXPECT_EQ(KTAVTestSourcesTesting::GetSampleCounter(), 0);
    EXPECT_FALSE(mSource->GetLastBlock());
    mSource->SetMuteAudio(false);
    EXPECT_EQ(mSource->PullAudioFrame(time, &out, 960, -1).GetCode(), KTAVResult::ErrNotImplemented);
    EXPECT_EQ(mSource->RequestVideoFrame(time, -1).GetCode(), KTAVResult::ErrNoData);
    // The video calls end with no data whatever the arguments; here even a null output is not
    // reported as such.
    EXPECT_EQ(mSource->PullVideoFrame(time, nullptr, -1).GetCode(), KTAVResult::ErrNoData);

    ASSERT_TRUE(mSource->SetUnitState(KTAVUnitStatePaused).Succeeded());
    // Paused and deinitialised are told apart: the first gives an invalid state, the second not
    // initialised.
    EXPECT_EQ(mSource->RequestAudioFrame(time, block, -1).GetCode(), KTAVResult::ErrInvalidState);
    EXPECT_EQ(mSource->PullAudioBuffer(time, &out, block, -1).GetCode(), KTAVResult::ErrInvalidState);
    mSource->Deinit();
    EXPECT_EQ(mSource->RequestAudioFrame(time, block, -1).GetCode(), KTAVResult::ErrNotInitialized);
    // Here too the null output wins, this time over the missing initialisation.
    EXPECT_EQ(mSource->PullAudioBuffer(time, nullptr, block, -1).GetCode(), KTAVResult::ErrNullPointer);
}

TEST_F(KTAVSourceAudioTestGeneratorTest, EveryBlockReachesTheLevelMeter)
{
    // The source hands out its meter by the general unit type, so the cast is needed to reach what
    // the test meter recorded.
    auto meter = std::dynamic_pointer_cast<KTAVTestAudioLevelmeter>(
        mSource->GetAuxiliaryUnit(KTAVSourceAuxiliarySlot::AudioLevelmeter));
    ASSERT_TRUE(meter);
    // A braced list is evaluated from left to right, so the requests run in this order and match
    // the order of the deliveries.
    std::vector<KTAVAudioBufferPtr> blocks{Request(500000), Request(520000), Request(540000)};
    const auto deliveries = meter->Received().Deliveries();
    ASSERT_EQ(deliveries.size(), blocks.size());
    for (size_t i = 0; i < blocks.size(); ++i)
        EXPECT_EQ(deliveries[i].buffer, blocks[i]);
}

TEST_F(KTAVSourceAudioTestGeneratorTest, TheFrameCounterIsSigned32BitAndThePhaseSinglePrecision)
{
    // The block crosses the counter's wrap: its frames run from 2^31 - 480
    // to -2^31 + 479, and each sample follows the single-precision phase of
    // its frame exactly (far along, that phase is coarse).
    const int32_t first = std::numeric_limits<int32_t>::max() - 479;
    KTAVTestSourcesTesting::SetSampleCounter(first);
    const std::vector<float> samples = Samples(Request(500000));
    ASSERT_EQ(samples.size(), 2u * 960u);
    EXPECT_EQ(KTAVTestSourcesTesting::GetSampleCounter(), std::numeric_limits<int32_t>::min() + 480);
    for (size_t i = 0; i < 960; ++i) {
        // Worked out in 64 bits, since adding past the limit in a signed 32-bit integer is
        // undefined. Frame 479 is 2^31 - 1 and frame 480 is -2^31.
        const int64_t t = i < 480 ? int64_t{first} + static_cast<int64_t>(i)
                                  : int64_t{std::numeric_limits<int32_t>::min()} + static_cast<int64_t>(i) - 480;
        // Tolerance would be useless here: with a phase near 39 million it allows about 7, far
        // more than the amplitude of 0.2. The comparison is therefore down to a few float steps,
        // which works because Expected rounds the phase in the same way.
        ASSERT_FLOAT_EQ(samples[2 * i], static_cast<float>(Expected(880, t, static_cast<double>(0.2f))))
            << "frame " << i;
        ASSERT_FLOAT_EQ(samples[2 * i + 1], static_cast<float>(Expected(440, t, static_cast<double>(0.2f))))
            << "frame " << i;
    }
}

} // namespace
