/*
 * Checks the fallback to Desktop under HOME, with both variables put back afterwards.
 */
#include "engine/units/KTAVDesktopFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

TEST(KTAVDesktopFolder, TheHomeDesktopWithoutAUserDirsFile)
{
    const char* saved = std::getenv("HOME");
    const char* savedConfig = std::getenv("XDG_CONFIG_HOME");
    // Copied, because setenv and unsetenv may invalidate the pointers getenv returned; null and
    // empty are told apart later by the pointers.
    std::string keep = saved ? saved : "", keepConfig = savedConfig ? savedConfig : "";

    setenv("HOME", "/nonexistent-home", 1);
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(GetDesktopFolder(), "/nonexistent-home/Desktop");

    saved ? setenv("HOME", keep.c_str(), 1) : unsetenv("HOME");
    savedConfig ? setenv("XDG_CONFIG_HOME", keepConfig.c_str(), 1) : unsetenv("XDG_CONFIG_HOME");
}
