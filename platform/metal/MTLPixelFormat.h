/*
 * Defines the 64-bit NSUInteger and a pixel-format enum stored in it, so format values convert to
 * that type without loss.
 */
#pragma once

// Metal pixel-format numbers of the textures that alias a frame's planes.

#include <cstdint>

using NSUInteger = uint64_t;

// The values are fixed and leave gaps, so they do not suit a densely indexed table.
enum MTLPixelFormat : NSUInteger {
    MTLPixelFormatInvalid = 0,
    MTLPixelFormatA8Unorm = 1,
    MTLPixelFormatR8Unorm = 10,
    MTLPixelFormatR8Unorm_sRGB = 11,
    MTLPixelFormatR8Uint = 13,
    MTLPixelFormatR16Unorm = 20,
    MTLPixelFormatR16Uint = 23,
    MTLPixelFormatRG8Unorm = 30,
    MTLPixelFormatRG8Uint = 33,
    MTLPixelFormatRG16Unorm = 60,
    MTLPixelFormatRG16Uint = 63,
    MTLPixelFormatRGBA8Unorm = 70,
    MTLPixelFormatRGBA8Unorm_sRGB = 71,
    MTLPixelFormatRGBA8Uint = 73,
    MTLPixelFormatBGRA8Unorm = 80,
    MTLPixelFormatBGRA8Unorm_sRGB = 81,
    MTLPixelFormatRGBA16Unorm = 110,
    MTLPixelFormatRGBA16Uint = 113,
    MTLPixelFormatGBGR422 = 240,
    MTLPixelFormatBGRG422 = 241,
};
