/*
 * Runs the gain kernels behind RunGainRamps and RunGainRampsFrom on small blocks and checks both
 * results of a call: the samples it writes and the gains it leaves in the states. Most blocks
 * start as constant samples, so the output shows the applied gain directly and can be held against
 * a literal or a closed form. A state carries its current gain from one call to the next, which is
 * how a ramp continues over consecutive pieces. Where no closed form is handy, two roads through
 * the kernels run on equal copies of samples and state and must agree byte for byte.
 */
#include "portable-core/sockets/adapters/RunGainRamps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

// Format number 6 goes with float storage all through these tests, as 2 goes with int16_t.
CSoundTraits Float(int channels, int rate) { return CSoundTraits(6, channels, rate); }

// In place, with the limiter selector clear: the kernels do not limit.
bool Apply(std::vector<float>& samples, const CSoundTraits& traits, CGainRampState& state, int frames,
           int offsetFrames = 0, bool selector = false)
{
    // The state is passed by pointer and advanced by the call, so calling again with a larger
    // offsetFrames goes on with the same ramp.
    CGainRampState* states[] = {&state};
    // The offset counts frames, hence the factor of the channel count: frame 10 of a stereo block
    // starts at sample 20. The caller keeps offsetFrames + frames within the vector, as nothing
    // here checks it.
    return RunGainRamps(samples.data() + static_cast<size_t>(offsetFrames) * traits.GetChannelCount(), nullptr,
                        selector, frames, traits, states, 0.5, 1e-6, 1);
}

TEST(RunGainRamps, MultiplicativeRampEndsExactlyOnItsTarget)
{
    // Two seconds at 48000 Hz. Going from 1 to 2 at a factor of 2 per second takes one second, so
    // the first half ramps and the second half holds the target.
    const int frames = 96000;
    std::vector<float> samples(frames, 1.0f);
    CGainRampState state;
    std::fill(state.mTargetGain, state.mTargetGain + 8, 2.0);
    std::fill(state.mRampRate, state.mRampRate + 8, 2.0);
    ASSERT_TRUE(Apply(samples, Float(1, 48000), state, frames));

    // The factor per frame is the 48000th root of the factor per second.
    const double step = std::pow(2.0, 1.0 / 48000);
    // The quotient of the logarithms may round to just below 48000, and the cast then cuts it to
    // 47999, so the next check allows one frame either way.
    const int end = static_cast<int>(std::log(2.0) / std::log(step));
    EXPECT_NEAR(end, 48000, 1);
    // Exact equality is meant: 48000 rounded multiplications would hardly give 2.0 to the last
    // bit, so the ramp has to finish by storing the target itself.
    EXPECT_EQ(state.mCurrentGain[0], 2.0);
    // The ramp is checked up to end - 1 and the plateau from end + 1. Frame end itself is left
    // out, because rounding decides on which side of it the ramp stops.
    for (int f : {0, 1, 1000, 24000, end - 1})
        EXPECT_NEAR(samples[f], std::pow(step, f), 1e-6 * std::pow(step, f)) << f;
    // On the plateau each sample must be exactly 2.0f, with no leftover of the ramp's rounding.
    for (int f = end + 1; f < frames; ++f)
        ASSERT_EQ(samples[f], 2.0f) << f;
}

// A linear ramp on channel 0 and a multiplicative one on channel 1 run as one
// multiplicative pass; channel 1, with no increment to fold into its factor,
// keeps that factor (folding the increment 0 would silence it after frame 0).
TEST(RunGainRamps, BothKindsAtOnceKeepTheFactorOfAChannelWithoutAnIncrement)
{
    // Half a second at 1000 Hz, so both ramps are still running when the block ends.
    const int frames = 500;
    std::vector<float> samples(2 * frames, 1.0f);
    CGainRampState linear;
    linear.mLinear = 1;
    // Channel 0 rises from 0 by 1 per second, so it has an increment of 0.001 per frame while
    // channel 1 of this state is left as constructed.
    linear.mCurrentGain[0] = 0.0;
    linear.mRampRate[0] = 1.0;
    CGainRampState factor;
    // Getting from 1 to 4 at a factor of 2 per second takes two seconds, or 2000 frames, well past
    // the 500 that are run.
    factor.mTargetGain[1] = 4.0;
    factor.mRampRate[1] = 2.0;
    CGainRampState* states[] = {&linear, &factor};
    ASSERT_TRUE(RunGainRamps(samples.data(), nullptr, false, frames, Float(2, 1000), states, 0.5, 1e-6, 2));

    const double step = std::pow(2.0, 1.0 / 1000);
    // The index 2 * f + 1 picks channel 1 of the interleaved stereo frames, the channel that must
    // keep its factor.
    for (int f : {1, 100, frames - 1})
        EXPECT_NEAR(samples[2 * f + 1], std::pow(step, f), 1e-5) << f;
    // After half a second the factor is 2^(500/1000), the square root of 2. The state is held to
    // 1e-9 because it is kept in double, while the float samples above get 1e-5.
    EXPECT_NEAR(factor.mCurrentGain[1], std::sqrt(2.0), 1e-9);
}

TEST(RunGainRamps, LinearRampLastsItsDistanceOverItsRate)
{
    // A distance of 1 at 0.5 per second lasts 2 seconds, 2000 frames at 1000 Hz, and leaves 1000
    // frames on the target.
    const int frames = 3000;
    std::vector<float> samples(frames, 1.0f);
    CGainRampState state;
    state.mLinear = 1;
    std::fill(state.mCurrentGain, state.mCurrentGain + 8, 0.0);
    std::fill(state.mRampRate, state.mRampRate + 8, 0.5);
    ASSERT_TRUE(Apply(samples, Float(1, 1000), state, frames));
    // Each frame adds 0.5 / 1000 = 0.0005. Frame 0 still has the starting gain 0, so the step is
    // applied after a frame and not before it.
    for (int f = 0; f < 2000; ++f)
        ASSERT_NEAR(samples[f], f * 0.0005, 1e-6) << f;
    // From frame 2000 on the gain has to be the target itself and not a sum of 2000 rounded steps,
    // hence the exact comparison.
    for (int f = 2000; f < frames; ++f)
        ASSERT_EQ(samples[f], 1.0f) << f;
    EXPECT_EQ(state.mCurrentGain[0], 1.0);
}

TEST(RunGainRamps, RefusesWhatTheKernelsCannotTakeAndTouchesNothing)
{
    // One combination of format, channel count and selector, with the answer RunGainRamps must
    // return for it.
    struct Case {
        int format;
        int channels;
        bool selector;
        bool accepted;
    };
    // Formats 2 and 14 are taken only with the selector set, format 6 with or without it, and 5
    // and 7 not even with it. The channel count must lie in 1 to 8: 0 and 9 are refused and 8
    // passes.
    const Case cases[] = {
        {2, 2, false, false}, {14, 2, false, false}, {2, 2, true, true}, {14, 1, true, true},
        {6, 2, false, true},  {6, 2, true, true},    {5, 2, true, false}, {7, 1, true, false},
        {6, 9, true, false},  {6, 0, true, false},   {2, 9, true, false}, {6, 8, false, true},
    };
    for (const Case& c : cases) {
        // Eight frames of nine 4-byte samples need 288 bytes, so the 2304 here hold the widest of
        // these blocks with room to spare. The fill 0x11 gives a pattern to compare against
        // afterwards.
        std::vector<unsigned char> bytes(64 * 9 * 4, 0x11);
        const std::vector<unsigned char> before = bytes;
        // A gain away from unity, so that a kernel that ran in spite of a refusal would change the
        // bytes.
        CGainRampState state(6.0);
        CGainRampState* states[] = {&state};
        const bool accepted = RunGainRamps(bytes.data(), nullptr, c.selector, 8, CSoundTraits(c.format, c.channels, 48000),
                                           states, 0.5, 1e-6, 1);
        EXPECT_EQ(accepted, c.accepted) << c.format << "/" << c.channels << "/" << c.selector;
        // Only refused calls have to leave the bytes alone; an accepted one scales them.
        if (!c.accepted) {
            EXPECT_EQ(bytes, before) << c.format << "/" << c.channels;
        }
    }
}

TEST(RunGainRamps, NoStatesAndNoSourceLeaveTheBlockAlone)
{
    // The values include one beyond full scale and a NaN, which a pass that scaled or limited them
    // could alter.
    std::vector<float> samples = {0.25f, -3.0f, std::numeric_limits<float>::quiet_NaN(), 7.0f};
    // With a count of 0 the array of states may be null, and having nothing to do counts as
    // success, not as a refusal.
    EXPECT_TRUE(RunGainRamps(samples.data(), nullptr, false, 2, Float(2, 48000), nullptr, 0.5, 1e-6, 0));
    EXPECT_EQ(samples[0], 0.25f);
    EXPECT_EQ(samples[1], -3.0f);
    // A NaN is unequal even to itself, so it needs isnan where the other samples can use equality.
    EXPECT_TRUE(std::isnan(samples[2]));
    // Zero frames are a success as well.
    EXPECT_TRUE(RunGainRamps(samples.data(), nullptr, false, 0, Float(2, 48000), nullptr, 0.5, 1e-6, 0));
}

TEST(RunGainRamps, ChannelGainsRepeatOverTheSlotsOfEveryKernel)
{
    // Long enough, and aligned, for the vector kernels of 2, 4 and 8 channels.
    for (int channels = 1; channels <= 8; ++channels) {
        // 1027 is 1024 + 3, so for the small channel counts some frames are left over after the
        // last full vector and have to get the right gains too.
        const int frames = 1027;
        std::vector<float> samples(static_cast<size_t>(frames) * channels, 1.0f);
        CGainRampState state;
        // Every channel has its own gain, 0.5 to 7.5, so a gain that lands in the wrong slot shows
        // up. Current and target are equal, which keeps the gains steady, and the values are exact
        // in binary, which allows the exact comparison below.
        for (int k = 0; k < 8; ++k)
            state.mTargetGain[k] = state.mCurrentGain[k] = 0.5 + k;
        ASSERT_TRUE(Apply(samples, Float(channels, 48000), state, frames));
        for (int f = 0; f < frames; ++f)
            for (int k = 0; k < channels; ++k)
                ASSERT_EQ(samples[static_cast<size_t>(f) * channels + k], 0.5f + k) << channels << " " << f;
    }
}

TEST(RunGainRamps, RampsThatWouldNeverArriveSnapToTheirTarget)
{
    struct Case {
        bool linear;
        double rate;
    };
    // None of these rates can carry the gain to 3: a factor of 1 or an increment of 0 stands
    // still, a NaN has no direction, and a factor of 0 or below gives no usable step per frame.
    const Case cases[] = {{false, 1.0}, {true, 0.0}, {false, std::numeric_limits<double>::quiet_NaN()},
                          {true, std::numeric_limits<double>::quiet_NaN()}, {false, 0.0}, {false, -2.0}};
    for (const Case& c : cases) {
        // All 64 samples have to come out as 3.0f, the first included, so the snap must happen
        // before the first frame is scaled and not at the end of the block.
        std::vector<float> samples(64, 1.0f);
        CGainRampState state;
        state.mLinear = c.linear;
        std::fill(state.mTargetGain, state.mTargetGain + 8, 3.0);
        std::fill(state.mRampRate, state.mRampRate + 8, c.rate);
        ASSERT_TRUE(Apply(samples, Float(1, 48000), state, 64)) << c.rate;
        EXPECT_EQ(state.mCurrentGain[0], 3.0) << c.linear << " " << c.rate;
        for (float v : samples)
            ASSERT_EQ(v, 3.0f) << c.linear << " " << c.rate;
    }
}

TEST(RunGainRamps, SixteenBitIsScaledWithTheSelector)
{
    // The selector has to be set here, since 16-bit samples are refused without it. 20000 is
    // halved to 10000, about 0.31 of full scale and well under the 0.9 passed for the limiter, so
    // the plain product is expected, give or take one for rounding.
    std::vector<int16_t> samples = {1000, -1000, 20000, -20000};
    CGainRampState state(-3.0103);  // half power: a factor of 0.5
    CGainRampState* states[] = {&state};
    ASSERT_TRUE(RunGainRamps(samples.data(), nullptr, true, 4, CSoundTraits(2, 1, 48000), states, 0.9, 1e-6, 1));
    EXPECT_NEAR(samples[0], 500, 1);
    EXPECT_NEAR(samples[1], -500, 1);
    EXPECT_NEAR(samples[2], 10000, 1);
}

TEST(RunGainRamps, MixingAddsTheScaledSource)
{
    // Only the source is scaled and the destination keeps its own level: 1 + 10 * 1 = 11, 2 + 10 *
    // 1 = 12, 3 - 10 * 1 = -7 and 4 + 10 * 2 = 24.
    std::vector<float> destination = {1.0f, 2.0f, 3.0f, 4.0f};
    const std::vector<float> source = {1.0f, 1.0f, -1.0f, 2.0f};
    // The constructor takes decibels of power, so 10 gives a factor of 10^(10/10) = 10.
    CGainRampState state(10.0);
    CGainRampState* states[] = {&state};
    ASSERT_TRUE(RunGainRamps(destination.data(), source.data(), false, 2, Float(2, 48000), states, 0.5, 1e-6, 1));
    EXPECT_EQ(destination, (std::vector<float>{11.0f, 12.0f, -7.0f, 24.0f}));
}

// Which passes limit is the kernel table's: with the selector set, in place
// and mixing alike, for every channel count and whichever kernels (vector or
// general) take the pieces. A doubled 0.65 (in place) or 0.65 plus a doubled
// 0.325 (mixing) is 1.3, which the limiter at T = 0.8 (K = 5) bends to
// 0.942857.
TEST(RunGainRamps, PassesLimitWithTheSelectorSetInPlaceAndMixing)
{
    // A null source pointer selects the in-place pass, so mix decides which of the two kinds of
    // pass a case runs.
    struct Case {
        bool mix, selector;
        float expected;
    };
    // The limited value follows from the excess of 1.3 over T, which is 0.5: 0.8 + 0.5 / (1 + 5 *
    // 0.5) = 0.8 + 0.142857 = 0.942857.
    const Case cases[] = {{false, false, 1.3f}, {false, true, 0.942857f}, {true, false, 1.3f}, {true, true, 0.942857f}};
    for (const Case& c : cases) {
        for (int channels = 1; channels <= 8; ++channels) {
            // An odd count that no vector width divides, so for odd channel counts a few samples
            // remain after the full vectors. They must be limited, or left unlimited, like the
            // rest.
            const int frames = 203;
            const size_t count = static_cast<size_t>(frames) * channels;
            // Constant blocks make the expected value the same for every sample, whichever kernel
            // wrote it.
            std::vector<float> destination(count, 0.65f), source(count, 0.325f);
            CGainRampState state;
            // Target and current are both set to 2, because a difference between them would start
            // a ramp and the product would no longer be 1.3 throughout.
            std::fill(state.mTargetGain, state.mTargetGain + 8, 2.0);
            std::fill(state.mCurrentGain, state.mCurrentGain + 8, 2.0);
            CGainRampState* states[] = {&state};
            ASSERT_TRUE(RunGainRamps(destination.data(), c.mix ? source.data() : nullptr, c.selector, frames,
                                     Float(channels, 48000), states, 0.8, 1e-6, 1));
            for (size_t i = 0; i < count; ++i)
                ASSERT_NEAR(destination[i], c.expected, 1e-3f * c.expected)
                    << "mix " << c.mix << " selector " << c.selector << " channels " << channels << " sample " << i;
        }
    }
}

// A lone state already at its targets takes a shorter road than several
// states do; a second state at unity changes no gain, so both roads must
// give the same samples and leave the first state alike.
TEST(RunGainRamps, ASteadyStateAloneMatchesItWithAUnityPartner)
{
    // gains is repeated over the eight channels of the state, and mix chooses between adding a
    // source and working in place.
    struct Case {
        bool linear;
        double gains[3];
        int type;  // 6 float, 2 16-bit
        bool mix;
        bool selector;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Beside ordinary gains the table holds those a shortcut could treat differently: all at
    // unity, in place and mixing, a gain close to zero, zero, negative zero, a negative gain and a
    // NaN.
    const Case cases[] = {
        {false, {0.5, 0.5, 0.5}, 6, false, false},  {false, {0.25, 1.5, 0.75}, 6, true, true},
        {false, {1e-9, 2.0, 1.0}, 6, false, true},  {false, {1.0, 1.0, 1.0}, 6, false, false},
        {false, {1.0, 1.0, 1.0}, 6, true, false},   {true, {-0.25, -0.0, 0.5}, 6, false, false},
        {true, {0.0, 3.0, 1.0}, 6, true, true},     {false, {0.5, 1.25, 0.1}, 2, false, true},
        {true, {1.5, 0.5, 0.9}, 2, true, true},     {false, {nan, 0.5, 0.5}, 6, false, false},
    };
    for (const Case& c : cases) {
        for (int channels : {1, 2, 3, 6}) {
            const int frames = 203;
            const size_t count = static_cast<size_t>(frames) * channels;
            std::vector<float> floats(count), floatSource(count);
            std::vector<int16_t> shorts(count), shortSource(count);
            for (size_t i = 0; i < count; ++i) {
                // Both formats are filled whatever the case uses. The 16-bit mix can go beyond the
                // format: 30000 + 1.5 * 9000 = 43500 is over 32767, so the two roads must also
                // agree where a sample has to be held in range.
                floats[i] = 0.9f * std::sin(0.37f * static_cast<float>(i));
                floatSource[i] = 0.5f * std::cos(0.11f * static_cast<float>(i));
                shorts[i] = static_cast<int16_t>(30000 * std::sin(0.37 * static_cast<double>(i)));
                shortSource[i] = static_cast<int16_t>(9000 * std::cos(0.11 * static_cast<double>(i)));
            }
            const bool isFloat = c.type == 6;
            const CSoundTraits traits(c.type, channels, 48000);
            CGainRampState alone;
            alone.mLinear = c.linear;
            for (int k = 0; k < 8; ++k)
                alone.mTargetGain[k] = alone.mCurrentGain[k] = c.gains[k % 3];
            alone.mRampStep[0] = 7.0;  // a stale working value: both roads reset it
            // The copy is taken after the stale step is set, so both states start out alike to the
            // last byte.
            CGainRampState paired = alone;
            CGainRampState unity;

            std::vector<float> f1 = floats, f2 = floats;
            std::vector<int16_t> s1 = shorts, s2 = shorts;
            // The pointers lead into the vectors just made, which must not be resized before the
            // calls below have run.
            void* d1 = isFloat ? static_cast<void*>(f1.data()) : s1.data();
            void* d2 = isFloat ? static_cast<void*>(f2.data()) : s2.data();
            const void* source = !c.mix ? nullptr : isFloat ? static_cast<const void*>(floatSource.data())
                                                            : shortSource.data();
            CGainRampState* one[] = {&alone};
            CGainRampState* two[] = {&paired, &unity};
            ASSERT_TRUE(RunGainRamps(d1, source, c.selector, frames, traits, one, 0.5, 1e-6, 1));
            ASSERT_TRUE(RunGainRamps(d2, source, c.selector, frames, traits, two, 0.5, 1e-6, 2));

            // c is a reference into cases, so its address less the start of the array is the index
            // of the case.
            const std::string where = std::to_string(&c - cases) + " channels " + std::to_string(channels);
            // The bytes are compared, not the values: a NaN would fail ==, even where both roads
            // agree, and 0.0 would pass for -0.0.
            if (isFloat)
                ASSERT_EQ(0, std::memcmp(f1.data(), f2.data(), count * 4)) << where;
            else
                ASSERT_EQ(s1, s2) << where;
            // The states are compared by bytes for the same reason, as one case keeps a NaN as its
            // gain.
            ASSERT_EQ(0, std::memcmp(alone.mCurrentGain, paired.mCurrentGain, sizeof alone.mCurrentGain)) << where;
            ASSERT_EQ(0, std::memcmp(alone.mRampStep, paired.mRampStep, sizeof alone.mRampStep)) << where;
        }
    }
}

// The gains of one channel as a closed form: g0 * s^f (or g0 + f * s) until
// the ramp's end frame, the target after it.
struct Ramp {
    bool linear;
    double g0;
    double target;
    double rate;  // per second, as in the state
    double At(double f, int sampleRate) const
    {
        // The end is a fraction of a frame in general, and from the first frame at or after it the
        // gain is the target.
        const double end = EndFrame(sampleRate);
        if (f >= end)
            return target;
        return linear ? g0 + f * Step(sampleRate) : g0 * std::pow(Step(sampleRate), f);
    }
    double Step(int sampleRate) const
    {
        // rate itself carries no direction. A falling linear ramp negates it and a falling
        // multiplicative one takes its reciprocal, so with a rate of 2 the gain doubles per second
        // going up and halves going down.
        if (linear)
            return (target > g0 ? rate : -rate) / sampleRate;
        return std::pow(target < g0 ? 1.0 / rate : rate, 1.0 / sampleRate);
    }
    double EndFrame(int sampleRate) const
    {
        // A linear ramp from 0.2 to 0.34 at 0.4 per second and 8000 Hz has a step of 0.00005 and
        // ends at 0.14 / 0.00005 = frame 2800. Numerator and step have the same sign in either
        // direction, so the result is positive.
        return linear ? (target - g0) / Step(sampleRate) : std::log(target / g0) / std::log(Step(sampleRate));
    }
};

TEST(RunGainRamps, FollowsTheClosedFormOverEveryChannelCountAndPieceCut)
{
    const int rate = 8000;
    const int frames = 6000;
    for (int kind = 0; kind < 2; ++kind) {
        const bool linear = kind == 1;
        for (int channels = 1; channels <= 8; ++channels) {
            std::vector<Ramp> ramps;
            for (int k = 0; k < channels; ++k) {
                // Up and down, ending at different frames inside the block.
                const bool up = k % 2 == 0;
                // Start, target and rate all depend on the channel, so that no two channels share
                // a curve and a mix-up of channels cannot go unnoticed.
                const double g0 = linear ? 0.2 + 0.1 * k : 0.3 + 0.05 * k;
                const double target = up ? g0 * (1.7 + 0.13 * k) : g0 / (1.9 + 0.11 * k);
                ramps.push_back({linear, g0, target, linear ? 0.4 + 0.07 * k : 1.6 + 0.3 * k});
            }
            // One call for the whole block, and calls of 1, 2, 3, ... frames
            // so that pieces are cut at every kind of place.
            for (int chunked = 0; chunked < 2; ++chunked) {
                // Each pass starts from a fresh state, because the pass before has moved the gains
                // on.
                CGainRampState state;
                state.mLinear = linear;
                for (int k = 0; k < channels; ++k) {
                    state.mCurrentGain[k] = ramps[k].g0;
                    state.mTargetGain[k] = ramps[k].target;
                    state.mRampRate[k] = ramps[k].rate;
                }
                // Samples of 1.0 turn the output into the gain curve itself.
                std::vector<float> samples(static_cast<size_t>(frames) * channels, 1.0f);
                int done = 0;
                int size = 1;
                while (done < frames) {
                    // Pieces of 1 to 109 frames add up to 5995, so the last one is cut to the 5
                    // frames that remain.
                    const int n = chunked ? std::min(size++, frames - done) : frames;
                    ASSERT_TRUE(Apply(samples, Float(channels, rate), state, n, done));
                    done += n;
                    for (int k = 0; k < channels; ++k) {
                        const double end = ramps[k].EndFrame(rate);
                        // Next to the end, rounding may let the kernel and the closed form change
                        // over to the target on different frames, so two frames either side are
                        // not judged.
                        if (std::fabs(done - end) < 2.0)
                            continue;
                        // The state holds the gain of the frame that comes next, so after done
                        // frames it is compared with the curve at done, not at done - 1.
                        const double expected = ramps[k].At(done, rate);
                        ASSERT_NEAR(state.mCurrentGain[k], expected, 1e-9 * expected)
                            << "linear " << linear << " channels " << channels << " k " << k << " at " << done;
                    }
                }
                // The samples at float precision: the vector kernels keep
                // their lane gains in single precision between refreshes.
                for (int f = 0; f < frames; ++f)
                    for (int k = 0; k < channels; ++k) {
                        if (std::fabs(f - ramps[k].EndFrame(rate)) < 2.0)
                            continue;
                        const double expected = ramps[k].At(f, rate);
                        ASSERT_NEAR(samples[static_cast<size_t>(f) * channels + k], expected, 1e-6 * expected)
                            << "linear " << linear << " channels " << channels << " k " << k << " frame " << f;
                    }
            }
        }
    }
}

}  // namespace

// Reading the frames from an input must leave the destination and the state
// exactly as copying the input there and running in place does, on every
// road the kernels take: steady and ramping gains (one ramp ending inside the
// run), limiting, channel counts with and without vector kernels, runs with
// and without a partial vector at the end, aligned and unaligned pointers,
// and the formats the kernels refuse.
TEST(RunGainRamps, FromAnInputMatchesCopyingItFirst)
{
    // current and target are written to all eight channels of the state; equal values make a
    // steady run and unequal ones a ramp.
    struct Case {
        int type;  // 6 float, 2 16-bit
        bool linear;
        double current;
        double target;
        double rateDb;
        bool selector;
    };
    const Case cases[] = {
        {6, false, 0.7079, 0.7079, 0.0, true},  // steady, as a fader at -3 dB
        {6, false, 1.5, 1.5, 0.0, false},       // steady, the limiter busy (selector clear)
        {6, false, 0.5, 0.5, 0.0, true},        // steady without the limiter
        {6, false, 1.0, 1.0, 0.0, true},        // unity: the plain copy
        {6, false, 0.25, 1.8, 60.0, true},      // a ramp ending inside the run
        {6, true, 0.9, 0.1, 200.0, false},      // a linear ramp
        {2, false, 0.6, 0.6, 0.0, true},        // 16-bit
        {2, false, 0.6, 0.6, 0.0, false},       // 16-bit refused: the plain copy
        {7, false, 0.6, 0.6, 0.0, true},        // a format no kernel takes
    };
    for (const Case& c : cases) {
        for (int channels : {1, 2, 3, 4, 8}) {
            // 960 frames fill whole vectors of up to 8 floats at every channel count here, 203
            // leaves a remainder in mono, and 5 mono frames do not even fill one vector of 8.
            for (int frames : {960, 203, 5}) {
                for (int offset : {0, 1}) {
                    const CSoundTraits traits(c.type, channels, 48000);
                    const int bytes = traits.GetSampleType().GetBytesPerSample();
                    const size_t size = static_cast<size_t>(frames) * channels * bytes;
                    // 32-byte aligned starts, then moved on by offset samples.
                    std::vector<unsigned char> inputStore(size + 64), copied(size + 64), direct(size + 64, 0xA5);
                    auto at = [&](std::vector<unsigned char>& v) {
                        const auto p = reinterpret_cast<uintptr_t>(v.data());
                        // Moves up to the next multiple of 32: an address ending 8 past one goes
                        // on by 24. The outer mask turns the 32 of an address that is aligned
                        // already into 0.
                        return v.data() + ((32 - (p & 31)) & 31) + static_cast<size_t>(offset) * bytes;
                    };
                    unsigned char* input = at(inputStore);
                    for (size_t i = 0; i < size / bytes; ++i) {
                        const double x = 0.9 * std::sin(0.37 * static_cast<double>(i));
                        if (c.type == 6) {
                            const float f = static_cast<float>(x);
                            std::memcpy(input + 4 * i, &f, 4);
                        } else {
                            // Everything but format 6 is filled from a 16-bit value. At most two
                            // bytes per sample are written and never more than the sample has;
                            // wider samples keep zeros in the rest.
                            const auto s = static_cast<int16_t>(30000 * x);
                            std::memcpy(input + bytes * i, &s, std::min(bytes, 2));
                        }
                    }
                    // Kept to show at the end that the input was only read.
                    const std::vector<unsigned char> before(input, input + size);
                    CGainRampState first(0.0);
                    // Called for the ramp rate that it sets from rateDb. It has to come before the
                    // loop, which then puts the case's own current and target gains in place.
                    first.SetTargetGain(c.linear, 0.0, c.rateDb);
                    first.mLinear = c.linear;
                    for (int k = 0; k < 8; ++k) {
                        first.mCurrentGain[k] = c.current;
                        first.mTargetGain[k] = c.target;
                    }
                    // Copied once the setup is complete, so any difference at the end comes from
                    // the two runs.
                    CGainRampState second = first;
                    CGainRampState* one[] = {&first};
                    CGainRampState* two[] = {&second};

                    unsigned char* d1 = at(copied);
                    std::memcpy(d1, input, size);
                    const bool r1 = RunGainRamps(d1, nullptr, c.selector, frames, traits, one, 0.5, 1e-6, 1);
                    unsigned char* d2 = at(direct);
                    const bool r2 = RunGainRampsFrom(d2, input, c.selector, frames, traits, two, 0.5, 1e-6, 1);

                    const std::string where = "case " + std::to_string(&c - cases) + " channels " +
                                              std::to_string(channels) + " frames " + std::to_string(frames) +
                                              " offset " + std::to_string(offset);
                    // Refusals count too: the in-place call then leaves the copied input as it
                    // was, so RunGainRampsFrom must return the same false and still have copied
                    // the input across.
                    ASSERT_EQ(r1, r2) << where;
                    ASSERT_EQ(0, std::memcmp(d1, d2, size)) << where;
                    ASSERT_EQ(0, std::memcmp(input, before.data(), size)) << where;
                    ASSERT_EQ(0, std::memcmp(first.mCurrentGain, second.mCurrentGain, sizeof first.mCurrentGain))
                        << where;
                    ASSERT_EQ(0, std::memcmp(first.mRampStep, second.mRampStep, sizeof first.mRampStep)) << where;
                }
            }
        }
    }
}
