#pragma once

#include "platform/corefoundation/CFDictionary.h"
#include "portable-core/imageconversion/CColorSpec.h"
#include "portable-core/imageconversion/CImageTraits.h"

// Writing colour and aspect attachments of CoreVideo buffers.

// Matrix, primaries, transfer and "FullRangeVideo" of the colour specification.
void UCVSetColorAttachments(CFMutableDictionaryRef attachments, const CColorSpec& colorSpec);
// The colour attachments, left chroma siting for both fields, and the pixel
// aspect ratio (1:1 as integers within 1e-7 of 1).
void UCVSetImageAttachments(CFMutableDictionaryRef attachments, const CImageTraits& traits);
