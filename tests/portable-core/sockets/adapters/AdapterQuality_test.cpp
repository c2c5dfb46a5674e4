/*
 * Measures the sound quality of sample rate changes made by CreateFormatAdapter between 44100 and
 * 48000 Hz. A generated source goes through an adapter to float, ReadAll drains it, and the tone
 * fit helpers turn the samples into an amplitude, a signal-to-noise ratio or the level of an
 * unwanted frequency. The libsoxr figures are printed for comparison and take no part in the
 * assertions.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "tests/portable-core/sockets/adapters/SoundAdapterFixtures.h"
#include "tests/portable-core/sound/resampling/ToneFit.h"

#if PONTARO_HAVE_SOXR
#include <soxr.h>
#endif

// Rate changes made through the format adapters, measured as the bare
// converter is: tones, pass band, stop band and DC. libsoxr's very high
// quality recipe on the same input is printed beside.

namespace {

using namespace sound_fixtures;
using namespace tone_fit;

// One decibel below full scale, about 0.891, so that a tone has headroom and filter overshoot does
// not reach full scale.
const double kMinusOneDb = std::pow(10.0, -1.0 / 20.0);

// Every frame of the adapter as floats, read in pieces of at most 4096
// frames up to its frame count (a read past it would go on filtering the
// zeros after the source).
std::vector<float> ReadAll(CSoundPullSocket& socket)
{
    std::vector<float> out;
    const int channels = socket.GetChannelCount();
    const Int64 count = socket.GetFrameCount();
    for (Int64 done = 0; done < count;) {
        // The last piece is cut to what is left: with 49088 frames, eleven reads of 4096 leave
        // 4032 for the twelfth.
        const ReadResult r = ReadFloat(socket, kSequential, std::min<Int64>(4096, count - done), channels);
        out.insert(out.end(), r.samples.begin(), r.samples.end());
        // A read that gives nothing or fails would leave done unchanged and the loop would never
        // end. The caller then sees fewer samples than expected.
        if (r.frames <= 0)
            break;
        done += r.frames;
    }
    return out;
}

std::vector<float> Channel(const std::vector<float>& interleaved, int channels, int channel)
{
    std::vector<float> out;
    for (size_t i = static_cast<size_t>(channel); i < interleaved.size(); i += static_cast<size_t>(channels))
        out.push_back(interleaved[i]);
    return out;
}

// One second (plus a little) of a tone in the format through CreateFormatAdapter to float.
std::vector<float> Adapted(int format, int channels, int from, int to, double frequency, double amplitude)
{
    // The extra 1000 frames leave material at both ends, where the filter reaches past the source,
    // beyond the second that is measured.
    auto source = MakeSource(format, channels, from, from + 1000, Sine(frequency, from, amplitude));
    CCountedPtr<CSoundPullSocket> adapter =
        source->CreateFormatAdapter(CSoundTraits(6, channels, to), CResamplingQuality{}, 4096);
    return ReadAll(*adapter);
}

#if PONTARO_HAVE_SOXR
// The same tone (as 16-bit or float) through libsoxr at very high quality.
std::vector<float> Soxr(int format, int from, int to, double frequency, double amplitude)
{
    const size_t length = static_cast<size_t>(from + 1000);
    std::vector<float> in(length);
    std::vector<int16_t> in16(length);
    for (size_t i = 0; i < length; ++i) {
        const double v = amplitude * std::sin(2.0 * M_PI * frequency * static_cast<double>(i) / from);
        in[i] = static_cast<float>(v);
        // Rounded and clamped just as the generated source does for 16-bit, so both converters
        // start from the same samples.
        in16[i] = static_cast<int16_t>(std::clamp(std::lround(v * 32768.0), -32768L, 32767L));
    }
    // Room for the converted length with 16 frames to spare: 45100 frames from 44100 to 48000 Hz
    // come to 49088 + 16. The real count arrives in done and trims the vector.
    std::vector<float> out(length * static_cast<size_t>(to) / static_cast<size_t>(from) + 16);
    const soxr_io_spec_t io = soxr_io_spec(format == 2 ? SOXR_INT16_I : SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t q = soxr_quality_spec(SOXR_VHQ, 0);
    size_t done = 0;
    soxr_oneshot(from, to, 1, format == 2 ? static_cast<const void*>(in16.data()) : in.data(), length, nullptr,
                 out.data(), out.size(), &done, &io, &q, nullptr);
    out.resize(done);
    return out;
}
#endif

double SoxrSnr(int format, int from, int to, double frequency, double amplitude)
{
#if PONTARO_HAVE_SOXR
    return FitTone(Soxr(format, from, to, frequency, amplitude), frequency, to, 500).snr;
#else
    (void)format, (void)from, (void)to, (void)frequency, (void)amplitude;
    // Without libsoxr the comparison prints as nan; no expectation reads this value.
    return NAN;
#endif
}

TEST(AdapterQuality, SixteenBitStereoToneTo48kFloat)
{
    const std::vector<float> out = Adapted(2, 2, 44100, 48000, 997.0, kMinusOneDb);
    // 45100 input frames should become about 49088.4, and one frame either way is allowed for
    // rounding.
    EXPECT_NEAR(static_cast<double>(out.size() / 2), 45100.0 * 48000 / 44100, 1.0);
    for (int c = 0; c < 2; ++c) {
        // An SNR of 90 dB from a fit at exactly 997 Hz leaves no room for another frequency.
        const Fit fit = FitTone(Channel(out, 2, c), 997.0, 48000, 120);
        const double level = 20.0 * std::log10(fit.amplitude / kMinusOneDb);
        EXPECT_LT(std::abs(level), 0.01) << "channel " << c;
        EXPECT_GE(fit.snr, 90.0) << "channel " << c;
        std::printf("16-bit stereo 44100>48000 997 Hz, channel %d: level %+.4f dB, SNR %.1f dB (soxr VHQ %.1f dB)\n",
                    c, level, fit.snr, SoxrSnr(2, 44100, 48000, 997.0, kMinusOneDb));
    }
}

struct Direction {
    int from, to;
};

constexpr Direction kUp{44100, 48000};
constexpr Direction kDown{48000, 44100};

TEST(AdapterQuality, FloatTonesAreClean)
{
    for (double f : {20.0, 100.0, 315.0, 1000.0, 3150.0, 8000.0, 12500.0, 18000.0}) {
        const double up = FitTone(Adapted(6, 1, kUp.from, kUp.to, f, kMinusOneDb), f, kUp.to, 120).snr;
        const double down = FitTone(Adapted(6, 1, kDown.from, kDown.to, f, kMinusOneDb), f, kDown.to, 120).snr;
        EXPECT_GE(up, 90.0) << f << " Hz up";
        EXPECT_GE(down, 100.0) << f << " Hz down";
        std::printf("float %6.0f Hz: up %.1f dB (soxr VHQ %.1f), down %.1f dB (soxr VHQ %.1f)\n", f, up,
                    SoxrSnr(6, kUp.from, kUp.to, f, kMinusOneDb), down, SoxrSnr(6, kDown.from, kDown.to, f, kMinusOneDb));
    }
}

TEST(AdapterQuality, FloatPassBandIsFlatAndStopBandDown)
{
    for (const Direction& d : {kUp, kDown})
        for (double f = 1000.0; f <= 19800.0; f += 3600.0) {
            // The steps are 1000, 4600, 8200, 11800, 15400 and 19000 Hz; the next, 22600, is past
            // the limit. Gain is taken against the 0.5 that went in.
            const double gain = 20.0 * std::log10(FitTone(Adapted(6, 1, d.from, d.to, f, 0.5), f, d.to, 120).amplitude / 0.5);
            EXPECT_LT(std::abs(gain), 0.005) << d.from << "->" << d.to << " at " << f << " Hz";
        }
    // Going down, tones above 22050 Hz cannot be represented and would fold back: 23200 Hz would
    // appear at 44100 - 23200 = 20900 Hz, so the level is measured there.
    for (double f : {23200.0, 23900.0})
        EXPECT_LT(LevelAt(Adapted(6, 1, kDown.from, kDown.to, f, 0.5), 44100.0 - f, 44100, 0.5, 120), -70.0) << f;
    // Going up, the danger is the mirror image about the old rate: 20200 Hz would leave one at
    // 23900 Hz, which still fits below the new limit of 24000 Hz.
    for (double f : {20200.0, 21000.0})
        EXPECT_LT(LevelAt(Adapted(6, 1, kUp.from, kUp.to, f, 0.5), 44100.0 - f, 48000, 0.5, 120), -70.0) << f;
}

TEST(AdapterQuality, DcStaysPut)
{
    for (int format : {6, 2})
        for (const Direction& d : {kUp, kDown}) {
            // 0.5 is exactly 16384 in 16-bit, so the source adds no rounding error and one
            // tolerance serves both formats.
            auto source = MakeSource(format, 2, d.from, 10000, Constant(0.5));
            CCountedPtr<CSoundPullSocket> adapter =
                source->CreateFormatAdapter(CSoundTraits(6, 2, d.to), CResamplingQuality{}, 4096);
            const std::vector<float> y = ReadAll(*adapter);
            // The index counts interleaved stereo samples, so 240 skips 120 frames at each end,
            // where the filter also sees the silence around the source. Adding to i rather than
            // subtracting from the size avoids unsigned wraparound on a short result.
            for (size_t i = 240; i + 240 < y.size(); ++i)
                ASSERT_NEAR(y[i], 0.5, 1e-6) << "format " << format << " sample " << i;
        }
}

} // namespace
