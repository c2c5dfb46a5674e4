#pragma once

// The file primitives through which the engine and the portable core open,
// seek, size and name files by UTF-8 path: thin wrappers over the C library
// that report failures as it does (-1 or null with errno), never throw and
// never log. None of them locks.

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

// open of the path with the flags and creation mode; -1 and errno on failure.
inline int PlatformOpen(const std::string& path, int flags, int mode)
{
    return ::open(path.c_str(), flags, static_cast<mode_t>(mode));
}

// lseek over 64-bit offsets; -1 on failure.
inline int64_t PlatformLSeek(int fd, int64_t offset, int origin)
{
    return static_cast<int64_t>(::lseek(fd, static_cast<off_t>(offset), origin));
}

// The size of an open descriptor, found by seeking to its end and back to
// where it was. 0 for descriptors of 0 or less, which are left untouched.
inline int64_t PlatformFileSizeFd(int fd)
{
    if (fd <= 0)
        return 0;
    const off_t noted = ::lseek(fd, 0, SEEK_CUR);
    const off_t end = ::lseek(fd, 0, SEEK_END);
    ::lseek(fd, noted, SEEK_SET);
    return static_cast<int64_t>(end);
}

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

// The size of an open stream, found by seeking to its end and back to the
// noted position. 0 for a null stream.
inline int64_t PlatformFileSize(FILE* stream)
{
    if (stream == nullptr)
        return 0;
    fpos_t noted;
    const bool haveNoted = std::fgetpos(stream, &noted) == 0;
    PlatformFSeek(stream, 0, SEEK_END);
    const int64_t size = PlatformFTell(stream);
    if (haveNoted)
        std::fsetpos(stream, &noted);
    return size;
}

// The path in this platform's own form: UTF-8 paths go to the system as they
// are, so an unchanged copy.
inline std::string PlatformPath(const std::string& path)
{
    return path;
}
