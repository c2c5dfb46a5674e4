#include "platform/posix/PosixStreamingCopy.h"

#include <cstring>

#if defined(__AVX2__)
#include <immintrin.h>

// Plain bytes up to the destination's first 32-byte boundary, 128 bytes a
// step in aligned streaming stores, the rest plain.
void PosixCopyStreamingAVX2(uint8_t* destination, const uint8_t* source, size_t count)
{
    const size_t head = (32 - (reinterpret_cast<uintptr_t>(destination) & 31)) & 31;
    std::memcpy(destination, source, head);
    destination += head;
    source += head;
    count -= head;
    for (; count >= 128; count -= 128, destination += 128, source += 128) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + 32));
        const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + 64));
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + 96));
        _mm256_stream_si256(reinterpret_cast<__m256i*>(destination), a);
        _mm256_stream_si256(reinterpret_cast<__m256i*>(destination + 32), b);
        _mm256_stream_si256(reinterpret_cast<__m256i*>(destination + 64), c);
        _mm256_stream_si256(reinterpret_cast<__m256i*>(destination + 96), d);
    }
    for (; count >= 32; count -= 32, destination += 32, source += 32)
        _mm256_stream_si256(reinterpret_cast<__m256i*>(destination),
                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source)));
    std::memcpy(destination, source, count);
    // Upper halves left in use would slow every legacy SSE instruction this
    // thread runs afterwards.
    _mm256_zeroupper();
}
#else
void PosixCopyStreamingAVX2(uint8_t* destination, const uint8_t* source, size_t count)
{
    std::memcpy(destination, source, count);
}
#endif
