// The scalar reference of the 4:2:0 planar to 32-bit RGB rows: the oracle of
// every SIMD variant and the tail that finishes their last columns.
#include "portable-core/imageconversion/kernels/QVFixedYUVToRGB.h"
#include "portable-core/imageconversion/kernels/Rows420ToRGB32.h"

namespace {

using namespace QVFixedYUVToRGB;

// Converts a row pair one pixel at a time in scalar arithmetic. Each shape function makes the
// chroma terms for an output column, adds them to a luma term and narrows the sums to bytes, and
// PutPixel lays those out in the order fixed by the template argument. No state is kept between
// calls, and the table at the end publishes the instantiations by shape and order.
template <int Order>
void PutPixel(uint8_t* out, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    if constexpr (Order == kQVOrderARGB) {
        out[0] = a;
        out[1] = r;
        out[2] = g;
        out[3] = b;
    } else if constexpr (Order == kQVOrderBGRA) {
        out[0] = b;
        out[1] = g;
        out[2] = r;
        out[3] = a;
    } else {
        out[0] = r;
        out[1] = g;
        out[2] = b;
        out[3] = a;
    }
}

template <int Order>
void PutConverted(uint8_t* out, int32_t luma, const ChromaTerms& c, uint8_t alpha)
{
    PutPixel<Order>(out, Channel(luma + c.r), Channel(luma + c.g), Channel(luma + c.b), alpha);
}

template <int Order>
int32_t Full(const Rows420ToRGB32Args& a)
{
    for (int32_t x = 0; x < a.width; ++x) {
        // Two columns share a chroma sample: columns 6 and 7 both read sample 3, and a width of 5
        // reads samples 0 to 2.
        const ChromaTerms c = MakeChromaTerms(a.u[x >> 1], a.v[x >> 1]);
        PutConverted<Order>(a.d0 + 4 * x, LumaTerm(a.y0[x]), c, a.alpha);
        // For an odd last row, where y1 == y0 and d1 == d0, this rewrites the same bytes.
        PutConverted<Order>(a.d1 + 4 * x, LumaTerm(a.y1[x]), c, a.alpha);
    }
    return a.width;
}

template <int Order>
int32_t Deint(const Rows420ToRGB32Args& a)
{
    for (int32_t x = 0; x < a.width; ++x) {
        const ChromaTerms c = MakeChromaTerms(a.u[x >> 1], a.v[x >> 1]);
        const int32_t top = LumaTerm(a.y0[x]);
        const int32_t bottom = LumaTerm(a.y1[x]);
        const uint8_t r = BlendChannel(top + c.r, bottom + c.r);
        const uint8_t g = BlendChannel(top + c.g, bottom + c.g);
        const uint8_t b = BlendChannel(top + c.b, bottom + c.b);
        PutPixel<Order>(a.d0 + 4 * x, r, g, b, a.alpha);
        PutPixel<Order>(a.d1 + 4 * x, r, g, b, a.alpha);
    }
    return a.width;
}

// Output pixel j averages source columns 2j and 2j + 1; a last odd column
// pairs with itself.
inline uint8_t PairAverage(const uint8_t* row, int32_t j, int32_t width)
{
    // With width 5 and j = 2 the right neighbour would be column 5, past the row, so column 4 is
    // used twice.
    const int32_t right = 2 * j + 1 < width ? 2 * j + 1 : 2 * j;
    return Average(row[2 * j], row[right]);
}

template <int Order>
int32_t HalfWidth(const Rows420ToRGB32Args& a)
{
    // Rounds the pixel count up: width 5 writes 3 pixels.
    for (int32_t j = 0; 2 * j < a.width; ++j) {
        const ChromaTerms c = MakeChromaTerms(a.u[j], a.v[j]);
        PutConverted<Order>(a.d0 + 4 * j, LumaTerm(PairAverage(a.y0, j, a.width)), c, a.alpha);
        PutConverted<Order>(a.d1 + 4 * j, LumaTerm(PairAverage(a.y1, j, a.width)), c, a.alpha);
    }
    // Counts source columns, not the pixels written.
    return a.width;
}

template <int Order>
int32_t OneFourth(const Rows420ToRGB32Args& a)
{
    for (int32_t j = 0; 2 * j < a.width; ++j) {
        const ChromaTerms c = MakeChromaTerms(a.u[j], a.v[j]);
        // Averages across first, then down; each step rounds separately, so the SIMD rows must
        // keep both steps to match.
        const uint8_t luma = Average(PairAverage(a.y0, j, a.width), PairAverage(a.y1, j, a.width));
        PutConverted<Order>(a.d0 + 4 * j, LumaTerm(luma), c, a.alpha);
    }
    return a.width;
}

}  // namespace

// Rows follow QV420Shape and columns QVRGB32Order, since the enum values are the indices.
const Rows420ToRGB32Set kRows420ToRGB32Reference = {
    "Reference",
    {{&Full<kQVOrderARGB>, &Full<kQVOrderBGRA>, &Full<kQVOrderRGBA>},
     {&Deint<kQVOrderARGB>, &Deint<kQVOrderBGRA>, &Deint<kQVOrderRGBA>},
     {&HalfWidth<kQVOrderARGB>, &HalfWidth<kQVOrderBGRA>, &HalfWidth<kQVOrderRGBA>},
     {&OneFourth<kQVOrderARGB>, &OneFourth<kQVOrderBGRA>, &OneFourth<kQVOrderRGBA>}},
};
