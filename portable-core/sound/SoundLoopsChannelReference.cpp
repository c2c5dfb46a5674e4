/*
 * Rearranges, mixes and measures sample runs one sample at a time, each function taking its
 * arguments from a record and writing its results back there. The functions are reached through
 * the table at the end, whose entries share one signature. Samples are loaded and stored through
 * bytes, so the loops themselves need no alignment; the 16-byte tests only reproduce refusals.
 */
#include <cmath>
#include <cstdint>
#include <cstring>

#include "portable-core/sound/SoundLoopsGainArithmetic.h"
#include "portable-core/sound/SoundLoopsKernelVariants.h"
#include "portable-core/sound/SoundLoopsMeterFold.h"
#include "portable-core/sound/SoundLoopsRecords.h"

// The scalar references of the channel-layout and measuring kernels: what the
// SIMD forms do, sample by sample, with the same refusals and counts.

namespace {

using namespace soundloops;

bool Aligned16(const void* p) { return (reinterpret_cast<uintptr_t>(p) & 15) == 0; }

// Copies one channel at a time out of the interleaved buffer: with 2 channels of 2 bytes, frame 3
// of channel 1 is read at byte (3 * 2 + 1) * 2 = 14. Buffer and channel pointers are left just
// past the run, so a following call continues there.
void Deinterleave(void* record)
{
    auto* r = static_cast<SoundLoopsChannelContext*>(record);
    const int32_t frames = r->mFrameCount, n = r->mChannelCount, w = r->mWidth;
    auto* source = static_cast<const unsigned char*>(*r->mBuffer);
    if (frames > 0 && n >= 1 && w > 0 && !(n == 1 && r->mChannels[0] == nullptr)) {
        for (int32_t c = 0; c < n; ++c) {
            auto* d = static_cast<unsigned char*>(r->mChannels[c]);
            // A null channel is skipped and stays null; the buffer still moves past its samples.
            if (d == nullptr)
                continue;
            for (int32_t f = 0; f < frames; ++f)
                std::memcpy(d + static_cast<int64_t>(f) * w, source + (static_cast<int64_t>(f) * n + c) * w, w);
            r->mChannels[c] = d + static_cast<int64_t>(frames) * w;
        }
        *r->mBuffer = const_cast<unsigned char*>(source) + static_cast<int64_t>(frames) * n * w;
    }
    // Set even when the test above refuses the record and no pointer moved.
    r->mProcessed = frames;
}

// The reverse of Deinterleave, except that a single null channel is not refused: nothing is
// written, yet the buffer advances.
void Interleave(void* record)
{
    auto* r = static_cast<SoundLoopsChannelContext*>(record);
    const int32_t frames = r->mFrameCount, n = r->mChannelCount, w = r->mWidth;
    auto* destination = static_cast<unsigned char*>(*r->mBuffer);
    if (frames > 0 && n >= 1 && w > 0) {
        for (int32_t c = 0; c < n; ++c) {
            auto* s = static_cast<const unsigned char*>(r->mChannels[c]);
            // The slots of a null channel keep whatever the destination held.
            if (s == nullptr)
                continue;
            for (int32_t f = 0; f < frames; ++f)
                std::memcpy(destination + (static_cast<int64_t>(f) * n + c) * w, s + static_cast<int64_t>(f) * w, w);
            r->mChannels[c] = const_cast<unsigned char*>(s) + static_cast<int64_t>(frames) * w;
        }
        *r->mBuffer = destination + static_cast<int64_t>(frames) * n * w;
    }
    r->mProcessed = frames;
}

void Mixdown(void* record)
{
    auto* r = static_cast<SoundLoopsMixContext*>(record);
    // A refusal returns before mProcessed is written, so the record keeps its earlier value.
    if (r->mChannelCount != 2 || !Aligned16(r->mDestination) || r->mMode < 1 || r->mMode > 3)
        return;
    // Only whole groups of 8 frames are done: 20 frames give 16, and fewer than 8 give 0.
    const int32_t done = r->mFrameCount > 0 ? r->mFrameCount / 8 * 8 : 0;
    r->mProcessed = done;
    auto* out = static_cast<unsigned char*>(r->mDestination);
    auto* in = static_cast<const unsigned char*>(r->mSource);
    for (int32_t f = 0; f < done; ++f) {
        if (r->mMode == 1) {
            float lr[2];
            std::memcpy(lr, in + 8 * f, 8);
            const float m = (lr[1] + lr[0]) * 0.5f;
            std::memcpy(out + 4 * f, &m, 4);
        } else {
            const bool swapped = r->mMode == 3;
            const int l = LoadInt16(in + 4 * f, swapped), rr = LoadInt16(in + 4 * f + 2, swapped);
            // Halves round up: 3 and 4 give 4, -3 and -4 give -3. The sum is an int, so two
            // samples of 32767 do not overflow. The result is stored unswapped even from a swapped
            // source.
            StoreInt16(out + 2 * f, static_cast<int16_t>((l + rr + 1) >> 1), false);
        }
    }
}

// Doubles each mono sample into a stereo frame, in steps of 8 frames; remaining frames are left
// out of mProcessed.
void Replicate(void* record)
{
    auto* r = static_cast<SoundLoopsMixContext*>(record);
    const int32_t w = r->mWidth;
    if (r->mChannelCount != 2 || !Aligned16(r->mDestination) || (w != 2 && w != 4))
        return;
    const int32_t steps = r->mFrameCount > 0 ? r->mFrameCount / 8 : 0;
    r->mProcessed = steps * 8;
    auto* out = static_cast<unsigned char*>(r->mDestination);
    auto* in = static_cast<const unsigned char*>(r->mSource);
    for (int32_t i = 0; i < steps; ++i) {
        // A negative mode goes from the last step to the first, which lets a run expand in place.
        // Going forward with 2-byte samples, step 0 would write 32 bytes and destroy the source of
        // step 1 at byte 16.
        const int32_t k = r->mMode >= 0 ? i : steps - 1 - i;
        unsigned char step[32];
        // The copy is needed in place, since step 0 writes over its own source.
        std::memcpy(step, in + static_cast<int64_t>(k) * 8 * w, 8 * w);
        for (int s = 7; s >= 0; --s) {
            unsigned char* frame = out + (static_cast<int64_t>(k) * 8 + s) * 2 * w;
            std::memcpy(frame, step + s * w, w);
            std::memcpy(frame + w, step + s * w, w);
        }
    }
}

// Reads rows of vectors mStride bytes apart, each holding eight lanes of float or 16-bit samples,
// and keeps peaks and sums per lane until the finishing call.
template <bool Float, bool Swapped>
void Measure(void* record)
{
    auto* r = static_cast<SoundLoopsMeterContext*>(record);
    constexpr int kVectorBytes = Float ? 32 : 16;
    float peak[8] = {}, squares[8] = {};
    int16_t smallest[8] = {}, largest[8] = {};
    MeterTotals totals;
    const auto* data = static_cast<const unsigned char*>(r->mData);
    // Without rows or vectors count is 0: no data is read and mEnd equals mData.
    const int rows = r->mRowCount > 0 && r->mVectorsPerRow > 0 ? r->mRowCount : 0;
    const int64_t count = static_cast<int64_t>(rows) * (rows ? r->mVectorsPerRow : 0);
    int64_t index = 0;
    for (int row = 0; row < rows; ++row) {
        // Clips are counted afresh for each row and handed to EndRow with the channel count.
        int16_t clips[8] = {};
        for (int v = 0; v < r->mVectorsPerRow; ++v, ++index) {
            unsigned char bytes[32] = {};
            // The last vector may be read short; bytes not read stay zero and so change no peak,
            // sum or clip count.
            const int size = index + 1 == count ? LastVectorBytes(kVectorBytes, r->mStride) : kVectorBytes;
            std::memcpy(bytes, data + index * r->mStride, size);
            for (int j = 0; j < 8; ++j) {
                if constexpr (Float) {
                    float x;
                    std::memcpy(&x, bytes + 4 * j, 4);
                    const float a = std::fabs(x);
                    peak[j] = PeakMax(peak[j], a);
                    // The limit is the largest float below 1.0, so magnitudes from 1.0 up count as
                    // clips and NaN does not.
                    if (a > 0.99999994f)
                        ++clips[j];
                    squares[j] = squares[j] + x * x;
                } else {
                    const int16_t x = LoadInt16(bytes + 2 * j, Swapped);
                    // Both extremes start at 0, so smallest is never positive and largest never
                    // negative.
                    smallest[j] = x < smallest[j] ? x : smallest[j];
                    largest[j] = x > largest[j] ? x : largest[j];
                    if (x == 32767 || x == -32768)
                        ++clips[j];
                    const float xf = static_cast<float>(x);
                    squares[j] = squares[j] + xf * xf;
                }
            }
        }
        totals.EndRow(r->mChannelCount, clips);
    }
    if constexpr (Float)
        FinishFloat(r, peak, squares, totals);
    else
        FinishShort(r, smallest, largest, squares, totals);
    r->mEnd = data + count * r->mStride;
}

}  // namespace

// The order is that of the declarations in SoundLoopsChannelKernels.h. Aligned and unaligned
// measuring entries share a function, because the memcpy loads work for both.
const SoundLoopsKernel kSoundLoopsChannelReference[10] = {
    &Deinterleave,           &Interleave,           &Mixdown,
    &Replicate,              &Measure<true, false>, &Measure<true, false>,
    &Measure<false, false>,  &Measure<false, true>, &Measure<false, false>,
    &Measure<false, true>,
};
