/*
 * Checks a thread object that never gets a function to run, and the free functions that read and
 * set the current thread's id and kernel name. No second thread is started. The name test renames
 * the very thread that runs the tests and compares the result with what procfs shows.
 */
#include "portable-core/threads/CNoxThread.h"
#include "portable-core/threads/NoxThreadFunctions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

// Reads the caller's name from procfs instead of through GetCurrentThreadName, so that setter and
// getter are both checked against an independent source. getline drops the newline that ends the
// comm entry.
std::string KernelName()
{
    std::ifstream file("/proc/self/task/" + std::to_string(gettid()) + "/comm");
    std::string name;
    std::getline(file, name);
    return name;
}

} // namespace

TEST(CNoxThread, NeverStartedThreadStopsAtOnce)
{
    CNoxThread thread(false);
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_EQ(thread.GetThreadID(), -1);
    EXPECT_TRUE(thread.Stop(10000, true, false));
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_FALSE(thread.IsStarted());
    // The stop request stays set even though there was no thread to receive it.
    EXPECT_TRUE(thread.IsStopRequested());
}

TEST(CNoxThread, StartWithoutFunctionChangesNothing)
{
    CNoxThread thread(false);
    EXPECT_FALSE(thread.Start(nullptr, nullptr, "nothing"));
    EXPECT_FALSE(thread.IsStarted());
    EXPECT_EQ(thread.GetName(), "");
}

TEST(CNoxThread, RunInCurrentThreadWithoutFunctionGivesZero)
{
    CNoxThread thread(false);
    EXPECT_EQ(thread.RunInCurrentThread(), 0);
    EXPECT_FALSE(thread.IsRunning());
}

TEST(NoxThreadFunctions, ThreadIdIsTheKernelIdMaskedTo31Bits)
{
    EXPECT_EQ(GetCurrentThreadID(), static_cast<int>(gettid() & 0x7FFFFFFF));
    EXPECT_GE(GetCurrentThreadID(), 0);
}

TEST(NoxThreadFunctions, NamesReachTheKernelCutToFifteenBytes)
{
    // The test thread's own name is kept here and put back at the end, so that later tests don't
    // run under a leftover name.
    char saved[64];
    ASSERT_EQ(GetCurrentThreadName(saved, sizeof saved), 0);

    struct Case {
        const char* name;
        const char* kernel;
    } cases[] = {
        {"short", "short"},
        {"exactly15bytes!", "exactly15bytes!"},
        {"TBQ - Mixer-In 0 ((not owned))", "TBQ - Mixer-In "},
        {"", ""},
    };
    for (const Case& c : cases) {
        SetCurrentThreadName(c.name);
        EXPECT_EQ(KernelName(), c.kernel) << c.name;
        char read[32];
        // Filled with a non-zero byte so that a missing terminator shows up: for the empty name,
        // read[0] itself must become zero.
        std::memset(read, 'x', sizeof read);
        EXPECT_EQ(GetCurrentThreadName(read, sizeof read), 0);
        EXPECT_STREQ(read, c.kernel);
    }
    SetCurrentThreadName(nullptr); // does nothing
    // The last case left the name empty, so a null that changed the name would show here.
    EXPECT_EQ(KernelName(), "");
    SetCurrentThreadName(saved);
}

TEST(NoxThreadFunctions, GetCurrentThreadNameRefusesAMissingBuffer)
{
    EXPECT_NE(GetCurrentThreadName(nullptr, 16), 0);
    // With size 0 not even a terminator may be written, so the byte must survive.
    char one[1] = {'x'};
    EXPECT_NE(GetCurrentThreadName(one, 0), 0);
    EXPECT_EQ(one[0], 'x');
}
