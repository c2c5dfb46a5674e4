/*
 * Defines the plain types, numbered enumerations and constants that the software Metal code
 * shares. Its pixel format functions have to agree: MTLPixelFormatBytesPerPixel decides which
 * formats a texture can have at all, since creation refuses a size of 0, and the other two narrow
 * that set to formats that can be drawn to or written. The texel code switches over the same
 * formats, so a new one must be added in each place.
 */
#pragma once

// Value types and enumerations of the Metal stand-in, with the system's
// numbers where callers use them.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/metal/MTLPixelFormat.h"

using NSInteger = int64_t;

// Bytes of one pixel (a 4:2:2 format counts 2); 0 for a format the software
// GPU does not hold.
constexpr size_t MTLPixelFormatBytesPerPixel(MTLPixelFormat format)
{
    switch (format) {
    case MTLPixelFormatR8Unorm:
        return 1;
    case MTLPixelFormatR16Unorm:
    case MTLPixelFormatRG8Unorm:
    // A pair of pixels takes 4 bytes, hence 2 for each. Multiplying by the width is right only for
    // even widths; an odd row has to be rounded up to whole pairs.
    case MTLPixelFormatGBGR422:
    case MTLPixelFormatBGRG422:
        return 2;
    case MTLPixelFormatRG16Unorm:
    case MTLPixelFormatRGBA8Unorm:
    case MTLPixelFormatBGRA8Unorm:
        return 4;
    case MTLPixelFormatRGBA16Unorm:
        return 8;
    default:
        return 0;
    }
}

struct MTLOrigin {
    NSUInteger x, y, z;
};

struct MTLSize {
    NSUInteger width, height, depth;
};

struct MTLViewport {
    double originX, originY, width, height, znear, zfar;
};

struct MTLRegion {
    MTLOrigin origin;
    MTLSize size;
};

inline MTLRegion MTLRegionMake2D(NSUInteger x, NSUInteger y, NSUInteger width, NSUInteger height)
{
    // A flat region is one slice deep, at z 0. With x = 2 and width 3 it covers columns 2, 3 and
    // 4.
    return MTLRegion{{x, y, 0}, {width, height, 1}};
}

struct MTLClearColor {
    double red, green, blue, alpha;
};

inline MTLClearColor MTLClearColorMake(double red, double green, double blue, double alpha)
{
    return MTLClearColor{red, green, blue, alpha};
}

enum MTLPrimitiveType : NSUInteger {
    MTLPrimitiveTypePoint = 0,
    MTLPrimitiveTypeLine = 1,
    MTLPrimitiveTypeLineStrip = 2,
    MTLPrimitiveTypeTriangle = 3,
    MTLPrimitiveTypeTriangleStrip = 4,
};

enum MTLLoadAction : NSUInteger {
    MTLLoadActionDontCare = 0,
    MTLLoadActionLoad = 1,
    MTLLoadActionClear = 2,
};

enum MTLStoreAction : NSUInteger {
    MTLStoreActionDontCare = 0,
    MTLStoreActionStore = 1,
};

enum MTLBlendOperation : NSUInteger {
    MTLBlendOperationAdd = 0,
    MTLBlendOperationSubtract = 1,
    MTLBlendOperationReverseSubtract = 2,
    MTLBlendOperationMin = 3,
    MTLBlendOperationMax = 4,
};

enum MTLBlendFactor : NSUInteger {
    MTLBlendFactorZero = 0,
    MTLBlendFactorOne = 1,
    MTLBlendFactorSourceColor = 2,
    MTLBlendFactorOneMinusSourceColor = 3,
    MTLBlendFactorSourceAlpha = 4,
    MTLBlendFactorOneMinusSourceAlpha = 5,
    MTLBlendFactorDestinationColor = 6,
    MTLBlendFactorOneMinusDestinationColor = 7,
    MTLBlendFactorDestinationAlpha = 8,
    MTLBlendFactorOneMinusDestinationAlpha = 9,
};

// The values are single bits to be combined: read and write together make 3.
// MTLTexture::WriteTexels tests the write bit for kernels, so a usage of 1, or of 0 for unknown,
// does not pass there.
enum MTLTextureUsage : NSUInteger {
    MTLTextureUsageUnknown = 0,
    MTLTextureUsageShaderRead = 1,
    MTLTextureUsageShaderWrite = 2,
    MTLTextureUsageRenderTarget = 4,
    MTLTextureUsagePixelFormatView = 16,
};

// Whether the format can be a colour attachment or a written texture: the
// 4:2:2 formats cannot.
constexpr bool MTLPixelFormatIsRenderable(MTLPixelFormat format)
{
    // The size test excludes unsupported formats. The 4:2:2 ones have a size but share chroma
    // between two pixels, so one pixel cannot be stored alone.
    return MTLPixelFormatBytesPerPixel(format) != 0 && format != MTLPixelFormatGBGR422
        && format != MTLPixelFormatBGRG422;
}

// The channels a texel write stores (r; r, g; or all four), 0 for the
// formats that are not written.
constexpr int MTLPixelFormatStoredChannels(MTLPixelFormat format)
{
    // Must match what StoreTexel writes. Byte order plays no part, so BGRA counts 4 like RGBA, and
    // the 4:2:2 formats fall to 0 although their pixels have a size.
    switch (format) {
    case MTLPixelFormatR8Unorm:
    case MTLPixelFormatR16Unorm:
        return 1;
    case MTLPixelFormatRG8Unorm:
    case MTLPixelFormatRG16Unorm:
        return 2;
    case MTLPixelFormatRGBA8Unorm:
    case MTLPixelFormatBGRA8Unorm:
    case MTLPixelFormatRGBA16Unorm:
        return 4;
    default:
        return 0;
    }
}

// The numbers rise through a buffer's life, and both final states, completed and error, are 4 or
// more.
enum MTLCommandBufferStatus : NSUInteger {
    MTLCommandBufferStatusNotEnqueued = 0,
    MTLCommandBufferStatusEnqueued = 1,
    MTLCommandBufferStatusCommitted = 2,
    MTLCommandBufferStatusScheduled = 3,
    MTLCommandBufferStatusCompleted = 4,
    MTLCommandBufferStatusError = 5,
};

// MTLTexture's sampling compares with nearest alone and treats any other value as linear.
enum MTLSamplerMinMagFilter : NSUInteger {
    MTLSamplerMinMagFilterNearest = 0,
    MTLSamplerMinMagFilterLinear = 1,
};

using MTLResourceOptions = NSUInteger;

// Error codes of library loading and pipeline compiling.
inline constexpr NSInteger kMTLLibraryErrorInternal = 2;
inline constexpr NSInteger kMTLLibraryErrorCompileFailure = 3;
inline constexpr NSInteger kMTLLibraryErrorFileNotFound = 6;

using MTLDeviceNotificationName = std::string;
// Inline gives the program a single string object for each name, however many sources include this
// header.
inline const MTLDeviceNotificationName MTLDeviceWasAddedNotification = "MTLDeviceWasAddedNotification";
inline const MTLDeviceNotificationName MTLDeviceRemovalRequestedNotification = "MTLDeviceRemovalRequestedNotification";
inline const MTLDeviceNotificationName MTLDeviceWasRemovedNotification = "MTLDeviceWasRemovedNotification";

// Binding slots a shader stage can see.
inline constexpr int kMTLMaxBufferBindings = 8;
inline constexpr int kMTLMaxTextureBindings = 8;
