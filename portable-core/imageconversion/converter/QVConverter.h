#pragma once

#include "portable-core/imageconversion/CImageBufferSpec.h"
#include "portable-core/imageconversion/CImageConversionOptions.h"
#include "portable-core/imageconversion/CImageTraits.h"

// The interface of a CPU image converter. The base converts nothing.
class QVConverter {
public:
    virtual ~QVConverter();

    // Whether the conversion is possible, from traits alone; the base says
    // yes.
    virtual bool CanConvert(const CImageTraits& source, const CImageTraits& destination,
                            const CImageConversionOptions& options) const;
    // With the default options: no rectangles, automatic field dropping,
    // overscan and scaling, no adjustment, no rotation, colours and scaling
    // may be approximated.
    virtual double Convert(const CImageBufferSpec& source, const CImageBufferSpec& destination);
    // Converts into the destination's planes and answers the converted
    // picture's pixel aspect ratio, 0 on failure (the base always fails).
    virtual double Convert(const CImageBufferSpec& source, const CImageBufferSpec& destination,
                           const CImageConversionOptions& options);
};
