#include "platform/posix/PosixDamagedFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Renames from to to unless to exists; 0, or the errno value (EEXIST when to exists).
int RenameWithoutReplacing(const std::string& from, const std::string& to)
{
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without the flag: a hard link cannot replace either.
    if (link(from.c_str(), to.c_str()) != 0)
        return errno;
    unlink(from.c_str());
    return 0;
}

} // namespace

int PosixSetAsideDamagedFile(const std::string& path, int maxCopies, std::string& kept)
{
    kept.clear();
    for (int copy = 1; copy <= maxCopies; ++copy) {
        const std::string name = path + ".bad" + (copy == 1 ? std::string() : "." + std::to_string(copy));
        const int error = RenameWithoutReplacing(path, name);
        if (error == 0)
            kept = name;
        if (error != EEXIST)
            return error;
    }
    return EEXIST;
}
