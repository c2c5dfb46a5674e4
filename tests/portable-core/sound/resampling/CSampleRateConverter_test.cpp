/*
 * Checks the pull and push converters that sit on top of the resamplers and are set up from a
 * quality record. On the pull side the record's mode, together with the source offset, decides
 * between the exact and the chunky resampler, and its other fields set the tap count, the buffer
 * and whether the tail is counted. The pull converter adds a read position of its own, so reads
 * without a position continue where the last one ended. Rate changes are passed down to the
 * resampler, which may refuse them. The push converter is checked only for its input format, block
 * size, precision and refusal of a zero rate.
 */
#include <gtest/gtest.h>

#include <vector>

#include "portable-core/imageconversion/ResamplingWindows.h"
#include "portable-core/sockets/SocketResults.h"
#include "portable-core/sound/resampling/CPushSampleRateConverter.h"
#include "portable-core/sound/resampling/CSampleRateConverter.h"
#include "portable-core/sound/resampling/CSampleRateConverterChunky.h"
#include "portable-core/sound/resampling/CSampleRateConverterExact.h"
#include "portable-core/sound/resampling/MakeResampler.h"
#include "tests/portable-core/sockets/SoundFixtures.h"

namespace {

using namespace sound_fixtures;

// The record's fields are quality, buffer bytes, mode and whether to count the tail. An offset of
// kSequential means none was given, which matters for mode 5.
CCountedPtr<CSampleRateConverter> MakePull(const CCountedPtr<CGeneratedSoundSource>& source, int rate,
                                           const CResamplingQuality& quality, const Int64& offset = kSequential)
{
    return CCountedPtr<CSampleRateConverter>(new CSampleRateConverter(
        CCountedPtr<CSoundPullSocket>(source.get()), rate, quality, &BlackmanWindow, offset));
}

// The int code a call throws, or 0.
template <class F>
int ThrownCode(F&& f)
{
    try {
        f();
    } catch (int code) {
        return code;
    }
    return 0;
}

TEST(SampleRateConverter, TapsFollowTheQuality)
{
    // The tap count is 240 times the quality, with a floor of 8: 0.2 gives 48, while 0.01 would
    // give 2.4 and is raised to 8, as are zero and negative qualities.
    const std::pair<double, int> cases[] = {{0.5, 120}, {0.2, 48}, {1.0, 240}, {0.0, 8}, {-1.0, 8}, {0.01, 8}};
    for (const auto& [quality, taps] : cases)
        EXPECT_EQ(TapsForQuality(quality), taps) << quality;
    // 48000 / 44100 reduces by 300 to 160 / 147. The empty record yields the same 120 taps as
    // quality 0.5.
    const auto spec = ResamplerSpec(44100, 48000, &BlackmanWindow, {});
    EXPECT_EQ(spec.mPhaseCount, 160);
    EXPECT_EQ(spec.mStep, 147);
    EXPECT_EQ(spec.mTapCount, 120);
    EXPECT_THROW(ResamplerSpec(0, 48000, &BlackmanWindow, {}), int);
    EXPECT_THROW(ResamplerSpec(44100, -1, &BlackmanWindow, {}), int);
}

// The record picks the resampler, its precision and its cache.
TEST(SampleRateConverter, RecordChoosesTheResampler)
{
    struct Case {
        int type, mode, bufferBytes;
        Int64 offset;
        bool chunky, useDouble;
        Int64 cacheFrames;
    };
    // In mode 1 the cache is the buffer over the source's frame bytes: 0x400000 / 8 = 524288 for
    // stereo floats, twice that for type 2 with its 4-byte frames. Mode 4 stays at 0x4000 frames
    // despite the large buffer, and 1000 bytes, room for 125 frames, still give 1024. Mode 5 is
    // chunky only without an offset, since that resampler takes none; an offset of 0 counts as
    // given and selects the exact one.
    for (const Case k : {Case{6, 1, 0x400000, kSequential, false, true, 524288},
                         Case{2, 1, 0x400000, kSequential, false, true, 1048576},
                         Case{6, 4, 0x400000, kSequential, false, false, 0x4000},
                         Case{6, 2, 1000, kSequential, false, false, 1024},
                         Case{6, 5, 0x400000, 0, false, false, 524288},
                         Case{6, 5, 0x400000, kSequential, true, false, 0}}) {
        auto pull = MakePull(MakeSource(k.type, 2, 44100, 1000, Constant(0.5)), 48000, {0.5, k.bufferBytes, k.mode, false},
                             k.offset);
        auto* exact = dynamic_cast<CSampleRateConverterExact*>(pull->GetResampler().get());
        EXPECT_EQ(dynamic_cast<CSampleRateConverterChunky*>(pull->GetResampler().get()) != nullptr, k.chunky);
        // A chunky resampler has neither of these properties, so the last two values of its case
        // are placeholders.
        if (!k.chunky) {
            ASSERT_NE(exact, nullptr);
            EXPECT_EQ(exact->UsesDouble(), k.useDouble);
            EXPECT_EQ(exact->GetCache().GetCapacity(), k.cacheFrames);
        }
        EXPECT_EQ(pull->GetSampleRate(), 48000);
        EXPECT_EQ(pull->GetSampleType(), 6);
    }
}

TEST(SampleRateConverter, CountsTheTailWhenAsked)
{
    auto tail = MakePull(MakeSource(6, 1, 44100, 1000, Constant(0.5)), 48000, {0.5, 0x400000, 1, true});
    EXPECT_EQ(tail->GetTailFrames(), 136);
    // The source's own share is 1000 · 160 / 147 = 1088, and the 136 tail frames are added to it.
    EXPECT_EQ(tail->GetFrameCount(), 1224);
    auto unknown = MakePull(MakeSource(6, 1, 44100, 1000, Constant(0.5), false), 48000, {0.5, 0x400000, 1, true});
    // An unknown length must stay kSequential; adding the tail to it would turn the marker into a
    // bogus count.
    EXPECT_EQ(unknown->GetFrameCount(), kSequential);
    auto plain = MakePull(MakeSource(6, 1, 44100, 1000, Constant(0.5)), 48000, {});
    EXPECT_EQ(plain->GetFrameCount(), 1088);
}

TEST(SampleRateConverter, UnpositionedReadsContinue)
{
    auto source = MakeSource(6, 1, 44100, 100000, Sine(440.0, 44100, 0.5));
    auto pull = MakePull(source, 48000, {});
    // A second converter supplies the expected samples, so that reading them does not move the
    // position under test.
    auto reference = MakePull(source, 48000, {});
    const ReadResult all = ReadFloat(*reference, 0, 4000, 1);
    const ReadResult a = ReadFloat(*pull, kSequential, 512, 1);
    const ReadResult b = ReadFloat(*pull, kSequential, 512, 1);
    for (Int64 i = 0; i < 512; ++i) {
        ASSERT_EQ(a.samples[i], all.samples[i]);
        ASSERT_EQ(b.samples[i], all.samples[512 + i]);
    }
    ReadFloat(*pull, 2000, 100, 1);
    // A read with a position moves the running one to its own end, 2000 + 100, and the next read
    // without a position goes on from there.
    EXPECT_EQ(pull->GetReadPosition(), 2100);
    const ReadResult c = ReadFloat(*pull, kSequential, 10, 1);
    for (Int64 i = 0; i < 10; ++i)
        ASSERT_EQ(c.samples[i], all.samples[2100 + i]);
    // A read that delivers nothing leaves the position alone.
    ReadFloat(*pull, 500000, 10, 1);
    // The position is now the one asked for, not the 2110 reached before: the request's position
    // is taken over, and the 0 frames delivered add nothing to it.
    EXPECT_EQ(pull->GetReadPosition(), 500000);
}

// A read goes to the resampler as asked, past the frame count too: the
// resampler serves a chunk whose first window starts before the source's end
// in full (its last frames filtering the zeros after it), and stops at the
// next one.
TEST(SampleRateConverter, PassesReadsOnAsAsked)
{
    for (bool includeTail : {false, true}) {
        auto pull = MakePull(MakeSource(6, 1, 44100, 10000, Constant(0.5)), 48000, {0.5, 0x400000, 1, includeTail});
        EXPECT_EQ(pull->GetFrameCount(), includeTail ? 10884 + 136 : 10884);
        std::vector<float> samples;
        // The third read starts at 8192, source frame 7526, so it is served in full although it
        // runs to 12288, past both frame counts.
        for (int i = 0; i < 3; ++i) {
            const ReadResult r = ReadFloat(*pull, kSequential, 4096, 1);
            ASSERT_EQ(r.frames, 4096) << "tail " << includeTail << " read " << i;
            EXPECT_EQ(r.result, 0);
            samples.insert(samples.end(), r.samples.begin(), r.samples.end());
        }
        EXPECT_EQ(pull->GetReadPosition(), 3 * 4096);
        // Output frame p lies at source p · 147 / 160: from 10949 on every tap
        // reads past the source's 10000 frames.
        for (size_t p = 10949; p < samples.size(); ++p)
            ASSERT_EQ(samples[p], 0.0f) << p;
        // Frame 12288 lies at source frame 11289, so even its first window starts past the end.
        const ReadResult end = ReadFloat(*pull, kSequential, 4096, 1);
        EXPECT_EQ(end.frames, 0);
        EXPECT_EQ(end.result, kSocketEndOfStream);
    }
}

TEST(SampleRateConverter, RefusesBadRatesAndForwardsChanges)
{
    auto source = MakeSource(6, 1, 44100, 1000, Constant(0.5));
    EXPECT_EQ(ThrownCode([&] { MakePull(source, 0, {}); }), kSocketParameterError);
    EXPECT_EQ(ThrownCode([&] { MakePull(MakeSource(6, 1, 0, 1000, Constant(0.5)), 48000, {}); }),
              kSocketParameterError);
    // No channels is no bad rate: the exact resampler serves it, the chunky
    // one, which counts its chunks in frame bytes, refuses it.
    auto silent = MakeSource(6, 0, 44100, 1000, Constant(0.5));
    EXPECT_EQ(MakePull(silent, 48000, {})->GetFrameCount(), 1088);
    EXPECT_EQ(ThrownCode([&] { MakePull(silent, 48000, {0.5, 0x400000, 5, false}); }), kSocketParameterError);
    // The third form, with a chunky resampler read ahead first.
    CCountedPtr<CSampleRateConverter> primed(new CSampleRateConverter(
        CCountedPtr<CSoundPullSocket>(source.get()), 48000, true, &BlackmanWindow, 0x10000, 0.5, true));
    // The count includes the tail, and the resampler left in place after construction is the exact
    // one.
    EXPECT_EQ(primed->GetFrameCount(), 1088 + 136);
    EXPECT_NE(dynamic_cast<CSampleRateConverterExact*>(primed->GetResampler().get()), nullptr);
    auto pull = MakePull(source, 48000, {});
    EXPECT_TRUE(pull->SetOutputRate(32000, 7));
    EXPECT_EQ(pull->GetSampleRate(), 32000);
    EXPECT_EQ(pull->GetSourceOffset(), 7);
    EXPECT_FALSE(pull->SetOutputRate(0, kSequential));
    // The chunky resampler cannot change its rate, so the refusal has to come back as false and
    // leave the reported rate at 48000.
    auto chunky = MakePull(source, 48000, {0.5, 0x400000, 5, false});
    EXPECT_FALSE(chunky->SetOutputRate(32000, kSequential));
    EXPECT_EQ(chunky->GetSampleRate(), 48000);
}

TEST(PushSampleRateConverter, RecordGivesTheBlock)
{
    // Here the sink fixes the output side, and the rate and type passed in describe what callers
    // push, so the getters report 44100 and type 2 rather than the sink's 48000 and 6.
    auto sink = MakeSink(6, 2, 48000);
    CCountedPtr<CPushSampleRateConverter> push(new CPushSampleRateConverter(
        CCountedPtr<CSoundPushSocket>(sink.get()), 44100, 2, CResamplingQuality{}, &BlackmanWindow));
    EXPECT_EQ(push->GetInputCapacity(), 262144);
    EXPECT_EQ(push->GetSampleRate(), 44100);
    EXPECT_EQ(push->GetSampleType(), 2);
    EXPECT_TRUE(push->mDoubleCoefficients);
    CCountedPtr<CPushSampleRateConverter> small(new CPushSampleRateConverter(
        CCountedPtr<CSoundPushSocket>(sink.get()), 44100, 6, CResamplingQuality{0.5, 0x40010, 4, false},
        &BlackmanWindow));
    // Mode 4 gives a block of 0x4000 frames, the same size as the pull converter's cache in that
    // mode.
    EXPECT_EQ(small->GetInputCapacity(), 0x4000);
    EXPECT_THROW(CPushSampleRateConverter(CCountedPtr<CSoundPushSocket>(sink.get()), 0, 6, CResamplingQuality{},
                                          &BlackmanWindow),
                 int);
}

}  // namespace
