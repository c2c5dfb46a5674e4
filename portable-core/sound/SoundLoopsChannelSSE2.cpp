/*
 * Splits interleaved audio into channel buffers and joins it again, mixes two channels into one,
 * doubles one into two, and measures peaks, squares and clipped samples. The table at the end
 * exposes the kernels; each casts an untyped record to its context type and writes its results
 * back there. Deinterleave and Interleave take vector steps while they can, finish in a scalar
 * loop, and advance the record's pointers so a later call can carry on. Mixdown and Replicate
 * handle whole groups of eight frames and report that count in mProcessed. Measure walks rows of
 * vectors and passes per-lane results to folding helpers.
 */
#include <emmintrin.h>

#include <cstdint>
#include <cstring>

#include "portable-core/sound/SoundLoopsGainArithmetic.h"
#include "portable-core/sound/SoundLoopsKernelVariants.h"
#include "portable-core/sound/SoundLoopsMeterFold.h"
#include "portable-core/sound/SoundLoopsRecords.h"

// The channel-layout and measuring kernels at the SSE2 level: 16-byte steps
// where the layout allows, a plain loop for the rest. Every load and store is
// an unaligned form, so the alignment tests only choose the path.

namespace {

using namespace soundloops;

bool Aligned16(const void* p) { return (reinterpret_cast<uintptr_t>(p) & 15) == 0; }

__m128i Load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
void Store(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }
// Exchanges the two bytes of each 16-bit lane, so 0x1234 becomes 0x3412. The logical right shift
// matters: an arithmetic one would smear the sign bit over the upper byte before the OR.
__m128i Swap16(__m128i v) { return _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8)); }

// Copies bytes in 32-byte units, then one by one.
void CopyUnits(unsigned char* d, const unsigned char* s, int64_t bytes)
{
    // For 70 bytes the first loop copies two units, 64 bytes, and the second copies the last six.
    // A count of zero or less copies nothing.
    int64_t i = 0;
    for (; i + 32 <= bytes; i += 32) {
        Store(d + i, Load(s + i));
        Store(d + i + 16, Load(s + i + 16));
    }
    for (; i < bytes; ++i)
        d[i] = s[i];
}

// One 16-byte step of n channels at width w (16 / w frames): sample c of each
// frame to destination c.
void DeinterleaveStep(const unsigned char* s, unsigned char** d, int n, int w)
{
    // A step reads 16 * n source bytes and writes 16 bytes to each destination that is not null.
    // Here each 32-bit lane is one frame with channel 0 in its low half, so shifting left and back
    // right isolates and sign-extends channel 0, while a single arithmetic right shift gives
    // channel 1.
    if (n == 2 && w == 2) {
        const __m128i a = Load(s), b = Load(s + 16);
        const __m128i left = _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(a, 16), 16),
                                             _mm_srai_epi32(_mm_slli_epi32(b, 16), 16));
        const __m128i right = _mm_packs_epi32(_mm_srai_epi32(a, 16), _mm_srai_epi32(b, 16));
        if (d[0]) Store(d[0], left);
        if (d[1]) Store(d[1], right);
        return;
    }
    // The first shuffle takes lanes 0 and 2 of both inputs, which hold channel 0 of four frames in
    // order; the second takes lanes 1 and 3 for channel 1.
    if (n == 2 && w == 4) {
        const __m128 a = _mm_castsi128_ps(Load(s)), b = _mm_castsi128_ps(Load(s + 16));
        if (d[0]) Store(d[0], _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0))));
        if (d[1]) Store(d[1], _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1))));
        return;
    }
    // Each register holds one frame, so transposing the 4 by 4 block turns four frames into four
    // runs of one channel each.
    if (n == 4 && w == 4) {
        __m128 r0 = _mm_castsi128_ps(Load(s)), r1 = _mm_castsi128_ps(Load(s + 16));
        __m128 r2 = _mm_castsi128_ps(Load(s + 32)), r3 = _mm_castsi128_ps(Load(s + 48));
        _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
        if (d[0]) Store(d[0], _mm_castps_si128(r0));
        if (d[1]) Store(d[1], _mm_castps_si128(r1));
        if (d[2]) Store(d[2], _mm_castps_si128(r2));
        if (d[3]) Store(d[3], _mm_castps_si128(r3));
        return;
    }
    // 4 channels at width 2, 6 and 8 channels: gather each channel's 16 bytes.
    const int frames = 16 / w;
    for (int c = 0; c < n; ++c) {
        if (!d[c])
            continue;
        alignas(16) unsigned char lane[16];
        // Frame f of channel c starts at sample f * n + c. With n = 6, w = 2, c = 1 and f = 2 that
        // is sample 13, byte 26. The 16 / w samples fill the lane exactly, so no stale bytes reach
        // the store.
        for (int f = 0; f < frames; ++f)
            std::memcpy(lane + f * w, s + (f * n + c) * w, w);
        Store(d[c], Load(lane));
    }
}

// Two wanted channels of 4- or 2-byte samples: 32 bytes of each channel a
// pass, then single steps. Returns the frames left.
int32_t DeinterleaveStereo(const unsigned char*& s, unsigned char*& d0, unsigned char*& d1, int32_t frames, int w)
{
    // A pass is 8 frames at width 4 and 16 at width 2, both 64 source bytes. The pointers are
    // references, so the caller's copies move along and its scalar tail starts where this stops.
    const int32_t pass = 32 / w;
    for (; frames >= pass; frames -= pass, s += 64, d0 += 32, d1 += 32) {
        const __m128i a = Load(s), b = Load(s + 16), c = Load(s + 32), e = Load(s + 48);
        if (w == 4) {
            const __m128 fa = _mm_castsi128_ps(a), fb = _mm_castsi128_ps(b);
            const __m128 fc = _mm_castsi128_ps(c), fe = _mm_castsi128_ps(e);
            Store(d0, _mm_castps_si128(_mm_shuffle_ps(fa, fb, _MM_SHUFFLE(2, 0, 2, 0))));
            Store(d0 + 16, _mm_castps_si128(_mm_shuffle_ps(fc, fe, _MM_SHUFFLE(2, 0, 2, 0))));
            Store(d1, _mm_castps_si128(_mm_shuffle_ps(fa, fb, _MM_SHUFFLE(3, 1, 3, 1))));
            Store(d1 + 16, _mm_castps_si128(_mm_shuffle_ps(fc, fe, _MM_SHUFFLE(3, 1, 3, 1))));
        } else {
            // Sign-extended halves pack back without saturating.
            Store(d0, _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(a, 16), 16),
                                      _mm_srai_epi32(_mm_slli_epi32(b, 16), 16)));
            Store(d0 + 16, _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(c, 16), 16),
                                           _mm_srai_epi32(_mm_slli_epi32(e, 16), 16)));
            Store(d1, _mm_packs_epi32(_mm_srai_epi32(a, 16), _mm_srai_epi32(b, 16)));
            Store(d1 + 16, _mm_packs_epi32(_mm_srai_epi32(c, 16), _mm_srai_epi32(e, 16)));
        }
    }
    // Fewer than one pass remains here, so a single half-pass step is enough. With 27 frames of
    // 2-byte samples, one pass takes 16, this step takes 8, and 3 are returned.
    if (frames >= pass / 2) {
        unsigned char* d[2] = {d0, d1};
        DeinterleaveStep(s, d, 2, w);
        s += 32;
        d0 += 16;
        d1 += 16;
        frames -= pass / 2;
    }
    return frames;
}

// The plain loop of one channel: its sample of each of `frames` frames.
template <int W>
void GatherSamples(unsigned char* d, const unsigned char* s, int32_t frames, int n)
{
    // The size is a compile-time constant, so the copy can become a plain load and store while
    // still allowing unaligned samples. The offsets are widened to 64 bits before multiplying,
    // because frames * n * W may exceed 32 bits.
    for (int32_t f = 0; f < frames; ++f)
        std::memcpy(d + static_cast<int64_t>(f) * W, s + static_cast<int64_t>(f) * n * W, W);
}

void GatherChannel(unsigned char* d, const unsigned char* s, int32_t frames, int n, int w)
{
    switch (w) {
    case 2: return GatherSamples<2>(d, s, frames, n);
    case 4: return GatherSamples<4>(d, s, frames, n);
    default: break;
    }
    for (int32_t f = 0; f < frames; ++f)
        std::memcpy(d + static_cast<int64_t>(f) * w, s + static_cast<int64_t>(f) * n * w, w);
}

void Deinterleave(void* record)
{
    auto* r = static_cast<SoundLoopsChannelContext*>(record);
    const int32_t frames = r->mFrameCount, n = r->mChannelCount, w = r->mWidth;
    auto* s = static_cast<const unsigned char*>(*r->mBuffer);
    // Set before the checks, so it holds the requested count even when the function returns early,
    // including a count of zero or less. The buffer pointer has already been read by then, so
    // mBuffer itself must be valid in those cases too.
    r->mProcessed = frames;
    if (frames <= 0 || n < 1 || w <= 0)
        return;
    if (n == 1) {
        auto* d = static_cast<unsigned char*>(r->mChannels[0]);
        if (d == nullptr)
            return;
        const int64_t bytes = static_cast<int64_t>(frames) * w;
        CopyUnits(d, s, bytes);
        r->mChannels[0] = d + bytes;
        *r->mBuffer = const_cast<unsigned char*>(s) + bytes;
        return;
    }
    int32_t remaining = frames;
    // The list of channel counts also bounds the d[8] array below. A null channel means its
    // samples are not wanted, so it passes the alignment test and does not rule out the vector
    // path.
    bool vector = (n == 2 || n == 4 || n == 6 || n == 8) && (w == 2 || w == 4) && Aligned16(s);
    for (int c = 0; vector && c < n; ++c)
        vector = r->mChannels[c] == nullptr || Aligned16(r->mChannels[c]);
    // The stereo loop stores to both destinations without testing them, hence the null checks
    // here. With one channel unwanted, the general branch is taken, where DeinterleaveStep tests
    // each destination.
    if (vector && n == 2 && r->mChannels[0] && r->mChannels[1]) {
        auto* d0 = static_cast<unsigned char*>(r->mChannels[0]);
        auto* d1 = static_cast<unsigned char*>(r->mChannels[1]);
        remaining = DeinterleaveStereo(s, d0, d1, remaining, w);
        r->mChannels[0] = d0;
        r->mChannels[1] = d1;
    } else if (vector) {
        unsigned char* d[8];
        for (int c = 0; c < n; ++c)
            d[c] = static_cast<unsigned char*>(r->mChannels[c]);
        const int32_t step = 16 / w;
        // A step covers 16 / w frames, which is 16 * n source bytes and 16 bytes per channel. Null
        // entries are not advanced, so they are still null when written back and the tail loop
        // skips them as well.
        for (; remaining >= step; remaining -= step) {
            DeinterleaveStep(s, d, n, w);
            s += 16 * n;
            for (int c = 0; c < n; ++c)
                if (d[c])
                    d[c] += 16;
        }
        for (int c = 0; c < n; ++c)
            r->mChannels[c] = d[c];
    }
    // Serves as the tail after the vector steps and as the whole job when no vector path was
    // chosen, since remaining then still equals frames. Each channel starts at its own sample in
    // the first leftover frame. The shared source pointer must stay put until all channels are
    // done, so it is advanced only after the loop.
    for (int32_t c = 0; c < n; ++c) {
        auto* d = static_cast<unsigned char*>(r->mChannels[c]);
        if (d == nullptr)
            continue;
        GatherChannel(d, s + static_cast<int64_t>(c) * w, remaining, n, w);
        r->mChannels[c] = d + static_cast<int64_t>(remaining) * w;
    }
    *r->mBuffer = const_cast<unsigned char*>(s) + static_cast<int64_t>(remaining) * n * w;
}

// One step: 16 bytes of each source to 16 * n interleaved bytes.
void InterleaveStep(unsigned char* d, unsigned char* const* s, int n, int w)
{
    // Unpacking alternates the lanes of both sources: the low half gives a0 b0 a1 b1 and so on,
    // the high half continues from the middle. The last branch treats samples as 4 bytes wide,
    // which holds because Interleave admits only widths 1, 2 and 4 for two channels.
    if (n == 2) {
        const __m128i a = Load(s[0]), b = Load(s[1]);
        if (w == 1) {
            Store(d, _mm_unpacklo_epi8(a, b));
            Store(d + 16, _mm_unpackhi_epi8(a, b));
        } else if (w == 2) {
            Store(d, _mm_unpacklo_epi16(a, b));
            Store(d + 16, _mm_unpackhi_epi16(a, b));
        } else {
            Store(d, _mm_unpacklo_epi32(a, b));
            Store(d + 16, _mm_unpackhi_epi32(a, b));
        }
        return;
    }
    // Assumes 4-byte samples without looking at w; Interleave selects a step for four or more
    // channels only at that width. The transpose turns four channel runs into four frames.
    if (n == 4) {
        __m128 r0 = _mm_castsi128_ps(Load(s[0])), r1 = _mm_castsi128_ps(Load(s[1]));
        __m128 r2 = _mm_castsi128_ps(Load(s[2])), r3 = _mm_castsi128_ps(Load(s[3]));
        _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
        Store(d, _mm_castps_si128(r0));
        Store(d + 16, _mm_castps_si128(r1));
        Store(d + 32, _mm_castps_si128(r2));
        Store(d + 48, _mm_castps_si128(r3));
        return;
    }
    // 6 and 8 channels of 4 bytes: 4 frames assembled one by one.
    alignas(16) unsigned char block[128];
    // The block holds 4 frames of up to 8 channels at 4 bytes, 128 bytes in all; six channels fill
    // 96 of them. The n stores below cover just the filled part.
    for (int c = 0; c < n; ++c)
        for (int f = 0; f < 4; ++f)
            std::memcpy(block + (f * n + c) * 4, s[c] + 4 * f, 4);
    for (int i = 0; i < n; ++i)
        Store(d + 16 * i, Load(block + 16 * i));
}

// Two channels: 32 bytes of each source a pass, then single steps. Returns
// the frames left.
int32_t InterleaveStereo(unsigned char*& d, const unsigned char*& s0, const unsigned char*& s1, int32_t frames,
                         int w)
{
    // A pass is 32, 16 or 8 frames for widths 1, 2 and 4, and writes 64 bytes. The second 16 bytes
    // of each source must go to d + 32 and beyond, after both halves unpacked from the first 16.
    const int32_t pass = 32 / w;
    for (; frames >= pass; frames -= pass, d += 64, s0 += 32, s1 += 32) {
        const __m128i a = Load(s0), b = Load(s1), c = Load(s0 + 16), e = Load(s1 + 16);
        if (w == 1) {
            Store(d, _mm_unpacklo_epi8(a, b));
            Store(d + 16, _mm_unpackhi_epi8(a, b));
            Store(d + 32, _mm_unpacklo_epi8(c, e));
            Store(d + 48, _mm_unpackhi_epi8(c, e));
        } else if (w == 2) {
            Store(d, _mm_unpacklo_epi16(a, b));
            Store(d + 16, _mm_unpackhi_epi16(a, b));
            Store(d + 32, _mm_unpacklo_epi16(c, e));
            Store(d + 48, _mm_unpackhi_epi16(c, e));
        } else {
            Store(d, _mm_unpacklo_epi32(a, b));
            Store(d + 16, _mm_unpackhi_epi32(a, b));
            Store(d + 32, _mm_unpacklo_epi32(c, e));
            Store(d + 48, _mm_unpackhi_epi32(c, e));
        }
    }
    if (frames >= pass / 2) {
        unsigned char* s[2] = {const_cast<unsigned char*>(s0), const_cast<unsigned char*>(s1)};
        InterleaveStep(d, s, 2, w);
        d += 32;
        s0 += 16;
        s1 += 16;
        frames -= pass / 2;
    }
    return frames;
}

// The plain loop of one channel: its next `frames` samples into their frames.
template <int W>
void ScatterSamples(unsigned char* d, const unsigned char* s, int32_t frames, int n)
{
    // The destination stride is a whole frame, n * W bytes, so only this channel's slots are
    // written and the samples of the other channels stay as they are.
    for (int32_t f = 0; f < frames; ++f)
        std::memcpy(d + static_cast<int64_t>(f) * n * W, s + static_cast<int64_t>(f) * W, W);
}

void ScatterChannel(unsigned char* d, const unsigned char* s, int32_t frames, int n, int w)
{
    switch (w) {
    case 2: return ScatterSamples<2>(d, s, frames, n);
    case 4: return ScatterSamples<4>(d, s, frames, n);
    default: break;
    }
    for (int32_t f = 0; f < frames; ++f)
        std::memcpy(d + static_cast<int64_t>(f) * n * w, s + static_cast<int64_t>(f) * w, w);
}

void Interleave(void* record)
{
    auto* r = static_cast<SoundLoopsChannelContext*>(record);
    const int32_t frames = r->mFrameCount, n = r->mChannelCount, w = r->mWidth;
    auto* d = static_cast<unsigned char*>(*r->mBuffer);
    r->mProcessed = frames;
    if (frames <= 0 || n < 1 || w <= 0)
        return;
    // One channel needs no reordering, so the frames are copied as one block and both pointers
    // move by the same number of bytes.
    if (n == 1) {
        auto* s = static_cast<const unsigned char*>(r->mChannels[0]);
        if (s == nullptr)
            return;
        const int64_t bytes = static_cast<int64_t>(frames) * w;
        if (Aligned16(d) && Aligned16(s) && bytes >= 32)
            CopyUnits(d, s, bytes);
        else
            std::memcpy(d, s, bytes);
        r->mChannels[0] = const_cast<unsigned char*>(s) + bytes;
        *r->mBuffer = d + bytes;
        return;
    }
    // Zero means there is no vector form for this layout. Two channels work at three widths; four,
    // six and eight channels need 4-byte samples, where 16 bytes of a source are 4 frames.
    int32_t step = 0;
    if (n == 2 && (w == 1 || w == 2 || w == 4))
        step = 16 / w;
    else if ((n == 4 || n == 6 || n == 8) && w == 4)
        step = 4;
    // Eight channels use vector steps only when the frame count is a multiple of 4. For 10 frames,
    // eight channels go entirely through the scalar loop, while six take two steps of 4 and leave
    // 2 frames to it.
    bool vector = step > 0 && Aligned16(d) && !(n == 8 && frames % 4 != 0);
    // Unlike in Deinterleave, a null channel rules out the vector path, because InterleaveStep
    // loads from every source without a test.
    for (int c = 0; vector && c < n; ++c)
        vector = r->mChannels[c] != nullptr && Aligned16(r->mChannels[c]);
    int32_t remaining = frames;
    if (vector && n == 2) {
        auto* s0 = static_cast<const unsigned char*>(r->mChannels[0]);
        auto* s1 = static_cast<const unsigned char*>(r->mChannels[1]);
        remaining = InterleaveStereo(d, s0, s1, remaining, w);
        r->mChannels[0] = const_cast<unsigned char*>(s0);
        r->mChannels[1] = const_cast<unsigned char*>(s1);
    } else if (vector) {
        unsigned char* s[8];
        for (int c = 0; c < n; ++c)
            s[c] = static_cast<unsigned char*>(r->mChannels[c]);
        for (; remaining >= step; remaining -= step) {
            InterleaveStep(d, s, n, w);
            d += 16 * n;
            for (int c = 0; c < n; ++c)
                s[c] += 16;
        }
        for (int c = 0; c < n; ++c)
            r->mChannels[c] = s[c];
    }
    // Handles the leftover frames, or all of them when no vector path ran. A null source is
    // skipped, which leaves its slots in the output untouched, and the buffer pointer still moves
    // past those frames.
    for (int32_t c = 0; c < n; ++c) {
        auto* s = static_cast<const unsigned char*>(r->mChannels[c]);
        if (s == nullptr)
            continue;
        ScatterChannel(d + static_cast<int64_t>(c) * w, s, remaining, n, w);
        r->mChannels[c] = const_cast<unsigned char*>(s) + static_cast<int64_t>(remaining) * w;
    }
    *r->mBuffer = d + static_cast<int64_t>(remaining) * n * w;
}

void Mixdown(void* record)
{
    auto* r = static_cast<SoundLoopsMixContext*>(record);
    // A layout or mode this kernel does not take returns before mProcessed is written, so that
    // field keeps whatever value the caller put there.
    if (r->mChannelCount != 2 || !Aligned16(r->mDestination) || r->mMode < 1 || r->mMode > 3)
        return;
    // Only whole groups of eight frames are mixed: 20 frames give two steps and mProcessed = 16.
    // The record's source and destination pointers are not advanced, so the rest has to be located
    // from that count. A negative count becomes zero steps.
    const int32_t steps = r->mFrameCount > 0 ? r->mFrameCount / 8 : 0;
    r->mProcessed = steps * 8;
    auto* out = static_cast<unsigned char*>(r->mDestination);
    auto* in = static_cast<const unsigned char*>(r->mSource);
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128i bias = _mm_set1_epi16(static_cast<short>(0x8000));
    // Mode 1 reads eight float frames, 64 bytes, and writes 32; the other modes read 32 bytes of
    // 16-bit frames and write 16. Each store follows the load of the input it could overlap when
    // both buffers start at the same address, as output grows half as fast as input.
    for (int32_t i = 0; i < steps; ++i, in += r->mMode == 1 ? 64 : 32, out += r->mMode == 1 ? 32 : 16) {
        if (r->mMode == 1) {
            for (int h = 0; h < 2; ++h) {
                const __m128 a = _mm_loadu_ps(reinterpret_cast<const float*>(in + 32 * h));
                const __m128 b = _mm_loadu_ps(reinterpret_cast<const float*>(in + 32 * h + 16));
                const __m128 left = _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
                const __m128 right = _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
                _mm_storeu_ps(reinterpret_cast<float*>(out + 16 * h), _mm_mul_ps(_mm_add_ps(right, left), half));
            }
        } else {
            __m128i a = Load(in), b = Load(in + 16);
            // Mode 3 differs from mode 2 only in swapping the input bytes first. The result is
            // stored in native order and is not swapped back.
            if (r->mMode == 3) {
                a = Swap16(a);
                b = Swap16(b);
            }
            // The SSE2 average works on unsigned lanes, so flipping the top bit maps signed order
            // onto unsigned order, and flipping it again undoes that. Samples -4 and 1 become
            // 32764 and 32769, average to 32767 with the rounding bit, and come back as -1. The
            // odd lanes hold no useful value and are dropped by the shifts before packing.
            a = _mm_xor_si128(a, bias);
            b = _mm_xor_si128(b, bias);
            // Even lanes: the rounded-up average of each frame's two samples.
            const __m128i ma = _mm_xor_si128(_mm_avg_epu16(a, _mm_srli_epi32(a, 16)), bias);
            const __m128i mb = _mm_xor_si128(_mm_avg_epu16(b, _mm_srli_epi32(b, 16)), bias);
            Store(out, _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(ma, 16), 16),
                                       _mm_srai_epi32(_mm_slli_epi32(mb, 16), 16)));
        }
    }
}

// Eight samples at `in` into eight frames at `out`; backwards (for in-place
// expansion) the upper frames are stored first.
template <int W, bool Backward>
void ReplicateStep(unsigned char* out, const unsigned char* in)
{
    // All input of the step is loaded before the first store, so the output may overlap it.
    // Unpacking a register with itself repeats each sample, one copy per channel.
    if (W == 2) {
        const __m128i v = Load(in);
        const __m128i lo = _mm_unpacklo_epi16(v, v), hi = _mm_unpackhi_epi16(v, v);
        Store(out + (Backward ? 16 : 0), Backward ? hi : lo);
        Store(out + (Backward ? 0 : 16), Backward ? lo : hi);
    } else {
        const __m128i v0 = Load(in), v1 = Load(in + 16);
        const __m128i q[4] = {_mm_unpacklo_epi32(v0, v0), _mm_unpackhi_epi32(v0, v0), _mm_unpacklo_epi32(v1, v1),
                              _mm_unpackhi_epi32(v1, v1)};
        for (int j = 0; j < 4; ++j) {
            const int k = Backward ? 3 - j : j;
            Store(out + 16 * k, q[k]);
        }
    }
}

template <int W>
void ReplicateSteps(unsigned char* out, const unsigned char* in, int32_t steps, bool backward)
{
    if (!backward) {
        for (int32_t i = 0; i < steps; ++i)
            ReplicateStep<W, false>(out + 16 * W * static_cast<int64_t>(i), in + 8 * W * static_cast<int64_t>(i));
        return;
    }
    // Output is twice as large as input, so expanding in place must start at the end. At width 2,
    // step 0 writes bytes 0 to 31, and bytes 16 to 31 are the input of step 1, which has therefore
    // to be finished first.
    for (int32_t i = steps - 1; i >= 0; --i)
        ReplicateStep<W, true>(out + 16 * W * static_cast<int64_t>(i), in + 8 * W * static_cast<int64_t>(i));
}

void Replicate(void* record)
{
    auto* r = static_cast<SoundLoopsMixContext*>(record);
    const int32_t w = r->mWidth;
    if (r->mChannelCount != 2 || !Aligned16(r->mDestination) || (w != 2 && w != 4))
        return;
    // The count is rounded down to whole groups of eight and reported as such. A negative mMode
    // selects the backward order.
    const int32_t steps = r->mFrameCount > 0 ? r->mFrameCount / 8 : 0;
    r->mProcessed = steps * 8;
    auto* out = static_cast<unsigned char*>(r->mDestination);
    auto* in = static_cast<const unsigned char*>(r->mSource);
    if (w == 2)
        ReplicateSteps<2>(out, in, steps, r->mMode < 0);
    else
        ReplicateSteps<4>(out, in, steps, r->mMode < 0);
}

template <bool Float, bool Swapped>
void Measure(void* record)
{
    auto* r = static_cast<SoundLoopsMeterContext*>(record);
    constexpr int kVectorBytes = Float ? 32 : 16;
    const auto* data = static_cast<const unsigned char*>(r->mData);
    // Either count being zero or negative makes rows zero, so no data is read, the totals stay
    // empty and mEnd equals mData.
    const int rows = r->mRowCount > 0 && r->mVectorsPerRow > 0 ? r->mRowCount : 0;
    const int64_t count = static_cast<int64_t>(rows) * (rows ? r->mVectorsPerRow : 0);
    const int lastBytes = LastVectorBytes(kVectorBytes, r->mStride);
    __m128 peak0 = _mm_setzero_ps(), peak1 = _mm_setzero_ps(), sq0 = _mm_setzero_ps(), sq1 = _mm_setzero_ps();
    // Both extremes start from zero, so the smallest is never above zero and the largest never
    // below it, even for a signal that stays on one side.
    __m128i lo = _mm_setzero_si128(), hi = _mm_setzero_si128();
    // The sign mask clears the top bit to give absolute values. The clip level is the largest
    // float below 1, so the strict comparison counts 1.0 and above but not the level itself.
    const __m128 sign = _mm_set1_ps(-0.0f), clipLevel = _mm_set1_ps(0.99999994f);
    const __m128i top = _mm_set1_epi16(32767), bottom = _mm_set1_epi16(-32768);
    MeterTotals totals;
    int64_t index = 0;
    const unsigned char* p = data;
    for (int row = 0; row < rows; ++row) {
        // Counters are 16 bits wide and gain at most one per lane and vector, so they restart in
        // each row and are handed over at its end. A row of more than 32767 vectors would wrap
        // them.
        __m128i clips = _mm_setzero_si128();
        for (int v = 0; v < r->mVectorsPerRow; ++v, ++index, p += r->mStride) {
            alignas(16) unsigned char part[32];
            const unsigned char* at = p;
            // Only the very last vector of the last row may be short. Its valid bytes are copied
            // over zeros, so nothing beyond them is read, and the zero lanes add nothing to peaks,
            // squares or clip counts.
            if (index + 1 == count && lastBytes < kVectorBytes) {
                std::memset(part, 0, sizeof part);
                std::memcpy(part, p, lastBytes);
                at = part;
            }
            if constexpr (Float) {
                const __m128 x0 = _mm_loadu_ps(reinterpret_cast<const float*>(at));
                const __m128 x1 = _mm_loadu_ps(reinterpret_cast<const float*>(at + 16));
                const __m128 a0 = _mm_andnot_ps(sign, x0), a1 = _mm_andnot_ps(sign, x1);
                peak0 = _mm_max_ps(peak0, a0);
                peak1 = _mm_max_ps(peak1, a1);
                const __m128i c0 = _mm_castps_si128(_mm_cmpgt_ps(a0, clipLevel));
                const __m128i c1 = _mm_castps_si128(_mm_cmpgt_ps(a1, clipLevel));
                // All-ones lanes are -1: subtracting them counts.
                clips = _mm_sub_epi16(clips, _mm_packs_epi32(c0, c1));
                sq0 = _mm_add_ps(sq0, _mm_mul_ps(x0, x0));
                sq1 = _mm_add_ps(sq1, _mm_mul_ps(x1, x1));
            } else {
                __m128i x = Load(at);
                if (Swapped)
                    x = Swap16(x);
                lo = _mm_min_epi16(lo, x);
                hi = _mm_max_epi16(hi, x);
                clips = _mm_sub_epi16(clips, _mm_or_si128(_mm_cmpeq_epi16(x, top), _mm_cmpeq_epi16(x, bottom)));
                // Unpacking a sample with itself puts it in the upper half of a 32-bit lane, and
                // the arithmetic shift brings it down sign-extended. Squares are summed in raw
                // sample units, not scaled to 1.
                const __m128 f0 = _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(x, x), 16));
                const __m128 f1 = _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpackhi_epi16(x, x), 16));
                sq0 = _mm_add_ps(sq0, _mm_mul_ps(f0, f0));
                sq1 = _mm_add_ps(sq1, _mm_mul_ps(f1, f1));
            }
        }
        alignas(16) int16_t laneClips[8];
        Store(laneClips, clips);
        totals.EndRow(r->mChannelCount, laneClips);
    }
    // Entry i of these arrays belongs to the i-th sample of every vector, for squares, peaks and
    // clip counts alike, so sq0 must fill the lower four and sq1 the upper four.
    alignas(16) float squares[8];
    _mm_storeu_ps(squares, sq0);
    _mm_storeu_ps(squares + 4, sq1);
    if constexpr (Float) {
        alignas(16) float peaks[8];
        _mm_storeu_ps(peaks, peak0);
        _mm_storeu_ps(peaks + 4, peak1);
        FinishFloat(r, peaks, squares, totals);
    } else {
        alignas(16) int16_t smallest[8], largest[8];
        Store(smallest, lo);
        Store(largest, hi);
        FinishShort(r, smallest, largest, squares, totals);
    }
    r->mEnd = data + count * r->mStride;
}

}  // namespace

// Kernels are found by position, so the order is part of the interface. The measuring forms
// repeat: entries 4 and 5 share the float code, 6 and 8 the native 16-bit code, 7 and 9 the
// byte-swapped one.
const SoundLoopsKernel kSoundLoopsChannelSSE2[10] = {
    &Deinterleave,          &Interleave,           &Mixdown,
    &Replicate,             &Measure<true, false>, &Measure<true, false>,
    &Measure<false, false>, &Measure<false, true>, &Measure<false, false>,
    &Measure<false, true>,
};
