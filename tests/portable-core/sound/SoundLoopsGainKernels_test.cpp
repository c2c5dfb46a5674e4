// The automatic-gain kernels' arithmetic: the general double-precision
// kernels for 1 to 8 channels, the 32-byte forms that do nothing, and the
// single-precision vector forms, on the values their definitions give.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "portable-core/base/NoxCpuFeatures.h"
#include "portable-core/base/testing/NoxCpuFeaturesTesting.h"
#include "portable-core/sound/SoundLoopsGainArithmetic.h"
#include "portable-core/sound/SoundLoopsGainKernels.h"
#include "tests/portable-core/sound/SoundLoopsGainTestSupport.h"

namespace {

using namespace sound_test;

// Variant numbers: b + 2 type + 6 mix + 12 additive, with b the limiter
// flag: set, the kernel limits, in place and mixing alike.
constexpr int kFloat = 0, kFloatLimited = 1, kShort = 2, kShortLimited = 3, kSwapped = 4, kFloatMix = 6,
              kFloatMixLimited = 7, kShortMix = 8, kFloatAdd = 12;

// A gain applies to the frame first and is stepped afterwards, so the slot ends one step past the
// last gain used. Mono at gain 1 and factor 0.5 gives 1, 0.5, 0.25, 0.125 and leaves 0.0625. The
// values are sums of powers of two, which is why exact comparison works in both float and double.
TEST(SoundLoopsGeneralGain, RampsPerFrameAndWritesTheSlotBack)
{
    struct Case {
        const char* name;
        int channels, variant;
        std::vector<double> gains, steps;
        // Samples are interleaved: {1, 1, 2, 0.5, 4, 0.25} is three stereo frames in which channel
        // 0 doubles while channel 1 halves.
        std::vector<float> expectedFactors;  // per sample, input 1.0
        std::vector<double> expectedSlots;
    };
    const std::vector<Case> cases = {
        {"mono factor", 1, kFloat, {1}, {0.5}, {1, 0.5, 0.25, 0.125}, {0.0625}},
        {"mono increment", 1, kFloatAdd, {0}, {0.25}, {0, 0.25, 0.5, 0.75}, {1}},
        {"stereo factor", 2, kFloat, {1, 1}, {2, 0.5}, {1, 1, 2, 0.5, 4, 0.25}, {8, 0.125}},
        {"stereo increment", 2, kFloatAdd, {0, 1}, {0.25, -0.25}, {0, 1, 0.25, 0.75, 0.5, 0.5, 0.75, 0.25}, {1, 0}},
        {"three channels", 3, kFloat, {1, 1, 1}, {1, 2, 0.5}, {1, 1, 1, 1, 2, 0.5}, {1, 4, 0.25}},
    };
    for (const Case& c : cases) {
        // The filler 9.0 goes into all eight slots and the case then overwrites its own channels,
        // so a kernel that writes beyond its channel count shows up in the slot check below.
        SoundLoopsContext r = GainRecord(c.channels, 9.0, 9.0);
        for (size_t k = 0; k < c.gains.size(); ++k) {
            r.mGain[k] = c.gains[k];
            r.mStep[k] = c.steps[k];
        }
        std::vector<float> samples(c.expectedFactors.size(), 1.0f);
        CallEntry(GeneralEntry(c.channels, c.variant), r, samples.data(),
                  static_cast<int>(samples.size()) / c.channels);
        EXPECT_EQ(samples, c.expectedFactors) << c.name;
        for (size_t k = 0; k < c.expectedSlots.size(); ++k)
            EXPECT_EQ(r.mGain[k], c.expectedSlots[k]) << c.name << " slot " << k;
        for (int k = c.channels; k < 8; ++k)
            EXPECT_EQ(r.mGain[k], 9.0) << c.name << " untouched slot " << k;
        // Kernels count samples, not frames: two frames of three channels report 6.
        EXPECT_EQ(r.mProcessed, static_cast<int>(samples.size())) << c.name;
    }
}

// Distinct gains and steps per channel reveal a slot that is skipped, stepped twice or swapped
// with a neighbour. For channel 1 the gain 1.5 and step 1.1 give 1.815 in the third frame and
// about 1.9965 in the slot.
TEST(SoundLoopsGeneralGain, SixToEightChannelsRampEveryChannelOnce)
{
    for (int n = 6; n <= 8; ++n) {
        SoundLoopsContext r = GainRecord(n, 9.0, 9.0);
        for (int k = 0; k < n; ++k) {
            r.mGain[k] = 0.5 + k;
            r.mStep[k] = 1.0 + 0.1 * k;
        }
        std::vector<float> samples(3 * n, 1.0f);
        CallEntry(GeneralEntry(n, kFloat), r, samples.data(), 3);
        EXPECT_EQ(r.mProcessed, 3 * n);
        for (int k = 0; k < n; ++k) {
            const double g = 0.5 + k, s = 1.0 + 0.1 * k;
            // The product is built up in the same order as the ramp, one step at a time. A step
            // such as 1.1 is inexact in binary, so a power computed another way could differ in
            // the last bit and fail the exact comparison.
            EXPECT_EQ(r.mGain[k], ((g * s) * s) * s) << n << " " << k;
            // Index 2 * n + k is channel k of the third and last frame, whose gain has been
            // stepped twice. The gain stays in double and is rounded to float once, at the store.
            EXPECT_EQ(samples[2 * n + k], static_cast<float>((g * s) * s)) << n << " " << k;
        }
        for (int k = n; k < 8; ++k)
            EXPECT_EQ(r.mGain[k], 9.0);
    }
}

// The kernels for six to eight channels, row by row of their block: ramp,
// mode, samples and limiter as named, and the table entry of the row runs the
// same kernel.
struct NamedRow {
    const char* name;
    SoundLoopsKernel kernel;
    bool additive, mix;
    int32_t sampleType;
    bool limited;
};

constexpr int32_t kF = kSoundLoopsSampleFloat, kS = kSoundLoopsSampleInt16, kW = kSoundLoopsSampleSwappedInt16;

// Expands to the twelve rows of one channel count and one ramp. N and Ramp are pasted into the
// kernel's name and also form the printed name. The order must stay float, 16-bit, swapped, each
// plain then limited, scaling before mixing, because the test uses the row number to find the
// matching table entry.
#define PONTARO_TEST_ROWS(N, Ramp, a)                                                        \
    {#N #Ramp "ScaleFloat", &SoundLoopsGainScale##N##Ramp##Float, a, false, kF, false},                      \
    {#N #Ramp "ScaleFloatLimited", &SoundLoopsGainScale##N##Ramp##FloatLimited, a, false, kF, true},        \
    {#N #Ramp "ScaleInt16", &SoundLoopsGainScale##N##Ramp##Int16, a, false, kS, false},                      \
    {#N #Ramp "ScaleInt16Limited", &SoundLoopsGainScale##N##Ramp##Int16Limited, a, false, kS, true},        \
    {#N #Ramp "ScaleSwappedInt16", &SoundLoopsGainScale##N##Ramp##SwappedInt16, a, false, kW, false},        \
    {#N #Ramp "ScaleSwappedInt16Limited", &SoundLoopsGainScale##N##Ramp##SwappedInt16Limited, a, false, kW, true}, \
    {#N #Ramp "MixFloat", &SoundLoopsGainMix##N##Ramp##Float, a, true, kF, false},                           \
    {#N #Ramp "MixFloatLimited", &SoundLoopsGainMix##N##Ramp##FloatLimited, a, true, kF, true},              \
    {#N #Ramp "MixInt16", &SoundLoopsGainMix##N##Ramp##Int16, a, true, kS, false},                           \
    {#N #Ramp "MixInt16Limited", &SoundLoopsGainMix##N##Ramp##Int16Limited, a, true, kS, true},              \
    {#N #Ramp "MixSwappedInt16", &SoundLoopsGainMix##N##Ramp##SwappedInt16, a, true, kW, false},             \
    {#N #Ramp "MixSwappedInt16Limited", &SoundLoopsGainMix##N##Ramp##SwappedInt16Limited, a, true, kW, true}

// The first index is the channel count less 6. Multiplying ramps fill rows 0 to 11 and adding
// ramps rows 12 to 23, in step with the 12 that a variant number adds for an additive ramp.
const NamedRow kNamedRows[3][24] = {
    {PONTARO_TEST_ROWS(6, Mul, false), PONTARO_TEST_ROWS(6, Add, true)},
    {PONTARO_TEST_ROWS(7, Mul, false), PONTARO_TEST_ROWS(7, Add, true)},
    {PONTARO_TEST_ROWS(8, Mul, false), PONTARO_TEST_ROWS(8, Add, true)},
};
#undef PONTARO_TEST_ROWS

// One frame at gain 1 (step 0.5), T = 0.8 and K = 5: a float 1.3 scaled,
// or mixed with itself as the source, and a 16-bit 32767 scaled, or with a
// zero source mixed into it. Returns the frame's samples (16-bit ones as
// values) and leaves the record as the kernel left it.
std::vector<double> Probe(SoundLoopsKernel kernel, const NamedRow& row, int n, SoundLoopsContext& r)
{
    // The whole record is reset here, so nothing carries over from an earlier probe. The buffers
    // set below end with this call, so callers may read the gains and counters of r afterwards but
    // must not follow its pointers.
    r = GainRecord(n, 1.0, 0.5, row.sampleType, 0, 0.8, 5.0);
    r.mFrameCount = 1;
    std::vector<double> out;
    if (row.sampleType == kF) {
        std::vector<float> d(n, 1.3f);
        r.mDestination = d.data();
        // Source and destination are the same buffer here, so mixing yields 1.3 + 1.3 = 2.6 before
        // any limiting.
        r.mSource = row.mix ? d.data() : nullptr;
        kernel(&r);
        out.assign(d.begin(), d.end());
    } else {
        const bool swapped = row.sampleType == kW;
        // A zero source makes mixing come out equal to scaling, which lets one expected value
        // serve both forms. Swapped input is stored with its bytes reversed and turned back when
        // the result is read.
        std::vector<uint16_t> d(n, swapped ? Swap(32767) : 32767), zeros(n, 0);
        r.mDestination = d.data();
        r.mSource = row.mix ? zeros.data() : nullptr;
        kernel(&r);
        for (uint16_t v : d)
            out.push_back(static_cast<int16_t>(swapped ? __builtin_bswap16(v) : v));
    }
    return out;
}

TEST(SoundLoopsGeneralGain, NamedKernelsForSixToEightChannelsFollowTheirRows)
{
    for (int n = 6; n <= 8; ++n) {
        for (int row = 0; row < 24; ++row) {
            const NamedRow& k = kNamedRows[n - 6][row];
            SoundLoopsContext r;
            const std::vector<double> out = Probe(k.kernel, k, n, r);
            double expected;
            if (k.sampleType == kF)
                expected = k.mix ? (k.limited ? 0.98f : 2.6f) : (k.limited ? 0.942857f : 1.3f);
            else
                expected = k.limited ? 29490 : 32766;
            for (int c = 0; c < n; ++c)
                ASSERT_NEAR(out[c], expected, 1e-6) << k.name << " channel " << c;
            EXPECT_EQ(r.mProcessed, n) << k.name;
            // One frame moves gain 1 by one step of 0.5: 1 + 0.5 when additive, 1 * 0.5 otherwise.
            // This tells the two ramps apart, since the samples of a single frame are the same for
            // both.
            EXPECT_EQ(r.mGain[0], k.additive ? 1.5 : 0.5) << k.name;
            for (int c = n; c < 8; ++c)
                EXPECT_EQ(r.mGain[c], 1.0) << k.name << " untouched slot " << c;

            // The table holds the kernel in the row of its pair whose selector
            // gives what its name says.
            const int base = row & ~1;
            // Rows come in pairs that differ only in the limiter. The decoder is asked which half
            // of the pair limits, so the named kernel is looked up by behaviour and not by its
            // position in the list.
            const int tableRow = soundloops::DecodeGainVariant(base).limit == k.limited ? base : base + 1;
            SoundLoopsContext viaTable;
            // The index is that of GeneralEntry, so six channels start at entry 216. Equality is
            // exact because the same kernel on the same input must give the same bits.
            EXPECT_EQ(Probe(SoundLoopsKernelTable[24 * (n + 3) + tableRow].mLevel[3], k, n, viaTable), out) << k.name;
        }
    }
}

// Only the samples above the threshold may change; their neighbours in the same frame keep their
// value. That rules out a limiter that takes one peak per frame and scales the whole frame by it.
TEST(SoundLoopsGeneralGain, LimiterActsPerSample)
{
    struct Case {
        const char* name;
        int channels, variant;
        double threshold, knee;
        std::vector<float> destination, source, expected;
    };
    // With T 0.5 and K 2, 0.9 exceeds T by 0.4 and becomes 0.5 + 0.4 / 1.8 = 0.7222222, and the
    // sign is kept for -0.9. In the limited mix the sum 0.8 is formed first and then limited to
    // 0.5 + 0.3 / 1.6 = 0.6875. A value equal to T passes unchanged.
    const std::vector<Case> cases = {
        {"three channels", 3, kFloatLimited, 0.5, 2.0, {0.9f, 0.1f, -0.9f}, {}, {0.7222222f, 0.1f, -0.7222222f}},
        {"threshold passes", 1, kFloatLimited, 0.5, 2.0, {0.5f}, {}, {0.5f}},
        {"five channels", 5, kFloatLimited, 0.5, 2.0, {0.1f, 0.2f, 0.9f, 0.3f, 0.4f}, {}, {0.1f, 0.2f, 0.7222222f, 0.3f, 0.4f}},
        {"limited mix", 1, kFloatMixLimited, 0.5, 2.0, {0.4f}, {0.4f}, {0.6875f}},
        {"plain mix", 1, kFloatMix, 0.5, 2.0, {0.4f}, {0.4f}, {0.8f}},
        {"T 0.8 K 5", 2, kFloatLimited, 0.8, 5.0, {1.3f, -1.3f}, {}, {0.942857f, -0.942857f}},
        {"T 0.8 unchanged", 1, kFloatLimited, 0.8, 5.0, {0.8f}, {}, {0.8f}},
    };
    for (const Case& c : cases) {
        SoundLoopsContext r = GainRecord(c.channels, 1.0, 1.0, kSoundLoopsSampleFloat, 0, c.threshold, c.knee);
        std::vector<float> d = c.destination;
        CallEntry(GeneralEntry(c.channels, c.variant), r, d.data(), 1, c.source.empty() ? nullptr : c.source.data());
        for (size_t i = 0; i < d.size(); ++i)
            EXPECT_NEAR(d[i], c.expected[i], 1e-6) << c.name << " " << i;
    }
    // As the input grows, the curve approaches T + 1 / K, here 0.5 + 0.5 = 1, so even 1e30 must
    // not exceed full scale. A step of 1 leaves the gain at 1, which lets the second call reuse
    // the record. NaN must come out as NaN, not as a limited number.
    SoundLoopsContext r = GainRecord(1, 1.0, 1.0, kSoundLoopsSampleFloat, 0, 0.5, 2.0);
    float huge = 1e30f, nan = NAN;
    CallEntry(GeneralEntry(1, kFloatLimited), r, &huge, 1);
    EXPECT_LE(huge, 1.0f);
    EXPECT_GT(huge, 0.9999f);
    CallEntry(GeneralEntry(1, kFloatLimited), r, &nan, 1);
    EXPECT_TRUE(std::isnan(nan));
}

TEST(SoundLoopsGeneralGain, SixteenBitResultsTruncateAndSaturate)
{
    struct Case {
        const char* name;
        int variant;
        double gain, threshold, knee;
        std::vector<int16_t> destination, source, expected;
    };
    // The expected values follow from dividing by 32768 on load, multiplying by 32767 on store and
    // dropping the fraction. So 16384 becomes 16383.5 and is stored as 16383, and 1 becomes
    // 0.99997 and is stored as 0. Mixing 100 with 100 gives 199.99, stored as 199.
    const std::vector<Case> cases = {
        {"gain 1", kShort, 1.0, 0.5, 2.0, {32767, -32768, 16384, 1, -1}, {}, {32766, -32767, 16383, 0, 0}},
        {"limited T 0.5", kShortLimited, 1.0, 0.5, 2.0, {32767, -32768}, {}, {24575, -24575}},
        {"limited T 0.8", kShortLimited, 1.0, 0.8, 5.0, {32767}, {}, {29490}},
        {"mix", kShortMix, 1.0, 0.5, 2.0, {100}, {100}, {199}},
        {"zero mixed into full scale", kShortMix, 1.0, 0.5, 2.0, {32767}, {0}, {32766}},
        // Saturation in place of wrap-around: 39998 would have stored -25538.
        {"gain 2 saturates", kShort, 2.0, 0.5, 2.0, {20000, -20000}, {}, {32767, -32768}},
        {"NaN gain stores 0", kShort, NAN, 0.5, 2.0, {1234}, {}, {0}},
    };
    for (const Case& c : cases) {
        for (int n : {1, 2, 6}) {
            SoundLoopsContext r = GainRecord(n, c.gain, 1.0, kSoundLoopsSampleInt16, 0, c.threshold, c.knee);
            std::vector<int16_t> d, s, e;
            // Each value is repeated for all channels of its frame, so one list of expected values
            // serves every channel count tried.
            for (size_t i = 0; i < c.destination.size(); ++i)
                for (int k = 0; k < n; ++k) {
                    d.push_back(c.destination[i]);
                    e.push_back(c.expected[i]);
                    if (!c.source.empty())
                        s.push_back(c.source[i]);
                }
            CallEntry(GeneralEntry(n, c.variant), r, d.data(), static_cast<int>(c.destination.size()),
                      s.empty() ? nullptr : s.data());
            EXPECT_EQ(d, e) << c.name << " channels " << n;
        }
    }
}

// The bytes 12 34 hold 4660 with its high byte first. Gain 1 turns it into 4659.86, truncated to
// 4659, or 0x1233, so only the second byte drops by one. Without the swap on load, a little-endian
// machine would read 0x3412 and change the first byte instead.
TEST(SoundLoopsGeneralGain, SwappedSamplesAreSwappedOnEveryLoadAndStore)
{
    SoundLoopsContext r = GainRecord(1, 1.0, 1.0, kSoundLoopsSampleSwappedInt16);
    uint8_t bytes[2] = {0x12, 0x34};  // 4660 stored byte-swapped
    CallEntry(GeneralEntry(1, kSwapped), r, bytes, 1);
    EXPECT_EQ(bytes[0], 0x12);
    EXPECT_EQ(bytes[1], 0x33);
}

TEST(SoundLoopsGeneralGain, NothingHappensWithoutDestinationOrFrames)
{
    for (int n = 1; n <= 8; ++n) {
        SoundLoopsContext r = GainRecord(n, 0.5, 0.5);
        // The value 77 shows that the kernel itself writes 0 when it has nothing to do, instead of
        // leaving the count of an earlier call. The gain must stay put as well, or an empty call
        // would advance the ramp.
        r.mProcessed = 77;
        CallEntry(GeneralEntry(n, kFloat), r, nullptr, 10);
        EXPECT_EQ(r.mProcessed, 0);
        EXPECT_EQ(r.mGain[0], 0.5);
        float sample = 1.0f;
        r.mProcessed = 77;
        CallEntry(GeneralEntry(n, kFloat), r, &sample, 0);
        EXPECT_EQ(r.mProcessed, 0);
        EXPECT_EQ(sample, 1.0f);
        EXPECT_EQ(r.mGain[0], 0.5);
    }
}

TEST(SoundLoopsWideGain, EveryWideFormReportsNothingDone)
{
    // Entries 0 to 47 are the two blocks of 24 variants ahead of the 8-sample forms. A report of 0
    // with samples and gains untouched lets a caller offer the same frames to the next kernel.
    for (int entry = 0; entry < 48; ++entry) {
        SoundLoopsContext r = GainRecord(2, 0.5, 0.5);
        std::vector<float> samples(64, 1.0f);
        r.mProcessed = 5;
        CallEntry(entry, r, samples.data(), 32);
        EXPECT_EQ(r.mProcessed, 0) << entry;
        EXPECT_EQ(samples, std::vector<float>(64, 1.0f)) << entry;
        EXPECT_EQ(r.mGain[0], 0.5) << entry;
    }
}

// The vector forms, in each variant the machine runs (the reference too).
class SoundLoopsVectorGain : public testing::TestWithParam<uint32_t> {
protected:
    // As a fixture member the override is set before the test body runs and lasts until the
    // fixture is destroyed, so every kernel call in a test sees the same processor level.
    CNoxCpuFeatureOverride mLevel{GetParam()};
};

TEST_P(SoundLoopsVectorGain, DoesWholeBlocksOfTheChannelCountsItServes)
{
    struct Case {
        int channels, frames, vector8, vector4;  // samples each reports
    };
    // Each form handles whole blocks and leaves the rest: 45 mono samples give 5 * 8 = 40 or 11 *
    // 4 = 44. Three frames of four channels hold 12 samples, yet the 4-sample form reports 0
    // because it does not serve four channels. Neither form serves eight.
    const Case cases[] = {{1, 45, 40, 44}, {2, 7, 8, 12}, {4, 3, 8, 0}, {8, 4, 0, 0}, {1, 7, 0, 4}};
    for (const Case& c : cases) {
        alignas(16) float samples[64] = {};
        SoundLoopsContext r = GainRecord(c.channels, 1.0, 1.0);
        CallEntry(Vector8Entry(kFloat), r, samples, c.frames);
        EXPECT_EQ(r.mProcessed, c.vector8) << c.channels << " " << c.frames;
        CallEntry(Vector4Entry(kFloat), r, samples, c.frames);
        EXPECT_EQ(r.mProcessed, c.vector4) << c.channels << " " << c.frames;
        CallEntry(Vector8Entry(kFloat), r, nullptr, c.frames);
        EXPECT_EQ(r.mProcessed, 0);
    }
}

// Eight halvings of 1 leave 0.5 to the eighth, 0.00390625, and eight steps of -0.125 bring 1 to 0.
// The chosen steps are exact in single precision too, so the ramp can be compared without a
// tolerance.
TEST_P(SoundLoopsVectorGain, RampsInSinglePrecisionAndKeepsTheSlotsInDouble)
{
    alignas(16) float samples[8];
    std::fill(samples, samples + 8, 1.0f);
    SoundLoopsContext r = GainRecord(1, 1.0, 0.5);
    CallEntry(Vector8Entry(kFloat), r, samples, 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(samples[i], std::ldexp(1.0f, -i));
    EXPECT_EQ(r.mGain[0], 0.00390625);

    std::fill(samples, samples + 8, 1.0f);
    r = GainRecord(1, 1.0, -0.125);
    CallEntry(Vector8Entry(kFloatAdd), r, samples, 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(samples[i], 1.0f - 0.125f * i);
    EXPECT_EQ(r.mGain[0], 0.0);

    alignas(16) float stereo[16];
    std::fill(stereo, stereo + 16, 1.0f);
    r = GainRecord(2, 0.0, 0.0);
    r.mStep[0] = 0.25;
    r.mStep[1] = -0.125;
    r.mGain[1] = 1.0;
    // Eight stereo frames make two blocks of 8 samples, so the ramp must continue from one block
    // to the next. The last frame uses 7 * 0.25 = 1.75 and 1 - 7 * 0.125 = 0.125, and the slots
    // end one step further, at 2 and 0.
    CallEntry(Vector8Entry(kFloatAdd), r, stereo, 8);
    EXPECT_EQ(r.mGain[0], 2.0);
    EXPECT_EQ(r.mGain[1], 0.0);
    EXPECT_EQ(stereo[14], 1.75f);
    EXPECT_EQ(stereo[15], 0.125f);
    for (int k = 2; k < 8; ++k)
        EXPECT_EQ(r.mGain[k], 0.0);
}

// The vector forms round to nearest with ties to even, where the general kernels truncate: at gain
// 0.5, 3 becomes 1.5 and then 2, while 5 becomes 2.5 and also 2. Such exact ties need load and
// store scales that cancel out.
TEST_P(SoundLoopsVectorGain, SixteenBitResultsRoundToEvenAndSaturate)
{
    alignas(16) int16_t samples[8] = {1, 3, -3, 5, 20000, -20000, 0, 0};
    SoundLoopsContext r = GainRecord(1, 0.5, 1.0, kSoundLoopsSampleInt16);
    CallEntry(Vector8Entry(kShort), r, samples, 4 + 4);
    EXPECT_EQ(samples[0], 0);
    EXPECT_EQ(samples[1], 2);
    EXPECT_EQ(samples[2], -2);
    EXPECT_EQ(samples[3], 2);
    alignas(16) int16_t loud[8] = {20000, -20000, 1, 0, 0, 0, 0, 0};
    r = GainRecord(1, 2.0, 1.0, kSoundLoopsSampleInt16);
    CallEntry(Vector8Entry(kShort), r, loud, 8);
    EXPECT_EQ(loud[0], 32767);
    EXPECT_EQ(loud[1], -32768);
    alignas(16) uint8_t swapped[16] = {0x00, 0x01};
    r = GainRecord(1, 2.0, 1.0, kSoundLoopsSampleSwappedInt16);
    CallEntry(Vector8Entry(kSwapped), r, swapped, 8);
    EXPECT_EQ(swapped[0], 0x00);
    EXPECT_EQ(swapped[1], 0x02);
}

TEST_P(SoundLoopsVectorGain, LimitsWithTheEstimatedReciprocal)
{
    alignas(16) float samples[8] = {0.5f, -0.5f, 0.75f, 1e30f, -1e30f, 0.0f, 0.25f, NAN};
    SoundLoopsContext r = GainRecord(1, 1.0, 1.0);
    CallEntry(Vector8Entry(kFloatLimited), r, samples, 8);
    EXPECT_EQ(samples[0], 0.5f);
    EXPECT_EQ(samples[1], -0.5f);
    // For 0.75 the curve gives 0.5 + 0.25 / 1.5 = 0.6666667. The SSE reciprocal estimate may be
    // off by a relative 1.5 * 2^-12, hence the tolerance. Values at or below the threshold bypass
    // the curve and are compared exactly.
    EXPECT_NEAR(samples[2], 0.6666667f, 1.5 * std::ldexp(1.0, -12));
    EXPECT_NEAR(samples[3], 1.0f, 1e-3);
    EXPECT_NEAR(samples[4], -1.0f, 1e-3);
    EXPECT_EQ(samples[6], 0.25f);
    EXPECT_TRUE(std::isnan(samples[7]));
    alignas(16) int16_t loud[8] = {32767, 32767, 32767, 32767, 32767, 32767, 32767, 32767};
    r = GainRecord(1, 1.0, 1.0, kSoundLoopsSampleInt16, 0, 0.7, 1.0 / 0.3);
    CallEntry(Vector8Entry(kShortLimited), r, loud, 8);
    // The excess is about 0.3 and K times it about 1, so the result is 0.7 + 0.15 = 0.85 of 32768,
    // about 27853. The estimate may shift it by one.
    EXPECT_NEAR(loud[0], 27853, 1);
}

// A step of 0 for the adding ramp, or 1 for the multiplying one, keeps the gain constant. The 200
// samples are 25 whole blocks of 8 for each channel count, so no tail is left over.
TEST_P(SoundLoopsVectorGain, ConstantGainScalesEverySampleByTheRoundedGain)
{
    for (int n : {1, 2, 4}) {
        for (int additive : {0, 1}) {
            alignas(16) float samples[200], mixed[200];
            for (int i = 0; i < 200; ++i) {
                samples[i] = 0.001f * static_cast<float>(i * 7 % 113) - 0.05f;
                mixed[i] = 0.25f;
            }
            SoundLoopsContext r = GainRecord(n, 0.3, additive ? 0.0 : 1.0);
            r.mGain[1] = 0.7;
            // Variants 6 and 18 are the unlimited float mix with a multiplying and an adding ramp.
            // samples is the source, and mixed starts at 0.25 and receives the sum.
            CallEntry(Vector8Entry(additive ? 18 : 6), r, mixed, 200 / n, samples);
            EXPECT_EQ(r.mProcessed, 200);
            EXPECT_EQ(r.mGain[0], 0.3);
            for (int i = 0; i < 200; ++i) {
                // Only channel 1 has gain 0.7. The gain is rounded to float before multiplying, as
                // the vector form does, because the comparison below is exact.
                const float g = static_cast<float>(n > 1 && i % n == 1 ? 0.7 : 0.3);
                ASSERT_EQ(mixed[i], samples[i] * g + 0.25f) << n << " " << i;
            }
        }
    }
}

// The reference, SSE2, and AVX2 where this processor has it.
std::vector<uint32_t> VectorLevels()
{
    std::vector<uint32_t> levels = {0u, NoxCpuSSE2 | NoxCpu64Bit};
    // The real processor is asked here, when the list is built, because claiming AVX2 on a machine
    // without it would run instructions it cannot execute.
    if (NoxGetCpuFeatureFlags() & NoxCpuAVX2)
        levels.push_back(NoxCpuSSE2 | NoxCpu64Bit | NoxCpuAVX | NoxCpuAVX2);
    return levels;
}

INSTANTIATE_TEST_SUITE_P(Levels, SoundLoopsVectorGain, testing::ValuesIn(VectorLevels()),
                         [](const testing::TestParamInfo<uint32_t>& info) {
                             // AVX2 has to be tested first, since its flag set is also nonzero and
                             // would otherwise be named SSE2. The names must differ, as the test
                             // framework rejects duplicates.
                             return (info.param & NoxCpuAVX2) ? std::string("AVX2")
                                    : info.param             ? std::string("SSE2")
                                                             : std::string("Reference");
                         });

}  // namespace
