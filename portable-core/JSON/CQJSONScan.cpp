/*
 * Measures how many string bytes can be taken in bulk, and sizes the multi-byte sequences that
 * stop such a run. The vector and scalar scans must agree on which bytes are plain, so a change to
 * one test needs the same change in the other. No state is kept between calls.
 */
#include "portable-core/JSON/CQJSONScan.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

inline bool IsPlain(unsigned char c)
{
    return c >= 0x20 && c < 0x80 && c != '"' && c != '\\';
}

} // namespace

size_t CQJSONPlainRunLengthScalar(const unsigned char* p, const unsigned char* end)
{
    const unsigned char* q = p;
    while (q < end && IsPlain(*q))
        ++q;
    return static_cast<size_t>(q - p);
}

size_t CQJSONPlainRunLength(const unsigned char* p, const unsigned char* end)
{
#if defined(__SSE2__)
    const unsigned char* q = p;
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    // As signed bytes, both those below 0x20 and those from 0x80 up (negative)
    // are less than 0x20.
    const __m128i space = _mm_set1_epi8(0x20);
    while (end - q >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
        const __m128i special = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)),
                                             _mm_cmpgt_epi8(space, bytes));
        const int mask = _mm_movemask_epi8(special);
        // Bit i stands for byte i, so the lowest set bit is the first special byte: mask 0x28
        // gives 3 more plain bytes.
        if (mask != 0)
            return static_cast<size_t>(q - p) + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
        q += 16;
    }
    // Fewer than 16 bytes remain; another full load would read past end.
    return static_cast<size_t>(q - p) + CQJSONPlainRunLengthScalar(q, end);
#else
    return CQJSONPlainRunLengthScalar(p, end);
#endif
}

size_t CQJSONSequenceLengthByShape(const unsigned char* s, const unsigned char* end)
{
    // Read without a check, so s must lie before end.
    const unsigned char lead = *s;
    size_t n = 0;
    if ((lead & 0xE0) == 0xC0)
        n = 2;
    else if ((lead & 0xF0) == 0xE0)
        n = 3;
    else if ((lead & 0xF8) == 0xF0)
        n = 4;
    else
        return 0;
    if (static_cast<size_t>(end - s) < n)
        return 0;
    for (size_t k = 1; k < n; ++k)
        if ((s[k] & 0xC0) != 0x80)
            return 0;
    // One continuation byte too many rejects the whole sequence: C3 A9 80 gives 0, not 2.
    if (s + n < end && (s[n] & 0xC0) == 0x80)
        return 0;
    return n;
}
