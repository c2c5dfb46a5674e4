#pragma once

// Pixel-buffer pools: buffers made from one set of attributes whose memory
// goes back to the pool when the buffer is freed and is handed out again.

#include "platform/corefoundation/CFBase.h"
#include "platform/corefoundation/CFDictionary.h"
#include "platform/corevideo/CVPixelBuffer.h"
#include "platform/corevideo/CVReturn.h"

class CVPixelBufferPoolObject;
using CVPixelBufferPoolRef = CVPixelBufferPoolObject*;

CFTypeID CVPixelBufferPoolGetTypeID();
// The pixel-buffer attributes must name the format, width and height
// (kCVPixelBufferPixelFormatTypeKey, kCVPixelBufferWidthKey,
// kCVPixelBufferHeightKey) and may hold every key CVPixelBufferCreate reads.
// kCVReturnInvalidArgument without them, kCVReturnInvalidPixelFormat or
// kCVReturnInvalidSize when no buffer of them could be made.
CVReturn CVPixelBufferPoolCreate(CFAllocatorRef allocator, CFDictionaryRef poolAttributes,
                                 CFDictionaryRef pixelBufferAttributes, CVPixelBufferPoolRef* poolOut);
CVPixelBufferPoolRef CVPixelBufferPoolRetain(CVPixelBufferPoolRef pool);
void CVPixelBufferPoolRelease(CVPixelBufferPoolRef pool);
// The attributes of the pool's buffers (owned by the pool): width and height
// as numbers and the pixel format as an array of one number; null for null.
CFDictionaryRef CVPixelBufferPoolGetPixelBufferAttributes(CVPixelBufferPoolRef pool);
// kCVReturnWouldExceedAllocationThreshold when the pool's maximum count of
// live buffers is reached.
CVReturn CVPixelBufferPoolCreatePixelBuffer(CFAllocatorRef allocator, CVPixelBufferPoolRef pool,
                                            CVPixelBufferRef* pixelBufferOut);
