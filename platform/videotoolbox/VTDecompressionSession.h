#pragma once

// Decompression sessions of the VideoToolbox stand-in. A session decodes
// samples of 4-byte length-prefixed NAL units on a thread of its own and
// runs each sample's output handler there with the decoded picture (a
// pixel buffer of the destination format carrying the colour-primaries
// attachment), while the submitter goes on.

#include "platform/corefoundation/CFDictionary.h"
#include "platform/coremedia/CMFormatDescription.h"
#include "platform/coremedia/CMSampleBuffer.h"
#include "platform/coremedia/CMTime.h"
#include "platform/corevideo/CVPixelBuffer.h"
#include "platform/videotoolbox/VTSession.h"

#include <functional>

class VTDecompressionSessionObject;
using VTDecompressionSessionRef = VTDecompressionSessionObject*;
using VTDecodeFrameFlags = uint32_t;
using VTDecodeInfoFlags = uint32_t;

inline constexpr VTDecodeFrameFlags kVTDecodeFrame_EnableAsynchronousDecompression = 1;
inline constexpr VTDecodeFrameFlags kVTDecodeFrame_DoNotOutputFrame = 2;
inline constexpr VTDecodeFrameFlags kVTDecodeFrame_1xRealTimePlayback = 4;
inline constexpr VTDecodeFrameFlags kVTDecodeFrame_EnableTemporalProcessing = 8;
inline constexpr VTDecodeInfoFlags kVTDecodeInfo_Asynchronous = 1;
inline constexpr VTDecodeInfoFlags kVTDecodeInfo_FrameDropped = 2;

struct VTDecompressionOutputCallbackRecord {
    void (*decompressionOutputCallback)(void*, void*, OSStatus, VTDecodeInfoFlags, CVImageBufferRef, CMTime, CMTime);
    void* decompressionOutputRefCon;
};
using VTDecompressionOutputHandler = std::function<void(OSStatus status, VTDecodeInfoFlags infoFlags,
                                                        CVImageBufferRef imageBuffer, CMTime presentationTimeStamp,
                                                        CMTime presentationDuration)>;

CFTypeID VTDecompressionSessionGetTypeID();
// A session for the description's codec ('avc1' or 'hvc1'). The
// destination attributes give the pictures' pixel format
// (kCVPixelBufferPixelFormatTypeKey: 420v or BGRA; 420v when missing).
// kVTCouldNotFindVideoDecoderErr for another codec or format.
OSStatus VTDecompressionSessionCreate(CFAllocatorRef allocator, CMVideoFormatDescriptionRef videoFormatDescription,
                                      CFDictionaryRef videoDecoderSpecification,
                                      CFDictionaryRef destinationImageBufferAttributes,
                                      const VTDecompressionOutputCallbackRecord* outputCallback,
                                      VTDecompressionSessionRef* decompressionSessionOut);
// Queues the sample (retained until decoded); the handler runs on the
// session's thread, with a null picture and kVTDecodeInfo_FrameDropped when
// the sample gives none.
OSStatus VTDecompressionSessionDecodeFrameWithOutputHandler(VTDecompressionSessionRef session,
                                                            CMSampleBufferRef sampleBuffer,
                                                            VTDecodeFrameFlags decodeFlags,
                                                            VTDecodeInfoFlags* infoFlagsOut,
                                                            VTDecompressionOutputHandler outputHandler);
// Emits the pictures the decoder still holds and returns when every handler
// has run.
OSStatus VTDecompressionSessionFinishDelayedFrames(VTDecompressionSessionRef session);
// Returns when every sample submitted so far has been decoded.
OSStatus VTDecompressionSessionWaitForAsynchronousFrames(VTDecompressionSessionRef session);
// Finishes the delayed frames, ends the session's thread and refuses further
// work. The session still needs its CFRelease.
void VTDecompressionSessionInvalidate(VTDecompressionSessionRef session);
