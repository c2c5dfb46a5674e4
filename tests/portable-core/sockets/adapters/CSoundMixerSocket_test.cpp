#include "portable-core/sockets/adapters/CSoundMixerSocket.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "portable-core/sockets/buffers/CSoundConverterInputSocket.h"
#include "portable-core/testing/CNoxManualClock.h"
#include "portable-core/time/NoxWallClock.h"
#include "tests/portable-core/sockets/adapters/SoundAdapterFixtures.h"

namespace {

using adapter_fixtures::ReadSamples;
using sound_fixtures::Constant;
using sound_fixtures::MakeSource;

constexpr double kThresholdDb = -1.0;
constexpr double kFloorDb = -120.0;

CCountedPtr<CSoundMixerSocket> Mixer(int minSources = 0, int limitMode = 0, int channels = 2, Int64 block = 256)
{
    return CCountedPtr<CSoundMixerSocket>(new CSoundMixerSocket(CSoundTraits(6, channels, 48000), minSources, block, 0,
                                                                nullptr, kThresholdDb, kFloorDb, limitMode));
}

CCountedPtr<CSoundPullSocket> Steady(double value, Int64 length = 100000, int format = 6, int channels = 2)
{
    return MakeSource(format, channels, 48000, length, Constant(value));
}

TEST(CSoundMixerSocket, WithoutSourcesReadsSilence)
{
    CCountedPtr<CSoundMixerSocket> mixer = Mixer();
    adapter_fixtures::Samples read = ReadSamples(*mixer, 0, 300);
    EXPECT_EQ(read.result, 0);
    ASSERT_EQ(read.frames, 300);
    for (double v : read.values)
        ASSERT_EQ(v, 0.0);
    EXPECT_EQ(mixer->GetFrameCount(), kSequential);
}

TEST(CSoundMixerSocket, AddsItsSourcesScaledByTheirGains)
{
    CCountedPtr<CSoundMixerSocket> mixer = Mixer();
    mixer->AddInput(Steady(0.01), false, false, 0, 10.0);
    mixer->AddInput(Steady(0.02), false, false, 0, 0.0);
    mixer->AddInput(Steady(0.04), false, false, 0, -3.0103);
    ASSERT_EQ(mixer->GetSourceCount(), 3);
    EXPECT_EQ(mixer->GetSource(0)->GetGainState().mTargetGain[0], 10.0);
    EXPECT_EQ(mixer->GetSource(1)->GetGainState().mTargetGain[0], 1.0);

    // More than one block of the mixer, so the scratch is reused.
    adapter_fixtures::Samples read = ReadSamples(*mixer, 0, 1000);
    EXPECT_EQ(read.result, 0);
    ASSERT_EQ(read.frames, 1000);
    for (double v : read.values)
        ASSERT_NEAR(v, 0.1 + 0.02 + 0.02, 1e-6);
}

TEST(CSoundMixerSocket, GainChangesApplyFromTheNextReadAndRamp)
{
    CCountedPtr<CSoundMixerSocket> mixer = Mixer();
    mixer->AddInput(Steady(0.5), false, false, 0, 0.0);
    ASSERT_NEAR(ReadSamples(*mixer, 0, 10).values[0], 0.5, 1e-7);

    mixer->SetSourceGain(0, false, -6.0206, 0.0);  // a quarter, at once: the rate stays 1
    mixer->SetSourceGain(5, false, 20.0, 0.0);     // no such source: nothing
    adapter_fixtures::Samples read = ReadSamples(*mixer, 10, 10);
    ASSERT_EQ(read.frames, 10);
    for (double v : read.values)
        ASSERT_NEAR(v, 0.125, 1e-6);

    // A ramp back to unity at 20 dB (100x) per second: 0.3 s from a quarter.
    mixer->SetSourceGain(0, false, 0.0, 20.0);
    read = ReadSamples(*mixer, 20, 48000);
    ASSERT_EQ(read.frames, 48000);
    EXPECT_NEAR(read.values[0], 0.125, 1e-4);
    EXPECT_NEAR(read.values[2 * 4800], 0.125 * std::pow(100.0, 0.1), 1e-4);
    EXPECT_EQ(read.values[2 * 47999], 0.5);
    EXPECT_EQ(mixer->GetSource(0)->GetGainState().mCurrentGain[0], 1.0);
}

TEST(CSoundMixerSocket, SilentFirstSourceGivesZerosAndQuietFurtherSourcesAreSkipped)
{
    CCountedPtr<CSoundMixerSocket> mixer = Mixer();
    mixer->AddInput(Steady(0.5), false, false, 0, -200.0);
    mixer->AddInput(Steady(0.25), false, false, 2, -200.0);  // skip mode 2: not even read
    adapter_fixtures::Samples read = ReadSamples(*mixer, 0, 64);
    EXPECT_EQ(read.result, 0);
    ASSERT_EQ(read.frames, 64);
    for (double v : read.values)
        ASSERT_EQ(v, 0.0);
    auto* skipped = static_cast<sound_fixtures::CGeneratedSoundSource*>(mixer->GetSource(1)->GetSocket().get());
    EXPECT_TRUE(skipped->mReads.empty());
}

TEST(CSoundMixerSocket, SourcesAreListedOnceInTheirOwnFormatAndAtTheirIndex)
{
    CCountedPtr<CSoundMixerSocket> mixer = Mixer();
    const CSoundTraits traits = *mixer;
    CCountedPtr<CSoundMixerSource> a(new CSoundMixerSource(traits, Steady(0.1), 0, 0, false, 0.0));
    CCountedPtr<CSoundMixerSource> b(new CSoundMixerSource(traits, Steady(0.2), 0, 0, false, 0.0));
    CCountedPtr<CSoundMixerSource> c(new CSoundMixerSource(traits, Steady(0.3), 0, 0, false, 0.0));
    CCountedPtr<CSoundMixerSource> d(new CSoundMixerSource(traits, Steady(0.4), 0, 0, false, 0.0));
    CCountedPtr<CSoundMixerSource> mono(new CSoundMixerSource(CSoundTraits(6, 1, 48000), Steady(0.5, 10, 6, 1), 0,
                                                              0, false, 0.0));
    mixer->AddSource(a, 5);
    mixer->AddSource(b, 1000);
    mixer->AddSource(c, 0);
    mixer->AddSource(a, 0);     // already listed
    mixer->AddSource(mono, 0);  // other traits
    mixer->AddSource(nullptr, 0);
    ASSERT_EQ(mixer->GetSourceCount(), 3);  // c a b
    mixer->AddSource(d, 1);                  // c d a b
    EXPECT_EQ(mixer->GetSource(0).get(), c.get());
    EXPECT_EQ(mixer->GetSource(1).get(), d.get());
    EXPECT_EQ(mixer->GetSource(2).get(), a.get());
    EXPECT_EQ(mixer->GetSource(3).get(), b.get());
    EXPECT_EQ(mixer->GetSource(4).get(), nullptr);

    mixer->RemoveSource(d);
    mixer->RemoveSource(mono);  // not listed: nothing
    ASSERT_EQ(mixer->GetSourceCount(), 3);
    EXPECT_EQ(mixer->GetSource(1).get(), a.get());
    EXPECT_EQ(d->GetRefCount(), 1);
}

TEST(CSoundMixerSocket, FrameCountIsTheFirstSourcesEndOnTheTimeline)
{
    CCountedPtr<CSoundMixerSocket> mixer = Mixer();
    mixer->AddInput(Steady(0.1, 1000), false, false, 0, 0.0);
    mixer->SetSourceStart(0, 500);
    EXPECT_EQ(mixer->GetFrameCount(), 1500);

    // A source whose start is fixed by its first read: the mixer's position then.
    CCountedPtr<CSoundMixerSocket> late = Mixer();
    late->AddInput(Steady(0.0, 1000), true, false, 0, 0.0);
    ASSERT_EQ(ReadSamples(*late, 300, 10).frames, 10);
    EXPECT_EQ(late->GetSource(0)->GetStart(), 300);
    EXPECT_EQ(late->GetFrameCount(), 1300);
}

TEST(CSoundMixerSocket, SourcesRunOnTheirOwnTimeline)
{
    // Frame f of the ramp source holds f; started at 100 on the mixer's timeline.
    CCountedPtr<CSoundMixerSocket> mixer = Mixer(0, 0, 1);
    mixer->AddInput(MakeSource(6, 1, 48000, 1000, [](Int64 f, int) { return f / 4096.0; }), false, false, 0, 0.0);
    mixer->SetSourceStart(0, 100);
    adapter_fixtures::Samples read = ReadSamples(*mixer, 150, 4);
    ASSERT_EQ(read.frames, 4);
    EXPECT_EQ(read.values, (std::vector<double>{50 / 4096.0, 51 / 4096.0, 52 / 4096.0, 53 / 4096.0}));
}

TEST(CSoundMixerSocket, FurtherSourceEndingEarlyEndsTheRead)
{
    CCountedPtr<CSoundMixerSocket> mixer = Mixer(0, 0, 2, 64);
    mixer->AddInput(Steady(0.25, 1000), false, false, 0, 0.0);
    mixer->AddInput(Steady(0.25, 100), false, false, 0, 0.0);
    adapter_fixtures::Samples read = ReadSamples(*mixer, 0, 1000);
    EXPECT_EQ(read.result, kSocketEndOfStream);
    // The block in which the second source ended is the last one; its missing
    // frames count as silence.
    ASSERT_EQ(read.frames, 128);
    EXPECT_NEAR(read.values[2 * 99], 0.5, 1e-6);
    EXPECT_NEAR(read.values[2 * 100], 0.25, 1e-6);

    // The first source's own end reaches the caller as its result.
    CCountedPtr<CSoundMixerSocket> single = Mixer();
    single->AddInput(Steady(0.25, 10), false, false, 0, 0.0);
    read = ReadSamples(*single, 0, 20);
    EXPECT_EQ(read.result, kSocketEndOfStream);
    EXPECT_EQ(read.frames, 10);
}

TEST(CSoundMixerSocket, SixteenBitSourcesAreMixedInFloatWithoutLoss)
{
    const CCountedPtr<CSoundPullSocket> sources[] = {Steady(0.25, 1000, 2), Steady(0.125, 1000, 2),
                                                     Steady(0.0625, 1000, 6)};
    for (int mode : {0, 1, 2}) {
        CCountedPtr<CSoundMixerSocket> mixer(
            new CSoundMixerSocket(3, sources, 0, 256, 0, kThresholdDb, kFloorDb, nullptr, mode));
        EXPECT_EQ(mixer->GetSampleType(), 6);
        mixer->SetSourceGain(1, false, 3.0103, 0.0);  // doubled
        adapter_fixtures::Samples read = ReadSamples(*mixer, 0, 300);
        ASSERT_EQ(read.frames, 300) << mode;
        for (double v : read.values)
            ASSERT_NEAR(v, 0.25 + 0.25 + 0.0625, 1e-4) << mode;
    }
    // A mixer for 16-bit traits, to which sources are added, is float too.
    CCountedPtr<CSoundMixerSocket> traits(
        new CSoundMixerSocket(CSoundTraits(14, 2, 48000), 0, 256, 0, nullptr, kThresholdDb, kFloorDb, 0));
    EXPECT_EQ(traits->GetSampleType(), 6);
    traits->AddInput(sources[2], false, false, 0, 6.0206);
    EXPECT_NEAR(ReadSamples(*traits, 0, 4).values[0], 0.25, 1e-4);
}

// A mixer of one source keeps its 16-bit format and applies its gain in
// every limit mode; a second source would leave the first unscaled (16-bit
// passes need the selector) and is not taken.
TEST(CSoundMixerSocket, OneSixteenBitSourceKeepsItsFormat)
{
    struct Case {
        int format, mixerFormat;
        double fullScale;  // of a sample read from the mixer
    };
    for (const Case& c : {Case{2, 2, 32768.0}, Case{14, 14, 32768.0}, Case{6, 6, 1.0}, Case{7, 6, 1.0}}) {
        // The generated source writes 16-bit, float or double samples.
        auto input = [&] {
            if (c.format != 14)
                return Steady(0.5, 1000, c.format);
            return CCountedPtr<CSoundPullSocket>(new CSoundConverterInputSocket(
                Steady(0.5, 1000, 6), 14, CCountedPtr<CSampleFunnel::Filter>(), 4096));
        };
        const CCountedPtr<CSoundPullSocket> sources[] = {input()};
        for (int mode : {0, 1, 2}) {
            CCountedPtr<CSoundMixerSocket> mixer(
                new CSoundMixerSocket(1, sources, 0, 256, 0, kThresholdDb, kFloorDb, nullptr, mode));
            ASSERT_EQ(mixer->GetSampleType(), c.mixerFormat) << c.format;
            mixer->SetSourceGain(0, false, -3.0103, 0.0);  // halved
            adapter_fixtures::Samples read = ReadSamples(*mixer, 0, 64);
            ASSERT_EQ(read.frames, 64) << c.format << " mode " << mode;
            for (double v : read.values)
                ASSERT_NEAR(v / c.fullScale, 0.25, 1e-4) << c.format << " mode " << mode;
            mixer->AddInput(input(), false, false, 0, 0.0);
            EXPECT_EQ(mixer->GetSourceCount(), c.mixerFormat == 6 ? 2 : 1) << c.format;
        }
    }
}

TEST(CSoundMixerSocket, TheLastPassLimitsTheSum)
{
    const CCountedPtr<CSoundPullSocket> sources[] = {Steady(0.6), Steady(0.6)};
    const double threshold = std::pow(10.0, -0.1);
    const double excess = 1.2 - threshold;
    const double limited = excess / (excess / (1.0 - threshold) + 1.0) + threshold;
    struct Case {
        int mode;
        double expected;
    };
    for (const Case& c : {Case{0, limited}, Case{1, limited}, Case{2, 1.2}}) {
        CCountedPtr<CSoundMixerSocket> mixer(
            new CSoundMixerSocket(2, sources, 0, 256, 0, kThresholdDb, kFloorDb, nullptr, c.mode));
        adapter_fixtures::Samples read = ReadSamples(*mixer, 0, 16);
        ASSERT_EQ(read.frames, 16);
        EXPECT_NEAR(read.values[5], c.expected, 1e-5) << c.mode;
    }
}

TEST(CSoundMixerSocket, RefusesThresholdsThatWouldAmplifyAndUnusableShapes)
{
    const CCountedPtr<CSoundPullSocket> sources[] = {Steady(0.1)};
    for (double threshold : {0.0, 3.0, std::nan("")}) {
        EXPECT_THROW(CSoundMixerSocket(CSoundTraits(6, 2, 48000), 0, 256, 0, nullptr, threshold, kFloorDb, 0), int);
        EXPECT_THROW(CSoundMixerSocket(1, sources, 0, 256, 0, threshold, kFloorDb, nullptr, 0), int);
    }
    try {
        CSoundMixerSocket(CSoundTraits(6, 2, 48000), 0, 256, 0, nullptr, 0.0, kFloorDb, 0);
    } catch (int code) {
        EXPECT_EQ(code, kSocketParameterError);
    }
    EXPECT_THROW(CSoundMixerSocket(CSoundTraits(6, 9, 48000), 0, 256, 0, nullptr, -1.0, kFloorDb, 0), int);
    EXPECT_THROW(CSoundMixerSocket(CSoundTraits(6, 2, 48000), 0, 0, 0, nullptr, -1.0, kFloorDb, 0), int);
}

// The waits for missing sources, on the manual clock.
TEST(CSoundMixerSocket, TooFewSourcesTimeOutAtTheDeadlineInShortWaits)
{
    CNoxManualClock clock;
    CCountedPtr<CSoundMixerSocket> mixer = Mixer(2);
    mixer->AddInput(Steady(0.1), false, false, 0, 0.0);
    std::vector<float> samples(2 * 100, 7.0f);
    CSocketReadRequest request(0, 100, socket_fixtures::FramesAt(samples.data(), *mixer), 0,
                               GetTimeOfDayNs() + 20'000'000);
    EXPECT_EQ(mixer->Read(request), 0);
    EXPECT_EQ(request.mResult, kSocketTimeout);
    const std::vector<int64_t> sleeps = clock.Sleeps();
    ASSERT_FALSE(sleeps.empty());
    for (int64_t s : sleeps)
        EXPECT_LE(s, 5'000'000);
    EXPECT_EQ(std::accumulate(sleeps.begin(), sleeps.end(), int64_t{0}), 20'000'000);
    EXPECT_EQ(samples[0], 7.0f);

    // Raised when the request asks for time-outs.
    CSocketReadRequest raising(0, 100, socket_fixtures::FramesAt(samples.data(), *mixer),
                               CSocketRequest::kRaiseReadTimeout, GetTimeOfDayNs() + 1'000'000);
    EXPECT_THROW(mixer->Read(raising), int);
}

TEST(CSoundMixerSocket, WithoutDeadlineWaitsUntilEnoughSourcesArrive)
{
    CNoxManualClock clock;
    CCountedPtr<CSoundMixerSocket> mixer = Mixer(2);
    mixer->AddInput(Steady(0.1), false, false, 0, 0.0);
    int waits = 0;
    clock.SetSleepObserver([&](int64_t) {
        if (++waits == 7)
            mixer->AddInput(Steady(0.2), false, false, 0, 0.0);
    });
    adapter_fixtures::Samples read = ReadSamples(*mixer, 0, 10);
    EXPECT_EQ(read.result, 0);
    ASSERT_EQ(read.frames, 10);
    EXPECT_NEAR(read.values[0], 0.3, 1e-6);
    EXPECT_EQ(clock.Sleeps(), std::vector<int64_t>(7, 5'000'000));
}

}  // namespace
