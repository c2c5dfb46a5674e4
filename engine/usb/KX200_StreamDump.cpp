/*
 * Writes one span of bytes to a numbered file, starting it afresh each time, and reports success
 * only when every byte was taken and the close succeeded too.
 */
#include "engine/usb/KX200_StreamDump.h"

#include "portable-core/files/PlatformFilePrimitives.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

std::string KX200_StreamDumpFileName(int index)
{
    return "sorrelrtvideo-A" + std::to_string(index) + ".yuv";
}

bool KX200_DumpStreamBytes(const std::string& folder, int index, const uint8_t* data, size_t length)
{
    if (folder.empty() || (data == nullptr && length > 0))
        return false;
    const std::string path = folder + "/" + KX200_StreamDumpFileName(index);
    const int fd = PlatformOpen(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    size_t written = 0;
    // One write may take fewer bytes than asked, so the loop resumes at written; EINTR retries,
    // another error ends it.
    while (written < length) {
        const ssize_t n = ::write(fd, data + written, length - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += static_cast<size_t>(n);
    }
    const bool closed = ::close(fd) == 0;
    return written == length && closed;
}
