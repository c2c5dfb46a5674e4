#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "engine/core/KTAVFileLogger.h"
#include "engine/manager/KTAVManager.h"
#include "tests/support/CTestTemporaryFolder.h"

// A test with the recording log open in "logs" of a temporary folder of its
// own, closed after the test.
class RecordingLogTest : public ::testing::Test {
protected:
    explicit RecordingLogTest(const std::string& folderPrefix) : mFolder(folderPrefix) {}

    void SetUp() override {
        ASSERT_TRUE(KTAVManager::GetInstance()->GetFileLogger()->Open(mFolder.Path("logs"), "rec"));
    }
    void TearDown() override { KTAVManager::GetInstance()->GetFileLogger()->Close(); }
    // Closes the log and answers what it holds.
    std::string Log() {
        auto logger = KTAVManager::GetInstance()->GetFileLogger();
        const std::string path = logger->GetPath();
        logger->Close();
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    CTestTemporaryFolder mFolder;
};
