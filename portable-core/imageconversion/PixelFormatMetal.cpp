/*
 * Describes a format as a set of one to three Metal textures plus a layout code, and works back
 * from such a set to a format. The layout code is needed because different formats share the same
 * textures: kARGB and kRGBA both use RGBA8, and the planar formats all use three R8 textures. The
 * writer fills the set in one switch, while the reader hands it to a helper chosen by the texture
 * count. A layout code therefore has meaning only together with its textures. A last function
 * describes the planes of a format by number.
 */
#include "portable-core/imageconversion/PixelFormatMetal.h"

namespace {

// A texture code the platform names no format for; it reads as BGRA without
// normalisation.
constexpr NSUInteger kBGRA8IntegerCode = 83;

// sRGB counts only for normalised textures, since the integer formats have no sRGB form; asking
// for both integer and sRGB gives the plain integer format.
MTLPixelFormat OneChannel8(bool normalised, bool sRGB)
{
    if (!normalised)
        return MTLPixelFormatR8Uint;
    return sRGB ? MTLPixelFormatR8Unorm_sRGB : MTLPixelFormatR8Unorm;
}

MTLPixelFormat TwoChannel8(bool normalised) { return normalised ? MTLPixelFormatRG8Unorm : MTLPixelFormatRG8Uint; }

MTLPixelFormat FourChannel8(bool normalised, bool sRGB)
{
    if (!normalised)
        return MTLPixelFormatRGBA8Uint;
    return sRGB ? MTLPixelFormatRGBA8Unorm_sRGB : MTLPixelFormatRGBA8Unorm;
}

// The 32-bit format of a one-texture set by its layout.
int32_t FourChannelFormat(int32_t layout)
{
    // Needed only for RGBA8 textures, whose own name does not settle the channel order. Any layout
    // other than the two tested reads as kRGBA.
    if (layout == kMetalLayoutARGB)
        return kARGB;
    if (layout == kMetalLayoutBGRA)
        return kBGRA;
    return kRGBA;
}

// What a set of textures reads as. A set that is not recognised has kAnyFormat and both flags
// false, so the flags say something only after the format has been checked.
struct Reading {
    int32_t format;
    bool normalised;
    bool sRGB;
};

Reading ReadOneTexture(MTLPixelFormat texture, int32_t layout)
{
    // Read as a number: codes without a named format reach the default.
    switch (static_cast<NSUInteger>(texture)) {
    case MTLPixelFormatR8Unorm:
    case MTLPixelFormatA8Unorm: return {kLuma8, true, false};
    case MTLPixelFormatR8Unorm_sRGB: return {kLuma8, true, true};
    case MTLPixelFormatR8Uint: return {kLuma8, false, false};
    case MTLPixelFormatRG16Unorm: return {kRGB565, true, false};
    case MTLPixelFormatRGBA8Unorm: return {FourChannelFormat(layout), true, false};
    case MTLPixelFormatRGBA8Unorm_sRGB: return {FourChannelFormat(layout), true, true};
    case MTLPixelFormatRGBA8Uint: return {FourChannelFormat(layout), false, false};
    // The texture's own name fixes the order here, so the layout is not consulted.
    case MTLPixelFormatBGRA8Unorm: return {kBGRA, true, false};
    case MTLPixelFormatBGRA8Unorm_sRGB: return {kBGRA, true, true};
    // The writer does not use this code: for integer kBGRA it answers RGBA8Uint with
    // kMetalLayoutBGRA, which the RGBA8Uint case above turns back into kBGRA.
    case kBGRA8IntegerCode: return {kBGRA, false, false};
    case MTLPixelFormatRGBA16Unorm: return {kRGBA64, true, false};
    case MTLPixelFormatRGBA16Uint: return {kRGBA64, false, false};
    case MTLPixelFormatGBGR422: return {k422YUYV, true, false};
    case MTLPixelFormatBGRG422: return {k422UYVY, true, false};
    default: return {kAnyFormat, false, false};
    }
}

Reading ReadTwoTextures(const MTLPixelFormat* textures, int32_t layout)
{
    // The layout decides only the chroma order of 8-bit pairs; the 16-bit pairs below ignore it.
    const int32_t semiPlanar = layout == kMetalLayoutNV21 ? k420SemiPlanarVU : k420SemiPlanarUV;
    const MTLPixelFormat luma = textures[0];
    const MTLPixelFormat chroma = textures[1];
    // Luma and chroma must agree in depth and in being normalised; a mixed pair such as R8Unorm
    // with RG8Uint is not recognised.
    if (luma == MTLPixelFormatR8Unorm && chroma == MTLPixelFormatRG8Unorm)
        return {semiPlanar, true, false};
    if (luma == MTLPixelFormatR8Uint && chroma == MTLPixelFormatRG8Uint)
        return {semiPlanar, false, false};
    if (luma == MTLPixelFormatR16Unorm && chroma == MTLPixelFormatRG16Unorm)
        return {k420SemiPlanarUV16, true, false};
    if (luma == MTLPixelFormatR16Uint && chroma == MTLPixelFormatRG16Uint)
        return {k420SemiPlanarUV16, false, false};
    return {kAnyFormat, false, false};
}

Reading ReadThreeTextures(const MTLPixelFormat* textures, int32_t layout)
{
    auto all = [textures](MTLPixelFormat texture) {
        return textures[0] == texture && textures[1] == texture && textures[2] == texture;
    };
    // Returns before the layout is read, so three sRGB textures give kRGB24Planar under every
    // layout.
    if (all(MTLPixelFormatR8Unorm_sRGB))
        return {kRGB24Planar, true, true};
    const bool normalised = all(MTLPixelFormatR8Unorm);
    // Past this line all three textures are R8Uint or all are R8Unorm, so the one flag holds for
    // the whole set.
    if (!normalised && !all(MTLPixelFormatR8Uint))
        return {kAnyFormat, false, false};
    switch (layout) {
    case kMetalLayoutPlanar444: return {k444Planar, normalised, false};
    // The code is shared with packed UYVY, but that is a single BGRG422 texture and never reaches
    // this helper; three textures mean the planar format.
    case kMetalLayoutPlanar422OrUYVY:
    case kMetalLayoutYUYV: return {k422Planar, normalised, false};
    case kMetalLayout420:
    case kMetalLayoutNV21: return {k420Planar, normalised, false};
    default: return {kRGB24Planar, normalised, false};
    }
}

}  // namespace

// Returns the number of textures, 0 for a format without any. Both output pointers may be null.
// Only the counted entries are written, so an array with room for three is always enough and the
// entries past the count keep their old values.
int GetMetalTextureFormatsForPixelFormat(const CImageFormat& format, MTLPixelFormat* textureFormats,
                                         int32_t* layout, bool normalised, bool sRGB)
{
    MTLPixelFormat textures[3] = {};
    int count = 0;
    // Stands for the cases that set no code of their own: k420Planar, k420SemiPlanarUV16 and
    // kLuma8. It is also what the caller gets along with a count of 0.
    int32_t code = kMetalLayout420;
    auto three = [&](MTLPixelFormat texture) {
        textures[0] = textures[1] = textures[2] = texture;
        count = 3;
    };
    auto one = [&](MTLPixelFormat texture) {
        textures[0] = texture;
        count = 1;
    };
    switch (format.mPixelFormat) {
    case k420Planar: three(OneChannel8(normalised, sRGB)); break;
    case k422Planar:
        three(OneChannel8(normalised, sRGB));
        code = kMetalLayoutPlanar422OrUYVY;
        break;
    case k444Planar:
        // The 4:4:4 layout, so that the textures read back as this format.
        three(OneChannel8(normalised, sRGB));
        code = kMetalLayoutPlanar444;
        break;
    case k422UYVY:
        one(MTLPixelFormatBGRG422);
        code = kMetalLayoutPlanar422OrUYVY;
        break;
    case kARGB:
        one(FourChannel8(normalised, sRGB));
        code = kMetalLayoutARGB;
        break;
    case kBGRA:
        // Integer pixels go into an RGBA8 texture, so only the layout code set below still records
        // the BGRA order; dropping it would make them read back as kRGBA.
        if (!normalised)
            one(MTLPixelFormatRGBA8Uint);
        else
            one(sRGB ? MTLPixelFormatBGRA8Unorm_sRGB : MTLPixelFormatBGRA8Unorm);
        code = kMetalLayoutBGRA;
        break;
    case kRGBA:
        one(FourChannel8(normalised, sRGB));
        code = kMetalLayoutAsIs;
        break;
    case kRGB565:
        one(MTLPixelFormatRG16Unorm);
        code = kMetalLayoutAsIs;
        break;
    case kRGB24Planar:
        three(OneChannel8(normalised, sRGB));
        code = kMetalLayoutAsIs;
        break;
    case k420SemiPlanarUV:
    case k420SemiPlanarVU:
        textures[0] = OneChannel8(normalised, sRGB);
        textures[1] = TwoChannel8(normalised);
        count = 2;
        code = format.mPixelFormat == k420SemiPlanarVU ? kMetalLayoutNV21 : kMetalLayout420;
        break;
    case k422YUYV:
        one(MTLPixelFormatGBGR422);
        code = kMetalLayoutYUYV;
        break;
    case k420SemiPlanarUV16:
        // sRGB has no effect on the 16-bit pair; only normalised picks between the variants.
        textures[0] = normalised ? MTLPixelFormatR16Unorm : MTLPixelFormatR16Uint;
        textures[1] = normalised ? MTLPixelFormatRG16Unorm : MTLPixelFormatRG16Uint;
        count = 2;
        break;
    case kRGBA64:
        one(normalised ? MTLPixelFormatRGBA16Unorm : MTLPixelFormatRGBA16Uint);
        code = kMetalLayoutAsIs;
        break;
    case kLuma8: one(OneChannel8(normalised, sRGB)); break;
    default: break;
    }
    if (textureFormats != nullptr)
        for (int i = 0; i < count; ++i)
            textureFormats[i] = textures[i];
    if (layout != nullptr)
        *layout = code;
    return count;
}

CImageFormat GetPixelFormatForMetalTextures(int textureCount, const MTLPixelFormat* textureFormats, int32_t layout,
                                            bool* normalised, bool* sRGB)
{
    Reading reading{kAnyFormat, false, false};
    // A null array or a count outside 1 to 3 leaves the unrecognised reading in place. Otherwise
    // the array must hold at least textureCount entries.
    if (textureFormats != nullptr) {
        if (textureCount == 1)
            reading = ReadOneTexture(textureFormats[0], layout);
        else if (textureCount == 2)
            reading = ReadTwoTextures(textureFormats, layout);
        else if (textureCount == 3)
            reading = ReadThreeTextures(textureFormats, layout);
    }
    if (normalised != nullptr)
        *normalised = reading.normalised;
    if (sRGB != nullptr)
        *sRGB = reading.sRGB;
    return {reading.format};
}

// The answer has one decimal digit per plane, giving that plane's components: 111 for three planes
// of one, 12 for a luma plane followed by a two-component chroma plane, 4 for a single packed
// plane. Formats not listed, such as the packed 4:2:2 ones and kRGB565, give 0.
int32_t GetPlaneComponentLayout(int32_t pixelFormat)
{
    switch (pixelFormat) {
    case k420Planar:
    case k422Planar:
    case k444Planar:
    case kRGB24Planar: return 111;
    case kRGB24:
    case k444Interleaved: return 3;
    case kARGB:
    case kBGRA:
    case kRGBA:
    case kRGBA64: return 4;
    case k420SemiPlanarUV:
    case k420SemiPlanarVU:
    case k420SemiPlanarUV16: return 12;
    case kLuma8: return 1;
    default: return 0;
    }
}
