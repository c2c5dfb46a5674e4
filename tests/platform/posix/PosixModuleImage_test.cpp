/*
 * Checks two questions about raw addresses: whether one lies in the main executable, and whether
 * memory can be read, with a plain false in place of a crash when it cannot.
 */
#include "platform/posix/PosixModuleImage.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <cstdio>

namespace {

int LocalFunction()
{
    return 1;
}

TEST(PosixModuleImage, TellsTheMainExecutableFromLibraries)
{
    EXPECT_TRUE(PosixIsInMainExecutable(reinterpret_cast<const void*>(&LocalFunction)));
    EXPECT_FALSE(PosixIsInMainExecutable(reinterpret_cast<const void*>(&std::printf)));  // in the C library
    // A stack address belongs to no loaded module, so it must not count as the executable's.
    int onStack = 0;
    EXPECT_FALSE(PosixIsInMainExecutable(&onStack));
}

TEST(PosixModuleImage, ReadsOwnMemoryWithoutFaulting)
{
    const char text[] = "readable bytes";
    char copy[sizeof(text)] = {};
    ASSERT_TRUE(PosixReadOwnMemory(text, copy, sizeof(text)));
    EXPECT_STREQ(copy, text);

    const long pageSize = sysconf(_SC_PAGESIZE);
    // This page is mapped but allows no access, so a direct read would raise a signal.
    void* page = mmap(nullptr, static_cast<size_t>(pageSize), PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(page, MAP_FAILED);
    EXPECT_FALSE(PosixReadOwnMemory(page, copy, 8));
    munmap(page, static_cast<size_t>(pageSize));
    EXPECT_FALSE(PosixReadOwnMemory(reinterpret_cast<const void*>(0x1000), copy, 8));
    // Zero bytes succeed even from null, as nothing has to be read.
    EXPECT_TRUE(PosixReadOwnMemory(nullptr, copy, 0));
}

} // namespace
