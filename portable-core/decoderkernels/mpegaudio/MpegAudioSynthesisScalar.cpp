// The reference form of the synthesis stage: one value at a time, every sum
// in the order the SSSE3 form keeps, so that both give the same bits.
#include "portable-core/decoderkernels/mpegaudio/MpegAudioSynthesis.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

using Format = MpegAudioSampleFormat;
using Layout = MpegAudioChannelLayout;

constexpr bool IsS16(Format format) { return MpegAudioIsS16(format); }

constexpr float FormatScale(Format format) { return MpegAudioFormatScale(format); }

// Clamps as the vector minimum and maximum do (the second operand wins when
// either is not a number), then rounds to nearest, ties to even.
int16_t ToS16(float y)
{
    float v = y < 32767.0f ? y : 32767.0f;
    v = v > -32768.0f ? v : -32768.0f;
    return static_cast<int16_t>(std::nearbyint(v));
}

// Rounds to nearest, ties to even; a value outside the int32 range (or not a
// number) gives the most negative int32, as the vector conversion does.
int32_t ToS32(float y)
{
    if (y >= -2147483648.0f && y < 2147483648.0f)
        return static_cast<int32_t>(std::nearbyint(y));
    return std::numeric_limits<int32_t>::min();
}

// Converts one channel's 32 values into its half of the staging record.
template <Format F>
void Convert(const float* y, MpegAudioStaging& staging, int channel)
{
    for (int j = 0; j < 32; ++j) {
        if constexpr (F == Format::S16)
            staging.s16[channel][j] = ToS16(y[j]);
        else if constexpr (F == Format::S16Swapped)
            staging.s16[channel][j] = static_cast<int16_t>(__builtin_bswap16(static_cast<uint16_t>(ToS16(y[j]))));
        else if constexpr (F == Format::F32)
            staging.f32[channel][j] = y[j];
        else if constexpr (F == Format::S32Q24)
            staging.s32[channel][j] = ToS32(y[j]);
        else
            staging.s32[channel][j] = static_cast<int32_t>(__builtin_bswap32(static_cast<uint32_t>(ToS32(y[j]))));
    }
}

// Writes the slot's converted values in the layout's order.
template <Format F, Layout L>
uint8_t* Store(const MpegAudioStaging& staging, uint8_t* output)
{
    constexpr size_t size = IsS16(F) ? 2 : 4;
    const uint8_t* channel0 = IsS16(F) ? reinterpret_cast<const uint8_t*>(staging.s16[0])
                                       : reinterpret_cast<const uint8_t*>(staging.s32[0]);
    const uint8_t* channel1 = IsS16(F) ? reinterpret_cast<const uint8_t*>(staging.s16[1])
                                       : reinterpret_cast<const uint8_t*>(staging.s32[1]);
    for (int j = 0; j < 32; ++j) {
        std::memcpy(output, channel0 + j * size, size);
        output += size;
        if constexpr (L == Layout::Stereo) {
            std::memcpy(output, channel1 + j * size, size);
            output += size;
        } else if constexpr (L == Layout::MonoToStereo) {
            std::memcpy(output, channel0 + j * size, size);
            output += size;
        }
    }
    return output;
}

template <Format F, Layout L>
uint8_t* SynthesizeSlot(const MpegAudioTables& tables, MpegAudioWork& work, int32_t* ringPositions, int slot,
                        int part, uint8_t* output)
{
    constexpr int channels = L == Layout::Stereo ? 2 : 1;
    for (int c = 0; c < channels; ++c) {
        float* s = work.scaledSamples;
        for (int k = 0; k < 32; ++k)
            s[k] = work.samples[slot][c][k] * work.scaleFactors[part][c][k];

        // The newest 64 values go 64 values back in the ring.
        const int32_t p = (MpegAudioCheckedRingPosition(ringPositions[c]) + 240) & 0xF0;
        ringPositions[c] = p;
        float* ring = work.rings[c];

        float* v = ring + 4 * p;
        for (int b = 0; b < 4; ++b)
            for (int q = 0; q < 16; ++q) {
                float sum = 0.0f;
                for (int k = 0; k < 32; ++k)
                    sum += s[k] * tables.synthesisMatrix[b][k][q];
                v[16 * b + q] = sum;
            }

        // The window walks the ring in runs of 32, 96 and 32 values apart in turn.
        float y[32];
        for (int j = 0; j < 32; ++j) {
            float acc = 0.0f;
            for (int t = 0; t < 16; ++t) {
                const int offset = 128 * (t >> 1) + 96 * (t & 1);
                acc += ring[(4 * p + offset + j) & 1023] * tables.synthesisWindow[32 * t + j];
            }
            y[j] = acc * (work.gains[c][j & 3] * FormatScale(F));
        }
        Convert<F>(y, work.staging, c);
    }
    return Store<F, L>(work.staging, output);
}

template <Format F>
constexpr MpegAudioSlotStage kRow[3] = {SynthesizeSlot<F, Layout::Stereo>, SynthesizeSlot<F, Layout::Mono>,
                                        SynthesizeSlot<F, Layout::MonoToStereo>};

} // namespace

const MpegAudioSynthesisForm kMpegAudioSynthesisScalar = {{
    {kRow<Format::S16>[0], kRow<Format::S16>[1], kRow<Format::S16>[2]},
    {kRow<Format::S16Swapped>[0], kRow<Format::S16Swapped>[1], kRow<Format::S16Swapped>[2]},
    {kRow<Format::F32>[0], kRow<Format::F32>[1], kRow<Format::F32>[2]},
    {kRow<Format::S32Q24>[0], kRow<Format::S32Q24>[1], kRow<Format::S32Q24>[2]},
    {kRow<Format::S32Q24Swapped>[0], kRow<Format::S32Q24Swapped>[1], kRow<Format::S32Q24Swapped>[2]},
}};
