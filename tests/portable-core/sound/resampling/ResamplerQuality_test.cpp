/*
 * Runs sine tones and a constant through CSampleRateConverter between 44.1 and 48 kHz in both
 * directions, then measures the output with tone_fit. The parameterised suite runs each check for
 * modes 1 and 2, and every measurement builds its own source and converter, so no state passes
 * from one tone to the next. Frames at both ends of an output are skipped before measuring,
 * because there the filter reaches beyond the signal. The closing report reuses the same helpers
 * and only prints.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "portable-core/imageconversion/ResamplingWindows.h"
#include "portable-core/sound/resampling/CSampleRateConverter.h"
#include "tests/portable-core/sockets/SoundFixtures.h"
#include "tests/portable-core/sound/resampling/ToneFit.h"

#if PONTARO_HAVE_SOXR
#include <soxr.h>
#endif

// The quality of the pull converter against figures its Blackman filter gives
// with margin: pass-band flatness, stop-band rejection, SNR of tones and DC.
// libsoxr's high and very high quality recipes run on the same tones and
// their figures are printed beside ours.

namespace {

using namespace sound_fixtures;
using namespace tone_fit;

// Sample rates in Hz: the source's and the one asked for.
struct Direction {
    int from, to;
};

constexpr Direction kUp{44100, 48000};
constexpr Direction kDown{48000, 44100};

// One second (plus a little) of a mono tone through our converter.
std::vector<float> Ours(const Direction& d, double frequency, double amplitude, double quality, int mode)
{
    // The length grows with the source rate, so both directions last just over a second: 45100
    // frames at 44100 Hz come out as about 49088 at 48000 Hz.
    const Int64 length = d.from + 1000;
    auto source = MakeSource(6, 1, d.from, length, Sine(frequency, d.from, amplitude));
    CCountedPtr<CSampleRateConverter> pull(new CSampleRateConverter(CCountedPtr<CSoundPullSocket>(source.get()), d.to,
                                                                    CResamplingQuality{quality, 0x400000, mode, false},
                                                                    &BlackmanWindow, kSequential));
    return ReadFloat(*pull, 0, pull->GetFrameCount(), 1).samples;
}

#if PONTARO_HAVE_SOXR
// Builds the same tone and length as Ours, starting at phase zero, so that the SNR figures can be
// set side by side.
std::vector<float> Soxr(const Direction& d, double frequency, double amplitude, unsigned long recipe)
{
    const size_t length = static_cast<size_t>(d.from + 1000);
    std::vector<float> in(length);
    for (size_t i = 0; i < length; ++i)
        in[i] = static_cast<float>(amplitude * std::sin(2.0 * M_PI * frequency * static_cast<double>(i) / d.from));
    // Multiplying before dividing matters in whole numbers: 48000 / 44100 alone would be 1, and
    // the other direction 0. For 45100 frames upwards this gives 49088, and the 16 extra frames
    // cover the fraction cut off.
    std::vector<float> out(length * d.to / d.from + 16);
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t q = soxr_quality_spec(recipe, 0);
    size_t done = 0;
    soxr_oneshot(d.from, d.to, 1, in.data(), in.size(), nullptr, out.data(), out.size(), &done, &io, &q, nullptr);
    // Only the frames soxr reports as written are kept; the zeros left behind them would count as
    // noise in the fit.
    out.resize(done);
    return out;
}
#endif

// Third-octave centres from 20 Hz to 16 kHz, with 18 kHz added near the top of the band.
const double kThirdOctaves[] = {20,   25,   31.5, 40,   50,   63,   80,    100,   125,   160,   200,
                                250,  315,  400,  500,  630,  800,  1000,  1250,  1600,  2000,  2500,
                                3150, 4000, 5000, 6300, 8000, 10000, 12500, 16000, 18000};

// The parameter is the mode number, handed on as the third member of CResamplingQuality.
class Quality : public testing::TestWithParam<int> {};

TEST_P(Quality, PassBandIsFlat)
{
    const int mode = GetParam();
    for (const Direction& d : {kUp, kDown})
        for (double f = 1000.0; f <= 19800.0; f += 1200.0) {
            // A limit of 0.005 dB lets the fitted amplitude stray from 0.5 by about 0.0003. The
            // steps of 1200 Hz end at 19000, as the next one, 20200, is beyond the loop's bound.
            const double gain = 20.0 * std::log10(FitTone(Ours(d, f, 0.5, 0.5, mode), f, d.to, 120).amplitude / 0.5);
            EXPECT_LT(std::abs(gain), 0.005) << d.from << "->" << d.to << " at " << f << " Hz";
        }
}

TEST_P(Quality, StopBandIsDown)
{
    const int mode = GetParam();
    // These tones lie above 22050 Hz, half the output rate, so whatever the filter lets through
    // folds down: 23200 Hz appears at 20900 Hz. A level of -70 dB against 0.5 is an amplitude of
    // about 0.00016.
    for (double f = 23200.0; f <= 23900.0; f += 100.0) {
        const double alias = 44100.0 - f;
        const double level = LevelAt(Ours(kDown, f, 0.5, 0.5, mode), alias, 44100, 0.5, 120);
        EXPECT_LT(level, -70.0) << f << " Hz folds to " << alias;
    }
    // Upwards nothing folds, but the source's spectrum repeats around 44100 Hz, so 20200 Hz has an
    // image at 23900 Hz. From 20200 Hz up the images stay below 24000 Hz, half the output rate,
    // where they can be measured.
    for (double f = 20200.0; f <= 21000.0; f += 100.0) {
        const double image = 44100.0 - f;
        const double level = LevelAt(Ours(kUp, f, 0.5, 0.5, mode), image, 48000, 0.5, 120);
        EXPECT_LT(level, -70.0) << f << " Hz images at " << image;
    }
}

TEST_P(Quality, TonesAreClean)
{
    const int mode = GetParam();
    // One decibel below full scale, about 0.891.
    const double amplitude = std::pow(10.0, -1.0 / 20.0);
    for (double f : kThirdOctaves) {
        const double up = FitTone(Ours(kUp, f, amplitude, 0.5, mode), f, 48000, 120).snr;
        const double down = FitTone(Ours(kDown, f, amplitude, 0.5, mode), f, 44100, 120).snr;
        EXPECT_GE(up, 90.0) << f << " Hz up";
        EXPECT_GE(down, 100.0) << f << " Hz down";
        // The lower quality setting is held to its limit only for tones up to 15 kHz, which makes
        // 12500 Hz the last one from the table. Its fit skips 48 frames at each end instead of
        // 120.
        if (f <= 15000.0) {
            EXPECT_GE(FitTone(Ours(kUp, f, amplitude, 0.2, mode), f, 48000, 48).snr, 90.0) << f << " Hz up at 0.2";
        }
    }
}

TEST_P(Quality, DcStaysPut)
{
    const int mode = GetParam();
    for (const Direction& d : {kUp, kDown}) {
        auto source = MakeSource(6, 1, d.from, 10000, Constant(0.5));
        CCountedPtr<CSampleRateConverter> pull(new CSampleRateConverter(
            CCountedPtr<CSoundPullSocket>(source.get()), d.to, CResamplingQuality{0.5, 0x400000, mode, false},
            &BlackmanWindow, kSequential));
        const auto y = ReadFloat(*pull, 0, pull->GetFrameCount(), 1).samples;
        // Adding 120 to i, rather than subtracting it from the unsigned size, avoids a wrap-around
        // for short outputs. ASSERT stops at the first stray sample instead of reporting
        // thousands.
        for (size_t i = 120; i + 120 < y.size(); ++i)
            ASSERT_NEAR(y[i], 0.5, mode == 1 ? 1e-6 : 1e-5) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, Quality, testing::Values(1, 2),
                         [](const testing::TestParamInfo<int>& info) { return "Mode" + std::to_string(info.param); });

// Prints ours beside libsoxr's recipes on the same tones; checks nothing.
// With PONTARO_RESAMPLER_DUMPS naming a folder, the outputs go there as WAV.
TEST(QualityReport, OursBesideLibsoxr)
{
    const double amplitude = std::pow(10.0, -1.0 / 20.0);
    const char* dumps = std::getenv("PONTARO_RESAMPLER_DUMPS");
    std::printf("%-10s %-8s %10s %10s %10s %10s\n", "direction", "tone", "ours m1", "ours m2", "soxr HQ", "soxr VHQ");
    for (const Direction& d : {kUp, kDown})
        for (double f : {100.0, 1000.0, 10000.0, 18000.0}) {
            // Without libsoxr these stay NAN, so the table keeps its columns and prints them as
            // nan.
            double soxrHq = NAN, soxrVhq = NAN;
#if PONTARO_HAVE_SOXR
            soxrHq = FitTone(Soxr(d, f, amplitude, SOXR_HQ), f, d.to, 500).snr;
            soxrVhq = FitTone(Soxr(d, f, amplitude, SOXR_VHQ), f, d.to, 500).snr;
#endif
            // Only mode 1 is written out, under names such as ours-44100-48000-1000.wav. When the
            // variable is unset, getenv gives null and no file is made.
            if (dumps)
                WriteFloatWav(std::string(dumps) + "/ours-" + std::to_string(d.from) + "-" + std::to_string(d.to) +
                                  "-" + std::to_string(static_cast<int>(f)) + ".wav",
                              Ours(d, f, amplitude, 0.5, 1), 1, d.to);
            std::printf("%5d>%-5d %6.0f Hz %7.1f dB %7.1f dB %7.1f dB %7.1f dB\n", d.from, d.to, f,
                        FitTone(Ours(d, f, amplitude, 0.5, 1), f, d.to, 120).snr,
                        FitTone(Ours(d, f, amplitude, 0.5, 2), f, d.to, 120).snr, soxrHq, soxrVhq);
        }
}

}  // namespace
