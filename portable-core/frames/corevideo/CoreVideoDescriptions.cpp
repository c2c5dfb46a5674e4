/*
 * Reads CoreVideo buffers back into the program's own image traits and frame descriptions. The
 * calls are layered: UCVGetSpecForFrameBuffer settles what to inherit from an existing frame,
 * UCVGetSpecForPixelBuffer resolves the subtype, UCVGetTraitsForPixelBuffer measures the
 * allocation, and UCVGetTraitsForImageBuffer derives size, insets, aspect and orientation, taking
 * colour from UCVGetColorSpecForAttachments. A missing buffer or unrecognised pixel format gives
 * default traits, not an error. No references to the buffer or its attachments are kept by the
 * helpers here, so the buffer has to stay alive during the call.
 */
#include "portable-core/frames/corevideo/CoreVideoDescriptions.h"

#include <algorithm>
#include <cmath>

#include "platform/corefoundation/CFString.h"
#include "portable-core/imageconversion/ImagePixelFormat.h"
#include "portable-core/imageconversion/PixelFormatCoreVideo.h"
#include "portable-core/imageconversion/TruncateToInt32.h"
#include "portable-core/objects/CrossModuleDynCast.h"

namespace {

// No format, no size, aspect 1, decoder overscan, alignment 16 x 16.
CImageTraits DefaultTraits()
{
    CImageTraits traits;
    traits.mGeometry.mColorSpec = CColorSpec(CColorSpec::kColorSpecDefault);
    traits.mDeinterlace = CDeinterlaceMode();
    traits.mPixelAspectRatio = 1.0;
    traits.mFlags = kImageFlagDecoderOverscan;
    // The two halves of the word hold one exponent each: 4 in both gives 2^4 = 16.
    traits.mAlignmentBits = 4 | (4u << 16);
    return traits;
}

bool Equal(CFStringRef value, CFStringRef constant)
{
    return value && CFStringCompare(value, constant, 0) == kCFCompareEqualTo;
}

CFStringRef StringAttachment(CVImageBufferRef buffer, CFStringRef key)
{
    CFTypeRef value = CVBufferGetAttachment(buffer, key, nullptr);
    // Attachments can hold values of other types, so the type is checked before the cast. The
    // string is borrowed from the buffer and must not be released.
    return value && CFGetTypeID(value) == CFStringGetTypeID() ? static_cast<CFStringRef>(value) : nullptr;
}

// A size from CoreVideo as a finite, non-negative double.
double Finite(double value)
{
    // Infinities, NaN, zero and negative values all come out as 0, which the clamps and the aspect
    // guard below rely on.
    return std::isfinite(value) && value > 0 ? value : 0.0;
}

}  // namespace

CColorSpec UCVGetColorSpecForAttachments(CFStringRef matrix, CFStringRef primaries, CFStringRef transfer,
                                         bool fullRange, const CColorSpec& defaultColorSpec)
{
    // Code 2 means unspecified. It stays when the attachment is absent or matches none of the
    // constants, and marks the field for the defaults further down.
    uint32_t matrixCode = 2;
    if (Equal(matrix, kCVImageBufferYCbCrMatrix_ITU_R_601_4))
        matrixCode = 5;
    else if (Equal(matrix, kCVImageBufferYCbCrMatrix_ITU_R_709_2))
        matrixCode = 1;
    else if (Equal(matrix, kCVImageBufferYCbCrMatrix_SMPTE_240M_1995))
        matrixCode = 7;
    uint32_t primariesCode = 2;
    if (Equal(primaries, kCVImageBufferColorPrimaries_EBU_3213))
        primariesCode = 5;
    else if (Equal(primaries, kCVImageBufferColorPrimaries_ITU_R_709_2))
        primariesCode = 1;
    else if (Equal(primaries, kCVImageBufferColorPrimaries_SMPTE_C))
        primariesCode = 4;
    uint32_t transferCode = 2;
    if (Equal(transfer, kCVImageBufferTransferFunction_ITU_R_709_2))
        transferCode = 1;
    else if (Equal(transfer, kCVImageBufferTransferFunction_SMPTE_240M_1995))
        transferCode = 7;
    else if (Equal(transfer, kCVImageBufferTransferFunction_UseGamma))
        transferCode = 9;
    // Packs range, primaries, transfer and matrix into one word. Full-range video with ITU-R 709
    // in all three fields gives 5 | 0x80 | 0x100 | 0x10000 | 0x1000000 = 0x01010185.
    CColorSpec spec(5u | (fullRange ? 0x80u : 0u) | (primariesCode << 8) | (transferCode << 16) | (matrixCode << 24));
    // Defaults for the other range are not applied, so unresolved fields stay at 2 in that case.
    if ((defaultColorSpec.mFullRange != 0) != fullRange)
        return spec;
    if (matrixCode == 2)
        spec.mMatrix = defaultColorSpec.mMatrix;
    if (primariesCode == 2)
        spec.mPrimaries = defaultColorSpec.mPrimaries;
    if (transferCode == 2)
        spec.mTransfer = defaultColorSpec.mTransfer;
    return spec;
}

CImageTraits UCVGetTraitsForImageBuffer(CVImageBufferRef buffer, OSType pixelFormat, int32_t allocWidth,
                                        int32_t allocHeight, const CDeinterlaceMode& deinterlace,
                                        const CColorSpec& defaultColorSpec)
{
    bool fullRange = false;
    const CImageFormat format = GetPixelFormatForCVPixelFormat(pixelFormat, &fullRange);
    if (!buffer || format.mPixelFormat == kAnyFormat)
        return DefaultTraits();
    const CGSize encoded = CVImageBufferGetEncodedSize(buffer);
    const CGSize display = CVImageBufferGetDisplaySize(buffer);
    const CGRect clean = CVImageBufferGetCleanRect(buffer);
    const bool flipped = CVImageBufferIsFlipped(buffer);

    const double encodedWidth = Finite(encoded.width);
    const double encodedHeight = Finite(encoded.height);
    // The clean rectangle clipped to the picture, so every inset is at least
    // 0: a negative inset would describe a picture larger than the buffer.
    const double x = std::clamp(std::isfinite(clean.origin.x) ? clean.origin.x : 0.0, 0.0, encodedWidth);
    const double y = std::clamp(std::isfinite(clean.origin.y) ? clean.origin.y : 0.0, 0.0, encodedHeight);
    // The limit is what remains beyond the origin. With an encoded width of 1920, an origin of 8
    // and a clean width of 1920, the clean width becomes 1912 and the right inset 0.
    const double cleanWidth = std::clamp(Finite(clean.size.width), 0.0, encodedWidth - x);
    const double cleanHeight = std::clamp(Finite(clean.size.height), 0.0, encodedHeight - y);
    const double displayWidth = Finite(display.width);
    const double displayHeight = Finite(display.height);

    CImageTraits traits;
    traits.mGeometry.mOverscan.mLeft = x;
    traits.mGeometry.mOverscan.mRight = encodedWidth - cleanWidth - x;
    // A flipped buffer has its origin at the top, so y is the top inset; otherwise y counts from
    // the bottom. With encoded height 1088, clean height 1080 and y = 0, the 8 spare rows lie at
    // the bottom when flipped and at the top when not.
    if (flipped) {
        traits.mGeometry.mOverscan.mTop = y;
        traits.mGeometry.mOverscan.mBottom = encodedHeight - cleanHeight - y;
    } else {
        traits.mGeometry.mOverscan.mTop = encodedHeight - cleanHeight - y;
        traits.mGeometry.mOverscan.mBottom = y;
    }
    // A size of 0 gives no ratio; the square pixel stands in for it.
    const double denominator = displayWidth * cleanHeight;
    // Pixel height over pixel width, the sense UCVSetImageAttachments writes. A clean 1440 x 1080
    // displayed at 1920 x 1080 gives (1080 * 1440) / (1920 * 1080) = 0.75.
    const double aspect = denominator > 0 ? (displayHeight * cleanWidth) / denominator : 0.0;
    traits.mPixelAspectRatio = std::isfinite(aspect) && aspect > 0 ? aspect : 1.0;
    traits.mGeometry.mColorSpec = UCVGetColorSpecForAttachments(
        StringAttachment(buffer, kCVImageBufferYCbCrMatrixKey), StringAttachment(buffer, kCVImageBufferColorPrimariesKey),
        StringAttachment(buffer, kCVImageBufferTransferFunctionKey), fullRange, defaultColorSpec);
    traits.mGeometry.mGeometryMode = kNormalGeometry;
    // The sense is inverted: CoreVideo calls a top-origin image flipped, while here the flag marks
    // the bottom-origin one.
    traits.mGeometry.mVerticallyFlipped = flipped ? 0 : 1;
    traits.mDeinterlace = deinterlace;
    traits.mFormat = format;
    traits.mWidth = TruncateToInt32(encodedWidth);
    traits.mHeight = TruncateToInt32(encodedHeight);
    traits.mFlags = kImageFlagDecoderOverscan;
    traits.mAlignmentBits = 0;
    // The same allocation is given to all four planes; UCVGetTraitsForPixelBuffer afterwards
    // replaces the widths but keeps the heights.
    for (int i = 0; i < 4; ++i) {
        traits.mPlaneAllocWidth[i] = allocWidth;
        traits.mPlaneAllocHeight[i] = allocHeight;
    }
    return traits;
}

CImageTraits UCVGetTraitsForPixelBuffer(CVPixelBufferRef buffer, const CDeinterlaceMode& deinterlace,
                                        const CColorSpec& defaultColorSpec)
{
    const OSType pixelFormat = CVPixelBufferGetPixelFormatType(buffer);
    if (!buffer || pixelFormat == 0)
        return DefaultTraits();
    const size_t width = CVPixelBufferGetWidth(buffer);
    const size_t height = CVPixelBufferGetHeight(buffer);
    size_t left = 0;
    size_t right = 0;
    size_t top = 0;
    size_t bottom = 0;
    CVPixelBufferGetExtendedPixels(buffer, &left, &right, &top, &bottom);
    // Two sizes whose extended pixels the platform misreports; both are
    // allocations of 896 x 1920.
    if (width == 886 && height == 1918) {
        left = 0;
        right = 10;
        top = 0;
        bottom = 2;
    } else if (width == 886 && height == 1920 && (left | right | top | bottom) != 0) {
        // Unlike the size above, this one is corrected only when some extension was reported; a
        // report of all zeros is left as it is.
        left = 0;
        right = 10;
        top = 0;
        bottom = 0;
    }
    const int32_t allocWidth = TruncateToInt32(static_cast<double>(width + left + right));
    const int32_t allocHeight = TruncateToInt32(static_cast<double>(height + top + bottom));
    CImageTraits traits =
        UCVGetTraitsForImageBuffer(buffer, pixelFormat, allocWidth, allocHeight, deinterlace, defaultColorSpec);
    const int32_t id = traits.mFormat.mPixelFormat;
    const int planes = GetPlaneCount(id);
    for (int i = 0; i < planes; ++i) {
        // A single-plane format is asked for the row length of the whole buffer, a planar one for
        // that of each plane.
        const size_t rowBytes =
            planes == 1 ? CVPixelBufferGetBytesPerRow(buffer) : CVPixelBufferGetBytesPerRowOfPlane(buffer, i);
        const int bytes = GetBytesPerElement(id, i);
        // Whole elements only: a partial element at the end of a row is dropped, and an element
        // size of 0 gives a width of 0 instead of a division by zero.
        const size_t elements = bytes > 0 ? rowBytes / static_cast<size_t>(bytes) : 0;
        // The shift turns elements of a subsampled plane back into picture pixels. A row of 1920
        // bytes with 2 bytes per element and a shift of 1 holds 960 elements, hence a width of
        // 1920.
        traits.mPlaneAllocWidth[i] =
            TruncateToInt32(static_cast<double>(elements) * static_cast<double>(1 << GetHorizontalShift(id, i)));
    }
    // Slots beyond the format's planes repeat the width of plane 0, or take 0 when the format has
    // no planes.
    for (int i = planes; i < 4; ++i)
        traits.mPlaneAllocWidth[i] = planes > 0 ? traits.mPlaneAllocWidth[0] : 0;
    return traits;
}

void UCVGetSpecForPixelBuffer(CAbstractFrameSpec& out, CVPixelBufferRef buffer, const CAbstractFrameSubtype& subtype,
                              const CCountedPtr<CCoreVideoAdapterID>& adapter, const CAbstractFrameMapMode& mapMode,
                              const CDeinterlaceMode& deinterlace, const CColorSpec& defaultColorSpec)
{
    CAbstractFrameSubtype resolved = subtype;
    // Only Any is resolved from the buffer; a definite subtype is taken as given, without checking
    // it against the buffer.
    if (resolved == kFrameSubtypeAny)
        resolved = CVPixelBufferGetIOSurface(buffer) ? kFrameSubtypeCVIOSurface : kFrameSubtypeDefault;
    out = CAbstractFrameSpec(kFrameTypeCoreVideo, CCountedPtr<CAbstractAdapterID>(adapter),
                             UCVGetTraitsForPixelBuffer(buffer, deinterlace, defaultColorSpec), mapMode, resolved);
}

void UCVGetSpecForFrameBuffer(CAbstractFrameSpec& out, CVPixelBufferRef buffer, const CAbstractFrameSubtype& subtype,
                              const CAbstractFramePtr& frame, const CAbstractFrameMapMode& mapMode,
                              const CColorSpec& colorSpec)
{
    // With no frame to inherit from, the adapter is null, the deinterlace mode is the default, and
    // the map mode is passed on even if it is Any.
    if (!frame) {
        UCVGetSpecForPixelBuffer(out, buffer, subtype, nullptr, mapMode, CDeinterlaceMode(), colorSpec);
        return;
    }
    const CAbstractFrameSpec& frameSpec = frame->GetSpec();
    const CCountedPtr<CCoreVideoAdapterID> adapter = CrossModuleCast<CCoreVideoAdapterID>(frameSpec.GetAdapterID());
    const CAbstractFrameMapMode mode = mapMode == kFrameMapModeAny ? frameSpec.GetMapMode() : mapMode;
    // The default colour word means "inherit", so a caller cannot use it to override the frame's
    // colour. Any plays the same part for the map mode above.
    const CColorSpec color = colorSpec.GetWord() == CColorSpec::kColorSpecDefault
                                 ? frameSpec.GetTraits().mGeometry.mColorSpec
                                 : colorSpec;
    UCVGetSpecForPixelBuffer(out, buffer, subtype, adapter, mode, frameSpec.GetTraits().mDeinterlace, color);
    // This has to come last, because UCVGetSpecForPixelBuffer assigns the whole of out and would
    // discard anything filled in earlier.
    out.FillUnspecified(frameSpec);
}
