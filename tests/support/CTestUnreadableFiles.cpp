/*
 * Supplies a fixed table of file makers, so one parameterised test can run against each kind of
 * file. The makers report a failed system call through Check, which reads errno and so has to
 * follow the call closely.
 */
#include "tests/support/CTestUnreadableFiles.h"

#include "platform/posix/PosixReadRegularFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

void Check(bool ok, const std::string& what)
{
    if (!ok)
        throw std::system_error(errno, std::generic_category(), what);
}

void MakeFifo(const std::string& path)
{
    Check(mkfifo(path.c_str(), 0600) == 0, "mkfifo " + path);
}

void MakeEndlessLink(const std::string& path)
{
    Check(symlink("/dev/zero", path.c_str()) == 0, "symlink " + path);
}

void MakeSparseOverBound(const std::string& path)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    Check(fd >= 0, "open " + path);
    // Extends the file to 16777217 bytes without writing any data.
    const bool sized = ftruncate(fd, static_cast<off_t>(kPosixOwnFileMaxBytes) + 1) == 0;
    // Closed before the check, which may throw and would otherwise leak the descriptor.
    close(fd);
    Check(sized, "ftruncate " + path);
}

} // namespace

const std::vector<CTestUnreadableFile>& CTestUnreadableFiles()
{
    static const std::vector<CTestUnreadableFile> sFiles = {
        {"Fifo", "not a regular file", MakeFifo},
        {"LinkToDevZero", "not a regular file", MakeEndlessLink},
        {"SparseOverBound", "larger than 16777216 bytes", MakeSparseOverBound},
    };
    return sFiles;
}
