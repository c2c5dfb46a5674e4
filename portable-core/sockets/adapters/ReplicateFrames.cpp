#include "portable-core/sockets/adapters/ReplicateFrames.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "portable-core/sound/SoundLoopsRecords.h"
#include "portable-core/sound/SoundLoopsRunners.h"

namespace {

template <class T>
void TypedLoop(char* out, const char* in, int copies, Int64 first, Int64 count, bool backwards)
{
    T* d = reinterpret_cast<T*>(out);
    const T* s = reinterpret_cast<const T*>(in);
    if (!backwards) {
        if (copies == 2) {
            for (Int64 f = first; f < first + count; ++f)
                d[2 * f] = d[2 * f + 1] = s[f];
            return;
        }
        for (Int64 f = first; f < first + count; ++f)
            for (int c = 0; c < copies; ++c)
                d[f * copies + c] = s[f];
        return;
    }
    // Each sample is read before anything lands on it: frame f's copies lie
    // at or after f, and the frames below f are not written yet.
    for (Int64 f = first + count - 1; f >= first; --f) {
        const T v = s[f];
        for (int c = copies - 1; c >= 0; --c)
            d[f * copies + c] = v;
    }
}

// Frames [first, first + count) one by one; backwards from the last when asked.
void PlainLoop(char* out, const char* in, int bytes, int copies, Int64 first, Int64 count, bool backwards)
{
    if (count <= 0)
        return;
    switch (bytes) {
    case 2:
        return TypedLoop<uint16_t>(out, in, copies, first, count, backwards);
    case 4:
        return TypedLoop<uint32_t>(out, in, copies, first, count, backwards);
    case 8:
        return TypedLoop<uint64_t>(out, in, copies, first, count, backwards);
    default:
        break;
    }
    for (Int64 k = 0; k < count; ++k) {
        const Int64 f = backwards ? first + count - 1 - k : first + k;
        char sample[8];
        std::memcpy(sample, in + f * bytes, static_cast<size_t>(bytes));
        char* frame = out + f * bytes * copies;
        for (int c = copies - 1; c >= 0; --c)
            std::memcpy(frame + c * bytes, sample, static_cast<size_t>(bytes));
    }
}

// The kernel's frames of [0, count), at most 2^31 a call; 0 when it took none.
Int64 Kernel(void* out, const void* in, int bytes, int copies, Int64 count, int32_t direction)
{
    if ((bytes != 2 && bytes != 4) || count <= 0 || count > 0x7FFFFFFF)
        return 0;
    SoundLoopsMixContext record{out, in, static_cast<int32_t>(count), copies, direction, bytes, 0};
    SoundLoopsReplicate(&record);
    return std::clamp<Int64>(record.mProcessed, 0, count);
}

// Two copies of 2- or 4-byte samples forward in whole groups of 8 frames with
// unaligned stores: the frames the kernel refuses when the destination lies
// off its 16-byte boundary. The same bytes as the plain loop; 0 when it took none.
Int64 UnalignedPairs(char* out, const char* in, int bytes, int copies, Int64 count)
{
#if defined(__SSE2__)
    if (copies != 2 || (bytes != 2 && bytes != 4))
        return 0;
    const Int64 groups = count / 8;
    for (Int64 g = 0; g < groups; ++g, in += 8 * bytes, out += 16 * bytes) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        auto* d = reinterpret_cast<__m128i*>(out);
        if (bytes == 2) {
            _mm_storeu_si128(d, _mm_unpacklo_epi16(v, v));
            _mm_storeu_si128(d + 1, _mm_unpackhi_epi16(v, v));
        } else {
            const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16));
            _mm_storeu_si128(d, _mm_unpacklo_epi32(v, v));
            _mm_storeu_si128(d + 1, _mm_unpackhi_epi32(v, v));
            _mm_storeu_si128(d + 2, _mm_unpacklo_epi32(w, w));
            _mm_storeu_si128(d + 3, _mm_unpackhi_epi32(w, w));
        }
    }
    return groups * 8;
#else
    (void)out;
    (void)in;
    (void)bytes;
    (void)copies;
    (void)count;
    return 0;
#endif
}

} // namespace

Int64 ReplicateFrames(void* destination, const void* source, int bytesPerSample, int copies, const Int64& frames,
                      bool inPlace)
{
    if (!destination || !source || frames <= 0 || copies < 1 || bytesPerSample < 1 || bytesPerSample > 8)
        return 0;
    char* out = static_cast<char*>(destination);
    const char* in = static_cast<const char*>(source);
    if (!inPlace) {
        Int64 done = Kernel(out, in, bytesPerSample, copies, frames, 0);
        if (done == 0)
            done = UnalignedPairs(out, in, bytesPerSample, copies, frames);
        PlainLoop(out, in, bytesPerSample, copies, done, frames - done, false);
        return frames;
    }
    // The tail first, then the whole groups of 8, all from the back.
    const Int64 whole = frames / 8 * 8;
    PlainLoop(out, in, bytesPerSample, copies, whole, frames - whole, true);
    const Int64 done = Kernel(out, in, bytesPerSample, copies, whole, -1);
    // The kernel takes all the groups or none of them.
    if (done == 0)
        PlainLoop(out, in, bytesPerSample, copies, 0, whole, true);
    return frames;
}
