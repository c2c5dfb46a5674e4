#pragma once

#include <cstdint>
#include <string>

// Display names of source types, video codecs and video encoder types, and
// the codec named by a text. Values outside a table read "(Unknown)".

// A constant text the caller does not own.
const char* KTAVGetSourceTypeName(int32_t sourceType);
std::string KTAVGetVideoCodecName(int32_t codec);
// The codec whose name equals the text exactly (case-sensitive); 0 ("None")
// when no name matches.
int32_t KTAVGetVideoCodecFromName(const std::string& name);
std::string KTAVGetVideoEncoderTypeName(int32_t encoderType);
