#pragma once

#include "engine/usb/transport/KX200_Transport.h"
#include "platform/iokit/IOUSBInterfaceInterface.h"
#include "portable-core/threads/CNoxThread.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>

// The transport of the Sorrel devices over their two opened USB interfaces:
// control transfers on pipe 0 of the streaming interface, the interrupt read
// on pipe 1 of the second one. The interfaces belong to the device object,
// which keeps them open while this lives.
//
// Control transfers are logged, one line each, into a new log at every
// open: "verbosesorrelrtio.log" in the private folder "USB" (made for the
// user alone) of the engine's log folder (the data folder's "Log" before the
// settings are read), or in the folder that the environment variable
// PONTARO_USB_IO_LOG names. The log is opened only as a plain file of the
// user's with no other link, never through a symbolic link. A log that
// cannot be opened or written is told once, with its path and the reason;
// the transfers go on without it.
class SorrelRTUSBInterface : public KX200_Transport {
public:
    static constexpr const char* kLogFolderVariable = "PONTARO_USB_IO_LOG";
    static constexpr const char* kLogSubfolder = "USB";
    static constexpr const char* kLogFileName = "verbosesorrelrtio.log";
    static constexpr uint32_t kNoDataTimeoutMs = 3000;
    static constexpr uint32_t kCompletionTimeoutMs = 2000;
    static constexpr uint8_t kControlPipe = 0;
    static constexpr uint8_t kInterruptPipe = 1;

    SorrelRTUSBInterface(IOUSBInterfaceInterface* controlInterface, IOUSBInterfaceInterface* interruptInterface);
    ~SorrelRTUSBInterface() override;

    int32_t ControlTransfer(uint8_t request, uint16_t index, uint16_t value, uint8_t* data, uint16_t length,
                            bool hostToDevice, uint32_t* transferred) override;
    void StopInterruptRead() override;
    void StartInterruptRead() override;
    bool IsInterruptReadPending() override;
    bool IsInterruptReadArmed() override;
    bool StartInterruptThread() override;
    bool StopInterruptThread() override;
    virtual void InterruptThreadLoop();

    uint16_t GetVendorID() override;
    uint16_t GetProductID() override;

    // The folder the log goes to: the variable's folder, else the private
    // folder in the engine's log folder, or in the data folder's "Log"
    // without one (made when missing); empty when there is neither.
    static std::string LogFolder(const std::string& engineLogFolder, const std::string& dataFolder);
    // The log line of one transfer, byte for byte as written.
    static std::string FormatLogLine(bool hostToDevice, int32_t status, uint16_t index, uint16_t value,
                                     uint16_t length, const uint8_t* data, uint32_t transferred);

private:
    static int64_t ThreadEntry(void* user);
    static void InterruptCompleted(void* refcon, IOReturn result, void* arg0);
    void OpenLog();
    void WriteLog(const std::string& line);
    // Tells that the log at mLogPath fails for the reason, once per path and reason.
    void TellLogFailure(const std::string& reason) const;

    IOUSBInterfaceInterface* const mControlInterface;
    IOUSBInterfaceInterface* const mInterruptInterface;
    uint8_t mInterruptBuffer[64] = {};
    std::atomic<bool> mInterruptReceived{false};
    std::atomic<bool> mInterruptArmed{false};
    CNoxThread mInterruptThread{false};
    FILE* mLogFile = nullptr;
    std::string mLogPath;
};
