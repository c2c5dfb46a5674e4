/*
 * Checks peak metering, gain, fall rate and ducking by feeding hand-made samples and comparing
 * levels with values worked out by hand. The processor tests pass interleaved buffers with a size
 * in bytes, while the filter tests push one sample at a time, so a fall step or a state change can
 * be pinned to an exact sample. State carries over from call to call, which makes the order of the
 * feeds part of each expectation. Silence and zero gain read as -144 dB.
 */
#include "engine/processing/CNoxAudioFilter_AutoDucking.h"
#include "engine/processing/CNoxAudioFilter_Level.h"
#include "engine/processing/CNoxAudioProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Sample types handed to the processor. They have to match the element type of the buffer, because
// Process gets only a pointer and a byte count.
constexpr int kFloat = 6;
constexpr int kInt16 = 2;

// Expected levels: 20 log10 in double; the meters compute it in single
// precision, so comparisons allow for that.
double DecibelsOf(double level)
{
    // Nothing is clamped here: a level of 0 would give minus infinity, so the tests compare
    // silence with -144.0 directly.
    return 20.0 * std::log10(level);
}
constexpr double kSinglePrecisionDB = 1e-5;

TEST(CNoxAudioProcessorTest, OneSampleSetsThePeakOfItsChannel)
{
    CNoxAudioProcessor processor(kFloat, 2, 48000);
    processor.SetVUDecreaseValue(48.0);
    float sample = 0.5f;
    processor.Process(&sample, sizeof(sample));
    EXPECT_DOUBLE_EQ(processor.GetLevel(0), 0.5);
    EXPECT_NEAR(processor.GetLevelDB(0), -6.02, 0.005);
    EXPECT_NEAR(processor.GetLevelDB(0), DecibelsOf(0.5), kSinglePrecisionDB);
    // Channel 1 got no sample, so it still reads the silence floor.
    EXPECT_EQ(processor.GetLevelDB(1), -144.0);
}

TEST(CNoxAudioProcessorTest, ChannelsTakeSamplesInTurnAcrossCallsAndMinusOneIsTheirMean)
{
    CNoxAudioProcessor processor(kFloat, 2, 48000);
    // The second call starts on channel 1, where the first one left off.
    float first[] = {0.5f, 0.25f, 0.1f};
    float second[] = {0.2f, 0.1f};
    processor.Process(first, sizeof(first));
    processor.Process(second, sizeof(second));
    EXPECT_DOUBLE_EQ(processor.GetLevel(0), 0.5);
    EXPECT_DOUBLE_EQ(processor.GetLevel(1), 0.25);
    // (0.5 + 0.25) / 2 = 0.375, the mean of the two peaks.
    EXPECT_DOUBLE_EQ(processor.GetLevel(-1), 0.375);
}

TEST(CNoxAudioProcessorTest, ChannelCountsOutsideOneToEightMakeAnInertProcessor)
{
    for (int channels : {0, 9, -1}) {
        SCOPED_TRACE(channels);
        CNoxAudioProcessor processor(kFloat, channels, 48000);
        // Full-scale input, so a processor that still measured would show it in the levels below.
        float samples[] = {1.0f, 1.0f};
        processor.Process(samples, sizeof(samples));
        EXPECT_FALSE(processor.IsValid());
        EXPECT_EQ(processor.GetLevelDB(0), -144.0);
        EXPECT_EQ(processor.GetLevel(-1), 0.0);
        EXPECT_FALSE(processor.SetVUDecreaseValue(48.0));
        EXPECT_FALSE(processor.SetGain(0.5, -1));
        EXPECT_EQ(processor.GetGain(0), 0.0);
    }
}

TEST(CNoxAudioProcessorTest, ChannelIndicesOutsideTheProcessorReadZero)
{
    CNoxAudioProcessor processor(kFloat, 2, 48000);
    float samples[] = {1.0f, 1.0f};
    processor.Process(samples, sizeof(samples));
    // 2 is just past the last channel of a stereo processor and 8 is past the largest count. -2
    // lies below -1, which stands for all channels.
    for (int channel : {2, 8, -2}) {
        SCOPED_TRACE(channel);
        EXPECT_EQ(processor.GetLevel(channel), 0.0);
        EXPECT_EQ(processor.GetGain(channel), 0.0);
        EXPECT_FALSE(processor.SetGain(0.5, channel));
    }
}

TEST(CNoxAudioProcessorTest, GainScalesSamplesInPlaceAndOnlyWithinZeroToOne)
{
    CNoxAudioProcessor processor(kFloat, 2, 48000);
    EXPECT_TRUE(processor.SetGain(0.5, -1));
    // Out of range: accepted as a call, ignored by the filter.
    EXPECT_TRUE(processor.SetGain(1.5, 0));
    // Interleaved: channel 0 gets 0.8 and 0.2, channel 1 gets -0.4 and 0.6. Both are halved, which
    // shows that -1 set the gain of both and that 1.5 left channel 0 at 0.5.
    float samples[] = {0.8f, -0.4f, 0.2f, 0.6f};
    processor.Process(samples, sizeof(samples));
    EXPECT_EQ(std::vector<float>(samples, samples + 4), (std::vector<float>{0.4f, -0.2f, 0.1f, 0.3f}));
    // Peaks are taken after the gain. The expected value is widened from float because 0.4f and
    // the double 0.4 differ by more than EXPECT_DOUBLE_EQ allows.
    EXPECT_DOUBLE_EQ(processor.GetLevel(0), static_cast<double>(0.4f));
    EXPECT_DOUBLE_EQ(processor.GetLevel(1), static_cast<double>(0.3f));
    EXPECT_DOUBLE_EQ(processor.GetGain(0), 0.5);
    EXPECT_NEAR(processor.GetGainDB(0), DecibelsOf(0.5), kSinglePrecisionDB);

    EXPECT_TRUE(processor.SetGainDB(-144.0, 1));
    EXPECT_TRUE(processor.SetGain(0.0, 1));
    EXPECT_EQ(processor.GetGainDB(1), -144.0);
}

TEST(CNoxAudioProcessorTest, SixteenBitSamplesAreMeasuredOnTheirFullScale)
{
    CNoxAudioProcessor processor(kInt16, 1, 48000);
    // 16384 / 32768 = 0.5. The second sample has a magnitude of only 0.25 and leaves the peak
    // alone.
    int16_t samples[] = {16384, -8192};
    processor.Process(samples, sizeof(samples));
    EXPECT_NEAR(processor.GetLevel(0), 0.5, 1e-4);
    EXPECT_EQ(samples[0], 16384);
}

TEST(CNoxAudioProcessorTest, FallRateIsFortyEightUntilSetAndIgnoresZeroOrLess)
{
    CNoxAudioProcessor processor(kFloat, 2, 48000);
    // Starts at 0.0, so the 48.0 can only have come from the call.
    double rate = 0.0;
    EXPECT_TRUE(processor.GetVUDecreaseValue(rate));
    EXPECT_EQ(rate, 48.0);
    EXPECT_TRUE(processor.SetVUDecreaseValue(20.0));
    EXPECT_FALSE(processor.SetVUDecreaseValue(0.0));
    EXPECT_FALSE(processor.SetVUDecreaseValue(-5.0));
    processor.GetVUDecreaseValue(rate);
    EXPECT_EQ(rate, 20.0);
}

TEST(CNoxAudioProcessorTest, ResetLevelsClearsEveryPeak)
{
    CNoxAudioProcessor processor(kFloat, 2, 48000);
    float samples[] = {1.0f, 0.5f};
    processor.Process(samples, sizeof(samples));
    processor.ResetLevels();
    EXPECT_EQ(processor.GetLevelDB(0), -144.0);
    EXPECT_EQ(processor.GetLevelDB(1), -144.0);
}

TEST(CNoxAudioFilterLevelTest, PeakFallsOnEveryFortyNinthSampleAtFortyEightKilohertz)
{
    CNoxAudioFilter_Level filter(48000);
    // The filter takes decibels per fall step, not per second: 48 dB/s over 1000 steps is 0.048
    // dB.
    filter.SetDecreaseValue(48.0 / 1000.0);
    // Computed in float like the filter's own factor, about 0.99449, then checked against the
    // double result.
    const double factor = std::pow(10.0f, static_cast<float>(0.048) / -20.0f);
    EXPECT_NEAR(factor, std::pow(10.0, -0.0024), 1e-6);

    filter.Process(1.0);
    double expected = 1.0;
    for (int sample = 2; sample <= 200; ++sample) {
        filter.Process(0.0);
        // In 200 samples the peak falls at 49, 98, 147 and 196, ending near 0.97814. Between those
        // samples it must hold still.
        if (sample % 49 == 0)
            expected *= factor;
        ASSERT_NEAR(filter.GetLevel(), expected, expected * 1e-6) << "sample " << sample;
    }
}

TEST(CNoxAudioFilterLevelTest, DefaultFallIsOneHundredthOfADecibelPerStep)
{
    CNoxAudioFilter_Level filter(1000);
    // A block length of 1: every second sample is a fall step.
    filter.Process(1.0);
    filter.Process(0.0);
    // 0.01 dB is a factor of 10^(-0.01 / 20) = 10^-0.0005.
    EXPECT_NEAR(filter.GetLevel(), std::pow(10.0, -0.0005), 1e-6);
}

TEST(CNoxAudioFilterLevelTest, ALouderSampleOnAFallStepBecomesThePeak)
{
    CNoxAudioFilter_Level filter(1000);
    filter.Process(0.25);
    // The second sample is a fall step at this rate. Its magnitude counts, not its sign, and it
    // replaces the fallen 0.25.
    filter.Process(-0.75);
    EXPECT_DOUBLE_EQ(filter.GetLevel(), 0.75);
    EXPECT_NEAR(filter.GetLevelDB(), DecibelsOf(0.75), kSinglePrecisionDB);
}

TEST(CNoxAudioFilterRmsMeasurementTest, MeanSquareSlidesOverTheWindowOfSamples)
{
    // 1 ms at 4000 Hz: a window of 4 samples; the start holds one 0.0 square.
    CNoxAudioFilter_RmsMeasurement rms(1, {4000, 1});
    EXPECT_EQ(rms.GetWindowLength(), 4);
    EXPECT_DOUBLE_EQ(rms.GetMeanSquare(), 0.0);
    EXPECT_DOUBLE_EQ(rms.Process(0.5), 0.5);
    // Two squares are held, 0.0 and 0.25, so the mean is 0.125. Three more samples push the
    // initial zero out and leave 0.25.
    EXPECT_DOUBLE_EQ(rms.GetMeanSquare(), 0.125);
    for (int i = 0; i < 3; ++i)
        rms.Process(0.5);
    EXPECT_DOUBLE_EQ(rms.GetMeanSquare(), 0.25);
    for (int i = 0; i < 4; ++i)
        rms.Process(0.0);
    EXPECT_DOUBLE_EQ(rms.GetMeanSquare(), 0.0);
}

class CNoxAudioFilterAutoDuckingTest : public ::testing::Test {
protected:
    // 48 kHz stereo with a 1 ms window of 48 samples.
    CNoxAudioFilter_AutoDucking mDucking{1, {48000, 2}};

    // Also checks that the filter hands each sample back unchanged. It returns void because the
    // fatal gtest assertions need that.
    void Feed(double value, int count)
    {
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(mDucking.Process(value), value);
    }
    // Zeros until the window has emptied and the filter waits to turn off.
    void GoQuiet()
    {
        // The limit of 1000 keeps the loop finite if the state is never reached.
        for (int i = 0; i < 1000 && mDucking.GetState() != WAIT_FOR_DUCKING_OFF; ++i)
            mDucking.Process(0.0);
        ASSERT_EQ(mDucking.GetState(), WAIT_FOR_DUCKING_OFF);
    }
};

TEST_F(CNoxAudioFilterAutoDuckingTest, HoldsOneSecondAndFiftyHundredthsBeforeTurningOff)
{
    // 1.05 s * 48000 Hz * 2 channels = 100800: the hold counts single samples, not stereo frames.
    EXPECT_EQ(mDucking.GetHoldLength(), 100800);
    EXPECT_NEAR(mDucking.GetThreshold(), std::pow(10.0, -3.6), 1e-10);
    EXPECT_EQ(mDucking.GetState(), DUCKING_OFF);

    Feed(0.5, 1);
    EXPECT_EQ(mDucking.GetState(), DUCKING_ON);
    GoQuiet();
    // The boundary: at exactly the hold length the filter still waits, and one sample more turns
    // it off.
    Feed(0.0, 100800);
    EXPECT_EQ(mDucking.GetState(), WAIT_FOR_DUCKING_OFF);
    EXPECT_EQ(mDucking.GetCounter(), 100800);
    Feed(0.0, 1);
    EXPECT_EQ(mDucking.GetState(), DUCKING_OFF);
}

TEST_F(CNoxAudioFilterAutoDuckingTest, ASignalReturningDuringTheHoldTurnsItBackOn)
{
    Feed(0.5, 1);
    GoQuiet();
    Feed(0.0, 5000);
    Feed(0.5, 1);
    EXPECT_EQ(mDucking.GetState(), DUCKING_ON);
}

TEST_F(CNoxAudioFilterAutoDuckingTest, HoldAndThresholdCanBeSet)
{
    mDucking.SetHoldAndThreshold(10, -6.0f);
    EXPECT_EQ(mDucking.GetHoldLength(), 2 * 480);
    // The threshold is on the power scale, 10^(dB / 10), so -6 dB is about 0.251. A steady 0.1 has
    // a mean square of 0.01, which the default threshold of about 0.00025 would have let through.
    EXPECT_NEAR(mDucking.GetThreshold(), std::pow(10.0, -0.6), 1e-6);
    // 0.1 is below -6 dBFS now: nothing turns on.
    Feed(0.1, 100);
    EXPECT_EQ(mDucking.GetState(), DUCKING_OFF);
}

TEST(GetDuckingStateNameTest, NamesEveryStateLongAndShort)
{
    // The states are given as plain numbers, so renumbering them fails here. Values outside 0 to 4
    // get the placeholder text.
    const struct {
        int32_t state;
        const char* longName;
        const char* shortName;
    } cases[] = {
        {0, "DUCKING_OFF", "OFF"},
        {1, "DUCKING_FADE_OUT", "FADE OUT"},
        {2, "DUCKING_ON", "ON"},
        {3, "WAIT_FOR_DUCKING_OFF", "WAIT FOR OFF"},
        {4, "DUCKING_FADE_IN", "FADE IN"},
        {7, "???", "???"},
        {-1, "???", "???"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        EXPECT_STREQ(GetDuckingStateName(c.state, false), c.longName);
        EXPECT_STREQ(GetDuckingStateName(c.state, true), c.shortName);
    }
}

} // namespace
