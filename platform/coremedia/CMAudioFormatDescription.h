#pragma once

// Audio format descriptions of the CoreMedia stand-in: a format description
// holding a linear-PCM stream description.

#include "platform/coreaudio/CoreAudioTypes.h"
#include "platform/corefoundation/CFBase.h"
#include "platform/corefoundation/CFDictionary.h"
#include "platform/coremedia/CMFormatDescription.h"

#include <cstddef>

using CMAudioFormatDescriptionRef = CMFormatDescriptionRef;

// A description of the stream (channel layout, magic cookie and extensions
// are accepted and not used); kCMFormatDescriptionError_InvalidParameter
// without a stream description or output, or for a format that is not
// linear PCM or has no channels.
OSStatus CMAudioFormatDescriptionCreate(CFAllocatorRef allocator, const AudioStreamBasicDescription* description,
                                        size_t layoutSize, const void* layout, size_t magicCookieSize,
                                        const void* magicCookie, CFDictionaryRef extensions,
                                        CMAudioFormatDescriptionRef* formatDescriptionOut);
// The stream description; null for a null or a video description.
const AudioStreamBasicDescription* CMAudioFormatDescriptionGetStreamBasicDescription(
    CMAudioFormatDescriptionRef description);
