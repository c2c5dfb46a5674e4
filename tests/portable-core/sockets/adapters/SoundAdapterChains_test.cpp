/*
 * Checks the adapter chains that sources and sinks build to bridge differences in format, channel
 * count and rate. Each chain is judged twice: by its structure, which Describe spells out as
 * nested names, and by its sound, since a ramp sent through it must arrive with every frame and
 * channel where it belongs. The pull tests read an adapter made by a source, and the push tests
 * write to an adapter made by a sink and look at what the sink collected. Both take their expected
 * samples from SlowRamp through ExpectedSample.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "portable-core/sockets/adapters/CSoundChannelSelectorSocket.h"
#include "portable-core/sockets/adapters/CSoundMixdownSocket.h"
#include "portable-core/sockets/adapters/CSoundPushChannelMapperSocket.h"
#include "portable-core/sockets/adapters/CSoundPushMixdownSocket.h"
#include "portable-core/sockets/adapters/CSoundPushReplicatorSocket.h"
#include "portable-core/sockets/adapters/CSoundReRandomizerPullSocket.h"
#include "portable-core/sockets/adapters/CSoundReplicatorSocket.h"
#include "portable-core/sockets/buffers/CSoundConverterInputSocket.h"
#include "portable-core/sockets/buffers/CSoundConverterOutputSocket.h"
#include "portable-core/sockets/core/CSocketWriteRequest.h"
#include "portable-core/sound/resampling/CPushSampleRateConverter.h"
#include "portable-core/sound/resampling/CSampleRateConverter.h"
#include "tests/portable-core/sockets/adapters/SoundAdapterFixtures.h"

using namespace adapter_fixtures;
using namespace sound_fixtures;

namespace {

// Keeps the pull ramp below full scale: channel 7 at frame 1199 is 0.7 + 0.146 = 0.846.
constexpr Int64 kLength = 1200;

// The ramp (frame + channel / 10) scaled so that it fits every format and
// still tells channel and frame apart: channels lie 0.1 apart, frames 1/8192
// (16-bit rounding twice stays below half of that).
double SlowRamp(double frame, int channel)
{
    return channel / 10.0 + frame / 8192.0;
}

// A sample of the format on the scale of float samples.
double Normalised(double value, int format)
{
    // The integer formats are read back as raw values, so 16384 in format 2 becomes 0.5. Other
    // formats are taken to be on the float scale already.
    switch (format) {
    case 2:
        return value / 32768.0;
    case 5:
        return value / 2147483648.0;
    default:
        return value;
    }
}

// The chain an adapter built, as nested names.
std::string Describe(const CDataSocket* socket, const CDataSocket* source)
{
    // Null is handled before the comparison with source, so a missing socket is never named
    // "source" even if source is null too.
    if (!socket)
        return "null";
    // Ends the recursion, and has to come before the casts so that the source is not described by
    // its type.
    if (socket == source)
        return "source";
    if (auto* c = dynamic_cast<const CSoundConverterInputSocket*>(socket))
        return "convert(" + Describe(const_cast<CSoundConverterInputSocket*>(c)->GetInner().get(), source) + ")";
    if (auto* r = dynamic_cast<const CSampleRateConverter*>(socket))
        return "rate(" + Describe(r->GetSource().get(), source) + ")";
    if (auto* m = dynamic_cast<const CSoundMixdownSocket*>(socket))
        return "mix(" + Describe(m->GetInner().get(), source) + ")";
    if (auto* p = dynamic_cast<const CSoundReplicatorSocket*>(socket))
        return "replicate(" + Describe(p->GetUpstream().get(), source) + ")";
    // From here some stages are named without what lies behind them, so a chain through a selector
    // or an interleaver reads as that one word.
    if (dynamic_cast<const CSoundChannelSelectorSocket*>(socket))
        return "select";
    if (dynamic_cast<const CSoundReRandomizerPullSocket*>(socket))
        return "interleave";
    if (auto* o = dynamic_cast<const CSoundConverterOutputSocket*>(socket))
        return "convert(" + Describe(const_cast<CSoundConverterOutputSocket*>(o)->GetInner().get(), source) + ")";
    // The push stages below are leaves too, which is why an expected push chain ends at
    // "convert(rate)" or "convert(mix)" and does not reach the sink's name.
    if (dynamic_cast<const CPushSampleRateConverter*>(socket))
        return "rate";
    if (dynamic_cast<const CSoundPushMixdownSocket*>(socket))
        return "mix";
    if (dynamic_cast<const CSoundPushReplicatorSocket*>(socket))
        return "replicate";
    if (dynamic_cast<const CSoundPushChannelMapperSocket*>(socket))
        return "map";
    // An unknown type gets a name that matches no expected chain, so the comparison fails and
    // prints it.
    return "other";
}

// The chain the pull CreateAdapter builds, by its rules.
std::string ExpectedPullChain(int inChannels, int outChannels, bool rateChange)
{
    // The converter is expected even when the formats agree, and a change of rate sits right at
    // the source, below every change of channels.
    const std::string formatted = std::string("convert(") + (rateChange ? "rate(source)" : "source") + ")";
    if (inChannels == outChannels)
        return formatted;
    // The order of these tests matters. Equal counts come first, so 1 to 1 is no mixdown, and a
    // mono source is settled before the stereo case, so 1 to 2 is a replicator and not a selector.
    // Going from 3 to 1 with a rate change gives mix(convert(convert(rate(source)))).
    if (outChannels == 1)
        return "mix(convert(" + formatted + "))";
    if (inChannels == 1)
        return "replicate(" + formatted + ")";
    if (outChannels == 2)
        return "select";
    return "interleave";
}

// What output channel j of frame f carries, from the source's channels.
double ExpectedSample(int inChannels, int outChannels, double frame, int j)
{
    // A mixdown is the mean of the source channels: two channels at frame 0 give (0 + 0.1) / 2 =
    // 0.05. The frame is a double because a resampled output frame falls between two source
    // frames.
    if (outChannels == 1 && inChannels > 1) {
        double sum = 0.0;
        for (int c = 0; c < inChannels; ++c)
            sum += SlowRamp(frame, c);
        return sum / inChannels;
    }
    if (inChannels == 1)
        return SlowRamp(frame, 0);
    // Source channels repeat when the target has more: from 3 to 5, outputs 3 and 4 carry channels
    // 0 and 1 again.
    return SlowRamp(frame, j % inChannels);
}

struct FormatRow {
    int sourceFormat, targetFormat, sourceRate, targetRate;
};

class PullChains : public testing::TestWithParam<FormatRow> {};

TEST_P(PullChains, EveryChannelPairBuildsItsChainAndCarriesTheRamp)
{
    const FormatRow row = GetParam();
    const bool rateChange = row.sourceRate != row.targetRate;
    // Source frames per output frame, so output frame f shows the source at f * ratio. From 44100
    // to 48000 that is 0.91875.
    const double ratio = static_cast<double>(row.sourceRate) / row.targetRate;
    // Away from the ends, where the resampler's window runs off the source.
    const Int64 margin = rateChange ? 160 : 0;
    // With 16-bit samples at either end the tolerance allows almost two steps of 1/32768, yet
    // stays under half the distance of 1/8192 between frames, so a shift by one frame still fails.
    const double tolerance = (row.sourceFormat == 2 || row.targetFormat == 2) ? 6e-5 : 2e-6;
    for (int in = 1; in <= 8; ++in)
        for (int out = 1; out <= 8; ++out) {
            SCOPED_TRACE(std::to_string(in) + " -> " + std::to_string(out) + " channels");
            auto source = MakeSource(row.sourceFormat, in, row.sourceRate, kLength,
                                     [](Int64 f, int c) { return SlowRamp(static_cast<double>(f), c); });
            CCountedPtr<CSoundPullSocket> adapter = source->CreateAdapter(
                CSoundTraits(row.targetFormat, out, row.targetRate), CResamplingQuality{}, 256);
            ASSERT_TRUE(adapter);
            // The structure is checked apart from the samples, because a different chain could
            // carry the ramp just as well.
            EXPECT_EQ(Describe(adapter.get(), source.get()), ExpectedPullChain(in, out, rateChange));
            EXPECT_EQ(adapter->GetChannelCount(), out);
            EXPECT_EQ(adapter->GetSampleRate(), row.targetRate);
            const int format = adapter->GetSampleType();
            if (out == 1 && in > 1) {
                // A mixdown delivers 16-bit from 16-bit, else float (6 to 1 in format 5: mono float).
                EXPECT_EQ(format, row.targetFormat == 2 ? 2 : 6);
            } else {
                EXPECT_EQ(format, row.targetFormat);
            }

            const Int64 frames = adapter->GetFrameCount();
            // 1200 frames from 44100 to 48000 become about 1306. The allowance of one frame covers
            // the rounding of that quotient.
            EXPECT_NEAR(static_cast<double>(frames), kLength / ratio, 1.0);
            // Unpositioned reads in odd pieces, as a consumer reads.
            std::vector<double> values;
            // The adapter keeps the position of sequential reads itself, so the loop only counts
            // what it received. The assertion on s.frames also keeps it from running forever if a
            // read delivers nothing.
            for (Int64 at = 0; at < frames;) {
                const Samples s = ReadSamples(*adapter, kSequential, std::min<Int64>(frames - at, 97));
                ASSERT_GT(s.frames, 0) << "at " << at;
                values.insert(values.end(), s.values.begin(), s.values.end());
                at += s.frames;
            }
            ASSERT_EQ(static_cast<Int64>(values.size()), frames * out);
            for (Int64 f = margin; f + margin < frames; ++f)
                for (int j = 0; j < out; ++j)
                    ASSERT_NEAR(Normalised(values[static_cast<size_t>(f * out + j)], format),
                                ExpectedSample(in, out, static_cast<double>(f) * ratio, j), tolerance)
                        << "frame " << f << " channel " << j;
        }
}

// Four rows keep the rate and three change it, up as well as down, with 16-bit at the source, at
// the target, at both ends or at neither.
INSTANTIATE_TEST_SUITE_P(Formats, PullChains,
                         testing::Values(FormatRow{6, 6, 48000, 48000}, FormatRow{2, 2, 48000, 48000},
                                         FormatRow{2, 6, 44100, 44100}, FormatRow{6, 5, 32000, 32000},
                                         FormatRow{6, 6, 44100, 48000}, FormatRow{2, 6, 44100, 48000},
                                         FormatRow{6, 2, 48000, 44100}),
                         [](const testing::TestParamInfo<FormatRow>& info) {
                             const FormatRow& r = info.param;
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names and wants them unique, so the fields are joined by words, as
                             // in F2to6At44100to48000.
                             return "F" + std::to_string(r.sourceFormat) + "to" + std::to_string(r.targetFormat) +
                                    "At" + std::to_string(r.sourceRate) + "to" + std::to_string(r.targetRate);
                         });

TEST(PullAdapters, ChannelSelectorsTakeTheIndexModuloTheChannels)
{
    auto source = MakeSource(6, 3, 48000, 10, &adapter_fixtures::Ramp);
    // With three channels the indices 4 and 7 both wrap to channel 1, which reads 5.1 at frame 5.
    for (int index : {0, 2, 4, 7}) {
        CCountedPtr<CSoundPullSocket> selector = source->CreateChannelSelector(index, 0, 64);
        const Samples s = ReadSamples(*selector, 5, 1);
        EXPECT_FLOAT_EQ(s.values[0], static_cast<float>(5 + (index % 3) / 10.0)) << index;
    }
    auto mono = MakeSource(6, 1, 48000, 10, Constant(0));
    // Errors are thrown as plain int codes. If nothing is thrown, ADD_FAILURE reports it, since
    // the check in the handler would not run.
    try {
        mono->CreateStereoSelector(64);
        ADD_FAILURE() << "a stereo selector over mono";
    } catch (int code) {
        EXPECT_EQ(code, kSocketParameterError);
    }
}

TEST(PullAdapters, FormatAdapterRefusesAnotherChannelCount)
{
    auto source = MakeSource(6, 2, 48000, 10, Constant(0));
    try {
        // Only the channel count differs from the source, so the refusal can have no other cause.
        source->CreateFormatAdapter(CSoundTraits(6, 1, 48000), CResamplingQuality{}, 64);
        ADD_FAILURE() << "a format adapter changed the channels";
    } catch (int code) {
        EXPECT_EQ(code, kSocketParameterError);
    }
}

TEST(PullAdapters, EntriesStayOnTheirFramesThroughTheInterleavedChain)
{
    auto source = MakeSource(6, 3, 48000, 1000, [](Int64 f, int c) { return SlowRamp(static_cast<double>(f), c); });
    // 255 and 256 lie either side of the 256 passed to CreateAdapter below, and 700 is far beyond
    // it.
    for (Int64 at : {Int64(5), Int64(255), Int64(256), Int64(700)})
        source->AddTag(at, 0);
    // Three channels to five takes the interleaved chain, the last case of ExpectedPullChain.
    CCountedPtr<CSoundPullSocket> adapter = source->CreateAdapter(CSoundTraits(6, 5, 48000), CResamplingQuality{}, 256);
    std::vector<Int64> seen;
    for (Int64 at = 0; at < 1000; at += 100) {
        const Samples s = ReadSamples(*adapter, kSequential, 100);
        for (int i = 0; i < s.entries.GetCount(); ++i) {
            // Entry positions count from the start of the stream and not from the start of the
            // read, so each must fall within the 100 frames of its own read.
            const Int64 p = s.entries.GetItem(i).mPosition;
            EXPECT_GE(p, at);
            EXPECT_LT(p, at + 100);
            seen.push_back(p);
        }
    }
    // Every tag must turn up once, in order and on its own frame; a repeated or lost one changes
    // the list.
    EXPECT_EQ(seen, (std::vector<Int64>{5, 255, 256, 700}));
}

// Push adapters: rows of (source channels, sink channels, rates, formats).
struct PushRow {
    int sourceFormat, sinkFormat, sourceChannels, sinkChannels, sourceRate, sinkRate;
    const char* chain;
};

class PushChains : public testing::TestWithParam<PushRow> {};

TEST_P(PushChains, BuildsTheChainAndDeliversTheRamp)
{
    const PushRow row = GetParam();
    auto sink = MakeSink(row.sinkFormat, row.sinkChannels, row.sinkRate);
    // The sink makes the adapter and is told the writer's traits, so the adapter must show the
    // source's channels and format, as checked next.
    CCountedPtr<CSoundPushSocket> adapter = sink->CreateAdapter(
        CSoundTraits(row.sourceFormat, row.sourceChannels, row.sourceRate), CResamplingQuality{}, 256);
    ASSERT_TRUE(adapter);
    EXPECT_EQ(Describe(adapter.get(), sink.get()), row.chain);
    EXPECT_EQ(adapter->GetChannelCount(), row.sourceChannels);
    EXPECT_EQ(adapter->GetSampleType(), row.sourceFormat);

    const Int64 frames = 2000;
    // A pull source serves as generator here: it renders the ramp into raw bytes of the writer's
    // format, and its frame size agrees with the adapter's because both have the same traits.
    auto ramp = MakeSource(row.sourceFormat, row.sourceChannels, row.sourceRate, frames,
                           [](Int64 f, int c) { return SlowRamp(static_cast<double>(f), c); });
    std::vector<char> bytes(static_cast<size_t>(frames * adapter->mFrameSize));
    CSocketReadRequest fill(0, frames, socket_fixtures::FramesAt(bytes.data(), *ramp));
    ASSERT_EQ(ramp->Read(fill), frames);
    // Four writes of 500 frames each, so that stages which keep something back must carry it over
    // from one write to the next.
    for (Int64 at = 0; at < frames; at += 500) {
        CSocketWriteRequest write(kSequential, 500, socket_fixtures::FramesAt(bytes.data() + at * adapter->mFrameSize,
                                                                              *adapter));
        ASSERT_EQ(adapter->Write(write), 500);
    }
    // Has to come before the sink is examined, as a stage may still hold frames that only a flush
    // sends on.
    adapter->Flush(true);
    const double ratio = static_cast<double>(row.sourceRate) / row.sinkRate;
    // mSamples is one flat row of interleaved values, so dividing by the channels gives frames.
    const Int64 written = static_cast<Int64>(sink->mSamples.size()) / row.sinkChannels;
    const Int64 margin = row.sourceRate != row.sinkRate ? 200 : 0;
    // A lower bound that lets the resampler lose frames at both ends. Without a rate change at
    // least 1999 of the 2000 must arrive; from 44100 to 48000 more than 2176 - 402, or about 1775.
    EXPECT_GT(written, frames / ratio - 2 * margin - 2);
    const double tolerance = (row.sourceFormat == 2 || row.sinkFormat == 2) ? 6e-5 : 2e-6;
    // Two limits apply: the end of what was written and, on the source's time scale, the end of
    // the ramp, where the resampler would run out of input.
    for (Int64 f = margin; f + margin < written && f * ratio + margin < frames; ++f)
        for (int j = 0; j < row.sinkChannels; ++j) {
            double expected = ExpectedSample(row.sourceChannels, row.sinkChannels, static_cast<double>(f) * ratio, j);
            // Here push and pull part ways: from 2 to 5 channels the pull side repeats channels 0
            // and 1, while the push side leaves channels 2, 3 and 4 silent.
            if (row.sourceChannels > 1 && row.sinkChannels > 1 && j >= row.sourceChannels)
                expected = 0.0;  // the mapper zeroes channels the writer does not have
            // The collected values are compared without Normalised, so the sink has to hold them
            // on the float scale for 16-bit rows too.
            ASSERT_NEAR(sink->mSamples[static_cast<size_t>(f * row.sinkChannels + j)], expected, tolerance)
                << "frame " << f << " channel " << j;
        }
}

// The rows with unequal rates expect "convert(rate)" even when the channels differ as well, as
// from 3 to 2: the rate stage comes directly behind the converter, and Describe names nothing
// after it.
INSTANTIATE_TEST_SUITE_P(
    Rows, PushChains,
    testing::Values(PushRow{6, 6, 2, 2, 48000, 48000, "convert(source)"},
                    PushRow{2, 6, 2, 2, 44100, 48000, "convert(rate)"},
                    PushRow{6, 2, 6, 1, 48000, 48000, "convert(mix)"}, PushRow{2, 2, 2, 1, 48000, 48000, "convert(mix)"},
                    PushRow{6, 6, 1, 4, 48000, 48000, "convert(replicate)"},
                    PushRow{2, 2, 4, 2, 48000, 48000, "convert(map)"}, PushRow{6, 6, 2, 5, 48000, 48000, "convert(map)"},
                    PushRow{6, 6, 3, 2, 44100, 48000, "convert(rate)"}),
    [](const testing::TestParamInfo<PushRow>& info) {
        const PushRow& r = info.param;
        // Every field that differs between rows goes into the name, which keeps the names unique,
        // as in F2C2At44100IntoF6C2At48000.
        return "F" + std::to_string(r.sourceFormat) + "C" + std::to_string(r.sourceChannels) + "At" +
               std::to_string(r.sourceRate) + "IntoF" + std::to_string(r.sinkFormat) + "C" +
               std::to_string(r.sinkChannels) + "At" + std::to_string(r.sinkRate);
    });

} // namespace
