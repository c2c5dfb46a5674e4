/*
 * Copies bytes by one of three ways: plain for short counts, otherwise the AVX2 or the SSE2
 * streaming loop, as the processor allows. Streaming stores are weakly ordered, so a caller ends
 * its batch of copies with PosixStreamingCopiesDone before another thread reads the destination.
 */
#include "platform/posix/PosixStreamingCopy.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#if defined(__SSE2__)
// Plain bytes up to the destination's first 16-byte boundary, 64 bytes a
// step in aligned streaming stores, the rest plain.
void PosixCopyStreamingSSE2(uint8_t* destination, const uint8_t* source, size_t count)
{
    // An address ending in 5 gives a head of 11; an aligned one gives 16, which the outer mask
    // turns into 0. The count must be at least the head, or the subtraction below wraps.
    const size_t head = (16 - (reinterpret_cast<uintptr_t>(destination) & 15)) & 15;
    std::memcpy(destination, source, head);
    destination += head;
    source += head;
    count -= head;
    for (; count >= 64; count -= 64, destination += 64, source += 64) {
        // Only the destination is aligned by the head, so the source needs unaligned loads. The
        // streaming stores fault on an unaligned address.
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + 32));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + 48));
        _mm_stream_si128(reinterpret_cast<__m128i*>(destination), a);
        _mm_stream_si128(reinterpret_cast<__m128i*>(destination + 16), b);
        _mm_stream_si128(reinterpret_cast<__m128i*>(destination + 32), c);
        _mm_stream_si128(reinterpret_cast<__m128i*>(destination + 48), d);
    }
    for (; count >= 16; count -= 16, destination += 16, source += 16)
        _mm_stream_si128(reinterpret_cast<__m128i*>(destination),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(source)));
    // Fewer than 16 bytes are left. With a count of 300 and a head of 11, 289 remain: four steps
    // of 64, two of 16, then 1 byte here.
    std::memcpy(destination, source, count);
}
#else
void PosixCopyStreamingSSE2(uint8_t* destination, const uint8_t* source, size_t count)
{
    std::memcpy(destination, source, count);
}
#endif

bool PosixStreamingCopyHasAVX2()
{
#if defined(__x86_64__) || defined(__i386__)
    // The processor is asked once, on the first call; later calls read the stored answer.
    static const bool hasAVX2 = __builtin_cpu_supports("avx2");
    return hasAVX2;
#else
    return false;
#endif
}

void PosixCopyStreaming(uint8_t* destination, const uint8_t* source, size_t count)
{
    if (count < kPosixStreamingFrom)
        std::memcpy(destination, source, count);
    else if (PosixStreamingCopyHasAVX2())
        PosixCopyStreamingAVX2(destination, source, count);
    else
        PosixCopyStreamingSSE2(destination, source, count);
}

void PosixStreamingCopiesDone()
{
#if defined(__SSE2__)
    _mm_sfence();
#endif
}
