#pragma once

// Sample buffers of the CoreMedia stand-in: one compressed sample (a block
// buffer of 4-byte length-prefixed NAL units), its format description, its
// timing and its attachment dictionaries.

#include "platform/corefoundation/CFArray.h"
#include "platform/corefoundation/CFBase.h"
#include "platform/corefoundation/CFDictionary.h"
#include "platform/coremedia/CMBlockBuffer.h"
#include "platform/coremedia/CMFormatDescription.h"
#include "platform/coremedia/CMTime.h"

#include <cstddef>

class CMSampleBufferObject;
using CMSampleBufferRef = CMSampleBufferObject*;
using CMItemCount = long;

struct CMSampleTimingInfo {
    CMTime duration;
    CMTime presentationTimeStamp;
    CMTime decodeTimeStamp;
};

using CMSampleBufferMakeDataReadyCallback = OSStatus (*)(CMSampleBufferRef, void*);

inline constexpr OSStatus kCMSampleBufferError_AllocationFailed = -12730;
inline constexpr OSStatus kCMSampleBufferError_RequiredParameterMissing = -12731;

// Keys of the per-sample attachment dictionaries (values are CFBooleans).
extern const CFStringRef kCMSampleAttachmentKey_NotSync;
extern const CFStringRef kCMSampleAttachmentKey_DependsOnOthers;
extern const CFStringRef kCMSampleAttachmentKey_IsDependedOnByOthers;
extern const CFStringRef kCMSampleAttachmentKey_DisplayImmediately;

CFTypeID CMSampleBufferGetTypeID();
// One sample (numSamples 1, one timing entry) over the data buffer and the
// format description, both retained.
OSStatus CMSampleBufferCreate(CFAllocatorRef allocator, CMBlockBufferRef dataBuffer, Boolean dataReady,
                              CMSampleBufferMakeDataReadyCallback makeDataReadyCallback, void* makeDataReadyRefcon,
                              CMFormatDescriptionRef formatDescription, CMItemCount numSamples,
                              CMItemCount numSampleTimingEntries, const CMSampleTimingInfo* sampleTimingArray,
                              CMItemCount numSampleSizeEntries, const size_t* sampleSizeArray,
                              CMSampleBufferRef* sampleBufferOut);
// Not retained.
CMBlockBufferRef CMSampleBufferGetDataBuffer(CMSampleBufferRef sample);
CMFormatDescriptionRef CMSampleBufferGetFormatDescription(CMSampleBufferRef sample);
CMTime CMSampleBufferGetPresentationTimeStamp(CMSampleBufferRef sample);
CMTime CMSampleBufferGetDecodeTimeStamp(CMSampleBufferRef sample);
CMTime CMSampleBufferGetDuration(CMSampleBufferRef sample);
CMItemCount CMSampleBufferGetNumSamples(CMSampleBufferRef sample);
// An array of one mutable dictionary per sample (not retained); made empty
// on the first call that asks to create it, null before.
CFArrayRef CMSampleBufferGetSampleAttachmentsArray(CMSampleBufferRef sample, Boolean createIfNecessary);
