#pragma once

// Sample buffers: a picture (a retained CoreVideo pixel buffer) or a run of
// linear-PCM audio (a stream description and a block buffer of its bytes).

#include "platform/coreaudio/CoreAudioTypes.h"
#include "platform/coremedia/CMAudioFormatDescription.h"
#include "platform/coremedia/CMBlockBuffer.h"
#include "platform/corevideo/CVPixelBuffer.h"

#include <cstddef>
#include <cstdint>
#include <memory>

using OSStatus = int32_t;
inline constexpr OSStatus noErr = 0;
inline constexpr OSStatus kCMSampleBufferError_RequiredParameterMissing = -12731;
inline constexpr OSStatus kCMSampleBufferError_ArrayTooSmall = -12737;
inline constexpr OSStatus kCMSampleBufferError_BufferHasNoSampleSizes = -12735;

class CMSampleBuffer {
public:
    // Retains the pixel buffer for the sample's life.
    explicit CMSampleBuffer(CVImageBufferRef imageBuffer);
    CMSampleBuffer(CMAudioFormatDescriptionRef format, CMBlockBufferRef data);
    ~CMSampleBuffer();
    CMSampleBuffer(const CMSampleBuffer&) = delete;
    CMSampleBuffer& operator=(const CMSampleBuffer&) = delete;

    CVImageBufferRef GetImageBuffer() const { return mImageBuffer; }
    const CMAudioFormatDescriptionRef& GetFormatDescription() const { return mFormat; }
    const CMBlockBufferRef& GetDataBuffer() const { return mData; }

private:
    CVImageBufferRef mImageBuffer = nullptr;
    CMAudioFormatDescriptionRef mFormat;
    CMBlockBufferRef mData;
};

using CMSampleBufferRef = std::shared_ptr<CMSampleBuffer>;

// A picture sample over the pixel buffer (not copied); null without one.
CMSampleBufferRef CMSampleBufferCreateForImageBuffer(CVImageBufferRef imageBuffer);
// An audio sample of the bytes (copied) in the stream description's format;
// null without bytes or with a stream description that is not linear PCM.
CMSampleBufferRef CMSampleBufferCreateWithAudioData(const AudioStreamBasicDescription& description,
                                                    const void* bytes, size_t byteCount);

// The sample's pixel buffer, not retained; null for an audio sample.
CVImageBufferRef CMSampleBufferGetImageBuffer(const CMSampleBufferRef& sample);
// The audio format of an audio sample; null for a picture.
CMFormatDescriptionRef CMSampleBufferGetFormatDescription(const CMSampleBufferRef& sample);

// Fills the caller's list (of bufferListSize bytes) with the sample's audio:
// one buffer for interleaved audio, one per channel for non-interleaved
// audio, each pointing into the block buffer handed back retained; the
// pointers stay good while the caller holds it. Asked size and size needed
// are checked: a list too small for the buffers is refused with
// kCMSampleBufferError_ArrayTooSmall and nothing is written. Without sample,
// list or block-buffer output: kCMSampleBufferError_RequiredParameterMissing;
// a picture: kCMSampleBufferError_BufferHasNoSampleSizes. Allocators and
// flags are accepted and not used.
OSStatus CMSampleBufferGetAudioBufferListWithRetainedBlockBuffer(const CMSampleBufferRef& sample,
                                                                 size_t* bufferListSizeNeededOut,
                                                                 AudioBufferList* bufferListOut,
                                                                 size_t bufferListSize, const void* blockBufferAllocator,
                                                                 const void* blockBufferMemoryAllocator, uint32_t flags,
                                                                 CMBlockBufferRef* blockBufferOut);
