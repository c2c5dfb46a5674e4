#pragma once

#include "platform/corefoundation/CFDictionary.h"
#include "platform/corevideo/CVPixelBufferObject.h"

#include <cstdint>

// Readers of the attribute dictionaries of buffers and pools.

// A non-negative integer attribute; -1 when missing, not a number or negative.
int64_t CVAttributeInteger(CFDictionaryRef attributes, CFStringRef key);
// The four extended-pixel keys (missing ones 0); false for a negative or
// non-numeric value.
bool CVReadExtendedPixels(CFDictionaryRef attributes, CVPixelBufferObject::Extended& extended);
// Whether the IOSurface properties key is present.
bool CVAttributesAskForSurface(CFDictionaryRef attributes);
