/*
 * Schedules isochronous reads on bus frame numbers and hands their frames to the client as
 * contiguous spans. SubmitRead picks the start frame and moves mNextFrame on, so consecutive reads
 * follow each other without a gap. OnReadComplete walks the frame list, delivers, and submits the
 * same descriptor again. After an error nothing is resubmitted, and the reads still in flight
 * finish by themselves.
 */
#include "engine/usb/CUSBMultiReaderIsoch.h"

#include "platform/corefoundation/CFRunLoop.h"

CUSBMultiReaderIsoch::CUSBMultiReaderIsoch(IOUSBDeviceInterface* device, IOUSBInterfaceInterface* interface,
                                           uint8_t pipe, KTAVUSBReadStatistics* statistics, int32_t alignment,
                                           int32_t bytesPerInterval)
    : CUSBMultiReader(device, interface, pipe, statistics, alignment), mBytesPerInterval(bytesPerInterval)
{
    // Speed 1 is full speed, also assumed when the device can't tell; 2 is high speed and 3
    // SuperSpeed. The speed decides how SubmitRead advances the schedule.
    UInt8 speed = 1;
    if (mDevice == nullptr || mDevice->GetDeviceSpeed(&speed) != kIOReturnSuccess)
        speed = 1;
    mHighSpeedOrAbove = speed == 2 || speed == 3;
    mSuperSpeed = speed == 3;
}

void CUSBMultiReaderIsoch::AbortReads(bool)
{
    // Passing false keeps the pipe from being reset, whatever the caller asks.
    CUSBMultiReader::AbortReads(false);
}

void CUSBMultiReaderIsoch::SetDeliverEachFrame(bool deliver)
{
    mDeliverEachFrame = deliver;
}

void CUSBMultiReaderIsoch::SetFrameInterval(int32_t interval)
{
    mFrameInterval = interval;
}

void CUSBMultiReaderIsoch::SetResync(bool resync)
{
    mResync = resync;
}

void CUSBMultiReaderIsoch::Unused() {}

int32_t CUSBMultiReaderIsoch::SubmitRead(CUSBReadDescriptor& descriptor)
{
    // Without bytes per interval a read has no frames (and no frame count).
    if (mBytesPerInterval <= 0)
        return kIOReturnBadArgument;
    // A size of 196608 with 3072 bytes per interval gives 64 frames.
    const int32_t frameCount = descriptor.size / mBytesPerInterval;
    // The frame list holds 256 frames; a larger read would overrun it.
    if (frameCount < 1 || frameCount > CUSBReadDescriptor::kMaxFrames)
        return kIOReturnBadArgument;

    if (mFrameNumberNeeded) {
        UInt64 current = 0;
        const IOReturn status = mInterface->GetBusFrameNumber(&current, nullptr);
        mFrameNumberNeeded = false;
        if (status != kIOReturnSuccess) {
            // Later reads start as soon as the platform can take them.
            mNextFrame = kAsSoonAsPossible;
            return status;
        }
        // The first read starts at least 50 bus frames plus its own frame count ahead, on a
        // multiple of 8. With current 1000 and 64 frames, 1121 rounds down to 1120.
        mNextFrame = (current + static_cast<uint64_t>(frameCount) + 57) & ~uint64_t{7};
    } else if (mSuperSpeed) {
        mNextFrame = kAsSoonAsPossible;
    }
    if (mResync) {
        UInt64 current = 0;
        // A start 4 or fewer frames away is too near, so it moves 64 to 71 frames ahead: with
        // current 1000, 1003 becomes 1064. The as-soon-as-possible value is too far off to match.
        if (mInterface->GetBusFrameNumber(&current, nullptr) == kIOReturnSuccess && mNextFrame - current <= 4)
            mNextFrame = (current + 71) & ~uint64_t{7};
    }

    descriptor.frameCount = frameCount;
    descriptor.startFrame = mNextFrame;
    // The as-soon-as-possible value is a marker and must not be advanced. At full speed each entry
    // takes one bus frame; at high speed a bus frame has 8 microframes, so 64 entries at interval
    // 1 take 8.
    if (mNextFrame != kAsSoonAsPossible) {
        if (!mHighSpeedOrAbove)
            mNextFrame += static_cast<uint64_t>(frameCount);
        else if (!mSuperSpeed)
            mNextFrame += static_cast<uint64_t>(frameCount * mFrameInterval / 8);
    }
    // The last completion left its results in the list, so each entry is set up again.
    for (int i = 0; i < frameCount; ++i) {
        descriptor.frameList[i].frStatus = 0;
        descriptor.frameList[i].frReqCount = static_cast<UInt16>(mBytesPerInterval);
        descriptor.frameList[i].frActCount = 0;
    }
    mStatistics->readsInFlight.fetch_add(1);
    const IOReturn status =
        mInterface->ReadIsochPipeAsync(mPipe, descriptor.data, descriptor.startFrame,
                                       static_cast<UInt32>(frameCount), descriptor.frameList,
                                       &CUSBMultiReader::CompletionRoutine, &descriptor);
    if (status != kIOReturnSuccess)
        mStatistics->readsInFlight.fetch_sub(1);
    return status;
}

void CUSBMultiReaderIsoch::OnReadComplete(CUSBReadDescriptor& descriptor, int32_t status, void*)
{
    descriptor.bytesRead = 0;
    int32_t result = status;
    if (status != kIOReturnAborted) {
        uint8_t* spanStart = nullptr;
        int32_t spanLength = 0;
        bool walked = true;
        for (int i = 0; i < descriptor.frameCount; ++i) {
            IOUSBIsocFrame& frame = descriptor.frameList[i];
            // A frame that was not sent has no data; a zero count makes it end the span.
            if (frame.frStatus == kIOUSBNotSent2Err)
                frame.frActCount = 0;
            if (frame.frActCount > 0) {
                // Frame i's data sits at a fixed offset however full the earlier frames are, so a
                // span can't run past a short frame. With 1024 bytes per interval and counts 1024,
                // 1024, 500, 1024, the client gets 2548 bytes from offset 0, then 1024 from offset
                // 3072.
                if (spanStart == nullptr)
                    spanStart = descriptor.data + static_cast<ptrdiff_t>(i) * mBytesPerInterval;
                spanLength += frame.frActCount;
            }
            const bool isShort = frame.frActCount < frame.frReqCount;
            const bool last = i == descriptor.frameCount - 1;
            if (last || isShort || (mDeliverEachFrame && spanLength > 0)) {
                if (spanLength > 0) {
                    int32_t ignored = 0;
                    const int32_t answer = DeliverToClient(spanStart, spanLength, &ignored);
                    spanStart = nullptr;
                    spanLength = 0;
                    if (answer != 0) {
                        result = answer;
                        walked = false;
                        break;
                    }
                }
            }
        }
        if (walked)
            result = status;
    }
    // Missed or late frames are normal on an isochronous pipe and don't stop the reader.
    if (result == kIOReturnUnderrun || result == kIOUSBNotSent2Err || result == kIOReturnIsoTooOld)
        result = 0;
    const int32_t before = mStatistics->readsInFlight.fetch_sub(1);
    // The first error stays in force: later completions take it over and are not resubmitted.
    if (mError != 0)
        result = mError;
    if (result == 0)
        result = SubmitRead(descriptor);
    if (result != 0) {
        if (mStatistics->readsInFlight.load() > 0)
            AbortReads(true);
        mError = result;
    }
    if (before == 1)
        CFRunLoopStop(CFRunLoopGetCurrent());
}
