/*
 * Translates between format ids and CoreVideo pixel-buffer types through one constant table that
 * both functions scan from the top. Towards CoreVideo, the format picks the row and the requested
 * range picks the column. The other way, a type is looked for in both columns, and the column that
 * matched tells the range. Only the first direction checks for private types; the second reads
 * them back without asking.
 */
#include "portable-core/imageconversion/PixelFormatCoreVideo.h"

namespace {

// A format with a single type holds it in both range columns, so a full-range request for kBGRA
// answers the same type as a video-range one.
struct CoreVideoEntry {
    int32_t format;
    OSType videoRange;
    OSType fullRange;
    bool isPrivate;
};

// Planar 4:4:4 (3) has no type: "v308" is packed 4:4:4 (10), the layout its
// FourCC names, so a pixel buffer made from it holds what the traits say.
constexpr CoreVideoEntry kTypes[] = {
    {k420Planar, kCVPixelFormatType_420YpCbCr8Planar, kCVPixelFormatType_420YpCbCr8PlanarFullRange, false},
    {k422Planar, kCVPixelFormatTypePrivate_422YpCbCr8Planar, kCVPixelFormatTypePrivate_422YpCbCr8PlanarFullRange,
     true},
    {k422UYVY, kCVPixelFormatType_422YpCbCr8, kCVPixelFormatType_422YpCbCr8, false},
    {kRGB24, kCVPixelFormatType_24RGB, kCVPixelFormatType_24RGB, false},
    {kARGB, kCVPixelFormatType_32ARGB, kCVPixelFormatType_32ARGB, false},
    {kBGRA, kCVPixelFormatType_32BGRA, kCVPixelFormatType_32BGRA, false},
    {kRGBA, kCVPixelFormatType_32RGBA, kCVPixelFormatType_32RGBA, false},
    {kRGB565, kCVPixelFormatType_16BE565, kCVPixelFormatType_16BE565, false},
    {k444Interleaved, kCVPixelFormatType_444YpCbCr8, kCVPixelFormatType_444YpCbCr8, false},
    {k420SemiPlanarUV, kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange,
     kCVPixelFormatType_420YpCbCr8BiPlanarFullRange, false},
    {k420SemiPlanarVU, kCVPixelFormatTypePrivate_420YpCrCb8BiPlanarVideoRange,
     kCVPixelFormatTypePrivate_420YpCrCb8BiPlanarFullRange, true},
    {k422YUYV, kCVPixelFormatType_422YpCbCr8_yuvs, kCVPixelFormatType_422YpCbCr8FullRange, false},
    {k420SemiPlanarUV16, kCVPixelFormatType_420YpCbCr10BiPlanarVideoRange,
     kCVPixelFormatType_420YpCbCr10BiPlanarFullRange, false},
    {kRGBA64, kCVPixelFormatTypePrivate_64RGBA, kCVPixelFormatTypePrivate_64RGBA, true},
    {kLuma8, kCVPixelFormatType_OneComponent8, kCVPixelFormatType_OneComponent8, false},
};

}  // namespace

OSType GetCVPixelFormatForPixelFormat(const CImageFormat& format, bool allowPrivateCodes, bool fullRange)
{
    for (const CoreVideoEntry& entry : kTypes)
        if (entry.format == format.mPixelFormat) {
            // The 0 here is also the answer for a format with no row, so a caller cannot tell a
            // refused type from a missing one.
            if (entry.isPrivate && !allowPrivateCodes)
                return 0;
            return fullRange ? entry.fullRange : entry.videoRange;
        }
    return 0;
}

CImageFormat GetPixelFormatForCVPixelFormat(OSType type, bool* fullRange)
{
    // Written before the first return, so an unknown type leaves false and not the caller's old
    // value.
    if (fullRange != nullptr)
        *fullRange = false;
    // 0 is the other function's answer for no type; fed back in, it gives the default format.
    if (type == 0)
        return {};
    for (const CoreVideoEntry& entry : kTypes) {
        if (type == entry.videoRange || type == entry.fullRange) {
            // Types without a video-range twin count as video range.
            if (fullRange != nullptr)
                *fullRange = type != entry.videoRange;
            return {entry.format};
        }
    }
    return {};
}
