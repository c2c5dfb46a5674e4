/*
 * Translates colour codes and the pixel aspect ratio into the CoreVideo attachment keys and
 * constants. UCVSetImageAttachments writes the colour entries through UCVSetColorAttachments and
 * then adds chroma siting and aspect. Both functions do nothing for a null dictionary and
 * otherwise overwrite the entries they handle. The dictionary must retain its values, because the
 * numbers and the nested aspect dictionary are released here after being stored.
 */
#include "portable-core/frames/corevideo/CoreVideoAttachments.h"

#include "platform/corefoundation/CFNumber.h"
#include "platform/corefoundation/CFString.h"
#include "platform/corevideo/CVImageBuffer.h"

namespace {

void SetNumber(CFMutableDictionaryRef dictionary, CFStringRef key, CFNumberType type, const void* value)
{
    CFNumberRef number = CFNumberCreate(kCFAllocatorDefault, type, value);
    CFDictionarySetValue(dictionary, key, number);
    CFRelease(number);
}

}  // namespace

void UCVSetColorAttachments(CFMutableDictionaryRef attachments, const CColorSpec& colorSpec)
{
    if (!attachments)
        return;
    // Codes without a constant of their own, including the unspecified 2, are still written, as
    // ITU-R 601; the entry is not left out.
    CFDictionarySetValue(attachments, kCVImageBufferYCbCrMatrixKey,
                         colorSpec.mMatrix == 1   ? kCVImageBufferYCbCrMatrix_ITU_R_709_2
                         : colorSpec.mMatrix == 7 ? kCVImageBufferYCbCrMatrix_SMPTE_240M_1995
                                                  : kCVImageBufferYCbCrMatrix_ITU_R_601_4);
    // Codes 4 and 6 share one constant, so a 6 written here is read back as 4 by
    // UCVGetColorSpecForAttachments. Codes not named fall to EBU 3213.
    CFDictionarySetValue(attachments, kCVImageBufferColorPrimariesKey,
                         colorSpec.mPrimaries == 1                               ? kCVImageBufferColorPrimaries_ITU_R_709_2
                         : colorSpec.mPrimaries == 4 || colorSpec.mPrimaries == 6 ? kCVImageBufferColorPrimaries_SMPTE_C
                                                                                  : kCVImageBufferColorPrimaries_EBU_3213);
    CFDictionarySetValue(attachments, kCVImageBufferTransferFunctionKey,
                         colorSpec.mTransfer == 9   ? kCVImageBufferTransferFunction_UseGamma
                         : colorSpec.mTransfer == 7 ? kCVImageBufferTransferFunction_SMPTE_240M_1995
                                                    : kCVImageBufferTransferFunction_ITU_R_709_2);
    CFDictionarySetValue(attachments, CFSTR("FullRangeVideo"), colorSpec.mFullRange ? kCFBooleanTrue : kCFBooleanFalse);
}

void UCVSetImageAttachments(CFMutableDictionaryRef attachments, const CImageTraits& traits)
{
    if (!attachments)
        return;
    UCVSetColorAttachments(attachments, traits.mGeometry.mColorSpec);
    CFDictionarySetValue(attachments, kCVImageBufferChromaLocationTopFieldKey, kCVImageBufferChromaLocation_Left);
    CFDictionarySetValue(attachments, kCVImageBufferChromaLocationBottomFieldKey, kCVImageBufferChromaLocation_Left);
    CFMutableDictionaryRef aspect = CFDictionaryCreateMutable(kCFAllocatorDefault, 2, &kCFTypeDictionaryKeyCallBacks,
                                                              &kCFTypeDictionaryValueCallBacks);
    const double ratio = traits.mPixelAspectRatio;
    // A NaN fails both comparisons and so takes the other branch, where it is stored as the
    // vertical spacing.
    if (ratio >= 0.9999999 && ratio <= 1.0000001) {
        const int32_t one = 1;
        SetNumber(aspect, kCVImageBufferPixelAspectRatioHorizontalSpacingKey, kCFNumberSInt32Type, &one);
        SetNumber(aspect, kCVImageBufferPixelAspectRatioVerticalSpacingKey, kCFNumberSInt32Type, &one);
    } else {
        // The ratio is pixel height over pixel width, so it goes into the vertical spacing against
        // a horizontal 1. A ratio of 0.75 is stored as 1 : 0.75, which is a pixel 4 wide and 3
        // high.
        const double horizontal = 1.0;
        SetNumber(aspect, kCVImageBufferPixelAspectRatioHorizontalSpacingKey, kCFNumberDoubleType, &horizontal);
        SetNumber(aspect, kCVImageBufferPixelAspectRatioVerticalSpacingKey, kCFNumberDoubleType, &ratio);
    }
    CFDictionarySetValue(attachments, kCVImageBufferPixelAspectRatioKey, aspect);
    CFRelease(aspect);
}
