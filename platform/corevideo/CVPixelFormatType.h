/*
 * Names the pixel layouts that CoreVideo buffers can have, as compile-time integers that can be
 * compared, stored and used as case labels. CVFourCharCode packs four characters into an OSType
 * and most constants below are made with it; 24RGB and 32ARGB are small plain numbers instead, so
 * code that prints a format as text must handle both kinds.
 */
#pragma once

// Pixel-format type codes of CoreVideo pixel buffers: four characters, the
// first in the most significant byte ("420v" is 0x34323076), or a plain
// number (24, 32). The private codes are ones the frame library uses only
// when the caller allows them.

#include <cstdint>

#include "platform/corevideo/CVReturn.h"

// The array parameter takes four characters plus the terminator, so a literal of another length
// does not compile. Each character goes through uint8_t first, since a negative char would
// otherwise spread its sign bits over the higher bytes. "L008" gives 0x4C303038.
constexpr OSType CVFourCharCode(const char (&code)[5])
{
    return static_cast<OSType>(static_cast<uint8_t>(code[0])) << 24 |
           static_cast<OSType>(static_cast<uint8_t>(code[1])) << 16 |
           static_cast<OSType>(static_cast<uint8_t>(code[2])) << 8 | static_cast<OSType>(static_cast<uint8_t>(code[3]));
}

inline constexpr OSType kCVPixelFormatType_24RGB = 24;
inline constexpr OSType kCVPixelFormatType_32ARGB = 32;
inline constexpr OSType kCVPixelFormatType_420YpCbCr8Planar = CVFourCharCode("y420");
inline constexpr OSType kCVPixelFormatType_420YpCbCr8PlanarFullRange = CVFourCharCode("f420");
inline constexpr OSType kCVPixelFormatType_444YpCbCr8 = CVFourCharCode("v308");
inline constexpr OSType kCVPixelFormatType_422YpCbCr8 = CVFourCharCode("2vuy");
inline constexpr OSType kCVPixelFormatType_32BGRA = CVFourCharCode("BGRA");
inline constexpr OSType kCVPixelFormatType_32RGBA = CVFourCharCode("RGBA");
inline constexpr OSType kCVPixelFormatType_16BE565 = CVFourCharCode("B565");
inline constexpr OSType kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange = CVFourCharCode("420v");
inline constexpr OSType kCVPixelFormatType_420YpCbCr8BiPlanarFullRange = CVFourCharCode("420f");
inline constexpr OSType kCVPixelFormatType_422YpCbCr8_yuvs = CVFourCharCode("yuvs");
inline constexpr OSType kCVPixelFormatType_422YpCbCr8FullRange = CVFourCharCode("yuvf");
inline constexpr OSType kCVPixelFormatType_420YpCbCr10BiPlanarVideoRange = CVFourCharCode("x420");
inline constexpr OSType kCVPixelFormatType_420YpCbCr10BiPlanarFullRange = CVFourCharCode("xf20");
inline constexpr OSType kCVPixelFormatType_OneComponent8 = CVFourCharCode("L008");

// Private codes.
inline constexpr OSType kCVPixelFormatTypePrivate_422YpCbCr8Planar = CVFourCharCode("y422");
inline constexpr OSType kCVPixelFormatTypePrivate_422YpCbCr8PlanarFullRange = CVFourCharCode("f422");
// Differs from "420v" only in the order of the last two characters: 0x34327630 here against
// 0x34323076 there.
inline constexpr OSType kCVPixelFormatTypePrivate_420YpCrCb8BiPlanarVideoRange = CVFourCharCode("42v0");
inline constexpr OSType kCVPixelFormatTypePrivate_420YpCrCb8BiPlanarFullRange = CVFourCharCode("42f0");
inline constexpr OSType kCVPixelFormatTypePrivate_64RGBA = CVFourCharCode("RGB6");
