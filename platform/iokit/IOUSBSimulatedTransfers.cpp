/*
 * Simulates a device's USB pipes: control requests go straight to a registered handler, while
 * reads wait in mReads until a call or the bus time completes them. Bus time is the frame counter
 * mFrame, moved by AdvanceFrames or, between StartPacing and StopPacing, by the steady clock and a
 * pacer thread. A completion does not run where it arises: Post puts it in the interface's queue,
 * and the run loop source from CreateEventSource runs it. Locks are taken in the order
 * mPacerMutex, mMutex, queue mutex, and completions run with none of them held.
 */
#include "platform/iokit/IOUSBSimulatedTransfers.h"
#include "platform/posix/PosixThreadExtras.h"

#include "platform/posix/PosixTerminationSignals.h"

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstring>

IOUSBSimulatedTransfers::IOUSBSimulatedTransfers() = default;

IOUSBSimulatedTransfers::~IOUSBSimulatedTransfers()
{
    // The pacer's thread uses mReads and the queues, so it has to be joined first; StopPacing
    // takes mMutex itself and cannot run under the lock below.
    StopPacing();
    std::lock_guard<std::mutex> lock(mMutex);
    // Drops only the reference held here. A source the caller still holds keeps its queue alive
    // through the context.
    for (auto& [interface, queue] : mQueues)
        if (queue->source != nullptr)
            CFRelease(queue->source);
}

void IOUSBSimulatedTransfers::SetVendorHandler(UInt8 request, VendorHandler handler)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mHandlers[request] = std::move(handler);
}

void IOUSBSimulatedTransfers::ClearVendorHandlers()
{
    std::unique_lock<std::mutex> lock(mMutex);
    mHandlers.clear();
    // Waits until running handlers have returned, so that the caller may then destroy what they
    // use. A handler must not call this: it would wait for itself.
    mHandlersIdle.wait(lock, [this] { return mHandlersRunning == 0; });
}

void IOUSBSimulatedTransfers::SetByteSource(ByteSource source)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mByteSource = std::move(source);
}

void IOUSBSimulatedTransfers::SetPacedByteSource(PacedByteSource source)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mPacedByteSource = std::move(source);
}

// Faults are keyed by absolute frame number and used up by the read that covers the frame; a
// second fault for the same frame replaces the first.
void IOUSBSimulatedTransfers::InjectFrameFault(UInt64 frame, FrameFault fault, UInt16 shortLength)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mFrameFaults[frame] = {fault, shortLength};
}

// Faults take effect in order, and only the first in line is looked at. Aborted is taken by an
// isochronous read alone, so until one is submitted it holds back the faults behind it.
void IOUSBSimulatedTransfers::InjectReadFault(ReadFault fault)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mReadFaults.push_back(fault);
}

void IOUSBSimulatedTransfers::SetBusFrameFailure(IOReturn failure)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mBusFrameFailure = failure;
}

UInt8 IOUSBSimulatedTransfers::GetAlternate(int interface)
{
    std::lock_guard<std::mutex> lock(mMutex);
    auto it = mAlternates.find(interface);
    return it == mAlternates.end() ? 0 : it->second;
}

void IOUSBSimulatedTransfers::SetAlternate(int interface, UInt8 setting)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mAlternates[interface] = setting;
}

IOReturn IOUSBSimulatedTransfers::ControlRequest(IOUSBDevRequestTO* request)
{
    if (request == nullptr)
        return kIOReturnBadArgument;
    VendorHandler handler;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mLastControlTimeouts = {request->noDataTimeout, request->completionTimeout};
        auto found = mHandlers.find(request->bRequest);
        // Bits 5 and 6 of bmRequestType hold the request's type, and 0x40 there is vendor. 0x40
        // and 0xC0 pass, a class request such as 0x21 stalls.
        if (found != mHandlers.end() && (request->bmRequestType & 0x60) == 0x40) {
            // Copied and counted under the lock, called without it: the handler may use this
            // object, and ClearVendorHandlers can still wait for it.
            handler = found->second;
            ++mHandlersRunning;
        }
    }
    request->wLenDone = 0;
    if (!handler)
        return kIOUSBPipeStalled;
    IOUSBDevRequest plain;
    plain.bmRequestType = request->bmRequestType;
    plain.bRequest = request->bRequest;
    plain.wValue = request->wValue;
    plain.wIndex = request->wIndex;
    plain.wLength = request->wLength;
    plain.pData = request->wLength != 0 ? request->pData : nullptr;
    const IOReturn result = handler(plain);
    {
        std::lock_guard<std::mutex> lock(mMutex);
        --mHandlersRunning;
    }
    mHandlersIdle.notify_all();
    request->wLenDone = plain.wLenDone > request->wLength ? request->wLength : plain.wLenDone;
    return result;
}

IOReturn IOUSBSimulatedTransfers::ReadPipeAsync(int interface, UInt8 pipe, void* buffer, UInt32 size,
                                                IOAsyncCallback1 callback, void* refcon)
{
    if (buffer == nullptr || callback == nullptr || pipe == 0)
        return kIOReturnBadArgument;
    std::lock_guard<std::mutex> lock(mMutex);
    // After AbortAll the read is accepted and ends as aborted through the queue, so the caller
    // sees the same path as for reads that were pending at the unplug.
    if (mDetached) {
        Post(interface, [callback, refcon] { callback(refcon, kIOReturnAborted, nullptr); });
        return kIOReturnSuccess;
    }
    if (!mReadFaults.empty() && mReadFaults.front() == ReadFault::FailSubmission) {
        mReadFaults.pop_front();
        return kIOReturnNoResources;
    }
    PendingRead read;
    read.interface = interface;
    read.pipe = pipe;
    read.buffer = static_cast<uint8_t*>(buffer);
    read.size = size;
    read.callback = callback;
    read.refcon = refcon;
    mReads.push_back(read);
    return kIOReturnSuccess;
}

IOReturn IOUSBSimulatedTransfers::ReadIsochPipeAsync(int interface, UInt8 pipe, void* buffer, UInt64 frameStart,
                                                     UInt32 numFrames, IOUSBIsocFrame* frameList,
                                                     IOAsyncCallback1 callback, void* refcon)
{
    if (buffer == nullptr || frameList == nullptr || callback == nullptr || numFrames == 0 || pipe == 0)
        return kIOReturnBadArgument;
    bool paced = false;
    IOReturn status = kIOReturnSuccess;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        status = SubmitIsochLocked(interface, pipe, buffer, frameStart, numFrames, frameList, callback, refcon);
        paced = mPaced;
    }
    // The pacer holds mPacerMutex from its check for new reads until it sleeps. Passing through
    // that mutex keeps the notification from falling in between and getting lost. mMutex has to be
    // released by now, as the pacer takes mPacerMutex before it.
    if (paced) {
        // The pacer may sleep past this read's end: it looks again.
        { std::lock_guard<std::mutex> pacer(mPacerMutex); }
        mPacerWake.notify_all();
    }
    return status;
}

IOReturn IOUSBSimulatedTransfers::SubmitIsochLocked(int interface, UInt8 pipe, void* buffer, UInt64 frameStart,
                                                    UInt32 numFrames, IOUSBIsocFrame* frameList,
                                                    IOAsyncCallback1 callback, void* refcon)
{
    // Brings mFrame up to date, so that a start as soon as possible is not placed in frames
    // already gone.
    FollowClockLocked();
    // A read that races the unplug, such as one a completion resubmits,
    // ends as the pending ones did.
    if (mDetached) {
        Post(interface, [callback, refcon, frameList] { callback(refcon, kIOReturnAborted, frameList); });
        return kIOReturnSuccess;
    }
    if (!mReadFaults.empty() && mReadFaults.front() == ReadFault::FailSubmission) {
        mReadFaults.pop_front();
        return kIOReturnNoResources;
    }
    // As soon as possible: right after the previous transfer, or the next frame.
    if (frameStart == kAsSoonAsPossible)
        frameStart = mLastIsochEnd > mFrame ? mLastIsochEnd : mFrame + 1;
    PendingRead read;
    read.interface = interface;
    read.pipe = pipe;
    read.isochronous = true;
    read.buffer = static_cast<uint8_t*>(buffer);
    read.startFrame = frameStart;
    read.numFrames = numFrames;
    read.frameList = frameList;
    read.callback = callback;
    read.refcon = refcon;
    // An aborted read still occupies its frames and ends only when they have passed, with no data
    // written.
    if (!mReadFaults.empty() && mReadFaults.front() == ReadFault::Aborted) {
        mReadFaults.pop_front();
        read.aborted = true;
    }
    mLastIsochEnd = frameStart + numFrames;
    mReads.push_back(read);
    ++mIsochSubmitted;
    return kIOReturnSuccess;
}

IOReturn IOUSBSimulatedTransfers::AbortPipe(int interface, UInt8 pipe)
{
    std::lock_guard<std::mutex> lock(mMutex);
    for (auto it = mReads.begin(); it != mReads.end();) {
        if (it->interface != interface || it->pipe != pipe) {
            ++it;
            continue;
        }
        const PendingRead read = *it;
        it = mReads.erase(it);
        Post(interface, [read] {
            read.callback(read.refcon, kIOReturnAborted,
                          read.isochronous ? static_cast<void*>(read.frameList) : nullptr);
        });
    }
    return kIOReturnSuccess;
}

void IOUSBSimulatedTransfers::AbortAll()
{
    std::lock_guard<std::mutex> lock(mMutex);
    mDetached = true;
    for (const PendingRead& read : mReads) {
        Post(read.interface, [read] {
            read.callback(read.refcon, kIOReturnAborted,
                          read.isochronous ? static_cast<void*>(read.frameList) : nullptr);
        });
    }
    mReads.clear();
}

IOReturn IOUSBSimulatedTransfers::GetBusFrameNumber(UInt64* frame)
{
    if (frame == nullptr)
        return kIOReturnBadArgument;
    std::lock_guard<std::mutex> lock(mMutex);
    if (mBusFrameFailure != 0)
        return mBusFrameFailure;
    FollowClockLocked();
    *frame = mFrame;
    return kIOReturnSuccess;
}

// Completes the interface's oldest read that is not isochronous, whatever its pipe, and returns
// false when none is pending. The byte count travels in the callback's pointer argument.
bool IOUSBSimulatedTransfers::FireInterrupt(int interface)
{
    std::lock_guard<std::mutex> lock(mMutex);
    for (auto it = mReads.begin(); it != mReads.end(); ++it) {
        if (it->interface != interface || it->isochronous)
            continue;
        const PendingRead read = *it;
        mReads.erase(it);
        if (read.size > 0)
            read.buffer[0] = 1;
        Post(interface, [read] { read.callback(read.refcon, kIOReturnSuccess, reinterpret_cast<void*>(uintptr_t{1})); });
        return true;
    }
    return false;
}

bool IOUSBSimulatedTransfers::CompleteBulkRead(int interface, UInt32 count, IOReturn status)
{
    std::lock_guard<std::mutex> lock(mMutex);
    for (auto it = mReads.begin(); it != mReads.end(); ++it) {
        if (it->interface != interface || it->isochronous)
            continue;
        const PendingRead read = *it;
        mReads.erase(it);
        const UInt32 moved = count < read.size ? count : read.size;
        // The source runs with mMutex held and must not call back into this object. It fills the
        // buffer even when status is an error.
        if (mByteSource && moved > 0)
            mByteSource(read.buffer, moved);
        mSentBytes += moved;
        Post(interface, [read, status, moved] {
            read.callback(read.refcon, status, reinterpret_cast<void*>(static_cast<uintptr_t>(moved)));
        });
        return true;
    }
    return false;
}

void IOUSBSimulatedTransfers::CompleteIsochLocked(PendingRead& read)
{
    const UInt8 alternate = mAlternates.count(read.interface) ? mAlternates[read.interface] : 0;
    // Settings 1 to 3 allow 0x4000, 0x8000 and 0xC000 bytes a frame; setting 0 and those above 3
    // deliver nothing. The setting in force at completion counts, not the one at submission.
    const UInt32 perInterval = alternate <= 3 ? 0x4000u * alternate : 0;
    uint8_t* frameData = read.buffer;
    for (UInt32 i = 0; i < read.numFrames; ++i) {
        IOUSBIsocFrame& frame = read.frameList[i];
        UInt32 actual = frame.frReqCount < perInterval ? frame.frReqCount : perInterval;
        frame.frStatus = kIOReturnSuccess;
        auto fault = mFrameFaults.find(read.startFrame + i);
        if (fault != mFrameFaults.end()) {
            if (fault->second.first == FrameFault::Short) {
                actual = fault->second.second < actual ? fault->second.second : actual;
                frame.frStatus = kIOReturnUnderrun;
            } else {
                actual = 0;
                frame.frStatus = fault->second.first == FrameFault::NotSent ? kIOUSBNotSent2Err : kIOReturnIsoTooOld;
            }
            mFrameFaults.erase(fault);
        }
        // The paced source also gets the frame number and may deliver less than asked; its answer
        // is capped at what fits.
        if (actual > 0 && mPacedByteSource)
            actual = std::min(actual, mPacedByteSource(frameData, actual, read.startFrame + i));
        else if (actual > 0 && mByteSource)
            mByteSource(frameData, actual);
        mSentBytes += actual;
        frame.frActCount = static_cast<UInt16>(actual);
        // Each frame has a fixed place in the buffer: with 1024 bytes requested per frame, the
        // second starts at 1024 even if the first got only 200.
        frameData += frame.frReqCount;
    }
}

void IOUSBSimulatedTransfers::AdvanceFrames(UInt64 frames)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mFrame += frames;
    CompletePassedLocked();
}

void IOUSBSimulatedTransfers::FollowClockLocked()
{
    if (!mPaced)
        return;
    const auto passed = static_cast<UInt64>((std::chrono::steady_clock::now() - mPaceStart) /
                                            std::chrono::microseconds(1000 / kFramesPerMillisecond));
    // The counter never runs backwards here, also when AdvanceFrames has put it ahead of the
    // clock.
    if (mPaceBase + passed > mFrame)
        mFrame = mPaceBase + passed;
}

void IOUSBSimulatedTransfers::CompletePassedLocked()
{
    for (auto it = mReads.begin(); it != mReads.end();) {
        // A read of 8 frames from frame 10 covers 10 to 17 and completes once mFrame reaches 18.
        if (!it->isochronous || it->startFrame + it->numFrames > mFrame) {
            ++it;
            continue;
        }
        PendingRead read = *it;
        it = mReads.erase(it);
        IOReturn status = kIOReturnAborted;
        if (!read.aborted) {
            CompleteIsochLocked(read);
            status = kIOReturnSuccess;
        }
        Post(read.interface, [read, status] { read.callback(read.refcon, status, read.frameList); });
    }
}

void IOUSBSimulatedTransfers::StartPacing()
{
    std::lock_guard<std::mutex> lock(mPacerMutex);
    if (mPacing)
        return;
    mPacing = true;
    {
        // The bus's time starts now, however late the pacer's thread gets going.
        std::lock_guard<std::mutex> pipes(mMutex);
        mPaced = true;
        mPaceStart = std::chrono::steady_clock::now();
        mPaceBase = mFrame;
    }
    mPacer = std::thread([this] {
        // The bus may start before the application masks its termination
        // signals; they belong to the application's watcher, never to this thread.
        PosixBlockTerminationSignals();
        // The simulated device works on this thread; named, so that a measure
        // of the engine's threads can leave it out.
        pthread_setname_np(pthread_self(), "usb_sim_bus");
        PosixRequestRealTimeScheduling(kPosixStreamThreadPriority);
        constexpr auto kFrame = std::chrono::microseconds(1000 / kFramesPerMillisecond);
        std::unique_lock<std::mutex> lock(mPacerMutex);
        while (mPacing) {
            lock.unlock();
            // Completes what has passed; then the frame after which the
            // earliest read has passed, if any.
            UInt64 seen = 0;
            UInt64 next = ~UInt64{0};
            std::chrono::steady_clock::time_point start;
            UInt64 base = 0;
            {
                std::lock_guard<std::mutex> pipes(mMutex);
                FollowClockLocked();
                CompletePassedLocked();
                for (const PendingRead& read : mReads)
                    if (read.isochronous)
                        next = std::min(next, read.startFrame + read.numFrames);
                // Taken under the same lock as the scan above: a read submitted later changes the
                // count and ends the wait at once.
                seen = mIsochSubmitted;
                start = mPaceStart;
                base = mPaceBase;
            }
            lock.lock();
            const auto woken = [this, seen] {
                if (!mPacing)
                    return true;
                std::lock_guard<std::mutex> pipes(mMutex);
                return mIsochSubmitted != seen;
            };
            // Without a pending isochronous read there is no deadline, only a wake-up. Otherwise
            // the deadline is counted from the start of pacing, so delays do not add up: base 100
            // and next 108 give start plus 8 frames. A read that ended at or before base needs no
            // wait, and the next round completes it.
            if (next == ~UInt64{0})
                mPacerWake.wait(lock, woken);
            else if (next > base)
                mPacerWake.wait_until(lock, start + kFrame * static_cast<int64_t>(next - base), woken);
        }
    });
}

void IOUSBSimulatedTransfers::StopPacing()
{
    {
        // Set under the mutex, so the pacer either sees it before it sleeps or is asleep when the
        // notification comes.
        std::lock_guard<std::mutex> lock(mPacerMutex);
        mPacing = false;
    }
    mPacerWake.notify_all();
    if (mPacer.joinable())
        mPacer.join();
    std::lock_guard<std::mutex> pipes(mMutex);
    // FollowClockLocked does nothing once mPaced is false, hence the order. A later StartPacing
    // counts on from this frame, and reads still pending stay so.
    if (mPaced) {
        // The counter keeps the time it reached.
        FollowClockLocked();
        mPaced = false;
    }
}

size_t IOUSBSimulatedTransfers::GetPendingReadCount()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mReads.size();
}

// Isochronous and bulk bytes together; the byte of FireInterrupt is not counted.
UInt64 IOUSBSimulatedTransfers::GetSentByteCount()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mSentBytes;
}

// Needs mMutex held, for mQueues. The queue is made on first use, so completions can gather before
// a source exists.
std::shared_ptr<IOUSBSimulatedTransfers::EventQueue> IOUSBSimulatedTransfers::QueueFor(int interface)
{
    auto& queue = mQueues[interface];
    if (!queue)
        queue = std::make_shared<EventQueue>();
    return queue;
}

// Called with mMutex held and takes the queue's mutex inside it. Without a source the completion
// waits, and CreateEventSource signals for it.
void IOUSBSimulatedTransfers::Post(int interface, std::function<void()> completion)
{
    auto queue = QueueFor(interface);
    std::lock_guard<std::mutex> lock(queue->mutex);
    queue->completions.push_back(std::move(completion));
    if (queue->source != nullptr)
        CFRunLoopSourceSignal(queue->source);
}

void IOUSBSimulatedTransfers::Perform(void* info)
{
    auto* queue = static_cast<std::shared_ptr<EventQueue>*>(info)->get();
    for (;;) {
        std::function<void()> completion;
        {
            std::lock_guard<std::mutex> lock(queue->mutex);
            if (queue->completions.empty())
                return;
            completion = std::move(queue->completions.front());
            queue->completions.pop_front();
        }
        // No lock is held here, so a callback can submit its next read; what that posts to this
        // queue is run by the same loop.
        completion();
        char name[64] = {};
        pthread_getname_np(pthread_self(), name, sizeof(name));
        std::lock_guard<std::mutex> lock(queue->mutex);
        queue->lastThreadName = name;
    }
}

std::string IOUSBSimulatedTransfers::GetLastCompletionThreadName(int interface)
{
    std::lock_guard<std::mutex> lock(mMutex);
    auto queue = QueueFor(interface);
    std::lock_guard<std::mutex> queueLock(queue->mutex);
    return queue->lastThreadName;
}

// Repeated calls return the same source, each with a reference for the caller to release.
IOReturn IOUSBSimulatedTransfers::CreateEventSource(int interface, CFRunLoopSourceRef* source)
{
    if (source == nullptr)
        return kIOReturnBadArgument;
    std::lock_guard<std::mutex> lock(mMutex);
    auto queue = QueueFor(interface);
    std::lock_guard<std::mutex> queueLock(queue->mutex);
    if (queue->source == nullptr) {
        CFRunLoopSourceContext context;
        // A shared pointer on the heap keeps the queue alive for as long as the source exists,
        // even past this object; the release callback deletes it.
        context.info = new std::shared_ptr<EventQueue>(queue);
        context.release = [](const void* info) {
            delete static_cast<const std::shared_ptr<EventQueue>*>(info);
        };
        context.perform = &IOUSBSimulatedTransfers::Perform;
        queue->source = CFRunLoopSourceCreate(nullptr, 0, &context);
        if (!queue->completions.empty())
            CFRunLoopSourceSignal(queue->source);
    }
    // The caller gets its own reference, as a create call hands out.
    CFRetain(queue->source);
    *source = queue->source;
    return kIOReturnSuccess;
}

// Recorded for stalled requests too, as no-data timeout and completion timeout.
std::pair<UInt32, UInt32> IOUSBSimulatedTransfers::GetLastControlTimeouts()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mLastControlTimeouts;
}

// Null until CreateEventSource has run. Unlike there, no reference is added: the caller must not
// release it.
CFRunLoopSourceRef IOUSBSimulatedTransfers::GetEventSource(int interface)
{
    std::lock_guard<std::mutex> lock(mMutex);
    auto queue = QueueFor(interface);
    std::lock_guard<std::mutex> queueLock(queue->mutex);
    return queue->source;
}
