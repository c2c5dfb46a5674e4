#pragma once

#include "platform/corefoundation/CFBase.h"
#include "platform/corefoundation/CFDictionary.h"
#include "platform/corefoundation/CFString.h"

#include <cstdint>

using OSStatus = std::int32_t;
using CMVideoCodecType = std::uint32_t;

// Codec types, four characters read as a big-endian number.
inline constexpr CMVideoCodecType kCMVideoCodecType_H264 = 0x61766331; // 'avc1'
inline constexpr CMVideoCodecType kCMVideoCodecType_HEVC = 0x68766331; // 'hvc1'

// No encoder of the codec type exists on this machine.
inline constexpr OSStatus kVTCouldNotFindVideoEncoderErr = -12908;

// Asks for the properties an encoder of the codec type supports for a
// picture of that size. 0 with the encoder's identifier and a dictionary of
// its properties (each a new object the caller releases; either out pointer
// may be null), or kVTCouldNotFindVideoEncoderErr with both outs null. The
// dictionary that would narrow the choice of encoder is not read. This
// machine's encoders: 'avc1' and 'hvc1' for any positive size, unless a
// test says otherwise.
OSStatus VTCopySupportedPropertyDictionaryForEncoder(int32_t width, int32_t height, CMVideoCodecType codecType,
                                                     CFDictionaryRef encoderSpecification,
                                                     CFStringRef* encoderIDOut,
                                                     CFDictionaryRef* supportedPropertiesOut);
