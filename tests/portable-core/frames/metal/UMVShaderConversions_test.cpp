// The conversion shader functions run through the shader blit on the
// software GPU, on both paths, against the colour model, the CPU converter
// and swscale, on smooth pictures (ramps of at most one code a sample).
extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "platform/metal/MTLCommandBuffer.h"
#include "platform/metal/MTLCommandQueue.h"
#include "platform/metal/MTLComputeCommandEncoder.h"
#include "platform/metal/MTLShaderFunctionRegistry.h"
#include "platform/metal/MTLTexture.h"
#include "platform/metal/testing/MTLSoftwareGPUTesting.h"
#include "portable-core/frames/conversion/CAbstractFrameConversionNodeFactory.h"
#include "portable-core/frames/conversion/CAbstractFrameConversionRunState.h"
#include "portable-core/frames/core/CAbstractFrameMappedLock.h"
#include "portable-core/frames/core/CAbstractSupportFactory.h"
#include "portable-core/frames/metal/CMetalCommandQueue.h"
#include "portable-core/frames/metal/CMetalCompletionHandler.h"
#include "portable-core/frames/metal/CMetalComputePipeline.h"
#include "portable-core/frames/metal/CMetalLibraryLoaderSet.h"
#include "portable-core/frames/metal/CMetalShaderConfig.h"
#include "portable-core/frames/metal/CMetalSpawningDeviceSet.h"
#include "portable-core/frames/metal/MetalSpanModifiers.h"
#include "portable-core/frames/metal/shaders/UMVFunctionVariant.h"
#include "portable-core/frames/metal/shaders/UMVShaderFunctions.h"
#include "portable-core/imageconversion/CImageConversionPars.h"
#include "portable-core/imageconversion/ImagePixelFormat.h"
#include "portable-core/imageconversion/PixelFormatMetal.h"
#include "portable-core/imageconversion/converter/QVBasicConverter.h"
#include "tests/portable-core/frames/metal/MetalTestSupport.h"
#include "tests/support/frames/CTestCPUHub.h"
#include "tests/support/frames/CTestCPUStatics.h"
#include "tests/support/imageconversion/CCapturingRelayLogger.h"
#include "tests/support/imageconversion/CTestColorModel.h"

namespace {

using namespace metaltest;

constexpr uint32_t kBT601 = CColorSpec::kColorSpecDefault;
constexpr uint32_t kBT709 = 0x01010105;
constexpr uint32_t kRGBSpec = 0;
// The usage of the destination texture picks the path under test: a render target is drawn into, a
// shader-writable texture is filled by a compute kernel.
constexpr MTLTextureUsage kRenderUsage =
    static_cast<MTLTextureUsage>(MTLTextureUsageShaderRead | MTLTextureUsageRenderTarget);
constexpr MTLTextureUsage kComputeUsage =
    static_cast<MTLTextureUsage>(MTLTextureUsageShaderRead | MTLTextureUsageShaderWrite);

// Tells which side of a conversion carries the matrix: the tests give a YUV picture the case's
// colour spec and an RGB picture kRGBSpec.
bool IsYUV(int32_t format) { return GetFormatFamily(format) == 'y'; }

CImageTraits Traits(int32_t format, int32_t width, int32_t height, uint32_t spec)
{
    CImageTraits traits;
    traits.mFormat.mPixelFormat = format;
    traits.mWidth = width;
    traits.mHeight = height;
    traits.mPixelAspectRatio = 1.0;
    traits.mGeometry.mColorSpec = CColorSpec(spec);
    // Opaque: the CPU converter's matrix kernels take only opaque RGB.
    traits.mFlags = 0xFFFFu << kImageFlagAlphaShift;
    // Tight rows: each plane's row is exactly its picture row.
    for (int p = 0; p < 4; ++p) {
        traits.mPlaneAllocWidth[p] = width;
        traits.mPlaneAllocHeight[p] = height;
    }
    return traits;
}

// A picture held plane by plane in CPU memory, rows without padding.
struct Picture {
    CImageTraits traits;
    std::vector<std::vector<uint8_t>> planes;

    // Allocates one zero-filled buffer per plane, so a conversion that wrote nothing leaves zeros
    // that the comparisons can notice.
    explicit Picture(const CImageTraits& t) : traits(t)
    {
        for (int p = 0; p < GetPlaneCount(t.mFormat.mPixelFormat); ++p)
            planes.emplace_back(static_cast<size_t>(t.GetPlaneRowBytes(p) * Rows(p)), 0);
    }
    // The second subsampling bit marks a plane of half height and serves directly as the shift:
    // 1080 allocated rows become 540 for 4:2:0 chroma and stay 1080 where the bit is clear.
    int64_t Rows(int p) const { return traits.GetPlaneAllocHeight(p) >> ((GetSubsamplingBits(traits.mFormat.mPixelFormat, p) >> 1) & 1); }
    size_t RowBytes(int p) const { return static_cast<size_t>(traits.GetPlaneRowBytes(p)); }
    // The horizontal position counts bytes, not pixels: the green byte of BGRA pixel 5 in row 2 is
    // At(0, 21, 2). Nothing checks the range.
    uint8_t& At(int p, int64_t byteX, int64_t y) { return planes[p][static_cast<size_t>(y) * RowBytes(p) + byteX]; }
    uint8_t At(int p, int64_t byteX, int64_t y) const { return planes[p][static_cast<size_t>(y) * RowBytes(p) + byteX]; }
    // The returned spec points into this picture's buffers, so it is valid only while the picture
    // lives and its planes are not resized.
    CImageBufferSpec Spec()
    {
        CImageBufferSpec spec;
        static_cast<CImageTraits&>(spec) = traits;
        for (size_t p = 0; p < planes.size(); ++p)
            spec.mPlanes[p] = planes[p].data();
        return spec;
    }
};

// Triangle wave: up and down by one code a step between lo and lo + span.
int Ramp(int64_t t, int lo, int span)
{
    // One period is 2 * span steps. With lo 16 and span 219, t = 219 gives the peak 235 and t =
    // 220 gives 16 + (438 - 220) = 234. A negative t would leave a negative phase and fall below
    // lo, so callers pass offsets of zero or more.
    const int64_t phase = t % (2 * span);
    return lo + static_cast<int>(phase < span ? phase : 2 * span - phase);
}

// Fills a picture with slopes gentle enough that rounding and filter differences between
// converters stay within a code or two. YUV stays in video range, luma 16 to 235 and chroma 16 to
// 240, and RGB stays within 30 to 225, clear of the ends where clamping would hide an error. The
// offsets added to the coordinates keep the channels out of step, so swapped channels show up.
void FillSmooth(Picture& picture)
{
    const int32_t f = picture.traits.mFormat.mPixelFormat;
    const int32_t w = picture.traits.mWidth;
    const int32_t h = picture.traits.mHeight;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int luma = Ramp(x + y, 16, 219);
            switch (f) {
            case kBGRA: {
                uint8_t* p = &picture.At(0, 4 * x, y);
                p[2] = static_cast<uint8_t>(Ramp(x, 30, 195));
                p[1] = static_cast<uint8_t>(Ramp(y + 50, 30, 195));
                p[0] = static_cast<uint8_t>(Ramp(x + y + 100, 30, 195));
                p[3] = 255;
                break;
            }
            case k422YUYV: {
                // Two pixels share four bytes, Y0 Cb Y1 Cr. Pixel 5 belongs to the pair at byte 8:
                // its luma goes to byte 10, and the chroma to bytes 9 and 11. Both pixels of a
                // pair write the chroma, with the same values, because it depends on x / 2.
                uint8_t* pair = &picture.At(0, 4 * (x / 2), y);
                pair[2 * (x & 1)] = static_cast<uint8_t>(luma);
                pair[1] = static_cast<uint8_t>(Ramp(x / 2 + 30, 16, 224));
                pair[3] = static_cast<uint8_t>(Ramp(x / 2 + y + 80, 16, 224));
                break;
            }
            default:
                picture.At(0, x, y) = static_cast<uint8_t>(luma);
                break;
            }
        }
    // Chroma needs a pass of its own at half the size in both directions. The two formats get the
    // same samples and differ only in where these lie, interleaved in plane 1 or split over planes
    // 1 and 2.
    if (f == k420SemiPlanarUV || f == k420Planar)
        for (int y = 0; y < h / 2; ++y)
            for (int x = 0; x < w / 2; ++x) {
                const uint8_t cb = static_cast<uint8_t>(Ramp(x + 30, 16, 224));
                const uint8_t cr = static_cast<uint8_t>(Ramp(x + y + 80, 16, 224));
                if (f == k420SemiPlanarUV) {
                    picture.At(1, 2 * x, y) = cb;
                    picture.At(1, 2 * x + 1, y) = cr;
                } else {
                    picture.At(1, x, y) = cb;
                    picture.At(2, x, y) = cr;
                }
            }
}

// ---------------------------------------------------------------------------
// The colour model's answer, sampling the source as the shaders do: 4:2:0
// chroma bilinear at the pixel centre, 4:2:2 chroma of the pair, chroma
// output from the mean of the pixels it covers.

double Clamped(const Picture& p, int plane, int components, int c, int64_t x, int64_t y)
{
    const int64_t w = p.traits.mWidth / 2;
    const int64_t h = p.traits.mHeight / 2;
    // Repeats the edge sample for coordinates outside the half-size chroma plane, which the
    // bilinear filter asks for at the picture's border.
    x = std::clamp<int64_t>(x, 0, w - 1);
    y = std::clamp<int64_t>(y, 0, h - 1);
    return p.At(plane, components * x + c, y);
}

double Bilinear(const Picture& p, int plane, int components, int c, double fx, double fy)
{
    // Whole coordinates are sample centres. At fx = -0.25 the floor is -1 and the weight 0.75, so
    // the result mixes samples -1 and 0; both clamp to sample 0, and the edge keeps its value. A
    // plain cast would round toward zero and give a negative weight there.
    const double x0 = std::floor(fx);
    const double y0 = std::floor(fy);
    const double ax = fx - x0;
    const double ay = fy - y0;
    const auto X = static_cast<int64_t>(x0);
    const auto Y = static_cast<int64_t>(y0);
    const double top = Clamped(p, plane, components, c, X, Y) * (1 - ax) + Clamped(p, plane, components, c, X + 1, Y) * ax;
    const double bottom =
        Clamped(p, plane, components, c, X, Y + 1) * (1 - ax) + Clamped(p, plane, components, c, X + 1, Y + 1) * ax;
    return top * (1 - ay) + bottom * ay;
}

// Y, Cb, Cr (codes) of a YUV source at a pixel.
std::array<double, 3> SourceYUV(const Picture& s, int x, int y)
{
    const int32_t f = s.traits.mFormat.mPixelFormat;
    if (f == k422YUYV) {
        // Chroma is taken from the pair as it is, without interpolating toward the neighbouring
        // pair.
        const int64_t pair = 4 * (x / 2);
        return {double(s.At(0, pair + 2 * (x & 1), y)), double(s.At(0, pair + 1, y)), double(s.At(0, pair + 3, y))};
    }
    // Maps the pixel's centre into chroma sample units. Pixel 0 lands at -0.25 and pixel 1 at
    // 0.25, so pixel 1 takes three quarters of sample 0 and one quarter of sample 1.
    const double cx = (x + 0.5) / 2 - 0.5;
    const double cy = (y + 0.5) / 2 - 0.5;
    // Interleaved chroma is one plane with two components a sample; planar chroma is two planes
    // with one component each.
    if (f == k420SemiPlanarUV)
        return {double(s.At(0, x, y)), Bilinear(s, 1, 2, 0, cx, cy), Bilinear(s, 1, 2, 1, cx, cy)};
    return {double(s.At(0, x, y)), Bilinear(s, 1, 1, 0, cx, cy), Bilinear(s, 2, 1, 0, cx, cy)};
}

std::array<double, 3> SourceRGB(const Picture& s, int x, int y)
{
    // The bytes lie as B, G, R, A, so reading them backwards gives R, G, B, scaled to 0 to 1.
    const uint8_t* p = &s.planes[0][static_cast<size_t>(y) * s.RowBytes(0) + 4 * static_cast<size_t>(x)];
    return {p[2] / 255.0, p[1] / 255.0, p[0] / 255.0};
}

// Clamps before rounding, so a value just above 255 ends at 255; cast to a byte without the clamp,
// 256 would wrap to 0.
uint8_t Code(double value) { return static_cast<uint8_t>(std::lround(std::clamp(value, 0.0, 255.0))); }

// Works out the expected picture in double precision along one of three routes: YUV to BGRA, I420
// to NV12, and otherwise BGRA to NV12 or packed 4:2:2. The last route reads the source as
// four-byte RGB without checking, so a new format pair needs a route of its own before it joins
// the table.
Picture ModelConvert(const Picture& s, const CImageTraits& destTraits)
{
    Picture d(destTraits);
    // The matrix belongs to whichever side is YUV. When both are, the destination's is picked, but
    // that route copies samples and does not use it.
    const CColorSpec& yuvSpec = (IsYUV(destTraits.mFormat.mPixelFormat) ? destTraits : s.traits).mGeometry.mColorSpec;
    const CTestColorModel model(yuvSpec.mMatrix, false);
    const int32_t sf = s.traits.mFormat.mPixelFormat;
    const int32_t df = destTraits.mFormat.mPixelFormat;
    const int w = destTraits.mWidth;
    const int h = destTraits.mHeight;
    // The model works on values from 0 to 1; the result is scaled back to codes so that the limits
    // below can be given in codes.
    auto yuvOf = [&](double r, double g, double b) {
        const double rgb[3] = {r, g, b};
        double yuv[3];
        model.RGBToYUV(rgb, yuv);
        return std::array<double, 3>{yuv[0] * 255, yuv[1] * 255, yuv[2] * 255};
    };
    if (df == kBGRA) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const std::array<double, 3> c = SourceYUV(s, x, y);
                // The shaders limit every channel of video-range YUV alike.
                const double yuv[3] = {c[0] / 255, c[1] / 255, c[2] / 255};
                double rgb[3];
                model.YUVToRGB(yuv, rgb);
                uint8_t* p = &d.At(0, 4 * x, y);
                // Blue comes first in memory, so the model's R, G, B are stored in reverse.
                p[0] = Code(rgb[2] * 255);
                p[1] = Code(rgb[1] * 255);
                p[2] = Code(rgb[0] * 255);
                p[3] = 255;
            }
        return d;
    }
    // Only the layout changes here: luma is copied and the two chroma planes are interleaved.
    // Without arithmetic there is no rounding.
    if (sf == k420Planar) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                d.At(0, x, y) = s.At(0, x, y);
        for (int y = 0; y < h / 2; ++y)
            for (int x = 0; x < w / 2; ++x) {
                d.At(1, 2 * x, y) = s.At(1, x, y);
                d.At(1, 2 * x + 1, y) = s.At(2, x, y);
            }
        return d;
    }
    // Luma is held to 16 to 235 and chroma to 16 to 240 before rounding, so 15.6 becomes 16 by the
    // limit and 235.4 becomes 235.
    auto limit = [](double v) { return Code(std::clamp(v, 16.0, 235.0)); };
    auto limitChroma = [](double v) { return Code(std::clamp(v, 16.0, 240.0)); };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::array<double, 3> rgb = SourceRGB(s, x, y);
            // Luma is computed for each pixel by itself. In packed output it lies at bytes 1 and 3
            // of the pair for UYVY and at 0 and 2 for YUYV: pixel 5 of a UYVY row goes to byte 8 +
            // 1 + 2 = 11.
            const uint8_t luma = limit(yuvOf(rgb[0], rgb[1], rgb[2])[0]);
            if (df == k420SemiPlanarUV)
                d.At(0, x, y) = luma;
            else
                d.At(0, 4 * (x / 2) + (df == k422UYVY ? 1 + 2 * (x & 1) : 2 * (x & 1)), y) = luma;
        }
    const int cw = w / 2;
    const int ch = df == k420SemiPlanarUV ? h / 2 : h;
    // A chroma sample covers two by two pixels in 4:2:0 and two by one in 4:2:2.
    const int rows = df == k420SemiPlanarUV ? 2 : 1;
    for (int y = 0; y < ch; ++y)
        for (int x = 0; x < cw; ++x) {
            // The RGB values are averaged first and converted once, each pixel weighing 1 / (2 *
            // rows): a quarter for 4:2:0 and a half for 4:2:2.
            std::array<double, 3> mean{};
            for (int dy = 0; dy < rows; ++dy)
                for (int dx = 0; dx < 2; ++dx) {
                    const std::array<double, 3> rgb = SourceRGB(s, 2 * x + dx, rows * y + dy);
                    for (int c = 0; c < 3; ++c)
                        mean[c] += rgb[c] / (2 * rows);
                }
            const std::array<double, 3> yuv = yuvOf(mean[0], mean[1], mean[2]);
            if (df == k420SemiPlanarUV) {
                d.At(1, 2 * x, y) = limitChroma(yuv[1]);
                d.At(1, 2 * x + 1, y) = limitChroma(yuv[2]);
            } else {
                d.At(0, 4 * x + (df == k422UYVY ? 0 : 1), y) = limitChroma(yuv[1]);
                d.At(0, 4 * x + (df == k422UYVY ? 2 : 3), y) = limitChroma(yuv[2]);
            }
        }
    return d;
}

// ---------------------------------------------------------------------------
// Peers.

AVPixelFormat SwscaleFormat(int32_t format)
{
    switch (format) {
    case k420Planar: return AV_PIX_FMT_YUV420P;
    case k420SemiPlanarUV: return AV_PIX_FMT_NV12;
    case k422UYVY: return AV_PIX_FMT_UYVY422;
    case k422YUYV: return AV_PIX_FMT_YUYV422;
    case kBGRA: return AV_PIX_FMT_BGRA;
    default: return AV_PIX_FMT_NONE;
    }
}

// Converts s into d with swscale, scaling when the sizes differ. Returns false when no context can
// be made for the format pair or when no rows were written, so a caller does not compare against a
// picture that was not filled.
bool RunSwscale(Picture& s, Picture& d, int flags)
{
    const CImageTraits& st = s.traits;
    const CImageTraits& dt = d.traits;
    const bool bt709 = (IsYUV(st.mFormat.mPixelFormat) ? st : dt).mGeometry.mColorSpec.mMatrix == 1;
    SwsContext* context = sws_getContext(st.mWidth, st.mHeight, SwscaleFormat(st.mFormat.mPixelFormat), dt.mWidth,
                                         dt.mHeight, SwscaleFormat(dt.mFormat.mPixelFormat), flags, nullptr, nullptr,
                                         nullptr);
    if (!context)
        return false;
    const int* coefficients = sws_getCoefficients(bt709 ? SWS_CS_ITU709 : SWS_CS_ITU601);
    // The two zeros after the tables select video range on both sides; brightness 0 with contrast
    // and saturation of 1 << 16, which is 1.0 in 16.16 fixed point, leaves the picture unadjusted.
    // Both directions get the same table, so the matrix follows the YUV side whichever side that
    // is.
    sws_setColorspaceDetails(context, coefficients, 0, coefficients, 0, 0, 1 << 16, 1 << 16);
    // swscale takes up to four planes; the entries a format does not use stay null with stride 0.
    const uint8_t* in[4] = {};
    int inStrides[4] = {};
    uint8_t* out[4] = {};
    int outStrides[4] = {};
    for (size_t p = 0; p < s.planes.size(); ++p) {
        in[p] = s.planes[p].data();
        inStrides[p] = static_cast<int>(s.RowBytes(static_cast<int>(p)));
    }
    for (size_t p = 0; p < d.planes.size(); ++p) {
        out[p] = d.planes[p].data();
        outStrides[p] = static_cast<int>(d.RowBytes(static_cast<int>(p)));
    }
    const int rows = sws_scale(context, in, inStrides, 0, st.mHeight, out, outStrides);
    sws_freeContext(context);
    return rows > 0;
}

// Largest and mean absolute difference over the colour bytes (alpha bytes
// of BGRA left out).
struct Difference {
    int max = 0;
    double mean = 0;
};

// Both pictures must have the same format and size: the loops run over the planes of a and index b
// without a check of their own.
Difference Compare(const Picture& a, const Picture& b)
{
    Difference difference;
    const bool skipAlpha = a.traits.mFormat.mPixelFormat == kBGRA;
    int64_t count = 0;
    int64_t sum = 0;
    for (size_t p = 0; p < a.planes.size(); ++p)
        for (size_t i = 0; i < a.planes[p].size(); ++i) {
            // Every fourth byte of BGRA is alpha. Counting it would pull the mean down where alpha
            // agrees and report colour errors where it does not.
            if (skipAlpha && i % 4 == 3)
                continue;
            const int d = std::abs(int(a.planes[p][i]) - int(b.planes[p][i]));
            difference.max = std::max(difference.max, d);
            sum += d;
            ++count;
        }
    // With no bytes compared the mean is 0 instead of a division by zero.
    difference.mean = count ? double(sum) / double(count) : 0;
    return difference;
}

// ---------------------------------------------------------------------------
// Frames on the software GPU.

int PlaneRowsOf(const CImageTraits& t, int p)
{
    // The same halving rule as Picture::Rows, starting from the picture height. Traits sets the
    // allocated height to the picture height, so both give the same number for the pictures made
    // here.
    return t.mHeight >> ((GetSubsamplingBits(t.mFormat.mPixelFormat, p) >> 1) & 1);
}

CMetalFramePtr UploadFrame(const CMetalFrameDevicePtr& device, const Picture& picture, MTLTextureUsage usage)
{
    MTLPixelFormat formats[4] = {};
    int32_t layout = 0;
    const int count = GetMetalTextureFormatsForPixelFormat(picture.traits.mFormat, formats, &layout, true, false);
    TBarebonesLazyArray<MTLTextureEncap> textures;
    for (int p = 0; p < count; ++p) {
        const size_t bytes = MTLPixelFormatBytesPerPixel(formats[p]);
        // The width in texels comes from the plane's bytes: an NV12 chroma row of 1282 bytes at
        // two bytes a texel gives 641 texels. Rows are tight, so the division leaves no remainder.
        const NSUInteger width = picture.RowBytes(p) / bytes;
        const NSUInteger height = static_cast<NSUInteger>(PlaneRowsOf(picture.traits, p));
        MTLTextureDescriptor descriptor =
            MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(formats[p], width, height, false);
        descriptor.usage = usage;
        const std::shared_ptr<MTLTexture> texture = MTLTexture::Make(descriptor);
        // The texture takes the picture's bytes before the frame exists. Destinations go through
        // here as well, which is how a test can set what a conversion finds in them beforehand.
        texture->replaceRegion(MTLRegionMake2D(0, 0, width, height), 0, picture.planes[p].data(), picture.RowBytes(p));
        textures.Append(MTLTextureEncap(texture));
    }
    return CMetalFramePtr(new CMetalFrame(
        device, CAbstractFrameSpec(kFrameTypeMetal, MakeAdapter(kGPU1), picture.traits, kFrameMapModeReadWrite,
                                   kFrameSubtypeDefault),
        textures, CAbstractFrameLockedPtr()));
}

// The reverse of UploadFrame. Texture p has to match plane p of the picture, which holds when the
// picture has the traits the frame was uploaded with.
void Download(const CMetalFrame& frame, Picture& picture)
{
    for (size_t p = 0; p < picture.planes.size(); ++p) {
        const MTLTexture& texture = *frame.textures[static_cast<int32_t>(p)].get();
        texture.getBytes(picture.planes[p].data(), picture.RowBytes(static_cast<int>(p)),
                         MTLRegionMake2D(0, 0, texture.width(), texture.height()), 0);
    }
}

struct ConversionCase {
    const char* name;
    int32_t source;
    int32_t dest;
    int32_t width;
    int32_t height;
    uint32_t spec;
    // False where the CPU converter has its own deviation: it converts
    // YUYV with BT.601 weights whatever the matrix.
    bool cpuPeer = true;
};

std::string CaseName(const ::testing::TestParamInfo<ConversionCase>& info)
{
    // gtest needs a distinct name for each parameter, and the table repeats its names, so size and
    // matrix are added: NV12ToBGRA_1282x722_BT709.
    return std::string(info.param.name) + "_" + std::to_string(info.param.width) + "x" +
           std::to_string(info.param.height) + (info.param.spec == kBT709 ? "_BT709" : "_BT601");
}

// Holds the environment, hub and device, and offers ways to carry a CPU picture through the GPU
// and back. ThroughMetal and ThroughCoreVideo upload the source and go through Run, which finds
// the registered conversion node; PackedByKernel passes by that lookup and encodes the kernel
// directly. All three return a plain Picture, so every path is compared in the same way.
class UMVConversion : public ::testing::TestWithParam<ConversionCase> {
protected:
    UMVConversion()
    {
        // The environment installs probe shaders; these tests run the real ones.
        RegisterUMVShaderFunctions();
        MakeDevices();
    }

    // Fresh devices: a device keeps the pipelines it made.
    void MakeDevices()
    {
        // The hub supplies the converter and the CoreVideo frames, while mDevice is the device
        // given to uploaded frames. Both are replaced together, so a test that has changed the
        // shader registry calls this before its next conversion.
        const CCountedPtr<CAbstractSupportFactory> factory(new CAbstractSupportFactory(mLogger));
        const CAbstractLibraryLoaderSetPtr libraries(new CMetalLibraryLoaderSet(mLogger));
        const CAbstractSpawningDeviceSetPtr set(new CMetalSpawningDeviceSet(factory, libraries, nullptr, true));
        mHub = CTestCPUHubPtr(new CTestCPUHub(UAbstractStaticsPtr(new CTestCPUStatics(mLogger)), set));
        mDevice = MakeAliasingDevice(kGPU1, mLogger);
    }

    // Runs the registered shader blit from source into destination.
    AFResult Run(const CAbstractFramePtr& source, const CAbstractFramePtr& dest,
                 const CImageConversionOptions& options = CImageConversionOptions())
    {
        EXPECT_TRUE(AreMetalConversionNodesRegistered());
        const CAbstractFrameConversion conversion(
            CAbstractFrameConversionSource(kFrameAliasModeBlit, source->GetSpec(), nullptr),
            CAbstractFrameConversionDest(kFrameOpModeAssign, dest->GetSpec(), nullptr), options, 0);
        int32_t cost = 0;
        const CAbstractFrameConversionNodeFactory* factory =
            CAbstractFrameConversionNodeFactory::FindSingleStep(conversion, mHub->GetConverter().get(), &cost);
        EXPECT_NE(factory, nullptr);
        // ASSERT macros cannot be used in a function that returns a value, so the failure is
        // recorded above and the null factory is stepped around here.
        if (!factory)
            return -1;
        // Makes sure the results come from the shader blit; another node that could also convert
        // the pair would make the comparisons below test something else.
        EXPECT_STREQ(factory->GetName(), "MetalToMetalShaderBlit");
        const CAbstractFrameConversionNodePtr node = factory->MakeNode({&conversion, cost, nullptr, nullptr});
        CAbstractFrameConversionRunState state(&conversion, mHub->GetConverter());
        CAbstractFramePtr destination = dest;
        const AFResult hr = node->Perform(state, source, destination, 0);
        // Waits even when Perform failed, so that on return the textures can be read and no pass
        // is left running into the caller's next step.
        MTLSoftwareGPUTesting::WaitUntilIdle();
        return hr;
    }

    // Through a Metal destination of the given usage.
    Picture ThroughMetal(const Picture& source, const CImageTraits& destTraits, MTLTextureUsage usage,
                         const CImageConversionOptions& options = CImageConversionOptions())
    {
        // Its zeros are uploaded as the destination's first content, and Download then replaces
        // them with what the GPU left there.
        Picture out(destTraits);
        const CMetalFramePtr from = UploadFrame(mDevice, source, MTLTextureUsageShaderRead);
        const CMetalFramePtr to = UploadFrame(mDevice, out, usage);
        EXPECT_EQ(Run(CAbstractFramePtr(from), CAbstractFramePtr(to), options), 0);
        Download(*to, out);
        return out;
    }

    // Packed 4:2:2 output goes to an IOSurface-backed CoreVideo frame.
    Picture ThroughCoreVideo(const Picture& source, const CImageTraits& destTraits)
    {
        Picture out(destTraits);
        const CAbstractFramePtr to = mHub->GetDeviceSet()->MakeFrame(CAbstractFrameSpec(
            kFrameTypeCoreVideo, MakeAdapter(kGPU1), destTraits, kFrameMapModeReadWrite, kFrameSubtypeCVIOSurface));
        EXPECT_TRUE(to);
        // On failure the zero-filled picture is returned. The failed expectation has already been
        // recorded, and the caller's comparisons can still run.
        if (!to)
            return out;
        const CMetalFramePtr from = UploadFrame(mDevice, source, MTLTextureUsageShaderRead);
        EXPECT_EQ(Run(CAbstractFramePtr(from), to), 0);
        AFResult code = 0;
        const CAbstractFrameMappedLock mapped = to->Map(kFrameMapModeRead, 0, &code);
        EXPECT_TRUE(mapped);
        if (!mapped)
            return out;
        // The surface sets its own row pitch, which may be larger than the tight row of the
        // picture. A single copy of the whole plane would then shift every row after the first, so
        // rows are copied one by one, while the lock keeps the mapping alive.
        const int64_t pitch = mapped.mBuffer.GetPlaneRowBytes(0);
        for (int y = 0; y < destTraits.mHeight; ++y)
            std::copy_n(mapped.mBuffer.mPlanes[0] + y * pitch, out.RowBytes(0), &out.At(0, 0, y));
        return out;
    }

    // The packed output's compute kernel, dispatched as the compute path
    // would, into an RGBA texture of half the width.
    Picture PackedByKernel(const Picture& source, const CImageTraits& destTraits)
    {
        Picture out(destTraits);
        const CMetalFramePtr from = UploadFrame(mDevice, source, MTLTextureUsageShaderRead);
        const CImageConversionPars pars(source.traits, destTraits, CImageConversionOptions());
        const CMetalShaderConfig config(pars, 0);
        // One RGBA texel holds the four bytes of a pixel pair, so 1282 pixels become 641 texels
        // and the row is still 2564 bytes, the same as the UYVY row it is read back into.
        MTLTextureDescriptor descriptor = MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(
            MTLPixelFormatRGBA8Unorm, static_cast<NSUInteger>(destTraits.mWidth / 2),
            static_cast<NSUInteger>(destTraits.mHeight), false);
        descriptor.usage = kComputeUsage;
        const std::shared_ptr<MTLTexture> target = MTLTexture::Make(descriptor);
        const CCountedPtr<CMetalComputePipeline> pipeline =
            mDevice->GetComputePipeline(config.GetFunctionName(false).c_str(), 0);
        const CCountedPtr<CMetalCommandQueue> queue = mDevice->GetCommandQueue("<CmdQ>", 0, 0);
        EXPECT_TRUE(pipeline && queue);
        if (!pipeline || !queue)
            return out;
        const std::shared_ptr<MTLCommandBuffer> buffer = queue->queue.get()->commandBuffer();
        const std::shared_ptr<MTLComputeCommandEncoder> encoder = buffer->computeCommandEncoder();
        encoder->setComputePipelineState(pipeline->pipelineState.get());
        // The indices are those of the kernel's arguments: shader data in buffer 0, the target in
        // texture 1, the source in texture 2. Only the first plane is bound, so this helper fits
        // single-plane sources such as BGRA.
        encoder->setTexture(from->textures[0].get(), 2);
        encoder->setBytes(&config.shaderData, sizeof(config.shaderData), 0);
        encoder->setTexture(target, 1);
        const NSUInteger w = static_cast<NSUInteger>(config.shaderData.planeRect[2]);
        const NSUInteger h = static_cast<NSUInteger>(config.shaderData.planeRect[3]);
        // Rounds up to whole groups so that the last columns and rows are covered: a width of 641
        // gives 41 groups, or 656 positions, where rounding down would stop at 640.
        encoder->dispatchThreadgroups(MTLSize{(w + 15) / 16, (h + 15) / 16, 1}, MTLSize{16, 16, 1});
        encoder->endEncoding();
        buffer->commit();
        // This buffer does not go through Run, so its completion is awaited here before the
        // texture is read.
        buffer->waitUntilCompleted();
        target->getBytes(out.planes[0].data(), out.RowBytes(0), MTLRegionMake2D(0, 0, target->width(), target->height()),
                         0);
        return out;
    }

    // Declared first, so it exists before the hub and the device and is destroyed after them. The
    // constructor's body registers the shaders once this member has installed its own.
    ScopedMetalEnvironment mEnvironment;
    const CCountedPtr<CCapturingRelayLogger> mLogger{new CCapturingRelayLogger};
    CTestCPUHubPtr mHub;
    CMetalCoreVideoAliasingDevicePtr mDevice;
};

// Compares one conversion with three independent answers. The two GPU paths must agree byte for
// byte, so only the render result is then measured: within one code of the exact model, and within
// two of the CPU converter and swscale, which round on their own.
TEST_P(UMVConversion, MatchesTheColourModelTheCPUConverterAndSwscale)
{
    const ConversionCase& c = GetParam();
    const bool packed = c.dest == k422UYVY;
    Picture source(Traits(c.source, c.width, c.height, IsYUV(c.source) ? c.spec : kRGBSpec));
    FillSmooth(source);
    const CImageTraits destTraits = Traits(c.dest, c.width, c.height, IsYUV(c.dest) ? c.spec : kRGBSpec);

    // A packed destination cannot be a plain texture on the render path, so it is drawn through a
    // CoreVideo surface, and its compute kernel is dispatched by hand.
    const Picture render = packed ? ThroughCoreVideo(source, destTraits) : ThroughMetal(source, destTraits, kRenderUsage);
    const Picture compute = packed ? PackedByKernel(source, destTraits) : ThroughMetal(source, destTraits, kComputeUsage);
    EXPECT_EQ(render.planes, compute.planes) << "the two paths differ";

    const Difference model = Compare(render, ModelConvert(source, destTraits));
    EXPECT_LE(model.max, 1) << "colour model, mean " << model.mean;

    // The CPU converter has no kernel for some pairs (BGRA to UYVY).
    QVBasicConverter converter(mLogger);
    if (c.cpuPeer && converter.CanConvert(source.traits, destTraits, CImageConversionOptions())) {
        Picture cpu(destTraits);
        // The converter reports failure as 0.0, so any other value means that it ran.
        EXPECT_NE(converter.Convert(source.Spec(), cpu.Spec(), CImageConversionOptions()), 0.0);
        const Difference cpuDifference = Compare(render, cpu);
        EXPECT_LE(cpuDifference.max, 2) << "CPU converter, mean " << cpuDifference.mean;
    }

    Picture peer(destTraits);
    // The accurate rounding and full chroma flags turn off swscale's faster approximations, which
    // would use up the two codes allowed below. Without a conversion the peer would still be
    // zeros, so the test stops here.
    ASSERT_TRUE(RunSwscale(source, peer, SWS_BILINEAR | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT | SWS_FULL_CHR_H_INP));
    const Difference swscale = Compare(render, peer);
    EXPECT_LE(swscale.max, 2) << "swscale, mean " << swscale.mean;
}

// Each pair runs at two sizes and with both matrices. 1920x1080 is the common case; 1282x722
// halves to 641x361 chroma samples, odd in both directions and no multiple of the 16-texel thread
// group, so edges and partly filled groups are covered. The last field is given only where the CPU
// converter has to be left out.
const ConversionCase kConversions[] = {
    {"BGRAToNV12", kBGRA, k420SemiPlanarUV, 1920, 1080, kBT601},
    {"BGRAToNV12", kBGRA, k420SemiPlanarUV, 1920, 1080, kBT709},
    {"BGRAToNV12", kBGRA, k420SemiPlanarUV, 1282, 722, kBT601},
    {"BGRAToNV12", kBGRA, k420SemiPlanarUV, 1282, 722, kBT709},
    {"NV12ToBGRA", k420SemiPlanarUV, kBGRA, 1920, 1080, kBT601},
    {"NV12ToBGRA", k420SemiPlanarUV, kBGRA, 1920, 1080, kBT709},
    {"NV12ToBGRA", k420SemiPlanarUV, kBGRA, 1282, 722, kBT601},
    {"NV12ToBGRA", k420SemiPlanarUV, kBGRA, 1282, 722, kBT709},
    {"I420ToNV12", k420Planar, k420SemiPlanarUV, 1920, 1080, kBT601},
    {"I420ToNV12", k420Planar, k420SemiPlanarUV, 1920, 1080, kBT709},
    {"I420ToNV12", k420Planar, k420SemiPlanarUV, 1282, 722, kBT601},
    {"I420ToNV12", k420Planar, k420SemiPlanarUV, 1282, 722, kBT709},
    {"BGRAToUYVY", kBGRA, k422UYVY, 1920, 1080, kBT601},
    {"BGRAToUYVY", kBGRA, k422UYVY, 1920, 1080, kBT709},
    {"BGRAToUYVY", kBGRA, k422UYVY, 1282, 722, kBT601},
    {"BGRAToUYVY", kBGRA, k422UYVY, 1282, 722, kBT709},
    {"YUYVToBGRA", k422YUYV, kBGRA, 1920, 1080, kBT601},
    {"YUYVToBGRA", k422YUYV, kBGRA, 1920, 1080, kBT709, false},
    {"YUYVToBGRA", k422YUYV, kBGRA, 1282, 722, kBT601},
    {"YUYVToBGRA", k422YUYV, kBGRA, 1282, 722, kBT709, false},
};

INSTANTIATE_TEST_SUITE_P(Table, UMVConversion, ::testing::ValuesIn(kConversions), CaseName);

// The same fixture for tests that stand alone. They are TEST_F tests without a parameter, so they
// must not call GetParam.
class UMVShaderBlit : public UMVConversion {};

TEST_F(UMVShaderBlit, ResampleLowStaysNearSwscaleBilinear)
{
    Picture source(Traits(kBGRA, 1920, 1080, kRGBSpec));
    FillSmooth(source);
    const CImageTraits destTraits = Traits(kBGRA, 1280, 720, kRGBSpec);
    CImageConversionOptions options;
    options.mScalingMode = kResampleLow;
    const Picture render = ThroughMetal(source, destTraits, kRenderUsage, options);
    const Picture compute = ThroughMetal(source, destTraits, kComputeUsage, options);
    EXPECT_EQ(render.planes, compute.planes) << "the two paths differ";
    Picture peer(destTraits);
    ASSERT_TRUE(RunSwscale(source, peer, SWS_BILINEAR | SWS_ACCURATE_RND));
    const Difference difference = Compare(render, peer);
    // Both sides shrink by a factor of 1.5, but swscale widens its bilinear filter when it
    // shrinks. Single bytes may therefore differ by up to 6 codes, while the mean has to stay
    // within one.
    EXPECT_LE(difference.mean, 1.0);
    EXPECT_LE(difference.max, 6);
}

// Both paths leave bytes outside the placement as they were, the render
// path also in strict mode, where an undrawn DontCare pass is poisoned.
TEST_F(UMVShaderBlit, BytesOutsideThePlacementStayUntouched)
{
    // Below every video-range code, so no converted byte equals it.
    constexpr uint8_t kUntouched = 3;
    MTLSoftwareGPUTesting::SetStrictMode(true);
    for (const MTLTextureUsage usage : {kComputeUsage, kRenderUsage}) {
        SCOPED_TRACE(usage == kComputeUsage ? "compute" : "render");
        Picture source(Traits(kBGRA, 32, 16, kRGBSpec));
        FillSmooth(source);
        Picture dest(Traits(k420SemiPlanarUV, 64, 32, kBT601));
        for (std::vector<uint8_t>& plane : dest.planes)
            std::fill(plane.begin(), plane.end(), kUntouched);
        CImageConversionOptions options;
        options.mScalingMode = kScalingNone;
        // The edges are left, top, right and bottom: 40 - 8 by 20 - 4 is 32 by 16, exactly the
        // source size, as is needed when scaling is off.
        options.mDestRect = CImageRect{8, 4, 40, 20};
        const CMetalFramePtr from = UploadFrame(mDevice, source, MTLTextureUsageShaderRead);
        const CMetalFramePtr to = UploadFrame(mDevice, dest, usage);
        ASSERT_EQ(Run(CAbstractFramePtr(from), CAbstractFramePtr(to), options), 0);
        Download(*to, dest);
        // Luma texels of the rectangle, and its chroma at half the
        // coordinates (two bytes a texel).
        struct Region {
            int plane, left, top, right, bottom;
        };
        // The columns are in bytes. Chroma texels 4 to 20 take two bytes each and so cover bytes 8
        // to 40, the same columns as luma, while the rows halve from 4 to 20 down to 2 to 10.
        const Region regions[] = {{0, 8, 4, 40, 20}, {1, 8, 2, 40, 10}};
        for (const Region& r : regions) {
            int changedOutside = 0;
            int untouchedInside = 0;
            for (int64_t y = 0; y < dest.Rows(r.plane); ++y)
                for (size_t x = 0; x < dest.RowBytes(r.plane); ++x) {
                    const bool inside = int(x) >= r.left && int(x) < r.right && y >= r.top && y < r.bottom;
                    const bool untouched = dest.At(r.plane, static_cast<int64_t>(x), y) == kUntouched;
                    // Counts both kinds of error, so a pass that drew nothing fails as surely as
                    // one that wrote too much. Each comparison adds 0 or 1, and one message per
                    // plane replaces thousands.
                    changedOutside += !inside && !untouched;
                    untouchedInside += inside && untouched;
                }
            EXPECT_EQ(changedOutside, 0) << "plane " << r.plane;
            EXPECT_EQ(untouchedInside, 0) << "plane " << r.plane;
        }
    }
    MTLSoftwareGPUTesting::SetStrictMode(false);
}

TEST_F(UMVShaderBlit, TheComputePathDispatchesOneKernelAPlaneInOneBuffer)
{
    // Left at zero, because only the logged commands are looked at.
    Picture source(Traits(kBGRA, 1920, 1080, kRGBSpec));
    const CImageTraits destTraits = Traits(k420SemiPlanarUV, 1920, 1080, kBT601);
    MTLSoftwareGPUTesting::StartCommandLog();
    ThroughMetal(source, destTraits, kComputeUsage);
    MTLSoftwareGPUTesting::StopCommandLog();
    const std::vector<std::string> log = MTLSoftwareGPUTesting::GetCommandLog();
    auto count = [&log](const std::string& line) { return std::count(log.begin(), log.end(), line); };
    EXPECT_EQ(count("encoder compute"), 2);
    EXPECT_EQ(count("encoder render"), 0);
    // Luma takes 1920 / 16 = 120 groups across and 1080 / 16 = 67.5, rounded up to 68, down. The
    // 960x540 chroma plane takes 60 by 34. Luma reads its texels one to one, while chroma samples
    // to average the pixels it covers.
    EXPECT_EQ(count("dispatch UMVConvert_Base_4_float_float_read_true 120x68x1 of 16x16x1"), 1);
    EXPECT_EQ(count("dispatch UMVConvert_Base_4_float_float_sample_true 60x34x1 of 16x16x1"), 1);
    // Both planes share one command buffer, so a single commit is logged.
    EXPECT_EQ(count("commit UMVConvert"), 1);
}

// The shaders' row and span bodies shade whole runs of texels; on noise
// (which shows any rounding step taken differently) they give every byte
// the per-texel bodies give, on both paths: reads and samples, one to three
// source planes, packed layouts, scaling and a placement off the origin.
TEST_F(UMVShaderBlit, RowAndSpanBodiesMatchThePerTexelBodies)
{
    struct Case {
        const char* name;
        int32_t source, dest;
        int32_t sourceWidth, sourceHeight, destWidth, destHeight;
        int32_t scaling;
        CImageRect rect;
    };
    const CImageRect whole{};
    const Case cases[] = {
        {"BGRAToNV12", kBGRA, k420SemiPlanarUV, 1282, 722, 1282, 722, kScalingAuto, whole},
        {"NV12ToBGRA", k420SemiPlanarUV, kBGRA, 642, 362, 642, 362, kScalingAuto, whole},
        {"I420ToNV12", k420Planar, k420SemiPlanarUV, 642, 362, 642, 362, kScalingAuto, whole},
        {"YUYVToBGRA", k422YUYV, kBGRA, 642, 362, 642, 362, kScalingAuto, whole},
        {"BGRAToUYVY", kBGRA, k422UYVY, 642, 362, 642, 362, kScalingAuto, whole},
        {"BGRAScaledDown", kBGRA, kBGRA, 1920, 1080, 1280, 720, kResampleLow, whole},
        {"NV12ScaledUp", k420SemiPlanarUV, kBGRA, 320, 180, 963, 541, kScalingAuto, whole},
        {"BGRAToNV12Placed", kBGRA, k420SemiPlanarUV, 300, 200, 640, 480, kScalingAuto, CImageRect{10, 6, 333, 411}},
    };
    // The bodies are registered under patterns ending in a star, so any name with the right prefix
    // finds them; the x stands for no particular variant.
    const std::optional<MTLShaderFunctionRegistry::Body> fragment =
        MTLShaderFunctionRegistry::GetInstance().Find("UMVBlit_x");
    const std::optional<MTLShaderFunctionRegistry::Body> kernel =
        MTLShaderFunctionRegistry::GetInstance().Find("UMVConvert_x");
    ASSERT_TRUE(fragment && kernel);
    // Without the run forms, both rounds below would shade texel by texel and agree without having
    // tested anything.
    ASSERT_TRUE(fragment->fragmentSpan && kernel->kernelRow);
    // A fixed seed gives the same noise on every run. The cases draw from it one after another, so
    // adding or moving a case changes the bytes of those behind it.
    std::mt19937 random(83);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Picture source(Traits(c.source, c.sourceWidth, c.sourceHeight, IsYUV(c.source) ? kBT709 : kRGBSpec));
        for (std::vector<uint8_t>& plane : source.planes)
            for (uint8_t& byte : plane)
                byte = static_cast<uint8_t>(random());
        const CImageTraits destTraits = Traits(c.dest, c.destWidth, c.destHeight, IsYUV(c.dest) ? kBT709 : kRGBSpec);
        CImageConversionOptions options;
        options.mScalingMode = c.scaling;
        options.mDestRect = c.rect;
        // Runs the case on both paths, render first. The packed helpers take no options, so a UYVY
        // case must keep automatic scaling and the default rectangle; other values would be
        // ignored without a word.
        auto both = [&] {
            if (c.dest == k422UYVY)
                return std::array<Picture, 2>{ThroughCoreVideo(source, destTraits), PackedByKernel(source, destTraits)};
            return std::array<Picture, 2>{ThroughMetal(source, destTraits, kRenderUsage, options),
                                          ThroughMetal(source, destTraits, kComputeUsage, options)};
        };
        const std::array<Picture, 2> runs = both();

        // The same bodies without their run forms, on devices of their own.
        MTLShaderFunctionRegistry::GetInstance().RegisterFragment("UMVBlit_*", fragment->fragment, fragment->resolve);
        MTLShaderFunctionRegistry::GetInstance().RegisterKernel("UMVConvert_*", kernel->kernel, kernel->resolve);
        // The device in use has already built pipelines with the run forms and would go on using
        // them, and the test would compare them with themselves.
        MakeDevices();
        const std::array<Picture, 2> texels = both();
        // Puts the full bodies back, and new devices with them, so that the next case starts with
        // the run forms again.
        RegisterUMVShaderFunctions();
        MakeDevices();

        EXPECT_TRUE(runs[0].planes == texels[0].planes) << "render path";
        EXPECT_TRUE(runs[1].planes == texels[1].planes) << "compute path";
    }
}

// A UYVY destination 1920 wide is drawn through an RGBA view 960 wide over
// the same surface; the pixel order is checked by the table above.
TEST_F(UMVShaderBlit, PackedDestinationsAreWrittenThroughAHalfWidthView)
{
    Picture source(Traits(kBGRA, 1920, 64, kRGBSpec));
    FillSmooth(source);
    const CImageTraits destTraits = Traits(k422UYVY, 1920, 64, kBT709);
    MTLSoftwareGPUTesting::StartCommandLog();
    const Picture out = ThroughCoreVideo(source, destTraits);
    MTLSoftwareGPUTesting::StopCommandLog();
    const std::vector<std::string> log = MTLSoftwareGPUTesting::GetCommandLog();
    auto count = [&log](const std::string& line) { return std::count(log.begin(), log.end(), line); };
    // Both the viewport and the target are 960 wide, half of the 1920 pixels, while the 64 rows
    // are unchanged.
    EXPECT_EQ(count("viewport 0 0 960 64"), 1);
    EXPECT_EQ(count("draw 3 6 into 960x64"), 1);
    EXPECT_EQ(count("commit TargetRenderer"), 1);
    EXPECT_LE(Compare(out, ModelConvert(source, destTraits)).max, 1);

    // Textures of their own have no surface to view.
    Picture own(destTraits);
    // The upload makes ordinary textures, so the frame has the right format and size but nothing a
    // half-width view could be laid over.
    const CMetalFramePtr from = UploadFrame(mDevice, source, MTLTextureUsageShaderRead);
    const CMetalFramePtr to = UploadFrame(mDevice, own, kRenderUsage);
    // Drops what the successful conversion may have logged, so the check below covers the refused
    // one alone.
    mLogger->Clear();
    // The node is still found and fails only when it runs: the error arrives as Perform's result,
    // with no log line.
    EXPECT_EQ(Run(CAbstractFramePtr(from), CAbstractFramePtr(to)), static_cast<AFResult>(0x8000FFFF));
    EXPECT_TRUE(mLogger->GetLines().empty());
}

}  // namespace
