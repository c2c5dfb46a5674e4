/*
 * Gives the CoreVideo headers their shared integer types and result codes; success is zero and the
 * failures are negative, so a result must be compared with kCVReturnSuccess, not read as a
 * boolean.
 */
#pragma once

#include <cstdint>

using CVReturn = int32_t;
using OSType = uint32_t;
using CVOptionFlags = uint64_t;

inline constexpr CVReturn kCVReturnSuccess = 0;
inline constexpr CVReturn kCVReturnError = -6660;
inline constexpr CVReturn kCVReturnInvalidArgument = -6661;
inline constexpr CVReturn kCVReturnAllocationFailed = -6662;
inline constexpr CVReturn kCVReturnInvalidPixelFormat = -6680;
inline constexpr CVReturn kCVReturnInvalidSize = -6681;
inline constexpr CVReturn kCVReturnPixelBufferNotMetalCompatible = -6684;
inline constexpr CVReturn kCVReturnPoolAllocationFailed = -6690;
inline constexpr CVReturn kCVReturnWouldExceedAllocationThreshold = -6689;
