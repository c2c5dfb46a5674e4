#pragma once

// A scratch home folder for one test: HOME points at it, the XDG variables
// are cleared, and everything is restored and removed afterwards.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "tests/support/CTestSavedEnvironment.h"
#include "tests/support/CTestTemporaryFolder.h"

class SettingsTestHome : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "TMPDIR"})
            unsetenv(name);
        setenv("HOME", home.c_str(), 1);
        std::filesystem::create_directories(dataFolder);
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

    CTestSavedEnvironment saved{"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "TMPDIR"};
    CTestTemporaryFolder folder{"settings"};
    std::string home = folder.GetPath();
    std::string dataFolder = home + "/data";
    std::string settingsPath = dataFolder + "/Settings.json";
};
