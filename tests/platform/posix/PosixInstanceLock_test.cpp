// One holder at a time of a lock file: a second is refused while the first
// holds it, in this process or another, and the lock goes with its holder,
// also one killed without any clean-up.

#include "platform/posix/PosixInstanceLock.h"
#include "tests/support/CTestTemporaryFolder.h"

#include <gtest/gtest.h>

#include <cerrno>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Result = PosixInstanceLock::Result;

TEST(PosixInstanceLockTest, ASecondHolderIsRefusedUntilTheFirstLetsGo)
{
    CTestTemporaryFolder folder("instance-lock");
    const std::string path = folder.Path("instance.lock");
    PosixInstanceLock first;
    PosixInstanceLock second;
    EXPECT_EQ(first.Take(path), Result::Taken);
    EXPECT_EQ(second.Take(path), Result::HeldElsewhere);
    first.Release();
    EXPECT_EQ(second.Take(path), Result::Taken);
}

TEST(PosixInstanceLockTest, AKilledHolderLeavesTheLockToTheNext)
{
    CTestTemporaryFolder folder("instance-lock");
    const std::string path = folder.Path("instance.lock");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        PosixInstanceLock lock;
        const char taken = lock.Take(path) == Result::Taken ? 'y' : 'n';
        if (write(ready[1], &taken, 1) != 1)
            _exit(1);
        for (;;)
            pause();
    }
    close(ready[1]);
    char taken = 0;
    ASSERT_EQ(read(ready[0], &taken, 1), 1);
    close(ready[0]);
    EXPECT_EQ(taken, 'y');
    PosixInstanceLock next;
    EXPECT_EQ(next.Take(path), Result::HeldElsewhere);
    kill(child, SIGKILL);
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
    EXPECT_EQ(next.Take(path), Result::Taken);
}

TEST(PosixInstanceLockTest, AFileThatCannotBeMadeFailsWithTheReason)
{
    CTestTemporaryFolder folder("instance-lock");
    PosixInstanceLock lock;
    EXPECT_EQ(lock.Take(folder.Path("missing/instance.lock")), Result::Failed);
    EXPECT_EQ(lock.Error(), ENOENT);
}

} // namespace
