#include "platform/foundation/FoundationDesktopFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Points HOME and XDG_CONFIG_HOME at a scratch folder for one test.
class DesktopFolderSearch : public ::testing::Test {
protected:
    void SetUp() override
    {
        Save("HOME", savedHome);
        Save("XDG_CONFIG_HOME", savedConfig);
        char pattern[] = "/tmp/desktop-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        home = pattern;
        setenv("HOME", home.c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
    }
    void TearDown() override
    {
        Restore("HOME", savedHome);
        Restore("XDG_CONFIG_HOME", savedConfig);
        std::error_code ignored;
        std::filesystem::remove_all(home, ignored);
    }

    void WriteUserDirs(const std::string& folder, const std::string& text)
    {
        std::filesystem::create_directories(folder);
        std::ofstream(folder + "/user-dirs.dirs") << text;
    }

    static void Save(const char* name, std::pair<bool, std::string>& slot)
    {
        const char* value = std::getenv(name);
        slot = {value != nullptr, value ? value : ""};
    }
    static void Restore(const char* name, const std::pair<bool, std::string>& slot)
    {
        slot.first ? setenv(name, slot.second.c_str(), 1) : unsetenv(name);
    }

    std::string home;
    std::pair<bool, std::string> savedHome, savedConfig;
};

} // namespace

TEST_F(DesktopFolderSearch, WithoutAUserDirsFileTheHomeDesktop)
{
    EXPECT_EQ(FoundationSearchDesktopFolders(), (std::vector<std::string>{home + "/Desktop"}));
}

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
        const std::string want = expected[0] == '~' ? home + expected.substr(1) : expected;
        EXPECT_EQ(FoundationSearchDesktopFolders(), (std::vector<std::string>{want})) << text;
    }
}

TEST_F(DesktopFolderSearch, HonoursTheConfigFolderVariable)
{
    WriteUserDirs(home + "/elsewhere", "XDG_DESKTOP_DIR=\"$HOME/Other\"\n");
    setenv("XDG_CONFIG_HOME", (home + "/elsewhere").c_str(), 1);
    EXPECT_EQ(FoundationSearchDesktopFolders(), (std::vector<std::string>{home + "/Other"}));
}
