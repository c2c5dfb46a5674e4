/*
 * Translates format ids to and from the numeric codes of four GPU interfaces, with one writer and
 * one reader for each, plus a lookup of per-plane DXGI view formats. Each writer settles the
 * component order first, then switches on the format id; each reader compares the code with native
 * numbers and memory-order four-character codes. The readers take no allowFourCC flag, so they
 * accept the optional codes at any time. They are also wider than the writers, so a code that is
 * read and written back may come out as a different one. Nothing here keeps state, and 0 or a
 * default format means no match.
 */
#include "portable-core/imageconversion/PixelFormatGPUInterfaces.h"

#include <initializer_list>

#include "portable-core/imageconversion/PixelFormatFourCC.h"

namespace {

constexpr uint32_t kYV12Order = 0x0213;

// Direct3D 9 formats.
constexpr uint32_t kD3DFMT_A8R8G8B8 = 21;
// Accepted by the reader only: it becomes kBGRA, which is written back as 21, so the mark for an
// unused alpha channel is lost.
constexpr uint32_t kD3DFMT_X8R8G8B8 = 22;
constexpr uint32_t kD3DFMT_R5G6B5 = 23;
constexpr uint32_t kD3DFMT_A8 = 28;
constexpr uint32_t kD3DFMT_A8B8G8R8 = 32;
constexpr uint32_t kD3DFMT_X8B8G8R8 = 33;
constexpr uint32_t kD3DFMT_A16B16G16R16 = 36;
constexpr uint32_t kD3DFMT_L8 = 50;

// DXGI formats.
constexpr uint32_t kDXGI_R16G16B16A16_UNORM = 11;
// Together with kDXGI_R8G8B8A8_SINT this bounds a range test in the DXGI reader; the codes between
// them need no names of their own.
constexpr uint32_t kDXGI_R8G8B8A8_TYPELESS = 27;
constexpr uint32_t kDXGI_R8G8B8A8_UNORM = 28;
constexpr uint32_t kDXGI_R8G8B8A8_SINT = 32;
constexpr uint32_t kDXGI_R16G16_UNORM = 35;
constexpr uint32_t kDXGI_R8G8_UNORM = 49;
constexpr uint32_t kDXGI_R16_UNORM = 56;
// Lower end of the reader's one-channel range, which runs up to kDXGI_A8_UNORM.
constexpr uint32_t kDXGI_R8_TYPELESS = 60;
constexpr uint32_t kDXGI_R8_UNORM = 61;
constexpr uint32_t kDXGI_R8_UINT = 62;
constexpr uint32_t kDXGI_A8_UNORM = 65;
constexpr uint32_t kDXGI_B5G6R5_UNORM = 85;
constexpr uint32_t kDXGI_B8G8R8A8_UNORM = 87;
constexpr uint32_t kDXGI_B8G8R8X8_UNORM = 88;
constexpr uint32_t kDXGI_B8G8R8A8_TYPELESS = 90;
constexpr uint32_t kDXGI_B8G8R8X8_UNORM_SRGB = 93;
constexpr uint32_t kDXGI_NV12 = 103;
constexpr uint32_t kDXGI_P010 = 104;
constexpr uint32_t kDXGI_YUY2 = 107;

// Video-encoder input buffer flags.
constexpr uint32_t kEncoderNV12 = 0x1;
// Contains the bit of kEncoderNV12 (0x3 is 0x1 plus 0x2), so codes have to be compared whole; a
// test of bit 0x1 alone would take tiled buffers for plain NV12.
constexpr uint32_t kEncoderNV12Tiled64x16 = 0x3;
constexpr uint32_t kEncoderYV12 = 0x10;
constexpr uint32_t kEncoderIYUV = 0x100;
constexpr uint32_t kEncoderYUV444 = 0x1000;
constexpr uint32_t kEncoderYUV420_10Bit = 0x10000;
constexpr uint32_t kEncoderARGB = 0x1000000;

// Surface formats.
constexpr uint32_t kSurfaceNV12 = 1;
constexpr uint32_t kSurfaceYV12 = 2;
constexpr uint32_t kSurfaceBGRA = 3;
constexpr uint32_t kSurfaceARGB = 4;
constexpr uint32_t kSurfaceRGBA = 5;
constexpr uint32_t kSurfaceGray8 = 6;
constexpr uint32_t kSurfaceYUV420P = 7;
constexpr uint32_t kSurfaceYUY2 = 9;
constexpr uint32_t kSurfaceP010 = 10;

// The same letters with the first in lower case: the tiled 64x16 NV12.
constexpr uint32_t kTiledNV12 = MakeMemoryOrderFourCC("nV12");

// The one format these readers return with a component order other than normal; the writers test
// for the same pair before anything else.
constexpr CImageFormat kYV12{k420Planar, kYV12Order};

bool IsOneOf(uint32_t code, std::initializer_list<uint32_t> codes)
{
    for (uint32_t c : codes)
        if (c == code)
            return true;
    return false;
}

// Three spellings of one packed layout, shared by the Direct3D, DXGI and encoder readers so that
// they accept the same set. The writers answer only "YUY2" or a native number.
bool IsYUY2(uint32_t code)
{
    return IsOneOf(code, {MakeMemoryOrderFourCC("YUV2"), MakeMemoryOrderFourCC("YUY2"), MakeMemoryOrderFourCC("YUYV")});
}

}  // namespace

uint32_t GetD3DFormatForPixelFormat(const CImageFormat& format, bool allowFourCC)
{
    // This order is valid with k420Planar alone. Any other format that carries it gets 0, and does
    // not fall through to a code that would imply normal order.
    if (format.mComponentOrder == kYV12Order)
        return format.mPixelFormat == k420Planar ? MakeMemoryOrderFourCC("YV12") : 0;
    if (format.mComponentOrder != kComponentOrderNormal)
        return 0;
    switch (format.mPixelFormat) {
    case k420Planar: return MakeMemoryOrderFourCC("I420");
    case k422UYVY: return MakeMemoryOrderFourCC("UYVY");
    // Direct3D 9 names channels from the top bits of a 32-bit word down. A pixel 0xAARRGGBB lies
    // in little-endian memory as BB GG RR AA, hence the pairing of A8R8G8B8 with kBGRA and of
    // A8B8G8R8 with kRGBA.
    case kBGRA: return kD3DFMT_A8R8G8B8;
    case kRGBA: return kD3DFMT_A8B8G8R8;
    case kRGB565: return kD3DFMT_R5G6B5;
    case k420SemiPlanarUV: return MakeMemoryOrderFourCC("NV12");
    case k420SemiPlanarVU: return MakeMemoryOrderFourCC("NV21");
    // Without the flag the tiled layout is answered as plain "NV12", which reads back as
    // k420SemiPlanarUV.
    case k420SemiPlanarUVTiled64x16: return allowFourCC ? kTiledNV12 : MakeMemoryOrderFourCC("NV12");
    case k422YUYV: return MakeMemoryOrderFourCC("YUY2");
    case k420SemiPlanarUV16: return allowFourCC ? MakeMemoryOrderFourCC("P010") : 0;
    case kRGBA64: return kD3DFMT_A16B16G16R16;
    case kLuma8: return kD3DFMT_L8;
    default: return 0;
    }
}

CImageFormat GetPixelFormatForD3DFormat(uint32_t code)
{
    // Small native numbers and four-character codes can share one list without clashing, since
    // four printable characters make a value of at least 0x20202020.
    if (IsOneOf(code, {kD3DFMT_A8R8G8B8, kD3DFMT_X8R8G8B8, MakeMemoryOrderFourCC("BGRA")}))
        return {kBGRA};
    if (code == kD3DFMT_R5G6B5)
        return {kRGB565};
    // Alpha-only and luminance textures both hold one 8-bit channel and merge into kLuma8, which
    // is written back as kD3DFMT_L8.
    if (IsOneOf(code, {kD3DFMT_A8, kD3DFMT_L8}))
        return {kLuma8};
    if (IsOneOf(code, {kD3DFMT_A8B8G8R8, kD3DFMT_X8B8G8R8, MakeMemoryOrderFourCC("RGBA")}))
        return {kRGBA};
    if (code == kD3DFMT_A16B16G16R16)
        return {kRGBA64};
    if (code == MakeMemoryOrderFourCC("P010"))
        return {k420SemiPlanarUV16};
    if (code == MakeMemoryOrderFourCC("NV21"))
        return {k420SemiPlanarVU};
    if (code == MakeMemoryOrderFourCC("NV12"))
        return {k420SemiPlanarUV};
    if (code == MakeMemoryOrderFourCC("YV12"))
        return kYV12;
    if (code == kTiledNV12)
        return {k420SemiPlanarUVTiled64x16};
    if (IsYUY2(code))
        return {k422YUYV};
    if (code == MakeMemoryOrderFourCC("UYVY"))
        return {k422UYVY};
    return {};
}

uint32_t GetDXGIFormatForPixelFormat(const CImageFormat& format, bool allowFourCC)
{
    // Unlike the Direct3D 9 writer, this one needs allowFourCC for YV12, as for the other layouts
    // it can express only by characters.
    if (format.mComponentOrder == kYV12Order)
        return format.mPixelFormat == k420Planar && allowFourCC ? MakeMemoryOrderFourCC("YV12") : 0;
    if (format.mComponentOrder != kComponentOrderNormal)
        return 0;
    switch (format.mPixelFormat) {
    case k420Planar: return allowFourCC ? MakeMemoryOrderFourCC("I420") : 0;
    case k422UYVY: return allowFourCC ? MakeMemoryOrderFourCC("UYVY") : 0;
    // DXGI names channels in memory order, so the names here match the format ids directly, the
    // reverse of the Direct3D 9 case.
    case kBGRA: return kDXGI_B8G8R8A8_UNORM;
    case kRGBA: return kDXGI_R8G8B8A8_UNORM;
    case kRGB565: return kDXGI_B5G6R5_UNORM;
    case k420SemiPlanarUV: return kDXGI_NV12;
    case k420SemiPlanarVU: return allowFourCC ? MakeMemoryOrderFourCC("NV21") : 0;
    case k420SemiPlanarUVTiled64x16: return allowFourCC ? kTiledNV12 : MakeMemoryOrderFourCC("NV12");
    case k422YUYV: return kDXGI_YUY2;
    case k420SemiPlanarUV16: return kDXGI_P010;
    case kRGBA64: return kDXGI_R16G16B16A16_UNORM;
    case kLuma8: return kDXGI_R8_UINT;
    default: return 0;
    }
}

CImageFormat GetPixelFormatForDXGIFormat(uint32_t code)
{
    if (code == kDXGI_R16G16B16A16_UNORM)
        return {kRGBA64};
    // Takes 27 to 32, so the typeless, sRGB and integer variants all become kRGBA. The variant is
    // not kept: each of them is written back as 28.
    if ((code >= kDXGI_R8G8B8A8_TYPELESS && code <= kDXGI_R8G8B8A8_SINT) || code == MakeMemoryOrderFourCC("RGBA"))
        return {kRGBA};
    // Takes 60 to 65, the one-channel 8-bit variants and the alpha-only format that follows them.
    if (code >= kDXGI_R8_TYPELESS && code <= kDXGI_A8_UNORM)
        return {kLuma8};
    if (code == kDXGI_B5G6R5_UNORM)
        return {kRGB565};
    // The test is split because 89 lies between the accepted codes and is a 10-bit layout in DXGI;
    // a plain range from 87 to 93 would let it in.
    if (code == kDXGI_B8G8R8A8_UNORM || code == kDXGI_B8G8R8X8_UNORM ||
        (code >= kDXGI_B8G8R8A8_TYPELESS && code <= kDXGI_B8G8R8X8_UNORM_SRGB) ||
        code == MakeMemoryOrderFourCC("BGRA"))
        return {kBGRA};
    if (code == kDXGI_NV12 || code == MakeMemoryOrderFourCC("NV12"))
        return {k420SemiPlanarUV};
    if (code == kDXGI_P010 || code == MakeMemoryOrderFourCC("P010"))
        return {k420SemiPlanarUV16};
    if (code == kDXGI_YUY2 || IsYUY2(code))
        return {k422YUYV};
    if (code == MakeMemoryOrderFourCC("NV21"))
        return {k420SemiPlanarVU};
    if (code == MakeMemoryOrderFourCC("YV12"))
        return kYV12;
    if (code == kTiledNV12)
        return {k420SemiPlanarUVTiled64x16};
    if (code == MakeMemoryOrderFourCC("UYVY"))
        return {k422UYVY};
    return {};
}

// Picks the view by the plane's channel count and depth, not by what the channels mean. For
// k420SemiPlanarUV16, plane 0 gives 56 (one 16-bit channel), plane 1 gives 35 (two), and plane 2
// gives 0. A negative plane, or one above 2, also gives 0.
uint32_t GetDXGIPlaneViewFormat(int32_t pixelFormat, int plane, bool* exists)
{
    uint32_t code = 0;
    // Relies on the ids of the three planar formats being consecutive; an id placed between them
    // would be treated as planar too.
    const bool planar = pixelFormat >= k420Planar && pixelFormat <= k444Planar;
    if (plane == 0) {
        switch (pixelFormat) {
        case k420Planar:
        case k422Planar:
        case k444Planar:
        case k420SemiPlanarUV:
        case k420SemiPlanarVU:
        case kLuma8: code = kDXGI_R8_UNORM; break;
        // Both orders get the same view, so a shader cannot tell them apart by the code and has to
        // know the format id.
        case kARGB:
        case kRGBA: code = kDXGI_R8G8B8A8_UNORM; break;
        case kBGRA: code = kDXGI_B8G8R8A8_UNORM; break;
        case k420SemiPlanarUV16: code = kDXGI_R16_UNORM; break;
        case kRGBA64: code = kDXGI_R16G16B16A16_UNORM; break;
        default: break;
        }
    } else if (plane == 1) {
        // Each planar chroma plane holds one component, so its view is the same as for luma; the
        // semi-planar cases below need a two-channel view, in which one texel holds a chroma pair.
        if (planar)
            code = kDXGI_R8_UNORM;
        else if (pixelFormat == k420SemiPlanarUV || pixelFormat == k420SemiPlanarVU)
            code = kDXGI_R8G8_UNORM;
        else if (pixelFormat == k420SemiPlanarUV16)
            code = kDXGI_R16G16_UNORM;
    } else if (plane == 2 && planar) {
        code = kDXGI_R8_UNORM;
    }
    // No view has the code 0, so the flag follows from the code and the two cannot disagree.
    if (exists != nullptr)
        *exists = code != 0;
    return code;
}

uint32_t GetEncoderBufferFormatForPixelFormat(const CImageFormat& format, bool allowFourCC)
{
    if (format.mComponentOrder == kYV12Order)
        return format.mPixelFormat == k420Planar ? kEncoderYV12 : 0;
    if (format.mComponentOrder != kComponentOrderNormal)
        return 0;
    // Formats with a native buffer flag are answered here whatever allowFourCC says; the rest go
    // on to the second switch.
    switch (format.mPixelFormat) {
    case k420Planar: return kEncoderIYUV;
    case k444Planar: return kEncoderYUV444;
    case kARGB: return kEncoderARGB;
    case k420SemiPlanarUV: return kEncoderNV12;
    case k420SemiPlanarUVTiled64x16: return kEncoderNV12Tiled64x16;
    case k420SemiPlanarUV16: return kEncoderYUV420_10Bit;
    default: break;
    }
    // From here on there are only four-character codes, so a caller that passes the result to the
    // interface as a native flag must leave allowFourCC off.
    if (!allowFourCC)
        return 0;
    switch (format.mPixelFormat) {
    case k422UYVY: return MakeMemoryOrderFourCC("UYVY");
    case kBGRA: return MakeMemoryOrderFourCC("BGRA");
    case kRGBA: return MakeMemoryOrderFourCC("RGBA");
    // The letters are reversed because this helper puts the first one in the lowest byte. The
    // result, 0x52353635, is the same number that MakeImageFourCC gives for "R565".
    case kRGB565: return MakeMemoryOrderFourCC("565R");
    case k420SemiPlanarVU: return MakeMemoryOrderFourCC("NV21");
    case k422YUYV: return MakeMemoryOrderFourCC("YUY2");
    case kRGBA64: return MakeMemoryOrderFourCC("RGB6");
    case kLuma8: return MakeMemoryOrderFourCC("Y800");
    default: return 0;
    }
}

CImageFormat GetPixelFormatForEncoderBufferFormat(uint32_t code)
{
    // Matches whole values, so a mask with several formats set, such as 0x11 for NV12 and YV12,
    // matches no case and ends as the default format.
    switch (code) {
    case kEncoderNV12: return {k420SemiPlanarUV};
    case kEncoderNV12Tiled64x16: return {k420SemiPlanarUVTiled64x16};
    case kEncoderYV12: return kYV12;
    case kEncoderIYUV: return {k420Planar};
    case kEncoderYUV444: return {k444Planar};
    case kEncoderYUV420_10Bit: return {k420SemiPlanarUV16};
    case kEncoderARGB: return {kARGB};
    default: break;
    }
    // A second way in for kARGB; the writer answers the native flag for that format, never these
    // characters.
    if (code == MakeMemoryOrderFourCC("ARGB"))
        return {kARGB};
    if (code == MakeMemoryOrderFourCC("Y800"))
        return {kLuma8};
    if (code == MakeMemoryOrderFourCC("NV21"))
        return {k420SemiPlanarVU};
    if (IsYUY2(code))
        return {k422YUYV};
    if (code == MakeMemoryOrderFourCC("RGB6"))
        return {kRGBA64};
    if (code == MakeMemoryOrderFourCC("RGBA"))
        return {kRGBA};
    if (code == MakeMemoryOrderFourCC("BGRA"))
        return {kBGRA};
    if (code == MakeMemoryOrderFourCC("565R"))
        return {kRGB565};
    if (code == MakeMemoryOrderFourCC("UYVY"))
        return {k422UYVY};
    return {};
}

// Works in two stages like the encoder writer: native numbers first, then characters if allowed.
// YV12 has a native number here and so does not depend on allowFourCC.
uint32_t GetSurfaceFormatForPixelFormat(const CImageFormat& format, bool allowFourCC)
{
    if (format.mComponentOrder == kYV12Order)
        return format.mPixelFormat == k420Planar ? kSurfaceYV12 : 0;
    if (format.mComponentOrder != kComponentOrderNormal)
        return 0;
    switch (format.mPixelFormat) {
    case k420Planar: return kSurfaceYUV420P;
    case kARGB: return kSurfaceARGB;
    case kBGRA: return kSurfaceBGRA;
    case kRGBA: return kSurfaceRGBA;
    case k420SemiPlanarUV: return kSurfaceNV12;
    case k422YUYV: return kSurfaceYUY2;
    case k420SemiPlanarUV16: return kSurfaceP010;
    case kLuma8: return kSurfaceGray8;
    default: break;
    }
    if (!allowFourCC)
        return 0;
    // A format given a native number above never gets here, so adding one there takes precedence
    // over any characters listed for it here.
    switch (format.mPixelFormat) {
    case k422UYVY: return MakeMemoryOrderFourCC("UYVY");
    case kRGB565: return MakeMemoryOrderFourCC("565R");
    case k420SemiPlanarVU: return MakeMemoryOrderFourCC("NV21");
    case kRGBA64: return MakeMemoryOrderFourCC("RGB6");
    default: return 0;
    }
}

CImageFormat GetPixelFormatForSurfaceFormat(uint32_t code)
{
    // The numbers have a gap at 8, which falls through to the default format like any other
    // unlisted value.
    switch (code) {
    case kSurfaceNV12: return {k420SemiPlanarUV};
    case kSurfaceYV12: return kYV12;
    case kSurfaceBGRA: return {kBGRA};
    case kSurfaceARGB: return {kARGB};
    case kSurfaceRGBA: return {kRGBA};
    case kSurfaceGray8: return {kLuma8};
    case kSurfaceYUV420P: return {k420Planar};
    case kSurfaceYUY2: return {k422YUYV};
    case kSurfaceP010: return {k420SemiPlanarUV16};
    default: break;
    }
    if (code == MakeMemoryOrderFourCC("NV21"))
        return {k420SemiPlanarVU};
    if (code == MakeMemoryOrderFourCC("RGB6"))
        return {kRGBA64};
    if (code == MakeMemoryOrderFourCC("565R"))
        return {kRGB565};
    if (code == MakeMemoryOrderFourCC("UYVY"))
        return {k422UYVY};
    return {};
}
