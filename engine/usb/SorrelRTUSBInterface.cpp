/*
 * Carries control requests and one-byte interrupt reads over two USB interfaces, and logs each
 * control transfer to a private file when that file could be opened. Logging is optional: a
 * failure to open or write it is reported and the transfers continue. An interrupt read is armed
 * by one call and completes through the run loop of a separate thread, which must be running for
 * the completion to arrive. Two atomic flags, armed and received, tell callers how far the read
 * has come.
 */
#include "engine/usb/SorrelRTUSBInterface.h"

#include "engine/core/KTAVConstantsFolders.h"
#include "engine/manager/KTAVManager.h"
#include "platform/foundation/NSLog.h"
#include "portable-core/files/NoxFile.h"
#include "portable-core/files/PlatformFilePrimitives.h"
#include "portable-core/threads/NoxThreadFunctions.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <utility>

SorrelRTUSBInterface::SorrelRTUSBInterface(IOUSBInterfaceInterface* controlInterface,
                                           IOUSBInterfaceInterface* interruptInterface)
    : mControlInterface(controlInterface), mInterruptInterface(interruptInterface)
{
    OpenLog();
}

SorrelRTUSBInterface::~SorrelRTUSBInterface()
{
    // The read is aborted before the thread is stopped, since its completion is delivered by that
    // thread's run loop.
    StopInterruptRead();
    StopInterruptThread();
    // The close writes what the buffer still holds.
    if (mLogFile != nullptr && std::fclose(mLogFile) != 0)
        TellLogFailure(std::strerror(errno));
}

std::string SorrelRTUSBInterface::LogFolder(const std::string& engineLogFolder, const std::string& dataFolder)
{
    // A folder named by the environment variable wins and is used as it stands: no subfolder is
    // added and nothing is created.
    const char* named = std::getenv(kLogFolderVariable);
    if (named != nullptr && named[0] != '\0')
        return named;
    // Before the settings are read the log folder is not known yet; the read
    // would make it in the data folder.
    const std::string logFolder = !engineLogFolder.empty() ? engineLogFolder
                                  : !dataFolder.empty()    ? NoxFile_CombinePath(dataFolder, kKTAVFolderLog)
                                                           : std::string();
    if (logFolder.empty())
        return std::string();
    if (!NoxFile_DirectoryExists(logFolder))
        NoxFile_CreateDirectory(logFolder, true);
    // The result of mkdir is not looked at because the folder usually exists already; a real
    // failure shows when OpenLog opens the folder.
    const std::string folder = NoxFile_CombinePath(logFolder, kLogSubfolder);
    ::mkdir(folder.c_str(), 0700);
    return folder;
}

void SorrelRTUSBInterface::TellLogFailure(const std::string& reason) const
{
    // Shared by all objects in the process, so the same path and reason are told once, not once
    // per transfer. The lock is released before the message is written.
    static std::mutex mutex;
    static std::set<std::pair<std::string, std::string>> told;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!told.emplace(mLogPath, reason).second)
            return;
    }
    NSLog("The USB I/O log %s cannot be written: %s; the transfers go on without it", mLogPath.c_str(),
          reason.c_str());
}

void SorrelRTUSBInterface::OpenLog()
{
    const KTAVEngineSettings settings = KTAVManager::GetInstance()->GetEngineSettings();
    const std::string folder = LogFolder(settings.logFolder, settings.dataFolder);
    mLogPath = NoxFile_CombinePath(folder, kLogFileName);
    if (folder.empty()) {
        TellLogFailure("no folder is known for it (no home folder?)");
        return;
    }
    // The file is opened relative to this descriptor, so renaming or swapping the folder's path in
    // between cannot redirect it.
    const int directory = PlatformOpen(folder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0);
    if (directory < 0) {
        TellLogFailure(std::strerror(errno));
        return;
    }
    // Never through a symbolic link, readable by the user only; a file that
    // is not the user's own plain file with a single link (a link planted
    // to another file) turns logging off. Each open starts a new log.
    const int fd = ::openat(directory, kLogFileName, O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    // Saved at once, because the close below may overwrite errno.
    const int openError = errno;
    ::close(directory);
    if (fd < 0) {
        TellLogFailure(openError == ELOOP ? "it is a symbolic link" : std::strerror(openError));
        return;
    }
    // The checks run on the open descriptor, not on the path. Truncation comes last, and the open
    // leaves out O_TRUNC, so a refused file keeps its contents.
    struct stat info {};
    const char* refused = nullptr;
    if (::fstat(fd, &info) != 0)
        refused = std::strerror(errno);
    else if (!S_ISREG(info.st_mode))
        refused = "it is not a plain file";
    else if (info.st_nlink != 1)
        refused = "the file has other links";
    else if (info.st_uid != ::geteuid())
        refused = "the file belongs to another user";
    else if (::ftruncate(fd, 0) != 0)
        refused = std::strerror(errno);
    if (refused == nullptr) {
        // From here the stream owns fd and fclose closes it; the close at the end is only for the
        // paths where no stream was made.
        mLogFile = ::fdopen(fd, "w");
        if (mLogFile != nullptr)
            return;
        refused = std::strerror(errno);
    }
    TellLogFailure(refused);
    ::close(fd);
}

std::string SorrelRTUSBInterface::FormatLogLine(bool hostToDevice, int32_t status, uint16_t index, uint16_t value,
                                                uint16_t length, const uint8_t* data, uint32_t transferred)
{
    // Index is printed before value. A write with status 0, index 0x12, value 0x34 and bytes AA 01
    // gives, after the arrow, "0 0x00000000 0x0012 0x0034 2 AA 01 ".
    char text[1024];
    std::snprintf(text, sizeof(text), "%s 0 0x%08X 0x%04X 0x%04X %d ", hostToDevice ? "-->" : "<--",
                  static_cast<uint32_t>(status), index, value, static_cast<int>(length));
    std::string line = text;
    // The count is the bytes moved, not the length asked for, so a short read logs only what
    // arrived.
    if (data != nullptr)
        for (uint32_t i = 0; i < transferred; ++i) {
            std::snprintf(text, sizeof(text), "%02X ", data[i]);
            line += text;
        }
    line += '\n';
    return line;
}

void SorrelRTUSBInterface::WriteLog(const std::string& line)
{
    // Buffered: the lines reach the disk as the stream's buffer fills and
    // when the transport closes the log.
    errno = 0;
    // With errno cleared beforehand, a short write that sets no error gets its own text instead of
    // a stale reason.
    if (std::fwrite(line.data(), 1, line.size(), mLogFile) != line.size())
        TellLogFailure(errno != 0 ? std::strerror(errno) : "not every byte was written");
}

int32_t SorrelRTUSBInterface::ControlTransfer(uint8_t request, uint16_t index, uint16_t value, uint8_t* data,
                                              uint16_t length, bool hostToDevice, uint32_t* transferred)
{
    IOUSBDevRequestTO setup;
    // Both are vendor requests to the device; the top bit, 0x80, marks the direction device to
    // host.
    setup.bmRequestType = hostToDevice ? 0x40 : 0xC0;
    setup.bRequest = request;
    setup.wValue = value;
    setup.wIndex = index;
    setup.wLength = length;
    setup.pData = length != 0 ? data : nullptr;
    setup.wLenDone = 0;
    setup.noDataTimeout = kNoDataTimeoutMs;
    setup.completionTimeout = kCompletionTimeoutMs;
    const int32_t status = mControlInterface->ControlRequestTO(kControlPipe, &setup);
    const uint32_t done = setup.wLenDone;

    if (mLogFile != nullptr)
        WriteLog(FormatLogLine(hostToDevice, status, index, value, length, data, done));
    if (transferred != nullptr)
        *transferred = done;
    return status;
}

void SorrelRTUSBInterface::StopInterruptRead()
{
    // Only a read still in flight is aborted. Clearing the armed flag afterwards is what allows
    // the next StartInterruptRead.
    if (mInterruptArmed.load() && !mInterruptReceived.load()) {
        mInterruptInterface->AbortPipe(kInterruptPipe);
        mInterruptInterface->ResetPipe(kInterruptPipe);
        mInterruptInterface->ClearPipeStallBothEnds(kInterruptPipe);
    }
    mInterruptArmed.store(false);
}

void SorrelRTUSBInterface::StartInterruptRead()
{
    // The flag stays set after a read completes, so another read needs StopInterruptRead first.
    if (mInterruptArmed.load())
        return;
    // Cleared before the read is issued: the completion runs on another thread and may arrive
    // before ReadPipeAsync returns, and a later clear would lose it.
    mInterruptReceived.store(false);
    const IOReturn status =
        mInterruptInterface->ReadPipeAsync(kInterruptPipe, mInterruptBuffer, 1, &InterruptCompleted, this);
    mInterruptArmed.store(status == kIOReturnSuccess);
}

// The status is not examined, so a read that ends with an error also counts as received.
void SorrelRTUSBInterface::InterruptCompleted(void* refcon, IOReturn, void*)
{
    static_cast<SorrelRTUSBInterface*>(refcon)->mInterruptReceived.store(true);
}

bool SorrelRTUSBInterface::IsInterruptReadPending()
{
    return mInterruptArmed.load() && !mInterruptReceived.load();
}

bool SorrelRTUSBInterface::IsInterruptReadArmed()
{
    return mInterruptArmed.load();
}

bool SorrelRTUSBInterface::StartInterruptThread()
{
    if (mInterruptThread.IsRunning())
        return true;
    return mInterruptThread.Start(&ThreadEntry, this, nullptr);
}

bool SorrelRTUSBInterface::StopInterruptThread()
{
    if (!mInterruptThread.IsRunning())
        return false;
    mInterruptThread.RequestStop();
    return mInterruptThread.Stop(10000, true, false);
}

int64_t SorrelRTUSBInterface::ThreadEntry(void* user)
{
    SetCurrentThreadName("SorrelRT_Interrupt");
    static_cast<SorrelRTUSBInterface*>(user)->InterruptThreadLoop();
    return 0;
}

void SorrelRTUSBInterface::InterruptThreadLoop()
{
    CFRunLoopSourceRef source = nullptr;
    // Without an event source no completion could be delivered, so the thread ends at once.
    if (mInterruptInterface->CreateInterfaceAsyncEventSource(&source) != kIOReturnSuccess || source == nullptr)
        return;
    CFRunLoopAddSource(CFRunLoopGetCurrent(), source, kCFRunLoopDefaultMode);
    // Each pass lasts at most one second or until a source is handled, so a stop request is
    // noticed within about a second even when no interrupt comes.
    while (!mInterruptThread.IsStopRequested())
        CFRunLoopRunInMode(kCFRunLoopDefaultMode, 1.0, true);
    CFRunLoopRemoveSource(CFRunLoopGetCurrent(), source, kCFRunLoopDefaultMode);
    CFRelease(source);
}

uint16_t SorrelRTUSBInterface::GetVendorID()
{
    // An identity that cannot be read is reported as 0.
    UInt16 vendor = 0;
    return mControlInterface->GetDeviceVendor(&vendor) == kIOReturnSuccess ? vendor : 0;
}

uint16_t SorrelRTUSBInterface::GetProductID()
{
    UInt16 product = 0;
    return mControlInterface->GetDeviceProduct(&product) == kIOReturnSuccess ? product : 0;
}
