#pragma once

// The property calls shared by compression and decompression sessions, and
// the keys and values of both.

#include "platform/corefoundation/CFBase.h"
#include "platform/corefoundation/CFString.h"

#include <cstdint>

using OSStatus = std::int32_t;
using VTSessionRef = CFTypeRef;

inline constexpr OSStatus kVTPropertyNotSupportedErr = -12900;
inline constexpr OSStatus kVTParameterErr = -12902;
inline constexpr OSStatus kVTInvalidSessionErr = -12903;
inline constexpr OSStatus kVTAllocationFailedErr = -12904;
inline constexpr OSStatus kVTVideoDecoderBadDataErr = -12909;
inline constexpr OSStatus kVTVideoDecoderMalfunctionErr = -12911;
inline constexpr OSStatus kVTVideoEncoderMalfunctionErr = -12912;
inline constexpr OSStatus kVTCouldNotFindVideoDecoderErr = -12906;

// Stores the value under the key (retained). kVTPropertyNotSupportedErr when
// the session's encoder refuses the key; kVTInvalidSessionErr after
// invalidation.
OSStatus VTSessionSetProperty(VTSessionRef session, CFStringRef propertyKey, CFTypeRef propertyValue);
// A retained copy of the stored value in *valueOut (null when unset).
OSStatus VTSessionCopyProperty(VTSessionRef session, CFStringRef propertyKey, CFAllocatorRef allocator,
                               void* valueOut);

// Encoder specification and compression properties.
extern const CFStringRef kVTVideoEncoderSpecification_EnableHardwareAcceleratedVideoEncoder;
extern const CFStringRef kVTCompressionPropertyKey_ProfileLevel;
extern const CFStringRef kVTCompressionPropertyKey_MaxKeyFrameInterval;
extern const CFStringRef kVTCompressionPropertyKey_MaxKeyFrameIntervalDuration;
extern const CFStringRef kVTCompressionPropertyKey_AllowFrameReordering;
extern const CFStringRef kVTCompressionPropertyKey_AllowTemporalCompression;
extern const CFStringRef kVTCompressionPropertyKey_AverageBitRate;
extern const CFStringRef kVTCompressionPropertyKey_DataRateLimits;
extern const CFStringRef kVTCompressionPropertyKey_RealTime;
extern const CFStringRef kVTCompressionPropertyKey_ExpectedFrameRate;
extern const CFStringRef kVTProfileLevel_H264_Baseline_AutoLevel;
extern const CFStringRef kVTProfileLevel_H264_Main_AutoLevel;
extern const CFStringRef kVTProfileLevel_H264_High_AutoLevel;
extern const CFStringRef kVTProfileLevel_HEVC_Main_AutoLevel;
extern const CFStringRef kVTProfileLevel_HEVC_Main10_AutoLevel;

// Decoder specification.
extern const CFStringRef kVTVideoDecoderSpecification_EnableHardwareAcceleratedVideoDecoder;
