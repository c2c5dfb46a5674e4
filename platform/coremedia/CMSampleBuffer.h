#pragma once

// Sample buffers of the CoreMedia stand-in: one compressed sample (a block
// buffer of 4-byte length-prefixed NAL units) with its format description,
// its timing and its attachment dictionaries; a picture (a retained CoreVideo
// pixel buffer); or a run of linear-PCM audio (an audio format description
// and a block buffer of its bytes).

#include "platform/coreaudio/CoreAudioTypes.h"
#include "platform/corefoundation/CFArray.h"
#include "platform/corefoundation/CFBase.h"
#include "platform/corefoundation/CFDictionary.h"
#include "platform/coremedia/CMAudioFormatDescription.h"
#include "platform/coremedia/CMBlockBuffer.h"
#include "platform/coremedia/CMFormatDescription.h"
#include "platform/coremedia/CMTime.h"
#include "platform/corevideo/CVPixelBuffer.h"

#include <cstddef>
#include <cstdint>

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
inline constexpr OSStatus kCMSampleBufferError_BufferHasNoSampleSizes = -12735;
inline constexpr OSStatus kCMSampleBufferError_ArrayTooSmall = -12737;
inline constexpr OSStatus noErr = 0;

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
// A picture sample over the pixel buffer (retained, not copied), handed out
// retained; null without a pixel buffer.
CMSampleBufferRef CMSampleBufferCreateForImageBuffer(CVImageBufferRef imageBuffer);
// An audio sample of the bytes (copied) in the stream description's format,
// handed out retained; null without bytes or with a stream description that
// is not linear PCM.
CMSampleBufferRef CMSampleBufferCreateWithAudioData(const AudioStreamBasicDescription& description,
                                                    const void* bytes, size_t byteCount);

// Not retained. The image buffer is null for a sample without a picture, the
// format description null for a picture.
CVImageBufferRef CMSampleBufferGetImageBuffer(CMSampleBufferRef sample);
CMBlockBufferRef CMSampleBufferGetDataBuffer(CMSampleBufferRef sample);
CMFormatDescriptionRef CMSampleBufferGetFormatDescription(CMSampleBufferRef sample);
CMTime CMSampleBufferGetPresentationTimeStamp(CMSampleBufferRef sample);
CMTime CMSampleBufferGetDecodeTimeStamp(CMSampleBufferRef sample);
CMTime CMSampleBufferGetDuration(CMSampleBufferRef sample);
CMItemCount CMSampleBufferGetNumSamples(CMSampleBufferRef sample);
// An array of one mutable dictionary per sample (not retained); made empty
// on the first call that asks to create it, null before.
CFArrayRef CMSampleBufferGetSampleAttachmentsArray(CMSampleBufferRef sample, Boolean createIfNecessary);

// Fills the caller's list (of bufferListSize bytes) with an audio sample's
// audio: one buffer for interleaved audio, one per channel for
// non-interleaved audio, each pointing into the block buffer handed back
// retained (the caller releases it); the pointers stay good while the caller
// holds it. Asked size and size needed are checked: a list too small for the
// buffers is refused with kCMSampleBufferError_ArrayTooSmall and nothing is
// written. Without sample, list or block-buffer output:
// kCMSampleBufferError_RequiredParameterMissing; a sample without audio:
// kCMSampleBufferError_BufferHasNoSampleSizes. The block-buffer output is
// null on every failure. Allocators and flags are accepted and not used.
OSStatus CMSampleBufferGetAudioBufferListWithRetainedBlockBuffer(CMSampleBufferRef sample,
                                                                 size_t* bufferListSizeNeededOut,
                                                                 AudioBufferList* bufferListOut,
                                                                 size_t bufferListSize,
                                                                 CFAllocatorRef blockBufferStructureAllocator,
                                                                 CFAllocatorRef blockBufferBlockAllocator,
                                                                 uint32_t flags, CMBlockBufferRef* blockBufferOut);
