/*
 * Checks two sockets that rearrange channels: a selector that builds its output frames by picking
 * upstream channels through a map, and an interleaver that joins mono sources into one
 * multichannel stream. Generated sources mostly supply samples that encode both frame and channel,
 * so a value read back tells where it came from. The sources also record their reads, which shows
 * how often the upstream was touched. Constructors refuse bad shapes by throwing an int, which
 * ThrownBy turns into a value to compare, while replacing the selector's upstream reports a
 * refusal through its return value.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "portable-core/sockets/adapters/CSoundChannelInterleaverSocket.h"
#include "portable-core/sockets/adapters/CSoundChannelSelectorSocket.h"
#include "tests/portable-core/sockets/adapters/SoundAdapterFixtures.h"

using namespace adapter_fixtures;
using namespace sound_fixtures;

namespace {

// The counted object carries its own reference count, so a second counted pointer built from the
// raw pointer shares that count instead of starting a separate one.
CCountedPtr<CSoundPullSocket> Pull(const CCountedPtr<CGeneratedSoundSource>& source)
{
    return CCountedPtr<CSoundPullSocket>(source.get());
}

// Six channels whose sample is frame + channel / 10.
CCountedPtr<CGeneratedSoundSource> Ramp(int channels, Int64 length = 1000, int format = 6)
{
    // The qualified name selects the sample function from the fixtures rather than this helper,
    // which has the same name.
    return MakeSource(format, channels, 48000, length, &adapter_fixtures::Ramp);
}

// Returns the int thrown by build, or 0 when build finishes normally. An exception of another type
// is not caught here and goes on to the test framework.
int32_t ThrownBy(const std::function<void()>& build)
{
    try {
        build();
    } catch (int code) {
        return code;
    }
    return 0;
}

TEST(ChannelSelector, MapsChannelsWithRepeatsAndReadsEachOnce)
{
    struct Case {
        int sourceChannels;
        std::vector<int32_t> map;
        Int64 step;
    };
    // Steps of 3, 7 and 16 split the 50-frame read below into several upstream reads, while 64 and
    // 4096 cover it in one. The maps include repeats, a permutation and more outputs than the
    // source has channels.
    const Case cases[] = {
        {6, {5}, 64}, {2, {1, 1, 0}, 16}, {6, {0, 2, 4, 1, 3, 5}, 7}, {3, {2, 2, 2, 2}, 4096}, {8, {7, 0}, 3},
    };
    for (const Case& c : cases) {
        auto source = Ramp(c.sourceChannels);
        source->AddTag(130, 1);
        const int k = static_cast<int>(c.map.size());
        CCountedPtr<CSoundChannelSelectorSocket> selector(
            new CSoundChannelSelectorSocket(Pull(source), k, c.map.data(), c.step));
        EXPECT_EQ(selector->GetChannelCount(), k);
        EXPECT_EQ(selector->GetFrameCount(), 1000);
        const Samples s = ReadSamples(*selector, 100, 50);
        ASSERT_EQ(s.frames, 50);
        // With the map {1, 1, 0}, output frame 102 must hold 102.1, 102.1, 102.0.
        for (Int64 f = 0; f < 50; ++f)
            for (int i = 0; i < k; ++i)
                ASSERT_FLOAT_EQ(s.values[static_cast<size_t>(f * k + i)], static_cast<float>(100 + f + c.map[i] / 10.0))
                    << "map entry " << i << " frame " << f;
        // The entry keeps its absolute position 130, not its offset in the read, and appears once
        // even when the read is split into steps.
        ASSERT_EQ(s.entries.GetCount(), 1);
        EXPECT_EQ(s.entries.GetItem(0).mPosition, 130);
        // Each step reads the upstream once, however often a channel repeats.
        EXPECT_EQ(static_cast<Int64>(source->mReads.size()), (50 + c.step - 1) / c.step);
    }
}

TEST(ChannelSelector, MonoSelectionLandsInTheReadersBuffer)
{
    auto source = Ramp(6);
    const int32_t map[1] = {5};
    CCountedPtr<CSoundChannelSelectorSocket> selector(new CSoundChannelSelectorSocket(Pull(source), 1, map, 4096));
    // Only frames 995 to 999 are left of the 1000, so a request for 10 delivers 5 and reports the
    // end in the same read.
    const Samples s = ReadSamples(*selector, 995, 10);
    EXPECT_EQ(s.frames, 5);
    EXPECT_EQ(s.result, kSocketEndOfStream);
    for (Int64 f = 0; f < 5; ++f)
        EXPECT_FLOAT_EQ(s.values[static_cast<size_t>(f)], static_cast<float>(995 + f + 0.5));
}

TEST(ChannelSelector, BadShapesAreRefused)
{
    auto stereo = Ramp(2);
    std::vector<int32_t> zeros(65, 0);
    const int32_t outOfRange[2] = {0, 2};
    const int32_t negative[1] = {-1};
    // The entries are all valid channel numbers here, so it is the map's length of 65 that must be
    // refused.
    EXPECT_EQ(ThrownBy([&] { CCountedPtr<CSoundPullSocket>(new CSoundChannelSelectorSocket(Pull(stereo), 65, zeros.data(), 16)); }),
              kSocketParameterError);
    EXPECT_EQ(ThrownBy([&] { CCountedPtr<CSoundPullSocket>(new CSoundChannelSelectorSocket(Pull(stereo), 2, outOfRange, 16)); }),
              kSocketParameterError);
    EXPECT_EQ(ThrownBy([&] { CCountedPtr<CSoundPullSocket>(new CSoundChannelSelectorSocket(Pull(stereo), 1, negative, 16)); }),
              kSocketParameterError);
    auto wide = Ramp(65, 10);
    // The single entry 0 is in range, so this refusal depends on the upstream's 65 channels alone.
    EXPECT_EQ(ThrownBy([&] { CCountedPtr<CSoundPullSocket>(new CSoundChannelSelectorSocket(Pull(wide), 1, zeros.data(), 16)); }),
              kSocketParameterError);

    const int32_t map[2] = {0, 1};
    CCountedPtr<CSoundChannelSelectorSocket> selector(new CSoundChannelSelectorSocket(Pull(stereo), 2, map, 16));
    EXPECT_EQ(ThrownBy([&] { selector->SetSourceChannel(2, 0); }), kSocketParameterError);
    EXPECT_EQ(ThrownBy([&] { selector->SetSourceChannel(0, 2); }), kSocketParameterError);
    // The refused calls must leave the selector usable. This change turns the map from {0, 1} into
    // {1, 1}, so both outputs of frame 0 carry channel 1, which is 0.1.
    selector->SetSourceChannel(0, 1);
    const Samples s = ReadSamples(*selector, 0, 1);
    EXPECT_FLOAT_EQ(s.values[0], 0.1f);
    EXPECT_FLOAT_EQ(s.values[1], 0.1f);
}

TEST(ChannelSelector, ReplacementUpstreamMustFitTheMap)
{
    auto stereo = Ramp(2);
    // The highest entry is 1, so a replacement upstream needs at least two channels.
    const int32_t map[3] = {1, 1, 0};
    CCountedPtr<CSoundChannelSelectorSocket> selector(new CSoundChannelSelectorSocket(Pull(stereo), 3, map, 16));
    struct Case {
        CCountedPtr<CGeneratedSoundSource> upstream;
        bool taken;
    };
    const Case cases[] = {
        {nullptr, false},
        {Ramp(1), false},                                               // entry 1 is past its channels
        {MakeSource(6, 2, 44100, 10, &adapter_fixtures::Ramp), false},  // another rate
        {Ramp(2, 10, 2), false},                                        // another sample format
        {Ramp(3, 700), true},                                           // more channels than the map needs
    };
    for (const Case& c : cases)
        EXPECT_EQ(selector->SetUpstream(c.upstream ? Pull(c.upstream) : nullptr), c.taken);
    EXPECT_EQ(selector->GetChannelCount(), 3);
    // The length follows the upstream that was taken last, while the channel count stays that of
    // the map.
    EXPECT_EQ(selector->GetFrameCount(), 700);
    const Samples s = ReadSamples(*selector, 7, 1);
    EXPECT_EQ(s.values, (std::vector<double>{static_cast<float>(7.1), static_cast<float>(7.1), 7.0}));
}

TEST(ChannelInterleaver, JoinsMonoSourcesAndEndsAtTheShortest)
{
    auto left = MakeSource(6, 1, 48000, 1000, [](Int64 f, int) { return static_cast<double>(f); });
    auto right = MakeSource(6, 1, 48000, 600, [](Int64 f, int) { return -static_cast<double>(f); });
    right->AddTag(550, 2);
    const CCountedPtr<CSoundPullSocket> sources[2] = {Pull(left), Pull(right)};
    CCountedPtr<CSoundChannelInterleaverSocket> interleaver(new CSoundChannelInterleaverSocket(2, sources, 4096));
    EXPECT_EQ(interleaver->GetChannelCount(), 2);
    // The reported length is 1000 although the second source has only 600 frames, so callers must
    // rely on the read result to find the real end.
    EXPECT_EQ(interleaver->GetFrameCount(), 1000);
    const Samples s = ReadSamples(*interleaver, 0, 1000);
    EXPECT_EQ(s.frames, 600);
    EXPECT_EQ(s.result, kSocketEndOfStream);
    // Left holds f and right holds -f, so swapped or shifted channels show up at once in the
    // interleaved pairs.
    for (Int64 f = 0; f < 600; f += 37) {
        EXPECT_EQ(s.values[static_cast<size_t>(2 * f)], f);
        EXPECT_EQ(s.values[static_cast<size_t>(2 * f + 1)], -f);
    }
    ASSERT_EQ(s.entries.GetCount(), 1);
    EXPECT_EQ(s.entries.GetItem(0).mPosition, 550);
}

TEST(ChannelInterleaver, SourcesMustBeMonoOfOneFormatAndRate)
{
    auto mono = Ramp(1);
    struct Case {
        CCountedPtr<CGeneratedSoundSource> second;
    };
    const Case cases[] = {{Ramp(2)}, {MakeSource(6, 1, 44100, 10, Constant(0))}, {Ramp(1, 10, 2)}, {nullptr}};
    for (const Case& c : cases) {
        // The first source is valid in each case, so the refusal must come from the second one or
        // from how it differs from the first.
        const CCountedPtr<CSoundPullSocket> sources[2] = {Pull(mono), c.second ? Pull(c.second) : nullptr};
        EXPECT_EQ(ThrownBy([&] { CCountedPtr<CSoundPullSocket>(new CSoundChannelInterleaverSocket(2, sources, 64)); }),
                  kSocketParameterError);
    }
    // A constructor that throws never has its own destructor run, so the references it took must
    // be released by its already built members. The sources array is gone by now, leaving only the
    // one held by mono.
    EXPECT_EQ(mono->GetRefCount(), 1) << "a refused interleaver keeps no reference";
}

} // namespace
