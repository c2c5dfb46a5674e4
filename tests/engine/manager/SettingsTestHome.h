/*
 * Gives each test an empty directory under /tmp with a data folder and the path of a settings file
 * that does not exist yet. SetUp notes the variables in a table before it clears them, and
 * TearDown walks the same table, so a variable is restored only if it is listed there. Tests fill
 * and check files through the two text helpers, which work in binary mode.
 */
#pragma once

// A scratch home folder for one test: HOME points at it, the XDG variables
// are cleared, and everything is restored and removed afterwards.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

class SettingsTestHome : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (auto& [name, slot] : saved) {
            const char* value = std::getenv(name);
            // The flag tells unset from empty: an unset variable gives {false, ""} and is unset
            // again later.
            slot = {value != nullptr, value ? value : ""};
            unsetenv(name);
        }
        char pattern[] = "/tmp/settings-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        home = pattern;
        setenv("HOME", home.c_str(), 1);
        dataFolder = home + "/data";
        std::filesystem::create_directories(dataFolder);
        settingsPath = dataFolder + "/Settings.json";
    }
    void TearDown() override
    {
        for (auto& [name, slot] : saved)
            slot.first ? setenv(name, slot.second.c_str(), 1) : unsetenv(name);
        std::error_code ignored;
        std::filesystem::remove_all(home, ignored);
    }

    void WriteText(const std::string& path, const std::string& text)
    {
        std::ofstream(path, std::ios::binary) << text;
    }
    std::string ReadText(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::pair<const char*, std::pair<bool, std::string>> saved[4] = {
        {"HOME", {}}, {"XDG_DATA_HOME", {}}, {"XDG_CONFIG_HOME", {}}, {"TMPDIR", {}}};
    std::string home;
    std::string dataFolder;
    std::string settingsPath;
};
