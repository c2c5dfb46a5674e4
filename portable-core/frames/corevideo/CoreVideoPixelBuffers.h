#pragma once

#include <cstdint>

#include "platform/corefoundation/CFDictionary.h"
#include "platform/corevideo/CVPixelBuffer.h"
#include "platform/iosurface/IOSurface.h"
#include "portable-core/frames/core/AFResult.h"
#include "portable-core/frames/core/CAbstractFrameSpec.h"

class CCoreVideoFrameDevice;

// Making the pixel buffer of a CoreVideo frame description.

// Fills the attributes of a new buffer for the frame description (extended pixels for
// the allocation its traits ask for, an IOSurface for subtype CVIOSurface,
// Metal compatibility) and gives its CoreVideo format and size. 0x80004005,
// with nothing written, without a device or traits, for a type other than
// CoreVideo or a subtype other than Default and CVIOSurface.
AFResult UCVGetPixelBufferAttributes(CCoreVideoFrameDevice* device, const CAbstractFrameSpec& spec,
                                     CFMutableDictionaryRef attributes, OSType& pixelFormat, int32_t& width,
                                     int32_t& height);
// A new buffer holding one reference for the caller; throws the failing
// code (0x80004005 or CoreVideo's).
CVPixelBufferRef UCVCreatePixelBuffer(CCoreVideoFrameDevice* device, const CAbstractFrameSpec& spec);
// The same over the surface when one is given.
CVPixelBufferRef UCVCreatePixelBufferWithSurface(CCoreVideoFrameDevice* device, const CAbstractFrameSpec& spec,
                                                 IOSurfaceRef surface);
