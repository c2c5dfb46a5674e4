// The scalar reference of the fixed BT.601 rows of the 4:2:2 planar, RGB
// 5-6-5 and packed 4:2:2 kernels: the oracle of every SIMD variant and the
// tail that finishes their last columns. Luma past the region's last column
// (the second column of a half-size block) repeats the last one.
#include <algorithm>

#include "portable-core/imageconversion/kernels/FixedRGBRows.h"
#include "portable-core/imageconversion/kernels/QVFixedYUVToRGB.h"
#include "portable-core/imageconversion/kernels/Rows420ToRGB32.h"

namespace {

using namespace QVFixedYUVToRGB;

// Output width of the half-size rows: an odd last column still makes a pixel, so 5 source columns
// give 3.
inline int32_t HalfUp(int32_t value) { return (value + 1) >> 1; }

// Channel forms of a sum.
struct Plain {
    static uint8_t Of(int32_t sum) { return Channel(sum); }
};
struct Even {
    // The shift comes before the doubling, which drops the low bit: a sum of 6399 gives 99 and
    // then 198, where the plain form gives 199. A sum of 8192 doubles to 256 and is clamped to
    // 255.
    static uint8_t Of(int32_t sum) { return Clamp255(2 * (sum >> 6)); }
};

struct RGB {
    uint8_t r, g, b;
};

template <class Form>
inline RGB Convert(uint8_t y, const ChromaTerms& c)
{
    const int32_t luma = LumaTerm(y);
    return {Form::Of(luma + c.r), Form::Of(luma + c.g), Form::Of(luma + c.b)};
}

inline RGB BlendRows(uint8_t yA, const ChromaTerms& cA, uint8_t yB, const ChromaTerms& cB)
{
    // Each row's luma joins its own chroma, and the sums go into the blend unclamped.
    const int32_t a = LumaTerm(yA);
    const int32_t b = LumaTerm(yB);
    return {BlendChannel(a + cA.r, b + cB.r), BlendChannel(a + cA.g, b + cB.g), BlendChannel(a + cA.b, b + cB.b)};
}

// Destination forms: 32-bit pixels in an order, or RGB 5-6-5 words.
template <int Order>
struct To32 {
    static void Put(uint8_t* row, int32_t x, const RGB& p, uint8_t alpha)
    {
        uint8_t* out = row + 4 * x;
        if constexpr (Order == kQVOrderARGB) {
            out[0] = alpha, out[1] = p.r, out[2] = p.g, out[3] = p.b;
        } else if constexpr (Order == kQVOrderBGRA) {
            out[0] = p.b, out[1] = p.g, out[2] = p.r, out[3] = alpha;
        } else {
            out[0] = p.r, out[1] = p.g, out[2] = p.b, out[3] = alpha;
        }
    }
};
struct To565 {
    static void Put(uint8_t* row, int32_t x, const RGB& p, uint8_t)
    {
        // Red 255, green 128 and blue 8 give 0xF800 | 0x0400 | 0x0001 = 0xFC01. The word is
        // written byte by byte, low byte first, so the layout in memory does not depend on the
        // host.
        const uint32_t word = ((p.r & 0xF8u) << 8) | ((p.g & 0xFCu) << 3) | (p.b >> 3);
        row[2 * x] = static_cast<uint8_t>(word);
        row[2 * x + 1] = static_cast<uint8_t>(word >> 8);
    }
};

template <class Form, class Out>
void PlanarRow(const FixedRGBRowArgs& a, int32_t begin)
{
    for (int32_t x = begin; x < a.width; ++x)
        Out::Put(a.d[0], x, Convert<Form>(a.s[0][x], MakeChromaTerms(a.s[1][x >> 1], a.s[2][x >> 1])), a.alpha);
}

template <class Out>
void PlanarDeint(const FixedRGBRowArgs& a, int32_t begin)
{
    for (int32_t x = begin; x < a.width; ++x) {
        const RGB p = BlendRows(a.s[0][x], MakeChromaTerms(a.s[2][x >> 1], a.s[4][x >> 1]), a.s[1][x],
                                MakeChromaTerms(a.s[3][x >> 1], a.s[5][x >> 1]));
        // Both lines of the pair receive the same blended pixel.
        Out::Put(a.d[0], x, p, a.alpha);
        Out::Put(a.d[1], x, p, a.alpha);
    }
}

void OneFourth565(const FixedRGBRowArgs& a, int32_t begin)
{
    // begin counts source columns and x output pixels. At width 37, after 32 converted columns, x
    // runs from 16 to 18; for x = 18 both left and right are held at column 36.
    for (int32_t x = begin >> 1; x < HalfUp(a.width); ++x) {
        const int32_t left = std::min(2 * x, a.width - 1);
        const int32_t right = std::min(2 * x + 1, a.width - 1);
        // The order of the rounded means is part of the result. Columns (0, 1) and (0, 0) average
        // to 1 and 0, then to 1, while one rounded mean of the four samples would be 0.
        const uint8_t luma =
            Average(Average(a.s[0][left], a.s[1][left]), Average(a.s[0][right], a.s[1][right]));
        const ChromaTerms c = MakeChromaTerms(Average(a.s[2][x], a.s[3][x]), Average(a.s[4][x], a.s[5][x]));
        To565::Put(a.d[0], x, Convert<Plain>(luma, c), 0);
    }
}

void HalfWidth565(const FixedRGBRowArgs& a, int32_t begin)
{
    for (int32_t x = begin >> 1; x < HalfUp(a.width); ++x) {
        const uint8_t luma = Average(a.s[0][std::min(2 * x, a.width - 1)], a.s[0][std::min(2 * x + 1, a.width - 1)]);
        To565::Put(a.d[0], x, Convert<Plain>(luma, MakeChromaTerms(a.s[1][x], a.s[2][x])), 0);
    }
}

// Byte positions in a packed 4:2:2 element: left luma, Cb, right luma, Cr.
struct YUYV {
    static constexpr int y0 = 0, u = 1, y1 = 2, v = 3;
};
struct UYVY {
    static constexpr int y0 = 1, u = 0, y1 = 3, v = 2;
};

// A source byte of a packed row, or the rounded-up mean of two rows' bytes.
struct OneRow {
    static uint8_t At(const FixedRGBRowArgs& a, int32_t i) { return a.s[0][i]; }
};
struct TwoRows {
    static uint8_t At(const FixedRGBRowArgs& a, int32_t i) { return Average(a.s[0][i], a.s[1][i]); }
};

template <class Layout, class Rows, class Form, class Out>
void PackedRow(const FixedRGBRowArgs& a, int32_t begin)
{
    // begin must be even, since 2 * x has to land on the first byte of a 4-byte element; x = 6
    // starts at byte 12. With an odd width the last element is still read for both chroma bytes,
    // so at width 5 the row must hold 12 bytes.
    for (int32_t x = begin; x < a.width; x += 2) {
        const int32_t e = 2 * x;
        const ChromaTerms c = MakeChromaTerms(Rows::At(a, e + Layout::u), Rows::At(a, e + Layout::v));
        Out::Put(a.d[0], x, Convert<Form>(Rows::At(a, e + Layout::y0), c), a.alpha);
        // An odd width ends on the left pixel of an element; writing its partner would run past
        // the destination's last column.
        if (x + 1 < a.width)
            Out::Put(a.d[0], x + 1, Convert<Form>(Rows::At(a, e + Layout::y1), c), a.alpha);
    }
}

}  // namespace

// Indexed directly by QVFixedRGBKind, so the entries must stay in the order of the enum, as must
// those of the SIMD sets.
const FixedRGBReferenceRow kFixedRGBReferenceRows[kFixedRGBKindCount] = {
    &PlanarRow<Even, To32<kQVOrderARGB>>,
    &PlanarRow<Even, To32<kQVOrderBGRA>>,
    &PlanarRow<Even, To32<kQVOrderRGBA>>,
    &PlanarDeint<To32<kQVOrderARGB>>,
    &PlanarDeint<To32<kQVOrderBGRA>>,
    &PlanarDeint<To32<kQVOrderRGBA>>,
    &PlanarRow<Plain, To565>,
    &PlanarDeint<To565>,
    &OneFourth565,
    &HalfWidth565,
    &PackedRow<YUYV, OneRow, Plain, To32<kQVOrderARGB>>,
    &PackedRow<YUYV, OneRow, Plain, To32<kQVOrderBGRA>>,
    &PackedRow<YUYV, OneRow, Plain, To32<kQVOrderRGBA>>,
    &PackedRow<UYVY, OneRow, Plain, To32<kQVOrderARGB>>,
    &PackedRow<UYVY, OneRow, Plain, To32<kQVOrderBGRA>>,
    &PackedRow<UYVY, OneRow, Plain, To32<kQVOrderRGBA>>,
    &PackedRow<UYVY, OneRow, Plain, To565>,
    &PackedRow<UYVY, TwoRows, Even, To32<kQVOrderARGB>>,
    &PackedRow<UYVY, TwoRows, Even, To32<kQVOrderBGRA>>,
    &PackedRow<UYVY, TwoRows, Even, To32<kQVOrderRGBA>>,
    &PackedRow<UYVY, TwoRows, Even, To565>,
};
