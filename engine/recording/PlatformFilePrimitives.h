#pragma once

// The C-stream primitives through which the engine opens, seeks and reads the
// position of files by UTF-8 path. Header-only so that the engine units can
// use them without linking the recording library.

#include <cstdint>
#include <cstdio>
#include <string>

// fopen of the path with the mode; null on failure. The third argument is unused.
inline FILE* PlatformFOpen(const std::string& path, const char* mode, int = 0)
{
    return std::fopen(path.c_str(), mode);
}

// Seek with origin 0, 1 or 2 (set, current, end) over 64-bit offsets; 0 on success.
inline int PlatformFSeek(FILE* stream, int64_t offset, int origin)
{
    return fseeko(stream, static_cast<off_t>(offset), origin);
}

// The 64-bit stream position; negative on failure.
inline int64_t PlatformFTell(FILE* stream)
{
    return static_cast<int64_t>(ftello(stream));
}
