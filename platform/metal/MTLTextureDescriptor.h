/*
 * Carries the format, size and usage that MTLTexture::Make builds a texture from; a default
 * descriptor is refused there for its zero size.
 */
#pragma once

#include "platform/metal/MTLTypes.h"

// What a new 2D texture looks like.
struct MTLTextureDescriptor {
    MTLPixelFormat pixelFormat = MTLPixelFormatInvalid;
    NSUInteger width = 0;
    NSUInteger height = 0;
    // MTLTexture::Make does not read this; its storage holds level 0 alone.
    bool mipmapped = false;
    MTLTextureUsage usage = MTLTextureUsageShaderRead;

    static MTLTextureDescriptor texture2DDescriptorWithPixelFormat(MTLPixelFormat format, NSUInteger width,
                                                                 NSUInteger height, bool mipmapped)
    {
        MTLTextureDescriptor d;
        d.pixelFormat = format;
        d.width = width;
        d.height = height;
        d.mipmapped = mipmapped;
        return d;
    }
};
