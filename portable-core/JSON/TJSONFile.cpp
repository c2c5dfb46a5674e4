// JSON files read and written through TJSON.

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/PosixReadRegularFile.h"
#include "portable-core/JSON/TJSON.h"
#include "portable-core/text/KTAVStringUtils.h"

namespace {

// Returns true only once all bytes are handed over. write may take fewer than asked, so the loop
// goes on from where it stopped; a call interrupted by a signal is repeated, and a result of 0
// counts as failure so that the loop cannot spin forever.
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
    // "a/b.json" gives "a", "/b.json" gives "/" and a bare "b.json" gives the current folder.
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

// Opens a new temporary file beside path, named path + ".tmp<pid>-<n>" so
// that the name is unique in the process. The writer holds a lock on it
// while it lives, which tells a cleaner the file is still being written.
int OpenTemporaryBeside(const std::string& path, std::string& temporary)
{
    static std::atomic<unsigned> sCounter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Relaxed order is enough, as the counter only has to give each call a different number
        // and guards no other data.
        temporary = path + ".tmp" + std::to_string(getpid()) + "-" +
                    std::to_string(sCounter.fetch_add(1, std::memory_order_relaxed));
        // O_EXCL refuses a name that already exists, so another writer's file is never opened;
        // that case alone moves on to the next number.
        const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0)
            flock(fd, LOCK_EX | LOCK_NB);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// The process id in a temporary's name suffix "<pid>-<n>", or 0.
pid_t WriterOfTemporary(const std::string& suffix)
{
    const size_t dash = suffix.find('-');
    // At most nine digits may precede the dash, so the number fits a 32-bit pid_t and stol cannot
    // overflow. "123-4" gives 123, while "-4", "123-" and "1-2-3" give 0.
    if (dash == 0 || dash == std::string::npos || dash + 1 == suffix.size() || dash > 9)
        return 0;
    for (size_t i = 0; i < suffix.size(); ++i)
        if (i != dash && (suffix[i] < '0' || suffix[i] > '9'))
            return 0;
    return static_cast<pid_t>(std::stol(suffix.substr(0, dash)));
}

// Removes the temporaries that killed writers left beside path. One whose
// writer process lives, or that a writer still holds locked, stays.
void RemoveLeftoverTemporaries(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const std::string prefix = (slash == std::string::npos ? path : path.substr(slash + 1)) + ".tmp";
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
        return;
    const int dirFd = dirfd(dir);
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0)
            continue;
        const pid_t writer = WriterOfTemporary(name.substr(prefix.size()));
        // Signal 0 delivers nothing and only asks whether the process exists. ESRCH alone proves
        // it gone; EPERM, for instance, means it lives under another user. Files with this
        // process's own id are skipped, as another thread may be writing them.
        if (writer <= 0 || writer == getpid() || kill(writer, 0) == 0 || errno != ESRCH)
            continue;
        // O_NOFOLLOW refuses a symbolic link, and O_NONBLOCK keeps the open from waiting on a FIFO
        // that happens to match the name.
        const int fd = openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat info;
        if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0)
            unlinkat(dirFd, name.c_str(), 0);
        close(fd);
    }
    closedir(dir);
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

    RemoveLeftoverTemporaries(path);
    std::string temporary;
    const int fd = OpenTemporaryBeside(path, temporary);
    if (fd < 0)
        return false;
    bool ok = WriteAll(fd, text.data(), text.size());
    ok = ok && fsync(fd) == 0;
    // close stands first so that it runs even after a failed write; the other way round, the
    // descriptor would leak.
    ok = close(fd) == 0 && ok;
    // The rename comes after fsync, so path never names a file whose content has not reached the
    // disk. Until this step the old file stays as it was.
    ok = ok && rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) {
        unlink(temporary.c_str());
        return false;
    }
    SyncFolderOf(path);
    return true;
}

bool TJSONReadFile(const std::string& path, TJSON& out, bool* wholeText, int* readError, bool* tooDeep)
{
    if (wholeText != nullptr)
        *wholeText = false;
    if (readError != nullptr)
        *readError = 0;
    if (tooDeep != nullptr)
        *tooDeep = false;
    // Stores the reason if the caller asked for one and gives false, so that each failure is a
    // single return.
    auto fail = [readError](int error) {
        if (readError != nullptr)
            *readError = error;
        return false;
    };
    if (path.empty() || !KTAVIsValidUTF8(path.data(), path.size()))
        return fail(EINVAL);
    std::string text;
    if (const int error = PosixReadRegularFile(path, text); error != 0)
        return fail(error);
    // Read whole; an empty file holds no JSON.
    if (text.empty())
        return false;
    const TJSON read = TJSON::Parse(text.data(), text.size(), wholeText, tooDeep);
    // out is assigned only here, after the last failing return. A damaged file still gets this far
    // and answers true, so callers that care must look at wholeText.
    out = read.Clone();
    return true;
}
