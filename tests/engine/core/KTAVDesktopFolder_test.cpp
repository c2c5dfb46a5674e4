#include "engine/core/KTAVDesktopFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/CTestSavedEnvironment.h"

TEST(KTAVDesktopFolder, TheHomeDesktopWithoutAUserDirsFile)
{
    CTestSavedEnvironment saved{"HOME", "XDG_CONFIG_HOME"};
    setenv("HOME", "/nonexistent-home", 1);
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(GetDesktopFolder(), "/nonexistent-home/Desktop");
}
