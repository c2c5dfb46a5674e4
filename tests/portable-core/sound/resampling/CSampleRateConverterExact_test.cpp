#include <gtest/gtest.h>

#include <cmath>

#include "portable-core/imageconversion/ResamplingWindows.h"
#include "portable-core/sockets/SocketResults.h"
#include "portable-core/sound/resampling/CSampleRateConverterExact.h"
#include "portable-core/sound/resampling/PolyphaseFilterBlock.h"
#include "tests/portable-core/sockets/SoundFixtures.h"

namespace {

using namespace sound_fixtures;

using Converter = CSampleRateConverterExact;

CResamplingFilterSpec Spec(int L, int M, int N) { return {&BlackmanWindow, L, M, N}; }

CCountedPtr<Converter> Make(const CCountedPtr<CGeneratedSoundSource>& source, const CResamplingFilterSpec& spec,
                            bool useDouble, Int64 cacheFrames = 1 << 16, Int64 offset = kSequential)
{
    return CCountedPtr<Converter>(
        new Converter(CCountedPtr<CSoundPullSocket>(source.get()), spec, useDouble, cacheFrames, 0, offset));
}

// Output frame p, channel c, straight from the definition: the taps of phase
// (p·M) mod L over the source frames from p·M/L + offset − h on, with zeros
// outside the source.
double Expected(const CGeneratedSoundSource& source, const CResamplingFilterSpec& spec, Int64 p, int c,
                Int64 offset = 0)
{
    const auto table = CDoubleFilterCoefficients::Get(spec);
    const Int64 L = spec.mPhaseCount, M = spec.mStep, N = spec.mTapCount;
    const Int64 first = p * M / L + offset - ((N - 1) >> 1);
    const double* row = table->GetPhase(static_cast<int>(p * M % L));
    double acc = 0.0;
    for (Int64 t = 0; t < N; ++t)
        acc += source.SampleAt(first + t, c) * row[t];
    return acc;
}

struct Case {
    const char* name;
    int type;
    int channels;
    int L, M, N;
    bool useDouble;
};

class ExactOutput : public testing::TestWithParam<Case> {};

// Every output frame equals the filter's definition, whichever loop ran (the
// float kernels for 1 and 2 channels at 8k taps, the plain loops otherwise),
// and odd-sized reads through a small cache give the same frames as one read.
TEST_P(ExactOutput, MatchesTheFilterDefinitionInAnySplit)
{
    const Case k = GetParam();
    auto source = MakeSource(k.type, k.channels, 44100, 3000, Sine(997.0, 44100, 0.8));
    const auto spec = Spec(k.L, k.M, k.N);
    auto whole = Make(source, spec, k.useDouble);
    const Int64 total = whole->GetFrameCount();
    ASSERT_EQ(total, 3000LL * k.L / k.M);
    const ReadResult all = ReadFloat(*whole, 0, total, k.channels);
    ASSERT_EQ(all.frames, total);
    EXPECT_EQ(all.result, 0);
    const double tolerance = k.useDouble ? 1e-6 : 2e-5;
    for (Int64 p = 0; p < total; p += 7)
        for (int c = 0; c < k.channels; ++c)
            ASSERT_NEAR(all.samples[p * k.channels + c], Expected(*source, spec, p, c), tolerance) << p;

    auto split = Make(source, spec, k.useDouble, 1024);
    std::vector<float> joined;
    for (Int64 p = 0, step = 1; p < total; p += step, step = step * 3 % 997 + 1) {
        const ReadResult r = ReadFloat(*split, p, std::min(step, total - p), k.channels);
        joined.insert(joined.end(), r.samples.begin(), r.samples.end());
    }
    ASSERT_EQ(joined.size(), all.samples.size());
    for (size_t i = 0; i < joined.size(); ++i)
        ASSERT_NEAR(joined[i], all.samples[i], 1e-6) << i;
}

INSTANTIATE_TEST_SUITE_P(Exact, ExactOutput,
                         testing::Values(Case{"MonoFloatDouble", 6, 1, 160, 147, 120, true},
                                         Case{"StereoFloatFloat", 6, 2, 160, 147, 120, false},
                                         Case{"StereoInt16Float", 2, 2, 147, 160, 48, false},
                                         Case{"MonoInt16Double", 2, 1, 3, 2, 120, true},
                                         Case{"ThreeChannelsFloat", 6, 3, 2, 3, 120, false},
                                         Case{"OddTapsFloat", 6, 2, 160, 147, 13, false},
                                         Case{"DoubleThroughConverter", 7, 2, 160, 147, 48, true}),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Without a position, or below 0 (where the phase would select a row before
// the table: at -1, s = -147 / 160 truncates to 0 and (-147) mod 160 is
// -147), a read is refused.
TEST(ExactConverter, RefusesAReadWithoutPosition)
{
    auto converter = Make(MakeSource(6, 2, 44100, 1000, Constant(0.5)), Spec(160, 147, 120), true);
    for (Int64 position : {kSequential, Int64(-300), Int64(-1)}) {
        const ReadResult r = ReadFloat(*converter, position, 100, 2);
        EXPECT_EQ(r.result, kSocketParameterError) << position;
        EXPECT_EQ(r.frames, 0) << position;
    }
    // Frames asked for with nowhere to put them.
    CSocketReadRequest nowhere(0, 100, socket_fixtures::FramesAt(nullptr, *converter), 0, kLXTimeStampUnlimited);
    EXPECT_EQ(converter->Read(nowhere), 0);
    EXPECT_EQ(nowhere.mResult, kSocketParameterError);
}

TEST(ExactConverter, RefusesBadSpecsAndSources)
{
    auto source = MakeSource(6, 1, 44100, 1000, Constant(0.5));
    for (const auto& spec : {Spec(0, 147, 120), Spec(160, 0, 120), Spec(160, 147, -8)})
        EXPECT_THROW(Make(source, spec, true), int);
    EXPECT_THROW(Make(MakeSource(6, 1, 0, 1000, Constant(0.5)), Spec(160, 147, 120), true), int);
}

// A source of no channels has frames of no bytes: a read delivers the frames
// asked for and writes nothing, through whichever filter loop the table picks.
TEST(ExactConverter, NoChannelsGiveEmptyFrames)
{
    auto source = MakeSource(6, 0, 44100, 1000, Constant(0.5));
    for (bool useDouble : {true, false}) {
        auto converter = Make(source, Spec(160, 147, 120), useDouble);
        EXPECT_EQ(converter->mFrameSize, 0);
        float guard[4] = {-7.0f, -7.0f, -7.0f, -7.0f};
        CSocketReadRequest request(0, 500, socket_fixtures::FramesAt(guard, *converter), 0, kLXTimeStampUnlimited);
        EXPECT_EQ(converter->Read(request), 500) << useDouble;
        EXPECT_EQ(request.mResult, 0) << useDouble;
        for (float sample : guard)
            EXPECT_EQ(sample, -7.0f) << useDouble;
    }
}

// A filter of no taps is a filter all the same: every frame it gives is
// silent, in both precisions, and the frame count follows the ratio.
TEST(ExactConverter, NoTapsGiveSilence)
{
    auto source = MakeSource(6, 2, 44100, 1000, Constant(0.5));
    for (bool useDouble : {true, false}) {
        auto converter = Make(source, Spec(160, 147, 0), useDouble);
        EXPECT_EQ(converter->GetFrameCount(), 1088);
        const ReadResult r = ReadFloat(*converter, 0, 500, 2);
        ASSERT_EQ(r.frames, 500) << useDouble;
        for (float sample : r.samples)
            ASSERT_EQ(sample, 0.0f) << useDouble;
    }
}

TEST(ExactConverter, TraitsAndFrameCounts)
{
    auto source = MakeSource(2, 2, 44100, 1000, Constant(0.5));
    auto converter = Make(source, Spec(160, 147, 120), true);
    EXPECT_EQ(converter->GetSampleType(), 6);
    EXPECT_EQ(converter->GetChannelCount(), 2);
    EXPECT_EQ(converter->GetSampleRate(), 48000);
    EXPECT_EQ(converter->mFrameSize, 8);
    EXPECT_EQ(converter->GetFrameCount(), 1088);
    EXPECT_EQ(Make(source, Spec(160, 147, 120), true, 4096, -147)->GetFrameCount(), 1248);
    EXPECT_EQ(Make(MakeSource(6, 1, 44100, 1000, Constant(0.5), false), Spec(160, 147, 120), true)->GetFrameCount(),
              kSequential);
}

// A constant stays constant away from the ends, and an impulse at a multiple
// of M comes out centred on position × L / M, with symmetric neighbours.
TEST(ExactConverter, KeepsDcAndCentresImpulses)
{
    for (bool useDouble : {true, false}) {
        auto dc = Make(MakeSource(6, 1, 44100, 4000, Constant(0.5)), Spec(160, 147, 120), useDouble);
        const ReadResult r = ReadFloat(*dc, 0, 4000, 1);
        for (Int64 p = 200; p < 4000; ++p)
            ASSERT_NEAR(r.samples[p], 0.5, useDouble ? 1e-6 : 1e-5) << p;

        auto impulse = Make(MakeSource(6, 1, 44100, 4000, Impulse(147 * 10)), Spec(160, 147, 120), useDouble);
        const ReadResult i = ReadFloat(*impulse, 0, 4000, 1);
        const Int64 centre = 160 * 10;
        EXPECT_NEAR(i.samples[centre], 160.0 / 160.0 * 1.0, 1e-5);
        for (Int64 d = 1; d < 120; ++d)
            ASSERT_NEAR(i.samples[centre - d], i.samples[centre + d], 1e-6) << d;
    }
}

TEST(ExactConverter, EndsAtTheSourceEnd)
{
    auto source = MakeSource(6, 1, 44100, 1000, Constant(0.5));
    auto converter = Make(source, Spec(160, 147, 120), true);
    // A read beginning before the end is served in full, filtering zeros.
    const ReadResult tail = ReadFloat(*converter, 1080, 8, 1);
    EXPECT_EQ(tail.frames, 8);
    EXPECT_EQ(tail.result, 0);
    EXPECT_NEAR(tail.samples[7], Expected(*source, Spec(160, 147, 120), 1087, 0), 1e-6);
    // The chunk that begins before the end runs on into the filter's tail on
    // zeros, even after the cache held other frames there.
    auto sine = MakeSource(6, 2, 44100, 1000, Sine(3000.0, 44100, 0.5));
    auto tailed = Make(sine, Spec(160, 147, 120), false, 1024);
    ReadFloat(*tailed, 0, 1000, 2);
    ReadFloat(*tailed, 500, 100, 2);
    const ReadResult run = ReadFloat(*tailed, 1080, 144, 2);
    ASSERT_EQ(run.frames, 144);
    for (Int64 p = 0; p < 144; ++p)
        for (int c = 0; c < 2; ++c)
            ASSERT_NEAR(run.samples[p * 2 + c], Expected(*sine, Spec(160, 147, 120), 1080 + p, c), 2e-5) << p;
    // One whose first window starts past the end gets nothing.
    const ReadResult past = ReadFloat(*converter, 1200, 10, 1);
    EXPECT_EQ(past.frames, 0);
    EXPECT_EQ(past.result, kSocketEndOfStream);
}

// A negative offset puts silence before the source; a positive one skips it.
// Every frame read equals the definition, zeros outside the source included.
TEST(ExactConverter, SourceOffsetShiftsTheSource)
{
    struct OffsetCase {
        const char* name;
        int L, M, N;
        Int64 offset, position, frames;
    };
    const OffsetCase cases[] = {
        {"silence in front", 147, 160, 120, -1000, 0, 1500},
        {"source skipped", 147, 160, 120, 500, 10, 100},
        // Output frame 0 lies at source -9, its window wholly before the
        // source and beyond the zeroed history in front of it.
        {"window before the history", 1, 10, 8, -9, 0, 150},
        // Frames 0 and 1 lie at source -half = -4: their windows end on
        // source frame 0, which the second one (phase 2) weighs.
        {"window ending on the first frame", 3, 2, 8, -4, 0, 50},
    };
    // Not zero at frame 0, so a window that ends there shows it.
    auto source = MakeSource(6, 1, 48000, 2000, Sine(440.0, 48000, 0.5, 1.0));
    for (const OffsetCase& c : cases) {
        const auto spec = Spec(c.L, c.M, c.N);
        auto converter = Make(source, spec, true, 4096, c.offset);
        const ReadResult r = ReadFloat(*converter, c.position, c.frames, 1);
        ASSERT_EQ(r.frames, c.frames) << c.name;
        for (Int64 p = 0; p < c.frames; ++p)
            ASSERT_NEAR(r.samples[p], Expected(*source, spec, c.position + p, 0, c.offset), 1e-6)
                << c.name << " frame " << c.position + p;
    }
}

// Output p lies at source p·M/L + offset, so the source ends at output
// (count − offset)·L/M: a reader that stays within the frame count gets every
// frame, the source's last ones included, and nothing is promised past them.
TEST(ExactConverter, FrameCountFollowsTheOffsetSource)
{
    auto source = MakeSource(6, 1, 44100, 1000, Sine(440.0, 44100, 0.5, 1.0));
    const auto spec = Spec(160, 147, 120);
    for (Int64 offset : {Int64(-147), Int64(147)}) {
        auto converter = Make(source, spec, true, 4096, offset);
        const Int64 total = converter->GetFrameCount();
        ASSERT_EQ(total, (1000 - offset) * 160 / 147) << offset;
        const ReadResult r = ReadFloat(*converter, 0, total, 1);
        ASSERT_EQ(r.frames, total) << offset;
        EXPECT_EQ(r.result, 0) << offset;
        for (Int64 p = total - 200; p < total; ++p)
            ASSERT_NEAR(r.samples[p], Expected(*source, spec, p, 0, offset), 1e-6) << offset << " frame " << p;
    }
}

// Claims more frames than it delivers: the cache's fetch meets its end early
// and throws.
class CShortSource : public CGeneratedSoundSource {
public:
    using CGeneratedSoundSource::CGeneratedSoundSource;

protected:
    Int64 DoGetFrameCount() const override { return 2000; }
};

// A failure thrown below the converter reaches the reader as the request's
// result, with the frames done before it, and is raised only when the
// request's flags ask for it: it does not escape a read that asked for none.
TEST(ExactConverter, UpstreamFailuresEndTheReadWithTheirCode)
{
    CCountedPtr<CGeneratedSoundSource> source(new CShortSource(CSoundTraits(6, 1, 44100), 500, Constant(0.5)));
    auto converter = Make(source, Spec(160, 147, 120), true, 1024);
    ReadResult r;
    ASSERT_NO_THROW(r = ReadFloat(*converter, 0, 2000, 1));
    EXPECT_EQ(r.result, -39);
    EXPECT_GE(r.frames, 0);
    EXPECT_LT(r.frames, 2000);
}

TEST(ExactConverter, MovesSidebandsToOutputPositions)
{
    auto source = MakeSource(6, 1, 44100, 3000, Constant(0.25));
    source->AddTag(0, 1);
    source->AddTag(147, 2);
    source->AddTag(1470, 3);
    auto converter = Make(source, Spec(160, 147, 120), true);
    const ReadResult r = ReadFloat(*converter, 0, 2000, 1);
    std::vector<std::pair<Int64, int32_t>> seen;
    for (int i = 0; i < r.entries.GetCount(); ++i)
        seen.emplace_back(r.entries.GetItem(i).mPosition, r.entries.GetItem(i).mBand);
    EXPECT_EQ(seen, (std::vector<std::pair<Int64, int32_t>>{{0, 1}, {160, 2}, {1600, 3}}));
}

// Equal rates copy: output frame p is source frame p − h.
TEST(ExactConverter, EqualRatesCopyFrames)
{
    auto source = MakeSource(2, 2, 48000, 500, Sine(1000.0, 48000, 0.5));
    auto converter = Make(source, Spec(147, 160, 120), true);
    ASSERT_TRUE(converter->SetOutputRate(48000, kSequential));
    EXPECT_EQ(converter->GetSampleRate(), 48000);
    const ReadResult r = ReadFloat(*converter, 100, 50, 2);
    ASSERT_EQ(r.frames, 50);
    for (Int64 p = 0; p < 50; ++p)
        for (int c = 0; c < 2; ++c)
            ASSERT_EQ(r.samples[p * 2 + c], static_cast<float>(source->SampleAt(100 + p - 59, c)));
}

// A longer filter set later reads as many frames of history and look-ahead
// as it has taps: the frames in front of the source are zeros, not whatever
// lies before the cache's first block.
TEST(ExactConverter, NewFilterSpecReadsItsOwnWindow)
{
    auto source = MakeSource(6, 1, 44100, 1000, Constant(0.5));
    auto converter = Make(source, Spec(160, 147, 8), true, 1024);
    ReadFloat(*converter, 0, 100, 1);
    const auto longer = Spec(160, 147, 120);
    ASSERT_TRUE(converter->SetFilterSpec(longer, true, kSequential));
    const ReadResult r = ReadFloat(*converter, 0, 1088, 1);
    ASSERT_EQ(r.frames, 1088);
    for (Int64 p = 0; p < 1088; ++p)
        ASSERT_NEAR(r.samples[p], Expected(*source, longer, p, 0), 1e-6) << p;
}

TEST(ExactConverter, NewUpstreamKeepsTheOutputRate)
{
    auto first = MakeSource(6, 1, 44100, 1000, Constant(0.5));
    auto converter = Make(first, Spec(160, 147, 120), true);
    const auto* table = converter->mDoubleCoefficients.get();
    EXPECT_TRUE(converter->SetUpstream(CCountedPtr<CSoundPullSocket>(MakeSource(6, 1, 44100, 10, Constant(0.1)).get())));
    EXPECT_EQ(converter->mDoubleCoefficients.get(), table);
    auto other = MakeSource(6, 1, 32000, 1000, Constant(0.5));
    EXPECT_TRUE(converter->SetUpstream(CCountedPtr<CSoundPullSocket>(other.get())));
    EXPECT_EQ(converter->GetSampleRate(), 48000);
    EXPECT_EQ(converter->mPhaseCount, 3);
    EXPECT_EQ(converter->mStep, 2);
    EXPECT_EQ(converter->GetFrameCount(), 1500);
    EXPECT_FALSE(converter->SetUpstream(CCountedPtr<CSoundPullSocket>(MakeSource(6, 2, 32000, 10, Constant(0)).get())));
    // A rate of 0 would make M = 0, which the output rate divides by.
    EXPECT_FALSE(converter->SetUpstream(CCountedPtr<CSoundPullSocket>(MakeSource(6, 1, 0, 10, Constant(0)).get())));
    EXPECT_EQ(converter->GetSampleRate(), 48000);
}

}  // namespace
