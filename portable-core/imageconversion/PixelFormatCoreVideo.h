#pragma once

#include <cstdint>

#include "platform/corevideo/CVPixelFormatType.h"
#include "portable-core/imageconversion/CImageFormat.h"

// The CoreVideo pixel-format type of a format, or 0 when it has none. The
// private types (formats 2, 13 and 18) are answered only when allowed. The
// component order is not read: pixel buffers address their planes one by
// one.
OSType GetCVPixelFormatForPixelFormat(const CImageFormat& format, bool allowPrivateCodes, bool fullRange);
// The format of a type (format 0 for an unknown one); fullRange, when asked,
// tells whether the type is a full-range one.
CImageFormat GetPixelFormatForCVPixelFormat(OSType type, bool* fullRange);
