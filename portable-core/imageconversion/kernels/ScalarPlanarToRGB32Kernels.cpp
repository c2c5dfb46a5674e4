// Planar YUV 4:2:0 and 4:2:2 to 32-bit RGB, one pixel at a time in double
// precision: the portable fallback the registry lists after the vector
// kernels. Every column and row of the region is converted (an odd last
// column uses the chroma sample it starts, an odd last 4:2:0 row its own
// chroma row), each chroma plane steps by its own stride, and the alpha byte
// is the source's alpha level as in the vector kernels: with alpha 0 the
// same conversion would come out transparent wherever the processor falls
// back to these kernels.
#include <cstdint>

#include "portable-core/imageconversion/kernels/Convert420PlanarToRGB32.h"
#include "portable-core/imageconversion/kernels/QVBaseUnitKernels.h"
#include "portable-core/imageconversion/kernels/QVKernelFrame.h"

namespace {

uint8_t ToByte(double value)
{
    // Truncation toward zero, then clamping.
    const int64_t whole = static_cast<int64_t>(value);
    return static_cast<uint8_t>(whole < 0 ? 0 : whole > 255 ? 255 : whole);
}

// Byte positions of R, G, B and alpha in a pixel of each order.
struct ByteOrder {
    int r, g, b, a;
};
constexpr ByteOrder kOrders[kQVOrderCount] = {{1, 2, 3, 0}, {2, 1, 0, 3}, {0, 1, 2, 3}};

void ConvertPlanarToRGB32(QVKernelContext* context, int chromaRowShift, QVRGB32Order order)
{
    const QVKernelFrame source = QVKernelFrame::ForSource(*context->mSource);
    const QVKernelFrame dest = QVKernelFrame::ForDestination(*context->mDest);
    const ByteOrder bytes = kOrders[order];
    const uint8_t alpha = GetRGB32AlphaByte(*context->mSource);
    const int32_t width = source.mHeight > 0 ? source.mWidth : 0;
    for (int32_t r = 0; r < source.mHeight && width > 0; ++r) {
        const uint8_t* luma = source.mPlanes[0] + r * source.mStrides[0];
        const int32_t chromaRow = r >> chromaRowShift;
        const uint8_t* cb = source.mPlanes[1] + chromaRow * source.mStrides[1];
        const uint8_t* cr = source.mPlanes[2] + chromaRow * source.mStrides[2];
        uint8_t* out = dest.mPlanes[0] + r * dest.mStrides[0];
        for (int32_t x = 0; x < width; x += 2) {
            // Chroma products once per sample pair, for both of its pixels.
            const double u = cb[x / 2] - 128.0;
            const double v = cr[x / 2] - 128.0;
            const double red = 1.596 * v;
            const double green = -0.391 * u + -0.813 * v;
            const double blue = 2.018 * u;
            for (int32_t i = x; i < x + 2 && i < width; ++i) {
                const double y = (luma[i] - 16.0) * 1.164;
                uint8_t* pixel = out + 4 * i;
                pixel[bytes.r] = ToByte(y + red);
                pixel[bytes.g] = ToByte(y + green);
                pixel[bytes.b] = ToByte(y + blue);
                pixel[bytes.a] = alpha;
            }
        }
    }
    context->mStatus = kQVStatusDone;
}

}  // namespace

void Scalar_420Planar_ARGB(QVKernelContext* c) { ConvertPlanarToRGB32(c, 1, kQVOrderARGB); }
void Scalar_420Planar_BGRA(QVKernelContext* c) { ConvertPlanarToRGB32(c, 1, kQVOrderBGRA); }
void Scalar_420Planar_RGBA(QVKernelContext* c) { ConvertPlanarToRGB32(c, 1, kQVOrderRGBA); }
void Scalar_422Planar_ARGB(QVKernelContext* c) { ConvertPlanarToRGB32(c, 0, kQVOrderARGB); }
void Scalar_422Planar_BGRA(QVKernelContext* c) { ConvertPlanarToRGB32(c, 0, kQVOrderBGRA); }
void Scalar_422Planar_RGBA(QVKernelContext* c) { ConvertPlanarToRGB32(c, 0, kQVOrderRGBA); }
