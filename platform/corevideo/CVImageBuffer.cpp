/*
 * Defines the attachment keys and values for colour, chroma location and pixel shape, and answers
 * geometry questions from the pixel buffer object. The geometry functions accept a null buffer and
 * give an empty size or rectangle, or false, for it.
 */
#include "platform/corevideo/CVImageBuffer.h"

#include "platform/corefoundation/CFString.h"
#include "platform/corevideo/CVPixelBufferObject.h"

const CFStringRef kCVImageBufferYCbCrMatrixKey = CFSTR("CVImageBufferYCbCrMatrix");
// The text "ITU_R_709_2" also serves as a primaries and a transfer function value further down, so
// a value tells its meaning only together with the key it is attached under.
const CFStringRef kCVImageBufferYCbCrMatrix_ITU_R_709_2 = CFSTR("ITU_R_709_2");
const CFStringRef kCVImageBufferYCbCrMatrix_ITU_R_601_4 = CFSTR("ITU_R_601_4");
const CFStringRef kCVImageBufferYCbCrMatrix_ITU_R_2020 = CFSTR("ITU_R_2020");
const CFStringRef kCVImageBufferYCbCrMatrix_SMPTE_240M_1995 = CFSTR("SMPTE_240M_1995");
const CFStringRef kCVImageBufferColorPrimariesKey = CFSTR("CVImageBufferColorPrimaries");
const CFStringRef kCVImageBufferColorPrimaries_EBU_3213 = CFSTR("EBU_3213");
const CFStringRef kCVImageBufferColorPrimaries_SMPTE_C = CFSTR("SMPTE_C");
const CFStringRef kCVImageBufferColorPrimaries_ITU_R_709_2 = CFSTR("ITU_R_709_2");
const CFStringRef kCVImageBufferTransferFunctionKey = CFSTR("CVImageBufferTransferFunction");
const CFStringRef kCVImageBufferTransferFunction_ITU_R_709_2 = CFSTR("ITU_R_709_2");
const CFStringRef kCVImageBufferTransferFunction_SMPTE_240M_1995 = CFSTR("SMPTE_240M_1995");
const CFStringRef kCVImageBufferTransferFunction_UseGamma = CFSTR("UseGamma");
const CFStringRef kCVImageBufferChromaLocationTopFieldKey = CFSTR("CVImageBufferChromaLocationTopField");
const CFStringRef kCVImageBufferChromaLocationBottomFieldKey = CFSTR("CVImageBufferChromaLocationBottomField");
const CFStringRef kCVImageBufferChromaLocation_Left = CFSTR("Left");
// The string has no "Image" in it, unlike the constant's name; code that compares key text must
// use the string.
const CFStringRef kCVImageBufferPixelAspectRatioKey = CFSTR("CVPixelAspectRatio");
const CFStringRef kCVImageBufferPixelAspectRatioHorizontalSpacingKey = CFSTR("HorizontalSpacing");
const CFStringRef kCVImageBufferPixelAspectRatioVerticalSpacingKey = CFSTR("VerticalSpacing");

// A 1920 by 1080 buffer gives 1920.0 by 1080.0, whatever display size or clean rectangle it
// carries. A null buffer gives 0 by 0.
CGSize CVImageBufferGetEncodedSize(CVPixelBufferObject* buffer)
{
    return buffer ? CGSizeMake(static_cast<CGFloat>(buffer->GetWidth()), static_cast<CGFloat>(buffer->GetHeight()))
                  : CGSize{};
}

CGSize CVImageBufferGetDisplaySize(CVPixelBufferObject* buffer)
{
    return buffer ? buffer->GetDisplaySize() : CGSize{};
}

CGRect CVImageBufferGetCleanRect(CVPixelBufferObject* buffer)
{
    return buffer ? buffer->GetCleanRect() : CGRect{};
}

bool CVImageBufferIsFlipped(CVPixelBufferObject* buffer)
{
    // A null buffer counts as not flipped.
    return buffer && buffer->IsFlipped();
}
