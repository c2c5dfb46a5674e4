#include "engine/usb/SorrelRTUSBInterface.h"

#include "engine/manager/KTAVManager.h"
#include "portable-core/files/NoxFile.h"
#include "portable-core/files/PlatformFilePrimitives.h"
#include "portable-core/threads/NoxThreadFunctions.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

SorrelRTUSBInterface::SorrelRTUSBInterface(IOUSBInterfaceInterface* controlInterface,
                                           IOUSBInterfaceInterface* interruptInterface)
    : mControlInterface(controlInterface), mInterruptInterface(interruptInterface)
{
    OpenLog();
}

SorrelRTUSBInterface::~SorrelRTUSBInterface()
{
    StopInterruptRead();
    StopInterruptThread();
    if (mLogFile != nullptr)
        std::fclose(mLogFile);
}

std::string SorrelRTUSBInterface::LogFolder(const std::string& engineLogFolder)
{
    const char* named = std::getenv(kLogFolderVariable);
    if (named != nullptr && named[0] != '\0')
        return named;
    if (engineLogFolder.empty() || !NoxFile_DirectoryExists(engineLogFolder))
        return std::string();
    const std::string folder = NoxFile_CombinePath(engineLogFolder, kLogSubfolder);
    ::mkdir(folder.c_str(), 0700);
    return folder;
}

void SorrelRTUSBInterface::OpenLog()
{
    const std::string folder = LogFolder(KTAVManager::GetInstance()->GetEngineSettings().logFolder);
    if (folder.empty())
        return;
    const int directory = PlatformOpen(folder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0);
    if (directory < 0)
        return;
    // Never through a symbolic link, readable by the user only; a file that
    // is not the user's own plain file with a single link (a link planted
    // to another file) turns logging off. Each open starts a new log.
    const int fd = ::openat(directory, kLogFileName, O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    ::close(directory);
    if (fd < 0)
        return;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_nlink != 1 || info.st_uid != ::geteuid() ||
        ::ftruncate(fd, 0) != 0) {
        ::close(fd);
        return;
    }
    mLogFile = ::fdopen(fd, "w");
    if (mLogFile == nullptr)
        ::close(fd);
}

std::string SorrelRTUSBInterface::FormatLogLine(bool hostToDevice, int32_t status, uint16_t index, uint16_t value,
                                                uint16_t length, const uint8_t* data, uint32_t transferred)
{
    char text[1024];
    std::snprintf(text, sizeof(text), "%s 0 0x%08X 0x%04X 0x%04X %d ", hostToDevice ? "-->" : "<--",
                  static_cast<uint32_t>(status), index, value, static_cast<int>(length));
    std::string line = text;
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
    if (mLogFile == nullptr || mLogStopped.load(std::memory_order_acquire))
        return;
    const uint64_t before = mLogBytes.fetch_add(line.size(), std::memory_order_acq_rel);
    if (before + line.size() > kLogLimitBytes) {
        if (!mLogStopped.exchange(true, std::memory_order_acq_rel))
            std::fputs(kLogClosingLine, mLogFile);
        return;
    }
    // Buffered: the lines reach the disk as the stream's buffer fills and
    // when the transport closes the log.
    std::fwrite(line.data(), 1, line.size(), mLogFile);
}

int32_t SorrelRTUSBInterface::ControlTransfer(uint8_t request, uint16_t index, uint16_t value, uint8_t* data,
                                              uint16_t length, bool hostToDevice, uint32_t* transferred)
{
    IOUSBDevRequestTO setup;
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
    if (mInterruptArmed.load() && !mInterruptReceived.load()) {
        mInterruptInterface->AbortPipe(kInterruptPipe);
        mInterruptInterface->ResetPipe(kInterruptPipe);
        mInterruptInterface->ClearPipeStallBothEnds(kInterruptPipe);
    }
    mInterruptArmed.store(false);
}

void SorrelRTUSBInterface::StartInterruptRead()
{
    if (mInterruptArmed.load())
        return;
    mInterruptReceived.store(false);
    const IOReturn status =
        mInterruptInterface->ReadPipeAsync(kInterruptPipe, mInterruptBuffer, 1, &InterruptCompleted, this);
    mInterruptArmed.store(status == kIOReturnSuccess);
}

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
    if (mInterruptInterface->CreateInterfaceAsyncEventSource(&source) != kIOReturnSuccess || source == nullptr)
        return;
    CFRunLoopAddSource(CFRunLoopGetCurrent(), source, kCFRunLoopDefaultMode);
    while (!mInterruptThread.IsStopRequested())
        CFRunLoopRunInMode(kCFRunLoopDefaultMode, 1.0, true);
    CFRunLoopRemoveSource(CFRunLoopGetCurrent(), source, kCFRunLoopDefaultMode);
    CFRelease(source);
}

uint16_t SorrelRTUSBInterface::GetVendorID()
{
    UInt16 vendor = 0;
    return mControlInterface->GetDeviceVendor(&vendor) == kIOReturnSuccess ? vendor : 0;
}

uint16_t SorrelRTUSBInterface::GetProductID()
{
    UInt16 product = 0;
    return mControlInterface->GetDeviceProduct(&product) == kIOReturnSuccess ? product : 0;
}
