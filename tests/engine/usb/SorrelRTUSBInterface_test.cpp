/*
 * Runs a USB transport against simulated pipes and checks the setup packets of its control
 * transfers, the text log it keeps of them, and the states of its interrupt read and interrupt
 * thread. The fixture gives each test a scratch folder of its own, points the engine's log and
 * data folders at it and answers vendor request 0xC0. Log tests choose the destination first, then
 * construct a transport. They close its scope before reading the file, because lines stay buffered
 * while the transport lives.
 */
#include "engine/usb/SorrelRTUSBInterface.h"

#include "SimulatedSorrelPipes.h"
#include "engine/manager/KTAVManager.h"
#include "platform/foundation/testing/NSLogTesting.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// A file that is missing or cannot be opened reads as an empty string, just as an empty file does,
// so comparing with "" does not prove that the file exists.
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
        // Process ids come round again, so a folder left by an earlier run that ended before
        // TearDown may have this very name. It is removed so that no old log is mistaken for a new
        // one.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        logPath = (folder / SorrelRTUSBInterface::kLogFileName).string();
        ::unsetenv(SorrelRTUSBInterface::kLogFolderVariable);
        // Logs without a log folder go to the data folder's, here a scratch one.
        savedSettings = KTAVManager::GetInstance()->GetEngineSettings();
        SetEngineFolders(std::string(), (folder / "data").string());
        // Register reads answer 0x5A per byte; writes are taken whole.
        pipes.Pipes().SetVendorHandler(0xC0, [](IOUSBDevRequest& request) {
            // The 0xC0 given to SetVendorHandler is the request number, while this one is the type
            // byte of a read from the device. Writes reach the same handler with another type byte
            // and must keep their data, or the bytes in the log would turn into 5A.
            if (request.bmRequestType == 0xC0 && request.pData != nullptr)
                std::memset(request.pData, 0x5A, request.wLength);
            request.wLenDone = request.wLength;
            return kIOReturnSuccess;
        });
    }
    void TearDown() override
    {
        ::unsetenv(SorrelRTUSBInterface::kLogFolderVariable);
        // The manager is shared by the whole process, so folders left pointing into the scratch
        // folder would carry over to later tests.
        SetEngineFolders(savedSettings.logFolder, savedSettings.dataFolder);
        std::filesystem::remove_all(folder);
    }
    void EnableLog() { ::setenv(SorrelRTUSBInterface::kLogFolderVariable, folder.c_str(), 1); }
    static void SetEngineFolders(const std::string& logFolder, const std::string& dataFolder)
    {
        // Settings are replaced as a whole; starting from the current ones keeps every field but
        // the two folders.
        KTAVEngineSettings settings = KTAVManager::GetInstance()->GetEngineSettings();
        settings.logFolder = logFolder;
        settings.dataFolder = dataFolder;
        KTAVManager::GetInstance()->SetEngineSettings(settings, false, false);
    }
    // One register read through a new transport: it works whatever becomes of the log.
    void ReadThroughNewTransport(uint16_t index = 0x20)
    {
        // The transport is local, so its buffered log line has reached the file by the time this
        // method returns and the caller reads it.
        SorrelRTUSBInterface transport(pipes.streaming.get(), pipes.interrupt.get());
        uint8_t byte = 0;
        EXPECT_EQ(transport.ControlTransfer(0xC0, index, 0x98, &byte, 1, false, nullptr), 0);
        EXPECT_EQ(byte, 0x5A);
    }

    SimulatedSorrelPipes pipes;
    KTAVEngineSettings savedSettings;
    std::filesystem::path folder;
    // Where the log lands after EnableLog: directly in the named folder, without the USB subfolder
    // that the default destination adds.
    std::string logPath;
};

TEST_F(SorrelRTUSBInterfaceTest, LogLinesAreByteExact)
{
    EnableLog();
    {
        SorrelRTUSBInterface transport(pipes.streaming.get(), pipes.interrupt.get());
        uint8_t written[3] = {0x0A, 0x0B, 0x0C};
        // Neither 3 nor 0, so a count that the transfer fails to store shows up in the checks
        // below.
        uint32_t done = 99;
        EXPECT_EQ(transport.ControlTransfer(0xC0, 0x0020, 0x0098, written, 3, true, &done), 0);
        EXPECT_EQ(done, 3u);
        uint8_t byte = 0;
        EXPECT_EQ(transport.ControlTransfer(0xC0, 0x0020, 0x0098, &byte, 1, false, &done), 0);
        EXPECT_EQ(byte, 0x5A);
        // No data stage, and an unknown request that stalls.
        EXPECT_EQ(transport.ControlTransfer(0xC0, 0, 0x0098, nullptr, 0, false, nullptr), 0);
        // SetUp registered a handler for 0xC0 only, so the simulated device stalls 0xC7. The count
        // must go back to 0 from the 1 left by the read before.
        EXPECT_EQ(transport.ControlTransfer(0xC7, 1, 2, &byte, 1, false, &done), kIOUSBPipeStalled);
        EXPECT_EQ(done, 0u);
        // Buffered while the transport lives.
        EXPECT_EQ(ReadFile(logPath), "");
    }
    // After the arrow (--> for a write, <-- for a read) and a 0 come the result code, index,
    // value, requested length and the data bytes, each followed by a space. The transfer without
    // data counts as a read because its write flag is false. The stalled one shows its requested
    // length of 1 but no byte, since nothing arrived.
    EXPECT_EQ(ReadFile(logPath), "--> 0 0x00000000 0x0020 0x0098 3 0A 0B 0C \n"
                                 "<-- 0 0x00000000 0x0020 0x0098 1 5A \n"
                                 "<-- 0 0x00000000 0x0000 0x0098 0 \n"
                                 "<-- 0 0xE000404F 0x0001 0x0002 1 \n");
    struct stat info {};
    ASSERT_EQ(::stat(logPath.c_str(), &info), 0);
    // The mask drops the file type bits; what remains lets only the owner read and write.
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
    // The call takes the index before the value, the reverse of their order in the setup packet.
    // The different numbers 1 and 7 make a swap visible.
    EXPECT_EQ(transport.ControlTransfer(0xC1, 0x0001, 0x0007, &level, 1, false, nullptr), 0);
    // Bit 7 is the direction and 0x40 marks a vendor request to the device: 0x80 | 0x40 = 0xC0 for
    // this read, and 0x40 alone for the write below.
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
// engine's log folder; a new open starts a new log. Before the settings are
// read (no log folder known) it goes to the data folder's log folder.
TEST_F(SorrelRTUSBInterfaceTest, ByDefaultTheLogGoesToAPrivateFolderOfTheEnginesLogFolder)
{
    const uint8_t read = 0x5A;
    SetEngineFolders((folder / "Log").string(), (folder / "data").string());
    // Only Log is made here. The USB folder inside it is left to the transport, and so its mode
    // can be checked below.
    std::filesystem::create_directory(folder / "Log");
    const std::string defaultPath = (folder / "Log" / "USB" / SorrelRTUSBInterface::kLogFileName).string();
    // Two passes show that the log is replaced: if the second transport appended, the file would
    // hold the 0x20 line as well as the 0x21 line and the comparison would fail.
    for (uint16_t index : {0x20, 0x21}) {
        ReadThroughNewTransport(index);
        EXPECT_EQ(ReadFile(defaultPath), SorrelRTUSBInterface::FormatLogLine(false, 0, index, 0x98, 1, &read, 1));
    }
    struct stat info {};
    ASSERT_EQ(::stat((folder / "Log" / "USB").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // This test creates neither data nor data/Log, so the log can only be read back if the missing
    // parent folders are made along the way.
    SetEngineFolders(std::string(), (folder / "data").string());
    ReadThroughNewTransport(0x22);
    const auto early = folder / "data" / "Log" / "USB" / SorrelRTUSBInterface::kLogFileName;
    EXPECT_EQ(ReadFile(early.string()), SorrelRTUSBInterface::FormatLogLine(false, 0, 0x22, 0x98, 1, &read, 1));
    ASSERT_EQ(::stat(early.parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

// A log that cannot be opened is told once, with its path and the reason,
// and the transfers go on without it.
TEST_F(SorrelRTUSBInterfaceTest, ALogThatCannotBeOpenedIsToldOnceWithItsPathAndReason)
{
    { std::ofstream(folder / "file") << "x"; }
    std::filesystem::create_directory(folder / "linked");
    std::filesystem::create_symlink(folder / "file", folder / "linked" / SorrelRTUSBInterface::kLogFileName);
    struct Case {
        std::string folder;
        std::string reason;
    };
    // Each case meets a different obstacle: a regular file where a folder is needed, a relative
    // path whose parents are missing, a place under /proc where no folder can be made, and a link
    // where the log file should go.
    const Case cases[] = {
        {(folder / "file").string(), std::strerror(ENOTDIR)},
        {"no/such/relative/folder", std::strerror(ENOENT)},
        {"/proc/pontaro-usb-log", std::strerror(ENOENT)},
        {(folder / "linked").string(), "it is a symbolic link"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        ::setenv(SorrelRTUSBInterface::kLogFolderVariable, c.folder.c_str(), 1);
        NSLogTestingCapture log;
        // Two transports on one path must produce a single message between them, so what has been
        // told has to be remembered beyond the life of a transport. A new path, as in the next
        // case, is told again.
        ReadThroughNewTransport();
        ReadThroughNewTransport();
        EXPECT_EQ(log.messages(), std::vector<std::string>{"The USB I/O log " + c.folder + "/" +
                                                            SorrelRTUSBInterface::kLogFileName + " cannot be written: " +
                                                            c.reason + "; the transfers go on without it"});
    }
    // The last case links to this file, so the old content shows that the link was neither
    // truncated nor written through.
    EXPECT_EQ(ReadFile((folder / "file").string()), "x");
}

// A log that fills its disk (here: the largest file the process may write) is
// told once, with its path and the reason, however many lines follow.
TEST_F(SorrelRTUSBInterfaceTest, ALogThatCannotBeWrittenIsToldOnce)
{
    EnableLog();
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit tight = saved;
    // Only the soft limit is lowered. The hard limit stays, so the process can raise the soft one
    // again without special rights.
    tight.rlim_cur = 4096;
    // A write past the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored the write fails with EFBIG instead, the reason expected in the message.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    NSLogTestingCapture log;
    // The limit applies to every file this process writes, so it is set late. It is lifted only
    // after the transport's scope has closed, so that the last flush meets it too.
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tight), 0);
    {
        SorrelRTUSBInterface transport(pipes.streaming.get(), pipes.interrupt.get());
        std::vector<uint8_t> data(1000);
        // A line spends 3 characters on each of its 1000 bytes, so the second line already passes
        // 4096 and the other 98 follow after the log has run out of room.
        for (int i = 0; i < 100; ++i)
            EXPECT_EQ(transport.ControlTransfer(0xC0, 0, 0x98, data.data(), 1000, false, nullptr), 0);
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_EQ(log.messages(), std::vector<std::string>{"The USB I/O log " + logPath + " cannot be written: " +
                                                        std::strerror(EFBIG) + "; the transfers go on without it"});
}

TEST_F(SorrelRTUSBInterfaceTest, ALinkAtTheLogPathIsNeverWrittenThrough)
{
    const auto target = folder / "target";
    { std::ofstream(target) << "keep"; }
    std::filesystem::create_symlink(target, logPath);
    EnableLog();
    // Round 0 meets the symbolic link made above; the hard link put in its place at the end of
    // that round is what round 1 meets.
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
        // A hard link is an ordinary directory entry, so a test for symbolic links alone would let
        // it through, and starting a new log there would empty the target.
        std::filesystem::create_hard_link(target, logPath);
    }
}

// A long session keeps every line: the log has no size limit of its own.
TEST_F(SorrelRTUSBInterfaceTest, TheLogKeepsEveryLinePastSixtyFourMebibytes)
{
    EnableLog();
    // 0xFFFF is the most that the 16-bit length field of a setup packet can ask for, which keeps
    // the number of transfers low.
    std::vector<uint8_t> data(0xFFFF);
    // Each line holds 3 text bytes per data byte.
    const uint64_t lineBytes = SorrelRTUSBInterface::FormatLogLine(false, 0, 0, 0, 0xFFFF, data.data(), 0xFFFF).size();
    // The division rounds down: with a little over 196605 bytes a line it gives 341, just short of
    // 64 MiB, and the 3 extra lines carry the log past that mark.
    const uint64_t lines = (uint64_t{64} << 20) / lineBytes + 3;
    {
        SorrelRTUSBInterface transport(pipes.streaming.get(), pipes.interrupt.get());
        for (uint64_t i = 0; i < lines; ++i)
            ASSERT_EQ(transport.ControlTransfer(0xC0, 0, 0x98, data.data(), 0xFFFF, false, nullptr), 0);
    }
    struct stat info {};
    ASSERT_EQ(::stat(logPath.c_str(), &info), 0);
    // The line was measured on zeros while the reads fill in 0x5A, but a byte takes three
    // characters whatever its value, so the product is exact.
    EXPECT_EQ(static_cast<uint64_t>(info.st_size), lines * lineBytes);
}

TEST_F(SorrelRTUSBInterfaceTest, InterruptReadStates)
{
    SorrelRTUSBInterface transport(pipes.streaming.get(), pipes.interrupt.get());
    EXPECT_FALSE(transport.IsInterruptReadArmed());
    transport.StartInterruptRead();
    // The second start finds a read already pending and must not submit another, hence the count
    // of 1.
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
    // Set before the start, because the fault strikes the submission itself and not a read that is
    // already pending.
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
    // The failure comes after a successful query, so the 0 shows that the ID is asked for again on
    // each call and not kept from the first.
    IOUSBTestingSetFailure(pipes.entryID, IOUSBSimulatedCall::GetDeviceVendor, kIOReturnError);
    EXPECT_EQ(transport.GetVendorID(), 0);
}

TEST_F(SorrelRTUSBInterfaceTest, InterruptThreadWithoutEventSourceEndsAtOnce)
{
    IOUSBTestingSetFailure(pipes.entryID, IOUSBSimulatedCall::CreateInterfaceAsyncEventSource, kIOReturnError);
    SorrelRTUSBInterface transport(pipes.streaming.get(), pipes.interrupt.get());
    // The loop runs on the test's own thread, so the test would hang here if it waited for events
    // without a source.
    transport.InterruptThreadLoop();
    EXPECT_FALSE(transport.StopInterruptThread());
}

} // namespace
