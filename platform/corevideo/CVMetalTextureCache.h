#pragma once

// The Metal texture cache of the CoreVideo stand-in: textures made from a
// pixel buffer's plane alias the plane's bytes (no copy) and keep the pixel
// buffer alive.

#include "platform/corefoundation/CFBase.h"
#include "platform/corefoundation/CFDictionary.h"
#include "platform/corevideo/CVPixelBuffer.h"
#include "platform/corevideo/CVReturn.h"
#include "platform/metal/MTLTypes.h"

#include <memory>

class MTLDevice;
class MTLTexture;
class CVMetalTextureCacheObject;
class CVMetalTextureObject;
using CVMetalTextureCacheRef = CVMetalTextureCacheObject*;
using CVMetalTextureRef = CVMetalTextureObject*;

CFTypeID CVMetalTextureCacheGetTypeID();
CFTypeID CVMetalTextureGetTypeID();

// kCVReturnInvalidArgument without device or output.
CVReturn CVMetalTextureCacheCreate(CFAllocatorRef allocator, CFDictionaryRef cacheAttributes,
                                   std::shared_ptr<MTLDevice> metalDevice, CFDictionaryRef textureAttributes,
                                   CVMetalTextureCacheRef* cacheOut);
// A texture of the given format and size over one plane (plane 0 of a packed
// buffer), reporting the buffer's IOSurface; kCVReturnInvalidArgument when
// the plane does not exist, holds fewer rows or its rows fewer bytes than
// the texture needs, kCVReturnInvalidPixelFormat for a format the software
// GPU does not hold. The caller releases the texture with CFRelease.
CVReturn CVMetalTextureCacheCreateTextureFromImage(CFAllocatorRef allocator, CVMetalTextureCacheRef cache,
                                                   CVImageBufferRef sourceImage, CFDictionaryRef textureAttributes,
                                                   MTLPixelFormat pixelFormat, size_t width, size_t height,
                                                   size_t planeIndex, CVMetalTextureRef* textureOut);
// The texture; null for null.
std::shared_ptr<MTLTexture> CVMetalTextureGetTexture(CVMetalTextureRef texture);
void CVMetalTextureCacheFlush(CVMetalTextureCacheRef cache, CVOptionFlags options);
