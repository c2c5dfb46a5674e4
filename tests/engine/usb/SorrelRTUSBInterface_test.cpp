#include "engine/usb/SorrelRTUSBInterface.h"

#include "SimulatedSorrelPipes.h"
#include "engine/manager/KTAVManager.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class SorrelRTUSBInterfaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = std::filesystem::temp_directory_path() /
                 ("pontaro_usb_log_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        logPath = (folder / SorrelRTUSBInterface::kLogFileName).string();
        ::unsetenv(SorrelRTUSBInterface::kLogFolderVariable);
        // Register reads answer 0x5A per byte; writes are taken whole.
        pipes.Pipes().SetVendorHandler(0xC0, [](IOUSBDevRequest& request) {
            if (request.bmRequestType == 0xC0 && request.pData != nullptr)
                std::memset(request.pData, 0x5A, request.wLength);
            request.wLenDone = request.wLength;
            return kIOReturnSuccess;
        });
    }
    void TearDown() override
    {
        ::unsetenv(SorrelRTUSBInterface::kLogFolderVariable);
        SetEngineLogFolder(std::string());
        std::filesystem::remove_all(folder);
    }
    void EnableLog() { ::setenv(SorrelRTUSBInterface::kLogFolderVariable, folder.c_str(), 1); }
    static void SetEngineLogFolder(const std::string& logFolder)
    {
        KTAVEngineSettings settings = KTAVManager::GetInstance()->GetEngineSettings();
        settings.logFolder = logFolder;
        KTAVManager::GetInstance()->SetEngineSettings(settings, false, false);
    }

    SimulatedSorrelPipes pipes;
    std::filesystem::path folder;
    std::string logPath;
};

TEST_F(SorrelRTUSBInterfaceTest, LogLinesAreByteExact)
{
    EnableLog();
    {
        SorrelRTUSBInterface transport(pipes.streaming.get(), pipes.interrupt.get());
        uint8_t written[3] = {0x0A, 0x0B, 0x0C};
        uint32_t done = 99;
        EXPECT_EQ(transport.ControlTransfer(0xC0, 0x0020, 0x0098, written, 3, true, &done), 0);
        EXPECT_EQ(done, 3u);
        uint8_t byte = 0;
        EXPECT_EQ(transport.ControlTransfer(0xC0, 0x0020, 0x0098, &byte, 1, false, &done), 0);
        EXPECT_EQ(byte, 0x5A);
        // No data stage, and an unknown request that stalls.
        EXPECT_EQ(transport.ControlTransfer(0xC0, 0, 0x0098, nullptr, 0, false, nullptr), 0);
        EXPECT_EQ(transport.ControlTransfer(0xC7, 1, 2, &byte, 1, false, &done), kIOUSBPipeStalled);
        EXPECT_EQ(done, 0u);
        // Buffered while the transport lives.
        EXPECT_EQ(ReadFile(logPath), "");
    }
    EXPECT_EQ(ReadFile(logPath), "--> 0 0x00000000 0x0020 0x0098 3 0A 0B 0C \n"
                                 "<-- 0 0x00000000 0x0020 0x0098 1 5A \n"
                                 "<-- 0 0x00000000 0x0000 0x0098 0 \n"
                                 "<-- 0 0xE000404F 0x0001 0x0002 1 \n");
    struct stat info {};
    ASSERT_EQ(::stat(logPath.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(SorrelRTUSBInterfaceTest, SetupPacketCarriesDirectionRequestValueIndexLength)
{
    IOUSBDevRequest seen;
    pipes.Pipes().SetVendorHandler(0xC1, [&](IOUSBDevRequest& request) {
        seen = request;
        request.wLenDone = request.wLength;
        return kIOReturnSuccess;
    });
    SorrelRTUSBInterface transport(pipes.streaming.get(), pipes.interrupt.get());
    uint8_t level = 0;
    EXPECT_EQ(transport.ControlTransfer(0xC1, 0x0001, 0x0007, &level, 1, false, nullptr), 0);
    EXPECT_EQ(seen.bmRequestType, 0xC0);
    EXPECT_EQ(seen.bRequest, 0xC1);
    EXPECT_EQ(seen.wValue, 0x0007);
    EXPECT_EQ(seen.wIndex, 0x0001);
    EXPECT_EQ(seen.wLength, 1);
    EXPECT_EQ(pipes.Pipes().GetLastControlTimeouts(), (std::pair<UInt32, UInt32>{3000, 2000}));
    EXPECT_EQ(transport.ControlTransfer(0xC1, 0, 0x1234, nullptr, 0, true, nullptr), 0);
    EXPECT_EQ(seen.bmRequestType, 0x40);
    EXPECT_EQ(seen.pData, nullptr);
}

// Without the variable the log is on, in a folder of the user's own in the
// engine's log folder; a new open starts a new log.
TEST_F(SorrelRTUSBInterfaceTest, ByDefaultTheLogGoesToAPrivateFolderOfTheEnginesLogFolder)
{
    SetEngineLogFolder((folder / "Log").string());
    std::filesystem::create_directory(folder / "Log");
    const std::string defaultPath = (folder / "Log" / "USB" / SorrelRTUSBInterface::kLogFileName).string();
    for (uint16_t index : {0x20, 0x21}) {
        {
            SorrelRTUSBInterface transport(pipes.streaming.get(), pipes.interrupt.get());
            uint8_t byte = 0;
            EXPECT_EQ(transport.ControlTransfer(0xC0, index, 0x98, &byte, 1, false, nullptr), 0);
        }
        const uint8_t read = 0x5A;
        EXPECT_EQ(ReadFile(defaultPath), SorrelRTUSBInterface::FormatLogLine(false, 0, index, 0x98, 1, &read, 1));
    }
    struct stat info {};
    ASSERT_EQ(::stat((folder / "Log" / "USB").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // No log folder known (no settings read): nothing is written anywhere.
    SetEngineLogFolder(std::string());
    std::filesystem::remove_all(folder / "Log");
    SorrelRTUSBInterface transport(pipes.streaming.get(), pipes.interrupt.get());
    uint8_t byte = 0;
    EXPECT_EQ(transport.ControlTransfer(0xC0, 0x20, 0x98, &byte, 1, false, nullptr), 0);
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

TEST_F(SorrelRTUSBInterfaceTest, ALinkAtTheLogPathIsNeverWrittenThrough)
{
    const auto target = folder / "target";
    { std::ofstream(target) << "keep"; }
    std::filesystem::create_symlink(target, logPath);
    EnableLog();
    for (int round = 0; round < 2; ++round) {
        {
            SorrelRTUSBInterface transport(pipes.streaming.get(), pipes.interrupt.get());
            uint8_t byte = 0;
            // Logging is off; transfers work as before.
            EXPECT_EQ(transport.ControlTransfer(0xC0, 0x20, 0x98, &byte, 1, false, nullptr), 0);
            EXPECT_EQ(byte, 0x5A);
        }
        EXPECT_EQ(ReadFile(target.string()), "keep");
        // The second round: a hard link to the file instead.
        std::filesystem::remove(logPath);
        std::filesystem::create_hard_link(target, logPath);
    }
}

TEST_F(SorrelRTUSBInterfaceTest, LogStopsWithAClosingLineAtItsLimit)
{
    EnableLog();
    std::vector<uint8_t> data(0xFFFF);
    // Each line holds 3 text bytes per data byte.
    const uint64_t lineBytes = SorrelRTUSBInterface::FormatLogLine(false, 0, 0, 0, 0xFFFF, data.data(), 0xFFFF).size();
    {
        SorrelRTUSBInterface transport(pipes.streaming.get(), pipes.interrupt.get());
        const uint64_t lines = SorrelRTUSBInterface::kLogLimitBytes / lineBytes + 3;
        for (uint64_t i = 0; i < lines; ++i)
            ASSERT_EQ(transport.ControlTransfer(0xC0, 0, 0x98, data.data(), 0xFFFF, false, nullptr), 0);
    }
    const std::string text = ReadFile(logPath);
    EXPECT_LE(text.size(), SorrelRTUSBInterface::kLogLimitBytes + std::strlen(SorrelRTUSBInterface::kLogClosingLine));
    const std::string closing = SorrelRTUSBInterface::kLogClosingLine;
    ASSERT_GE(text.size(), closing.size());
    EXPECT_EQ(text.substr(text.size() - closing.size()), closing);
    EXPECT_EQ(text.size(), (SorrelRTUSBInterface::kLogLimitBytes / lineBytes) * lineBytes + closing.size());
}

TEST_F(SorrelRTUSBInterfaceTest, InterruptReadStates)
{
    SorrelRTUSBInterface transport(pipes.streaming.get(), pipes.interrupt.get());
    EXPECT_FALSE(transport.IsInterruptReadArmed());
    transport.StartInterruptRead();
    transport.StartInterruptRead();
    EXPECT_EQ(pipes.Pipes().GetPendingReadCount(), 1u);
    EXPECT_TRUE(transport.IsInterruptReadPending());
    // Stop while pending aborts the read.
    transport.StopInterruptRead();
    EXPECT_FALSE(transport.IsInterruptReadArmed());
    EXPECT_EQ(pipes.Pipes().GetPendingReadCount(), 0u);
}

TEST_F(SorrelRTUSBInterfaceTest, FailedSubmissionLeavesTheReadUnarmed)
{
    SorrelRTUSBInterface transport(pipes.streaming.get(), pipes.interrupt.get());
    pipes.Pipes().InjectReadFault(IOUSBSimulatedTransfers::ReadFault::FailSubmission);
    transport.StartInterruptRead();
    EXPECT_FALSE(transport.IsInterruptReadArmed());
    EXPECT_FALSE(transport.IsInterruptReadPending());
}

TEST_F(SorrelRTUSBInterfaceTest, VendorAndProductIDs)
{
    SorrelRTUSBInterface transport(pipes.streaming.get(), pipes.interrupt.get());
    EXPECT_EQ(transport.GetVendorID(), 0x1164);
    EXPECT_EQ(transport.GetProductID(), 0x7501);
    IOUSBTestingSetFailure(pipes.entryID, IOUSBSimulatedCall::GetDeviceVendor, kIOReturnError);
    EXPECT_EQ(transport.GetVendorID(), 0);
}

TEST_F(SorrelRTUSBInterfaceTest, InterruptThreadWithoutEventSourceEndsAtOnce)
{
    IOUSBTestingSetFailure(pipes.entryID, IOUSBSimulatedCall::CreateInterfaceAsyncEventSource, kIOReturnError);
    SorrelRTUSBInterface transport(pipes.streaming.get(), pipes.interrupt.get());
    transport.InterruptThreadLoop();
    EXPECT_FALSE(transport.StopInterruptThread());
}

} // namespace
