#pragma once

#include <cstdint>

// Names and kinds of the compressed-format codes (four characters, most
// significant byte first, such as 'v264').
const char* CompressedFormatName(uint32_t code);
// 0 none, 1 custom, 2 table, 3 video, 4 audio, 5 log.
int32_t GetCompressedFormatKind(uint32_t code);
const char* CompressedFormatKindName(int32_t kind);
