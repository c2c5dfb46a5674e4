/*
 * Builds format descriptions for linear PCM audio and reads the stream description back. Creation
 * clears the output before checking the format, so a rejected format leaves null there and not an
 * old pointer.
 */
#include "platform/coremedia/CMAudioFormatDescription.h"

#include "platform/coremedia/CMFormatDescriptionObject.h"

#include <new>

OSStatus CMAudioFormatDescriptionCreate(CFAllocatorRef, const AudioStreamBasicDescription* description, size_t,
                                        const void*, size_t, const void*, CFDictionaryRef,
                                        CMAudioFormatDescriptionRef* formatDescriptionOut)
{
    if (formatDescriptionOut == nullptr)
        return kCMFormatDescriptionError_InvalidParameter;
    *formatDescriptionOut = nullptr;
    // The null test comes first because the other two read through the pointer.
    if (description == nullptr || description->mFormatID != kAudioFormatLinearPCM ||
        description->mChannelsPerFrame == 0)
        return kCMFormatDescriptionError_InvalidParameter;
    *formatDescriptionOut = new (std::nothrow) CMFormatDescriptionObject(*description);
    // The non-throwing new turns a lack of memory into a status code; 0 means success.
    return *formatDescriptionOut != nullptr ? 0 : kCMFormatDescriptionError_AllocationFailed;
}

const AudioStreamBasicDescription* CMAudioFormatDescriptionGetStreamBasicDescription(
    CMAudioFormatDescriptionRef description)
{
    return description != nullptr ? description->GetStreamBasicDescription() : nullptr;
}
