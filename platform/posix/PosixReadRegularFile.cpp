/*
 * Loads a whole file into a string within a size bound and turns the failure codes into text. The
 * path is opened once; the checks and the reads then work on that descriptor. The two codes of its
 * own are negative, so they cannot collide with errno values, which are positive.
 */
#include "platform/posix/PosixReadRegularFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int ReadOpened(int fd, std::string& text)
{
    struct stat info;
    if (fstat(fd, &info) != 0)
        return errno;
    if (S_ISDIR(info.st_mode))
        return EISDIR;
    if (!S_ISREG(info.st_mode))
        return kPosixNotRegularFile;
    if (info.st_size < 0 || static_cast<unsigned long long>(info.st_size) > kPosixOwnFileMaxBytes)
        return kPosixFileTooLarge;
    // Read to the end rather than by the size, one byte past the bound at
    // most: a file that grew meanwhile is neither cut short nor unbounded.
    text.resize(std::min(static_cast<size_t>(info.st_size) + 1, kPosixOwnFileMaxBytes + 1));
    size_t done = 0;
    for (;;) {
        // The spare byte lets a file of unchanged size end without growing the buffer: 100 bytes
        // get a buffer of 101, and the next read returns 0. Had the file grown to fill it, the
        // buffer would double to 202.
        if (done == text.size()) {
            if (done > kPosixOwnFileMaxBytes)
                return kPosixFileTooLarge;
            text.resize(std::min(text.size() * 2, kPosixOwnFileMaxBytes + 1));
        }
        const ssize_t n = read(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    if (done > kPosixOwnFileMaxBytes)
        return kPosixFileTooLarge;
    text.resize(done);
    return 0;
}

} // namespace

int PosixReadRegularFile(const std::string& path, std::string& text)
{
    text.clear();
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int error = ReadOpened(fd, text);
    // The error is already copied out, so a close that changes errno does no harm.
    close(fd);
    // The swap gives up the buffer too, where clear() would usually keep its capacity.
    if (error != 0)
        std::string().swap(text);
    return error;
}

std::string PosixReadFileErrorText(int error)
{
    if (error == kPosixNotRegularFile)
        return "not a regular file";
    if (error == kPosixFileTooLarge)
        return "larger than " + std::to_string(kPosixOwnFileMaxBytes) + " bytes";
    return std::strerror(error);
}
