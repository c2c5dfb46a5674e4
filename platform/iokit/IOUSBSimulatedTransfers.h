#pragma once

#include "platform/corefoundation/CFRunLoop.h"
#include "platform/iokit/IOUSBLib.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// The pipes of one simulated USB device: vendor requests on the control pipe
// handed to handlers (an unknown request stalls), interrupt reads that
// complete on demand, an isochronous pipe fed by a byte source and paced by
// the bus frame counter, and bulk reads completed on demand. Completions are
// queued on the interface's asynchronous event source and run on the thread
// whose run loop holds it.
class IOUSBSimulatedTransfers {
public:
    // Answers a vendor request: fills or reads pData, sets wLenDone.
    using VendorHandler = std::function<IOReturn(IOUSBDevRequest& request)>;
    // Writes the next length bytes of the device's stream.
    using ByteSource = std::function<void(uint8_t* data, uint32_t length)>;
    // A device that sends what it has made by the end of a bus interval:
    // writes at most capacity bytes for the isochronous packet of busFrame
    // and answers how many.
    using PacedByteSource = std::function<uint32_t(uint8_t* data, uint32_t capacity, UInt64 busFrame)>;

    enum class FrameFault { Short, NotSent, TooOld };
    enum class ReadFault { Aborted, FailSubmission };
    static constexpr UInt64 kAsSoonAsPossible = 0xFFFFFFFFFFFFFFFEull;
    // Bus frames (125 us each) per millisecond.
    static constexpr int kFramesPerMillisecond = 8;

    IOUSBSimulatedTransfers();
    ~IOUSBSimulatedTransfers();

    // Device side: set by tests.
    void SetVendorHandler(UInt8 request, VendorHandler handler);
    // Drops every handler and returns once none runs any more, so that what
    // the handlers reach may go (the device left the bus).
    void ClearVendorHandlers();
    void SetByteSource(ByteSource source);
    // Takes the place of the byte source for isochronous packets.
    void SetPacedByteSource(PacedByteSource source);
    void InjectFrameFault(UInt64 frame, FrameFault fault, UInt16 shortLength);
    void InjectReadFault(ReadFault fault);
    void SetBusFrameFailure(IOReturn failure);
    // Completes the pending interrupt read of the interface; false when none.
    bool FireInterrupt(int interface);
    // Completes the oldest bulk read with the next count bytes and the status.
    bool CompleteBulkRead(int interface, UInt32 count, IOReturn status);
    // Moves the bus frame counter on and completes the isochronous reads whose
    // frames have all passed.
    void AdvanceFrames(UInt64 frames);
    // Moves the counter in real time until stopped: it counts the time that
    // has passed since pacing started, on the monotonic clock, so late
    // wake-ups never slow the bus, and the pacer wakes as the earliest
    // isochronous read's last frame passes (not every millisecond) to
    // complete the reads whose frames have all passed.
    void StartPacing();
    void StopPacing();
    // Reads submitted and not yet completed, of every pipe.
    size_t GetPendingReadCount();
    // Bytes the isochronous pipe has put into reads, in order.
    UInt64 GetSentByteCount();
    // No-data and completion timeouts (ms) of the last control request.
    std::pair<UInt32, UInt32> GetLastControlTimeouts();

    // The alternate setting the host selected on an interface (0 before any).
    UInt8 GetAlternate(int interface);
    // Host side, called by the interface interface.
    void SetAlternate(int interface, UInt8 setting);
    IOReturn ControlRequest(IOUSBDevRequestTO* request);
    IOReturn ReadPipeAsync(int interface, UInt8 pipe, void* buffer, UInt32 size, IOAsyncCallback1 callback,
                           void* refcon);
    IOReturn ReadIsochPipeAsync(int interface, UInt8 pipe, void* buffer, UInt64 frameStart, UInt32 numFrames,
                                IOUSBIsocFrame* frameList, IOAsyncCallback1 callback, void* refcon);
    // Ends every read of the pipe with the aborted status.
    IOReturn AbortPipe(int interface, UInt8 pipe);
    // Ends every pending read of every pipe with the aborted status (the
    // device left the bus); a read submitted afterwards ends so too.
    void AbortAll();
    IOReturn GetBusFrameNumber(UInt64* frame);
    IOReturn CreateEventSource(int interface, CFRunLoopSourceRef* source);
    CFRunLoopSourceRef GetEventSource(int interface);
    // The name of the thread that ran the interface's last completion.
    std::string GetLastCompletionThreadName(int interface);

private:
    struct PendingRead {
        int interface = 0;
        UInt8 pipe = 0;
        bool isochronous = false;
        uint8_t* buffer = nullptr;
        UInt32 size = 0;
        UInt64 startFrame = 0;
        UInt32 numFrames = 0;
        IOUSBIsocFrame* frameList = nullptr;
        IOAsyncCallback1 callback = nullptr;
        void* refcon = nullptr;
        bool aborted = false;
    };
    struct EventQueue {
        std::mutex mutex;
        std::deque<std::function<void()>> completions;
        CFRunLoopSourceRef source = nullptr;
        std::string lastThreadName;
    };

    std::shared_ptr<EventQueue> QueueFor(int interface);
    void Post(int interface, std::function<void()> completion);
    void CompleteIsochLocked(PendingRead& read);
    IOReturn SubmitIsochLocked(int interface, UInt8 pipe, void* buffer, UInt64 frameStart, UInt32 numFrames,
                               IOUSBIsocFrame* frameList, IOAsyncCallback1 callback, void* refcon);
    // Completes the isochronous reads whose frames have all passed.
    void CompletePassedLocked();
    // While pacing, moves the counter to the time that has passed.
    void FollowClockLocked();
    static void Perform(void* info);

    std::mutex mMutex;
    std::map<UInt8, VendorHandler> mHandlers;
    // Handler calls under way (they run outside mMutex).
    int mHandlersRunning = 0;
    std::condition_variable mHandlersIdle;
    ByteSource mByteSource;
    PacedByteSource mPacedByteSource;
    std::map<UInt64, std::pair<FrameFault, UInt16>> mFrameFaults;
    std::deque<ReadFault> mReadFaults;
    IOReturn mBusFrameFailure = 0;
    std::pair<UInt32, UInt32> mLastControlTimeouts{0, 0};
    std::map<int, UInt8> mAlternates;
    std::deque<PendingRead> mReads;
    std::map<int, std::shared_ptr<EventQueue>> mQueues;
    UInt64 mFrame = 1000;
    UInt64 mLastIsochEnd = 0;
    UInt64 mSentBytes = 0;
    std::thread mPacer;
    std::mutex mPacerMutex;
    std::condition_variable mPacerWake;
    bool mPacing = false;
    // Under mMutex: pacing since mPaceStart, when the counter was mPaceBase;
    // isochronous reads submitted so far (a new one may end before the
    // pacer's next wake-up).
    bool mPaced = false;
    std::chrono::steady_clock::time_point mPaceStart;
    UInt64 mPaceBase = 0;
    UInt64 mIsochSubmitted = 0;
    bool mDetached = false;
};
