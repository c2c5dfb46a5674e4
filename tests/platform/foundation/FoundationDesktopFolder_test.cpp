/*
 * Checks how the desktop folder is found from user-dirs.dirs, with $HOME/Desktop as the fallback.
 * Every test works in a scratch home, writes the file where it is needed and compares the search
 * result, a list with one folder. The search reads the environment and the file afresh on each
 * call, which lets one test go through several file contents.
 */
#include "platform/foundation/FoundationDesktopFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/CTestSavedEnvironment.h"
#include "tests/support/CTestTemporaryFolder.h"

namespace {

// Points HOME and XDG_CONFIG_HOME at a scratch folder for one test.
class DesktopFolderSearch : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("HOME", home.c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
    }

    void WriteUserDirs(const std::string& folder, const std::string& text)
    {
        std::filesystem::create_directories(folder);
        std::ofstream(folder + "/user-dirs.dirs") << text;
    }

    // Members are destroyed in reverse order, so the saved environment comes back after the
    // scratch folder has gone. home is built from folder and must stay below it.
    CTestSavedEnvironment saved{"HOME", "XDG_CONFIG_HOME"};
    CTestTemporaryFolder folder{"desktop"};
    const std::string home = folder.GetPath();
};

} // namespace

TEST_F(DesktopFolderSearch, WithoutAUserDirsFileTheHomeDesktop)
{
    EXPECT_EQ(FoundationSearchDesktopFolders(), (std::vector<std::string>{home + "/Desktop"}));
}

// A quoted absolute path or one under $HOME is accepted, a trailing slash is dropped, and of two
// entries the last wins.
TEST_F(DesktopFolderSearch, ReadsTheDesktopEntry)
{
    // "~" in the expected folder stands for the scratch home.
    const std::pair<const char*, std::string> cases[] = {
        {"# comment\nXDG_DOCUMENTS_DIR=\"$HOME/Docs\"\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n", "~/Schreibtisch"},
        {"XDG_DESKTOP_DIR=\"/srv/desk/\"\n", "/srv/desk"},
        {"XDG_DESKTOP_DIR=\"$HOME\"\n", "~"},
        {"XDG_DESKTOP_DIR=\"relative/desk\"\n", "~/Desktop"}, // not allowed: fall back
        {"XDG_DESKTOP_DIR=$HOME/unquoted\n", "~/Desktop"},
        {"XDG_DESKTOP_DIR=\"$HOME/a\"\nXDG_DESKTOP_DIR=\"$HOME/b\"\n", "~/b"},
    };
    for (const auto& [text, expected] : cases) {
        WriteUserDirs(home + "/.config", text);
        // "~/b" becomes the scratch home plus "/b", "~" alone becomes the home itself, and
        // "/srv/desk" is compared as it stands.
        const std::string want = expected[0] == '~' ? home + expected.substr(1) : expected;
        EXPECT_EQ(FoundationSearchDesktopFolders(), (std::vector<std::string>{want})) << text;
    }
}

TEST_F(DesktopFolderSearch, HonoursTheConfigFolderVariable)
{
    // Nothing is written to .config, so the result can only come through the variable.
    WriteUserDirs(home + "/elsewhere", "XDG_DESKTOP_DIR=\"$HOME/Other\"\n");
    setenv("XDG_CONFIG_HOME", (home + "/elsewhere").c_str(), 1);
    EXPECT_EQ(FoundationSearchDesktopFolders(), (std::vector<std::string>{home + "/Other"}));
}
