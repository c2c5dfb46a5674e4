// The SSSE3 form of the scanners. Per 32-byte block: two aligned loads (the
// block's second half and the 16 bytes after it; the first half is the
// previous block's read-ahead), a pre-test on every third byte for the fixed
// patterns, the exact test of all 32 start positions from the block shifted
// by one, two (three) bytes, and the sum of the matching positions' codes.
// Only a block with two or more matches is scanned byte by byte.
#include "portable-core/decoderkernels/syncsearch/SyncSearchKernels.h"
#include "portable-core/decoderkernels/syncsearch/SyncSearchWindow.h"

#include <tmmintrin.h>

namespace {

alignas(16) constexpr uint8_t kPreTestMaskFE[16] = {0xFE, 0, 0, 0xFE, 0, 0, 0xFE, 0, 0, 0xFE, 0, 0, 0xFE, 0, 0, 0xFE};
alignas(16) constexpr uint8_t kPreTestMaskFC[16] = {0xFC, 0, 0, 0xFC, 0, 0, 0xFC, 0, 0, 0xFC, 0, 0, 0xFC, 0, 0, 0xFC};
// The lanes that the pre-test inspects, as bits of a byte mask: 0, 3, 6, 9, 12, 15.
constexpr int kPreTestLanes = 0x9249;
alignas(16) constexpr uint8_t kPositionCodes[32] = {
    0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F,
    0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};

inline __m128i Load(const uint8_t* p)
{
    return _mm_load_si128(reinterpret_cast<const __m128i*>(p));
}

template <SyncSearchKind Kind>
constexpr bool kHasPreTest = Kind == SyncSearchKind::StartCode || Kind == SyncSearchKind::StartCodeOrEscape ||
                             Kind == SyncSearchKind::Escapable;

// The expected bytes of a pattern and the mask of its third byte, one per lane.
struct PatternVectors {
    __m128i first, second, third, fourth, thirdMask;
};

template <SyncSearchKind Kind>
inline PatternVectors MakePatternVectors(uint32_t pattern)
{
    PatternVectors v;
    v.thirdMask = _mm_set1_epi8(char(0xFF));
    v.fourth = _mm_setzero_si128();
    if constexpr (Kind == SyncSearchKind::Pattern3) {
        v.first = _mm_set1_epi8(char(pattern >> 16));
        v.second = _mm_set1_epi8(char(pattern >> 8));
        v.third = _mm_set1_epi8(char(pattern));
    } else if constexpr (Kind == SyncSearchKind::Pattern4) {
        v.first = _mm_set1_epi8(char(pattern >> 24));
        v.second = _mm_set1_epi8(char(pattern >> 16));
        v.third = _mm_set1_epi8(char(pattern >> 8));
        v.fourth = _mm_set1_epi8(char(pattern));
    } else {
        v.first = _mm_setzero_si128();
        v.second = _mm_setzero_si128();
        v.third = _mm_set1_epi8(Kind == SyncSearchKind::Escapable ? 0x00 : 0x01);
        if constexpr (Kind == SyncSearchKind::StartCodeOrEscape)
            v.thirdMask = _mm_set1_epi8(char(0xFD));
        else if constexpr (Kind == SyncSearchKind::Escapable)
            v.thirdMask = _mm_set1_epi8(char(0xFC));
    }
    return v;
}

// 0xFF in lane i when a match starts at byte i of lo (bytes past 15 from hi).
template <SyncSearchKind Kind>
inline __m128i MatchLanes(__m128i lo, __m128i hi, const PatternVectors& v)
{
    __m128i third = _mm_alignr_epi8(hi, lo, 2);
    if constexpr (Kind == SyncSearchKind::StartCodeOrEscape || Kind == SyncSearchKind::Escapable)
        third = _mm_and_si128(third, v.thirdMask);
    __m128i differ = _mm_or_si128(_mm_xor_si128(lo, v.first), _mm_xor_si128(_mm_alignr_epi8(hi, lo, 1), v.second));
    differ = _mm_or_si128(differ, _mm_xor_si128(third, v.third));
    if constexpr (Kind == SyncSearchKind::Pattern4)
        differ = _mm_or_si128(differ, _mm_xor_si128(_mm_alignr_epi8(hi, lo, 3), v.fourth));
    return _mm_cmpeq_epi8(differ, _mm_setzero_si128());
}

template <SyncSearchKind Kind>
const uint8_t* ScanSSSE3(const uint8_t* buffer, int32_t blocks, uint32_t pattern)
{
    if (blocks <= 0)
        return nullptr;
    const PatternVectors v = MakePatternVectors<Kind>(pattern);
    const __m128i zero = _mm_setzero_si128();
    const __m128i preTestMask = Load(Kind == SyncSearchKind::StartCode ? kPreTestMaskFE : kPreTestMaskFC);
    const __m128i codesLow = Load(kPositionCodes);
    const __m128i codesHigh = Load(kPositionCodes + 16);

    __m128i first = Load(buffer);
    for (int32_t b = 0; b < blocks; ++b) {
        const uint8_t* block = buffer + int64_t(b) * 32;
        const __m128i second = Load(block + 16);
        const __m128i after = Load(block + 32);

        if constexpr (kHasPreTest<Kind>) {
            // A byte of every window of the block is inspected, and every byte
            // of a pattern passes its mask: no inspected byte passing means no match.
            const int passing =
                _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(first, preTestMask), zero)) |
                _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(second, preTestMask), zero));
            if ((passing & kPreTestLanes) == 0) {
                first = after;
                continue;
            }
        }

        // Codes 0x20 + i of the matching positions, summed: 0 is none, below
        // 64 exactly one (at sum - 32), 65 or more two or more.
        const __m128i codes = _mm_add_epi64(
            _mm_sad_epu8(_mm_and_si128(MatchLanes<Kind>(first, second, v), codesLow), zero),
            _mm_sad_epu8(_mm_and_si128(MatchLanes<Kind>(second, after, v), codesHigh), zero));
        const int sum = _mm_cvtsi128_si32(codes) + _mm_extract_epi16(codes, 4);
        if (sum != 0) {
            if (sum < 64)
                return block + (sum - 32);
            uint32_t window = SyncSearchWindowAt<Kind>(block);
            for (int i = 0; i < 32; ++i) {
                if (SyncSearchWindowMatches<Kind>(window, pattern))
                    return block + i;
                window = SyncSearchNextWindow<Kind>(window, block[i + kSyncSearchWindowBytes<Kind>]);
            }
            return nullptr;
        }
        first = after;
    }
    return nullptr;
}

} // namespace

const SyncSearchKernelSet kSyncSearchSSSE3 = {
    ScanSSSE3<SyncSearchKind::StartCode>,
    ScanSSSE3<SyncSearchKind::StartCodeOrEscape>,
    ScanSSSE3<SyncSearchKind::Escapable>,
    ScanSSSE3<SyncSearchKind::Pattern3>,
    ScanSSSE3<SyncSearchKind::Pattern4>,
};
