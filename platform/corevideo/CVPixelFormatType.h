#pragma once

// Pixel-format type codes of CoreVideo pixel buffers. A code is a 32-bit
// value whose most significant byte holds the first of its four characters
// ("420v" is 0x34323076); two codes are plain numbers (24, 32). The private
// codes are ones the frame library uses only when the caller allows them.

#include <cstdint>

using OSType = uint32_t;

inline constexpr OSType kCVPixelFormatType_24RGB = 24;
inline constexpr OSType kCVPixelFormatType_32ARGB = 32;
inline constexpr OSType kCVPixelFormatType_420YpCbCr8Planar = 0x79343230;          // "y420"
inline constexpr OSType kCVPixelFormatType_420YpCbCr8PlanarFullRange = 0x66343230; // "f420"
inline constexpr OSType kCVPixelFormatType_444YpCbCr8 = 0x76333038;                // "v308"
inline constexpr OSType kCVPixelFormatType_422YpCbCr8 = 0x32767579;                // "2vuy"
inline constexpr OSType kCVPixelFormatType_32BGRA = 0x42475241;                    // "BGRA"
inline constexpr OSType kCVPixelFormatType_32RGBA = 0x52474241;                    // "RGBA"
inline constexpr OSType kCVPixelFormatType_16BE565 = 0x42353635;                   // "B565"
inline constexpr OSType kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange = 0x34323076;  // "420v"
inline constexpr OSType kCVPixelFormatType_420YpCbCr8BiPlanarFullRange = 0x34323066;   // "420f"
inline constexpr OSType kCVPixelFormatType_422YpCbCr8_yuvs = 0x79757673;               // "yuvs"
inline constexpr OSType kCVPixelFormatType_422YpCbCr8FullRange = 0x79757666;           // "yuvf"
inline constexpr OSType kCVPixelFormatType_420YpCbCr10BiPlanarVideoRange = 0x78343230; // "x420"
inline constexpr OSType kCVPixelFormatType_420YpCbCr10BiPlanarFullRange = 0x78663230;  // "xf20"
inline constexpr OSType kCVPixelFormatType_OneComponent8 = 0x4C303038;                 // "L008"

// Private codes.
inline constexpr OSType kCVPixelFormatTypePrivate_422YpCbCr8Planar = 0x79343232;          // "y422"
inline constexpr OSType kCVPixelFormatTypePrivate_422YpCbCr8PlanarFullRange = 0x66343232; // "f422"
inline constexpr OSType kCVPixelFormatTypePrivate_420YpCrCb8BiPlanarVideoRange = 0x34327630; // "42v0"
inline constexpr OSType kCVPixelFormatTypePrivate_420YpCrCb8BiPlanarFullRange = 0x34326630;  // "42f0"
inline constexpr OSType kCVPixelFormatTypePrivate_64RGBA = 0x52474236;                        // "RGB6"
