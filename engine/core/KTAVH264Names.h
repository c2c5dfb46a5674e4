#pragma once

#include <cstdint>

// Names for the one-line description of an H.264 stream.
const char* H264SliceTypeName(int32_t sliceType);
const char* H264PrimaryPicTypeName(int32_t primaryPicType);
