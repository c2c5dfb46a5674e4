// The polyphase and dot-product kernels: phase stepping, the values their
// definitions give, the double entries that do nothing, and the float filter
// on real coefficient tables against a double-precision dot product.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "portable-core/base/NoxCpuFeatures.h"
#include "portable-core/base/testing/NoxCpuFeaturesTesting.h"
#include "portable-core/imageconversion/ResamplingWindows.h"
#include "portable-core/imageconversion/TResamplingFilterCoefficients.h"
#include "portable-core/imageconversion/TSpeccedConstant.h"
#include "portable-core/sound/SoundLoopsRunners.h"

namespace {

using FloatTable = TSpeccedConstant<TResamplingFilterCoefficients<float>>;

// The rows borrow the table's memory, so the caller must hold the table for as long as it uses
// them.
SoundLoopsFilterRows RowsOf(const TResamplingFilterCoefficients<float>& c)
{
    return {c.mPhaseCount, c.mStep, c.mTapCount, c.mTable};
}

// A table whose row p is a unit impulse at tap p: output i then shows the
// input position and phase it used.
TEST(SoundLoopsPolyphase, StepsThePhaseAndMovesTheInputOnEachWrap)
{
    // L is the phase count, M the step added to the phase after each output, and phase the one to
    // start from.
    struct Case {
        int L, M, phase;
        std::vector<float> expected;  // source[k] = k, row p picks tap p
    };
    // Output i reads source[position + phase], so its expected value is that sum. With 2 phases
    // and step 5, phase 1 becomes 6 and takes three subtractions of 2 to reach 0: the input moves
    // by 3 and the output is 3 + 0.
    const std::vector<Case> cases = {
        {3, 2, 0, {0, 2, 2, 2, 4, 4}},  // phases 0, 2, 1, 0, 2, 1; input +1 after the 2nd and 3rd of each cycle
        {2, 5, 1, {1, 3}},              // phase 1, then 0 with the input moved on by 3
        {1, 1, 0, {0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        const int taps = 8;
        std::vector<float> table(c.L * taps, 0.0f);
        for (int p = 0; p < c.L; ++p)
            table[p * taps + p] = 1.0f;
        std::vector<float> source(64);
        for (int k = 0; k < 64; ++k)
            source[k] = static_cast<float>(k);
        const SoundLoopsFilterRows rows{c.L, c.M, taps, table.data()};
        std::vector<float> out(c.expected.size(), -1.0f);
        SoundLoopsResampleParams r{out.data(), source.data(), &rows, static_cast<int>(out.size()), 1, c.phase, 0};
        SoundLoopsPolyphase(&r);
        EXPECT_EQ(out, c.expected) << c.L << "/" << c.M;
        EXPECT_EQ(r.mProduced, static_cast<int>(out.size()));
        // Every case makes whole cycles of L outputs (6 of 3, 2 of 2, 4 of 1), and a whole cycle
        // brings the phase back to its start.
        EXPECT_EQ(r.mPhase, c.phase);
    }
}

TEST(SoundLoopsPolyphase, UnitRowCopiesAndScalesSixteenBit)
{
    float table[8] = {1, 0, 0, 0, 0, 0, 0, 0};
    const SoundLoopsFilterRows rows{1, 1, 8, table};
    // Four outputs of 8 taps read samples 0 to 10. The zero taps must add nothing, or 1e-30 would
    // be lost.
    float source[12] = {0.5f, -1.5f, 3.25f, 1e-30f};
    float out[6];
    SoundLoopsResampleParams r{out, source, &rows, 4, 1, 0, 0};
    SoundLoopsPolyphase(&r);
    EXPECT_EQ(out[0], 0.5f);
    EXPECT_EQ(out[1], -1.5f);
    EXPECT_EQ(out[2], 3.25f);
    EXPECT_EQ(out[3], 1e-30f);
    // 16-bit samples are divided by 32768, so -32768 gives exactly -1.0 and 16384 gives 0.5.
    // Stereo taps step by whole frames, which keeps left and right apart.
    int16_t shorts[24] = {16384, -32768, 1, 3, 5, 7};
    SoundLoopsResampleParams s{out, shorts, &rows, 3, 2, 0, 0};
    SoundLoopsPolyphaseInt16Stereo(&s);
    EXPECT_EQ(out[0], 0.5f);
    EXPECT_EQ(out[1], -1.0f);
    EXPECT_EQ(out[2], 1.0f / 32768);
    EXPECT_EQ(out[3], 3.0f / 32768);
}

TEST(SoundLoopsPolyphase, NoTapsGiveSilenceAndNoFramesNothing)
{
    const SoundLoopsFilterRows rows{2, 3, 0, nullptr};
    float out[6] = {1, 1, 1, 1, 1, 1};
    // With no taps there is nothing to read, so the source and table may be null, yet all 3 stereo
    // frames are written as zeros.
    SoundLoopsResampleParams r{out, nullptr, &rows, 3, 2, 1, 0};
    SoundLoopsPolyphaseStereo(&r);
    EXPECT_EQ(r.mProduced, 3);
    for (float v : out)
        EXPECT_EQ(v, 0.0f);
    float keep = 7.0f;
    // A call for no frames leaves the output alone but still replaces the -4 in mProduced with 0.
    SoundLoopsResampleParams none{&keep, nullptr, &rows, 0, 1, 0, -4};
    SoundLoopsPolyphase(&none);
    EXPECT_EQ(none.mProduced, 0);
    EXPECT_EQ(keep, 7.0f);
}

TEST(SoundLoopsPolyphase, RefusesTablesItCannotWalk)
{
    float table[8] = {1};
    float source[16] = {};
    float out = 3.0f;
    // No phases at all, or a step that would walk backward. The kernel gives up before writing,
    // and mProduced starts at -1 so that the 0 is seen to come from it.
    for (SoundLoopsFilterRows rows : {SoundLoopsFilterRows{0, 1, 8, table}, SoundLoopsFilterRows{1, -1, 8, table}}) {
        SoundLoopsResampleParams r{&out, source, &rows, 1, 1, 0, -1};
        SoundLoopsPolyphase(&r);
        EXPECT_EQ(r.mProduced, 0);
    }
    const SoundLoopsFilterRows rows{1, 1, 8, table};
    // Phases run from 0 to L - 1, so phase 1 lies outside a table of one row.
    SoundLoopsResampleParams outside{&out, source, &rows, 1, 1, 1, -1};
    SoundLoopsPolyphase(&outside);
    EXPECT_EQ(outside.mProduced, 0);
    EXPECT_EQ(out, 3.0f);
}

TEST(SoundLoopsPolyphase, FloatFilterFollowsADoubleDotProduct)
{
    std::mt19937 rng(5);
    for (auto [L, M, taps] : {std::tuple{160, 147, 48}, std::tuple{147, 160, 120}, std::tuple{2, 1, 240}}) {
        CResamplingFilterSpec spec{&BlackmanWindow, L, M, taps};
        const CCountedPtr<FloatTable> table = FloatTable::Get(spec);
        const SoundLoopsFilterRows rows = RowsOf(*table);
        const int frames = 200;
        // The input moves M / L frames per output, and the last output still reads taps frames
        // from where it stands. The factor 4 leaves room for two channels twice over.
        std::vector<float> source(4 * (frames * M / L + taps + 8));
        // A tone well inside the pass band, as audio is: its sums do not cancel.
        const double phase0 = std::uniform_real_distribution<double>(0, 6.28)(rng);
        // i / 2 is integer division, so both channels of a stereo frame carry the same value; read
        // as mono, each value simply comes twice.
        for (size_t i = 0; i < source.size(); ++i)
            source[i] = static_cast<float>(0.6 + 0.35 * std::sin(phase0 + 0.01 * static_cast<double>(i / 2)));
        for (bool stereo : {false, true}) {
            std::vector<float> out(frames * 2);
            SoundLoopsResampleParams r{out.data(), source.data(), &rows, frames, stereo ? 2 : 1, 0, 0};
            stereo ? SoundLoopsPolyphaseStereo(&r) : SoundLoopsPolyphase(&r);
            // The reference walks phase and position on its own, in the order the kernel must
            // follow: use the phase, then add M and move one input frame for each L taken off. For
            // 147 and 160 the first step goes to 160, so phase 13 and position 1.
            int phase = 0;
            int64_t position = 0;
            for (int i = 0; i < frames; ++i) {
                for (int ch = 0; ch < (stereo ? 2 : 1); ++ch) {
                    double sum = 0;
                    for (int k = 0; k < taps; ++k)
                        sum += static_cast<double>(table->GetPhase(phase)[k]) *
                               source[(position + k) * (stereo ? 2 : 1) + ch];
                    const float got = out[i * (stereo ? 2 : 1) + ch];
                    // The tolerance is relative to the sum. That works because the tone stays
                    // between 0.25 and 0.95, which keeps the sums well away from zero.
                    EXPECT_NEAR(got, sum, 1e-6 * std::fabs(sum)) << L << " " << taps << " frame " << i;
                }
                phase += M;
                while (phase >= L) {
                    phase -= L;
                    ++position;
                }
            }
        }
    }
}

TEST(SoundLoopsDotProduct, CoversWholeGroupsAndKeepsFourPartialSums)
{
    alignas(16) float sums[4];
    std::vector<float> c(16, 1.0f), x(32);
    for (int i = 0; i < 32; ++i)
        x[i] = static_cast<float>(i);
    // Mono goes on to 16 taps when asked for 12, so both arrays must reach to the end of the last
    // group. Lane 0 then holds 0 + 4 + 8 + 12 = 24.
    SoundLoopsDotProductParams mono{sums, x.data(), c.data(), 12, 0};
    SoundLoopsDotProduct(&mono);
    EXPECT_EQ(mono.mConsumed, 16);
    // Lane j: taps j, j + 4, j + 8, j + 12.
    for (int j = 0; j < 4; ++j)
        EXPECT_EQ(sums[j], static_cast<float>(4 * j + 24));
    SoundLoopsDotProductParams stereo{sums, x.data(), c.data(), 12, 0};
    SoundLoopsDotProductStereo(&stereo);
    EXPECT_EQ(stereo.mConsumed, 12);
    // Left even taps 0, 2, ..., 10: samples 0, 4, ..., 20.
    EXPECT_EQ(sums[0], 60.0f);
    EXPECT_EQ(sums[1], 66.0f);
    EXPECT_EQ(sums[2], 72.0f);
    // No taps still clears the sums: lane 0 held 60 from the call before.
    SoundLoopsDotProductParams none{sums, x.data(), c.data(), 0, 5};
    SoundLoopsDotProductInt16(&none);
    EXPECT_EQ(none.mConsumed, 0);
    EXPECT_EQ(sums[0], 0.0f);
}

// Pairs a runner with what the checks need to know of it: which samples to hand over, how many
// channels to expect and whether it does any work. A template, since the two kernel families take
// different parameter structs.
template <class Params>
struct Runner {
    void (*run)(Params*);
    bool int16;
    int channels;
    bool works;  // the double-coefficient ones report nothing done
};

// The sixteen runners under the names that say coefficients, samples and
// channels: a unit row copies frame for frame, so a runner wired to the
// wrong sample type or channel count shows in its output; the double ones
// report nothing done.
TEST(SoundLoopsRunners, EachNameRunsTheKernelOfItsSamplesAndChannels)
{
    float table[8] = {1, 0, 0, 0, 0, 0, 0, 0};
    const SoundLoopsFilterRows rows{1, 1, 8, table};
    std::vector<float> floats(32);
    std::vector<int16_t> shorts(32);
    for (int k = 0; k < 32; ++k) {
        floats[k] = static_cast<float>(k + 1);
        shorts[k] = static_cast<int16_t>(1024 * (k + 1));
    }
    const Runner<SoundLoopsResampleParams> resamplers[] = {
        {SoundLoopsRunPolyphaseFloatMono, false, 1, true},
        {SoundLoopsRunPolyphaseFloatStereo, false, 2, true},
        {SoundLoopsRunPolyphaseInt16Mono, true, 1, true},
        {SoundLoopsRunPolyphaseInt16Stereo, true, 2, true},
        {SoundLoopsRunPolyphaseDoubleFloatMono, false, 1, false},
        {SoundLoopsRunPolyphaseDoubleFloatStereo, false, 2, false},
        {SoundLoopsRunPolyphaseDoubleInt16Mono, true, 1, false},
        {SoundLoopsRunPolyphaseDoubleInt16Stereo, true, 2, false},
    };
    for (const auto& c : resamplers) {
        SCOPED_TRACE(testing::Message() << (c.int16 ? "int16 " : "float ") << c.channels << " channels");
        std::vector<float> out(8, -1.0f);
        const void* source = c.int16 ? static_cast<const void*>(shorts.data()) : floats.data();
        SoundLoopsResampleParams r{out.data(), source, &rows, 8 / c.channels, c.channels, 0, -1};
        c.run(&r);
        EXPECT_EQ(r.mProduced, c.works ? 8 / c.channels : 0);
        // A 16-bit sample of 1024 * (i + 1) over 32768 is (i + 1) / 32, exact in float, so the
        // outputs can be compared for equality.
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(out[i], !c.works ? -1.0f : c.int16 ? (i + 1) / 32.0f : static_cast<float>(i + 1)) << i;
    }
    const Runner<SoundLoopsDotProductParams> dots[] = {
        {SoundLoopsRunDotProductFloatMono, false, 1, true},
        {SoundLoopsRunDotProductFloatStereo, false, 2, true},
        {SoundLoopsRunDotProductInt16Mono, true, 1, true},
        {SoundLoopsRunDotProductInt16Stereo, true, 2, true},
        {SoundLoopsRunDotProductDoubleFloatMono, false, 1, false},
        {SoundLoopsRunDotProductDoubleFloatStereo, false, 2, false},
        {SoundLoopsRunDotProductDoubleInt16Mono, true, 1, false},
        {SoundLoopsRunDotProductDoubleInt16Stereo, true, 2, false},
    };
    const std::vector<float> ones(16, 1.0f);
    for (const auto& c : dots) {
        SCOPED_TRACE(testing::Message() << (c.int16 ? "int16 " : "float ") << c.channels << " channels");
        alignas(16) float sums[4] = {-1, -1, -1, -1};
        const void* samples = c.int16 ? static_cast<const void*>(shorts.data()) : floats.data();
        SoundLoopsDotProductParams r{sums, samples, ones.data(), 8, -1};
        c.run(&r);
        if (!c.works) {
            EXPECT_EQ(r.mConsumed, 0);
            EXPECT_EQ(sums[0], -1.0f);
            continue;
        }
        EXPECT_GT(r.mConsumed, 0);
        // Mono: lane j sums the taps j, j + 4, ...; stereo: lanes 0 and 1
        // the left and right samples of the even taps, 2 and 3 of the odd
        // ones. 16-bit samples are taken as they are.
        const float unit = c.int16 ? 1024.0f : 1.0f;
        // The expected sums follow the count the kernel reports, not the 8 asked for. Sample n
        // holds n + 1 units, so in stereo the right sample of tap 1 is sample 3, worth 4, and goes
        // to lane 3.
        float expected[4] = {};
        for (int tap = 0; tap < r.mConsumed; ++tap) {
            if (c.channels == 1) {
                expected[tap % 4] += (tap + 1) * unit;
            } else {
                for (int side = 0; side < 2; ++side)
                    expected[2 * (tap % 2) + side] += (2 * tap + side + 1) * unit;
            }
        }
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(sums[j], expected[j]) << j;
    }
}

TEST(SoundLoopsDoubleEntries, ReportNothingAndWriteNothing)
{
    float out[4] = {5, 5, 5, 5};
    // Table, samples and coefficients are null in these calls: an entry that does nothing must not
    // read them. The 9 in each count must become 0, and the fives in the outputs must stay.
    const SoundLoopsFilterRows rows{1, 1, 8, nullptr};
    void (*polyphase[])(SoundLoopsResampleParams*) = {
        SoundLoopsPolyphaseWide, SoundLoopsPolyphaseWideStereo,
        SoundLoopsPolyphaseWideInt16, SoundLoopsPolyphaseWideInt16Stereo};
    for (auto run : polyphase) {
        SoundLoopsResampleParams r{out, nullptr, &rows, 2, 2, 0, 9};
        run(&r);
        EXPECT_EQ(r.mProduced, 0);
    }
    alignas(16) float sums[4] = {5, 5, 5, 5};
    void (*dot[])(SoundLoopsDotProductParams*) = {
        SoundLoopsDotProductWide, SoundLoopsDotProductWideStereo,
        SoundLoopsDotProductWideInt16, SoundLoopsDotProductWideInt16Stereo};
    for (auto run : dot) {
        SoundLoopsDotProductParams r{sums, nullptr, nullptr, 8, 9};
        run(&r);
        EXPECT_EQ(r.mConsumed, 0);
    }
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(out[i], 5.0f);
        EXPECT_EQ(sums[i], 5.0f);
    }
}

}  // namespace

namespace {

TEST(SoundLoopsPolyphaseConditions, FollowTheFeatureWord)
{
    struct Case {
        uint32_t flags;
        bool floatEntries, doubleEntries;
    };
    // Either of two bits is enough for the float entries, while the double ones need SSE2 and AVX2
    // together; AVX2 alone opens neither.
    const Case cases[] = {
        {0, false, false},
        {NoxCpuSSE2, true, false},
        {1u << 12, true, false},
        {NoxCpuAVX2, false, false},
        {NoxCpuSSE2 | NoxCpuAVX2, true, true},
    };
    for (const Case& c : cases) {
        // The override lives for one pass of the loop, so it ends before the next case sets its
        // flags.
        CNoxCpuFeatureOverride level(c.flags);
        EXPECT_EQ(SoundLoopsCanRunPolyphaseFloat(), c.floatEntries) << c.flags;
        EXPECT_EQ(SoundLoopsCanRunPolyphaseDouble(), c.doubleEntries) << c.flags;
    }
}

}  // namespace
