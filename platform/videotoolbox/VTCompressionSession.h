#pragma once

// Compression sessions of the VideoToolbox stand-in. A session encodes on a
// thread of its own: each submitted frame's output handler runs there with
// the frame's sample (4-byte length-prefixed NAL units; the parameter sets
// only in its format description; key frames without the NotSync
// attachment), in submission order, while the submitter goes on.

#include "platform/corefoundation/CFDictionary.h"
#include "platform/coremedia/CMSampleBuffer.h"
#include "platform/coremedia/CMTime.h"
#include "platform/corevideo/CVPixelBuffer.h"
#include "platform/corevideo/CVPixelBufferPool.h"
#include "platform/videotoolbox/VTCompressionProperties.h"
#include "platform/videotoolbox/VTSession.h"

#include <functional>

class VTCompressionSessionObject;
using VTCompressionSessionRef = VTCompressionSessionObject*;
using VTEncodeInfoFlags = uint32_t;

inline constexpr VTEncodeInfoFlags kVTEncodeInfo_Asynchronous = 1;
inline constexpr VTEncodeInfoFlags kVTEncodeInfo_FrameDropped = 2;

using VTCompressionOutputCallback = void (*)(void* outputCallbackRefCon, void* sourceFrameRefCon, OSStatus status,
                                             VTEncodeInfoFlags infoFlags, CMSampleBufferRef sampleBuffer);
using VTCompressionOutputHandler =
    std::function<void(OSStatus status, VTEncodeInfoFlags infoFlags, CMSampleBufferRef sampleBuffer)>;

CFTypeID VTCompressionSessionGetTypeID();
// A session for width x height pictures of the codec ('avc1' through
// libx264, 'hvc1' through libx265 with the libavcodec backend). The source
// attributes give the pool's pixel format (kCVPixelBufferPixelFormatTypeKey,
// 420v when missing), its IOSurface backing and the attachments its buffers
// carry (kCVBufferPropagatedAttachmentsKey). kVTCouldNotFindVideoEncoderErr
// for another codec or a size of 0.
OSStatus VTCompressionSessionCreate(CFAllocatorRef allocator, int32_t width, int32_t height,
                                    CMVideoCodecType codecType, CFDictionaryRef encoderSpecification,
                                    CFDictionaryRef sourceImageBufferAttributes,
                                    CFAllocatorRef compressedDataAllocator, VTCompressionOutputCallback outputCallback,
                                    void* outputCallbackRefCon, VTCompressionSessionRef* compressionSessionOut);
// The pool of source buffers the session suits (not retained); null after
// invalidation.
CVPixelBufferPoolRef VTCompressionSessionGetPixelBufferPool(VTCompressionSessionRef session);
// Queues the frame (the pixel buffer is retained until it has been
// encoded); the handler runs on the session's thread.
OSStatus VTCompressionSessionEncodeFrameWithOutputHandler(VTCompressionSessionRef session, CVImageBufferRef imageBuffer,
                                                          CMTime presentationTimeStamp, CMTime duration,
                                                          CFDictionaryRef frameProperties,
                                                          VTEncodeInfoFlags* infoFlagsOut,
                                                          VTCompressionOutputHandler outputHandler);
// Returns when every submitted frame has been encoded and its handler has
// run (the time limit is not read: all frames are completed).
OSStatus VTCompressionSessionCompleteFrames(VTCompressionSessionRef session, CMTime completeUntilPresentationTimeStamp);
// Completes the frames, ends the session's thread and refuses further work.
// The session still needs its CFRelease.
void VTCompressionSessionInvalidate(VTCompressionSessionRef session);
