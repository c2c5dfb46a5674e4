// JSON files read and written through TJSON.

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "portable-core/JSON/TJSON.h"
#include "portable-core/text/KTAVStringUtils.h"

namespace {

bool WriteAll(int fd, const char* data, size_t length)
{
    while (length > 0) {
        const ssize_t n = write(fd, data, length);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return false;
        data += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

// Makes the rename itself durable.
void SyncFolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

// Opens a new temporary file beside path; the name is unique in the process.
int OpenTemporaryBeside(const std::string& path, std::string& temporary)
{
    static std::atomic<unsigned> sCounter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = path + ".tmp" + std::to_string(getpid()) + "-" +
                    std::to_string(sCounter.fetch_add(1, std::memory_order_relaxed));
        const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

} // namespace

bool TJSONWriteFile(const std::string& path, const TJSON& value)
{
    int level = 0;
    return TJSONWriteFileIndented(path, value, &level);
}

bool TJSONWriteFileIndented(const std::string& path, const TJSON& value, int* indent)
{
    if (path.empty() || !KTAVIsValidUTF8(path.data(), path.size()))
        return false;
    std::string text;
    value.Serialize(text, indent);

    std::string temporary;
    const int fd = OpenTemporaryBeside(path, temporary);
    if (fd < 0)
        return false;
    bool ok = WriteAll(fd, text.data(), text.size());
    ok = ok && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    ok = ok && rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) {
        unlink(temporary.c_str());
        return false;
    }
    SyncFolderOf(path);
    return true;
}

bool TJSONReadFile(const std::string& path, TJSON& out, bool* wholeText)
{
    if (wholeText != nullptr)
        *wholeText = false;
    if (path.empty() || !KTAVIsValidUTF8(path.data(), path.size()))
        return false;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const off_t size = lseek(fd, 0, SEEK_END);
    if (size <= 0 || lseek(fd, 0, SEEK_SET) != 0) {
        close(fd);
        return false;
    }
    std::vector<char> data(static_cast<size_t>(size) + 1, '\0');
    size_t done = 0;
    while (done < static_cast<size_t>(size)) {
        const ssize_t n = read(fd, data.data() + done, static_cast<size_t>(size) - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    close(fd);
    if (done != static_cast<size_t>(size))
        return false;
    const TJSON read = TJSON::Parse(data.data(), done, wholeText);
    out = read.Clone();
    return true;
}
