/*
 * Pulls samples out of a test tone generator and compares them, or the frequency and waveform it
 * reports, with values worked out by hand. Make turns a Signal into a socket and Read draws frames
 * from it. The generator moves on by the frames read, whatever position a request names, so the
 * order and sizes of the reads decide what each later check sees. Parameters it cannot use make
 * the constructor throw an int.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "portable-core/sockets/endpoints/CSoundTestSignalPullSocket.h"
#include "tests/portable-core/sockets/SocketFixtures.h"

using namespace socket_fixtures;

namespace {

constexpr double kPi = 3.141592653589793;

// Constructor arguments by name, so that a test sets just what it is about. With low equal to high
// the frequency stays put, so a test for another fixed tone must change both.
struct Signal {
    int mode = CSoundTestSignalPullSocket::kSine;
    double rate = 48000;
    double low = 1000;
    double amplitude = 0.5;
    double high = 1000;
    // In radians: kPi / 2 starts the signal a quarter cycle in.
    double phase = 0;
    double sweep = 0;
    double cycle = 1;
};

CCountedPtr<CSoundTestSignalPullSocket> Make(const Signal& s, Int64 length = 48000)
{
    return CCountedPtr<CSoundTestSignalPullSocket>(new CSoundTestSignalPullSocket(
        s.mode, length, s.rate, s.low, s.amplitude, s.high, s.phase, s.sweep, s.cycle));
}

std::vector<float> Read(CSoundTestSignalPullSocket& socket, Int64 frames, Int64 position = kSequential)
{
    // Neither a silent nor a sounding generator yields -9 here, so a frame left unwritten fails
    // the comparison.
    std::vector<float> samples(static_cast<size_t>(frames), -9.0f);
    CSocketReadRequest request(position, frames, FramesAt(samples.data(), static_cast<const CDataTraits&>(socket)));
    EXPECT_EQ(socket.Read(request), frames);
    EXPECT_EQ(request.mResult, 0);
    return samples;
}

}  // namespace

TEST(CSoundTestSignalPullSocket, SineOfAFixedFrequency)
{
    CCountedPtr<CSoundTestSignalPullSocket> tone = Make(Signal{});
    EXPECT_EQ(tone->GetSampleType().GetID(), 6);
    EXPECT_EQ(tone->GetChannelCount(), 1);
    EXPECT_EQ(tone->GetSampleRate(), 48000);
    EXPECT_EQ(tone->mFrameSize, 4);
    EXPECT_EQ(tone->GetFrameCount(), 48000);

    // Two reads continue one tone, wherever they are positioned.
    std::vector<float> samples = Read(*tone, 100, 5000);
    // The first read names 5000 yet must start at phase zero, and this one names 0 yet must go on
    // from sample 100; k counts the 200 joined samples as one sine.
    const std::vector<float> more = Read(*tone, 100, 0);
    samples.insert(samples.end(), more.begin(), more.end());
    for (size_t k = 0; k < samples.size(); ++k)
        ASSERT_NEAR(samples[k], 0.5 * std::sin(2 * kPi * 1000 * static_cast<double>(k) / 48000), 1e-6) << k;
}

TEST(CSoundTestSignalPullSocket, SquareAndTriangleShapes)
{
    Signal square;
    square.mode = CSoundTestSignalPullSocket::kSquare;
    square.phase = kPi / 2;
    square.low = square.high = 12000;  // a quarter cycle per sample
    // Phases pi/2, pi, 3pi/2 and 2pi: the value at pi is already negative, and after the full
    // cycle it is positive again.
    EXPECT_EQ(Read(*Make(square), 4), (std::vector<float>{0.5f, -0.5f, -0.5f, 0.5f}));

    Signal triangle;
    triangle.mode = CSoundTestSignalPullSocket::kTriangle;
    triangle.low = triangle.high = 6000;  // an eighth of a cycle per sample
    const std::vector<float> t = Read(*Make(triangle), 9);
    // Starts at the negative peak and gains 0.25 per eighth of a cycle, so the top comes at half a
    // cycle and index 8 repeats index 0.
    const std::vector<float> expected = {-0.5f, -0.25f, 0.0f, 0.25f, 0.5f, 0.25f, 0.0f, -0.25f, -0.5f};
    for (size_t k = 0; k < t.size(); ++k)
        EXPECT_NEAR(t[k], expected[k], 1e-6) << k;
}

TEST(CSoundTestSignalPullSocket, SweepTurnsAtItsBounds)
{
    Signal sweep;
    sweep.low = 100;
    sweep.high = 1000;
    sweep.sweep = 1;
    CCountedPtr<CSoundTestSignalPullSocket> tone = Make(sweep);
    // GetFrequency counts cycles per sample, hence the factor; the sweep starts midway, at (100 +
    // 1000) / 2.
    EXPECT_NEAR(tone->GetFrequency() * 48000, 550, 1e-9);
    // Up from 550 Hz to 1000 Hz takes half a second (0.01875 Hz a sample),
    // down to 100 Hz one more; rounding may move a turn by a sample.
    const double step = 900.0 / 48000;
    double highest = 0, lowest = 1e9;
    // Single-frame reads expose the frequency after each sample. The turns fall after 24000 and
    // 72000 frames, and the last 10 frames rise again from 100 Hz.
    for (int i = 0; i < 3 * 24000 + 10; ++i) {
        Read(*tone, 1);
        const double hz = tone->GetFrequency() * 48000;
        highest = std::max(highest, hz);
        lowest = std::min(lowest, hz);
        if (i == 24000 - 1 || i == 3 * 24000 - 1) {
            EXPECT_NEAR(hz, i < 24000 ? 1000 : 100, 1.5 * step) << i;
        }
        if (i == 2 * 24000 - 1) {
            EXPECT_NEAR(hz, 550, 1.5 * step);
        }
    }
    // The turning sample may shift, but the bounds themselves must be reached and not passed.
    EXPECT_DOUBLE_EQ(highest, 1000);
    EXPECT_DOUBLE_EQ(lowest, 100);
    EXPECT_NEAR(tone->GetFrequency() * 48000, 100 + 10 * step, 1.5 * step);
}

TEST(CSoundTestSignalPullSocket, CyclingSwitchesShapeEveryCycleParameterSeconds)
{
    Signal cycling;
    cycling.mode = CSoundTestSignalPullSocket::kCycle;
    cycling.rate = 1000;
    cycling.low = cycling.high = 250;
    cycling.cycle = 0.5;
    CCountedPtr<CSoundTestSignalPullSocket> tone = Make(cycling);
    EXPECT_EQ(tone->GetWaveform(), 1);
    // 0.5 s at 1000 frames a second is 500 frames per shape; reading 499 and then 1 pins the
    // switch to the 500th.
    Read(*tone, 499);
    EXPECT_EQ(tone->GetWaveform(), 1);
    Read(*tone, 1);
    EXPECT_EQ(tone->GetWaveform(), 2);
    Read(*tone, 500);
    EXPECT_EQ(tone->GetWaveform(), 3);
    Read(*tone, 500);
    EXPECT_EQ(tone->GetWaveform(), 1);

    Signal sineOnly = cycling;
    sineOnly.mode = 5;
    CCountedPtr<CSoundTestSignalPullSocket> steady = Make(sineOnly);
    // Four periods long: a cycling signal would have gone through 2, 3 and 1 to 2 by now.
    Read(*steady, 2000);
    EXPECT_EQ(steady->GetWaveform(), 1);
}

TEST(CSoundTestSignalPullSocket, OtherModesAreSilent)
{
    for (int mode : {0, -3}) {
        Signal silent;
        silent.mode = mode;
        EXPECT_EQ(Read(*Make(silent), 8), std::vector<float>(8, 0.0f)) << mode;
    }
}

TEST(CSoundTestSignalPullSocket, ReadWithoutABufferStillAdvances)
{
    CCountedPtr<CSoundTestSignalPullSocket> tone = Make(Signal{});
    CSocketReadRequest blind(kSequential, 12, CFramePointer());
    EXPECT_EQ(tone->Read(blind), 12);
    EXPECT_EQ(blind.mResult, 0);
    // 12 frames of 1000 Hz at 48000 are a quarter cycle, so the next sample is the peak, 0.5.
    EXPECT_NEAR(Read(*tone, 1)[0], 0.5 * std::sin(2 * kPi * 1000 * 12 / 48000), 1e-6);
}

TEST(CSoundTestSignalPullSocket, RefusesNonPositiveParameters)
{
    auto thrown = [](const Signal& s) {
        try {
            Make(s);
        } catch (int code) {
            return code;
        }
        return 0;
    };
    Signal zeroLow;
    zeroLow.low = 0;
    zeroLow.high = 0;
    EXPECT_EQ(thrown(zeroLow), kSocketParameterError);
    Signal negative;
    negative.low = -5;
    negative.high = -1;
    EXPECT_EQ(thrown(negative), kSocketParameterError);
    Signal noCycle;
    noCycle.cycle = 0;
    EXPECT_EQ(thrown(noCycle), kSocketParameterError);
    Signal noRate;
    noRate.rate = 0.5;
    EXPECT_EQ(thrown(noRate), kSocketParameterError);
    Signal hugeRate;
    hugeRate.rate = 1e12;
    EXPECT_EQ(thrown(hugeRate), kSocketParameterError);
    Signal zeroLowHighUp;  // the upper bound alone cannot make up for the lower
    zeroLowHighUp.low = 0;
    EXPECT_EQ(thrown(zeroLowHighUp), kSocketParameterError);
}
