/*
 * Checks that a non-empty HOME wins, and that the user's password database entry is used when HOME
 * is unset or empty.
 */
#include "platform/posix/PosixHomeDirectory.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "tests/support/CTestSavedEnvironment.h"

TEST(PosixHomeDirectory, FromTheEnvironmentElseThePasswordDatabase)
{
    CTestSavedEnvironment saved{"HOME"};
    setenv("HOME", "/some/home", 1);
    EXPECT_EQ(PosixHomeDirectory(), "/some/home");

    const passwd* entry = getpwuid(getuid());
    ASSERT_NE(entry, nullptr);
    unsetenv("HOME");
    EXPECT_EQ(PosixHomeDirectory(), entry->pw_dir);
    setenv("HOME", "", 1);
    EXPECT_EQ(PosixHomeDirectory(), entry->pw_dir);
}
