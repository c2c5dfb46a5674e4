#pragma once

// Image-buffer geometry and the attachment keys and values of CoreVideo.

#include "platform/coregraphics/CGGeometry.h"
#include "platform/corefoundation/CFBase.h"

class CVPixelBufferObject;

// The buffer's width and height.
CGSize CVImageBufferGetEncodedSize(CVPixelBufferObject* buffer);
// The encoded size unless a display size was set.
CGSize CVImageBufferGetDisplaySize(CVPixelBufferObject* buffer);
// The whole picture unless a clean rectangle was set.
CGRect CVImageBufferGetCleanRect(CVPixelBufferObject* buffer);
// False unless set: the first row is the top of the picture.
bool CVImageBufferIsFlipped(CVPixelBufferObject* buffer);

extern const CFStringRef kCVImageBufferYCbCrMatrixKey;
extern const CFStringRef kCVImageBufferYCbCrMatrix_ITU_R_709_2;
extern const CFStringRef kCVImageBufferYCbCrMatrix_ITU_R_601_4;
extern const CFStringRef kCVImageBufferYCbCrMatrix_ITU_R_2020;
extern const CFStringRef kCVImageBufferYCbCrMatrix_SMPTE_240M_1995;
extern const CFStringRef kCVImageBufferColorPrimariesKey;
extern const CFStringRef kCVImageBufferColorPrimaries_EBU_3213;
extern const CFStringRef kCVImageBufferColorPrimaries_SMPTE_C;
extern const CFStringRef kCVImageBufferColorPrimaries_ITU_R_709_2;
extern const CFStringRef kCVImageBufferTransferFunctionKey;
extern const CFStringRef kCVImageBufferTransferFunction_ITU_R_709_2;
extern const CFStringRef kCVImageBufferTransferFunction_SMPTE_240M_1995;
extern const CFStringRef kCVImageBufferTransferFunction_UseGamma;
extern const CFStringRef kCVImageBufferChromaLocationTopFieldKey;
extern const CFStringRef kCVImageBufferChromaLocationBottomFieldKey;
extern const CFStringRef kCVImageBufferChromaLocation_Left;
extern const CFStringRef kCVImageBufferPixelAspectRatioKey;
extern const CFStringRef kCVImageBufferPixelAspectRatioHorizontalSpacingKey;
extern const CFStringRef kCVImageBufferPixelAspectRatioVerticalSpacingKey;
