#include "platform/posix/PosixInstanceLock.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

PosixInstanceLock::Result PosixInstanceLock::Take(const std::string& path)
{
    Release();
    // Close-on-exec: a program started from the holder must not keep the lock.
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        mError = errno;
        return Result::Failed;
    }
    int locked;
    do {
        locked = flock(fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        const int error = errno;
        close(fd);
        if (error == EWOULDBLOCK)
            return Result::HeldElsewhere;
        mError = error;
        return Result::Failed;
    }
    mFD = fd;
    return Result::Taken;
}

void PosixInstanceLock::Release()
{
    if (mFD < 0)
        return;
    close(mFD);
    mFD = -1;
}
