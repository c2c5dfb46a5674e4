/*
 * Runs a ring of reads on one USB pipe: StartReads prepares and submits them, and each completion
 * is delivered and submitted again until an error ends the cycle. The subclasses supply SubmitRead
 * and OnReadComplete; CompletionRoutine brings the platform's callback to the latter. The count of
 * reads in flight sits in the caller's statistics object, and it decides who stops the run loop.
 * Set the client and the timeouts before StartReads, since completions use them.
 */
#include "engine/usb/CUSBMultiReader.h"

#include "platform/corefoundation/CFRunLoop.h"

#include <unistd.h>

#include <cstring>

// An alignment of 1 stands for the page size; zero or less leaves the buffers unaligned. The
// statistics object stays the caller's and must outlive the reads.
CUSBMultiReader::CUSBMultiReader(IOUSBDeviceInterface* device, IOUSBInterfaceInterface* interface, uint8_t pipe,
                                 KTAVUSBReadStatistics* statistics, int32_t alignment)
    : mStatistics(statistics), mInterface(interface), mDevice(device), mPipe(pipe),
      mAlignment(alignment == 1 ? static_cast<int32_t>(getpagesize()) : alignment)
{
    mStatistics->Clear();
    for (auto& descriptor : mDescriptors)
        descriptor = std::make_unique<CUSBReadDescriptor>();
}

CUSBMultiReader::~CUSBMultiReader() = default;

void CUSBMultiReader::SetClient(std::shared_ptr<CReadDataClient> client)
{
    mClient = std::move(client);
}

// The bulk reader uses the timed read call when either value is nonzero.
void CUSBMultiReader::SetTimeouts(int32_t noDataMs, int32_t completionMs)
{
    mNoDataTimeout = noDataMs;
    mCompletionTimeout = completionMs;
}

int32_t CUSBMultiReader::GetPendingReads()
{
    return mStatistics->readsInFlight.load();
}

int32_t CUSBMultiReader::StartReads(int32_t count, int32_t size, int32_t headroom)
{
    mError = 0;
    // There are 64 descriptors.
    if (count > kMaxReads)
        count = kMaxReads;
    mReadCount = count;
    mHeadroom = headroom;
    if (count < 1)
        return 0;
    // The slack of one alignment unit covers the padding, which is at most alignment - 1. With
    // alignment 4096 and a start 16 bytes past a boundary, data moves up 4080 bytes; the outer
    // modulo keeps an aligned start from moving by a full 4096.
    const size_t alignment = mAlignment > 0 ? static_cast<size_t>(mAlignment) : 1;
    for (int32_t i = 0; i < count; ++i) {
        CUSBReadDescriptor& descriptor = *mDescriptors[static_cast<size_t>(i)];
        descriptor.owner = this;
        descriptor.index = i;
        descriptor.size = size;
        descriptor.headroom = headroom;
        const size_t bytes = static_cast<size_t>(size) + 2 * static_cast<size_t>(headroom) + alignment;
        descriptor.buffer = std::make_unique<uint8_t[]>(bytes);
        std::memset(descriptor.buffer.get(), 0, bytes);
        const auto start = reinterpret_cast<uintptr_t>(descriptor.buffer.get()) + static_cast<uintptr_t>(headroom);
        descriptor.data = descriptor.buffer.get() + headroom + (alignment - start % alignment) % alignment;
        descriptor.carryOver = 0;
        descriptor.lastStatus = 0;
        descriptor.statistics = mStatistics;
    }
    // Submission waits until all descriptors are ready, because a completion writes into the
    // headroom of the next one.
    for (int32_t i = 0; i < count; ++i)
        if (int32_t status = SubmitRead(*mDescriptors[static_cast<size_t>(i)]))
            return status;
    return 0;
}

void CUSBMultiReader::AbortReads(bool abort)
{
    if (abort && mStatistics->readsInFlight.load() > 0)
        mInterface->ResetPipe(mPipe);
}

int32_t CUSBMultiReader::DeliverToClient(uint8_t* data, int32_t length, int32_t* carryOver)
{
    // Without a client the data is dropped and the reads go on.
    if (!mClient)
        return 0;
    // An exception must not unwind into the platform's callback, so it becomes an error status.
    try {
        return mClient->AddReadData(data, length, carryOver);
    } catch (...) {
        return kUSBMultiReaderClientException;
    }
}

void CUSBMultiReader::ReadCompleted(CUSBReadDescriptor& descriptor, int32_t status, int32_t bytes)
{
    // From here the count covers the other reads only; SubmitRead counts this one again.
    mStatistics->readsInFlight.fetch_sub(1);
    int32_t result = status;
    if (result == 0) {
        uint8_t* span = descriptor.data;
        int32_t length = bytes;
        // The previous completion left these bytes just before data. With 12 carried and 1000
        // read, the span starts 12 bytes earlier and is 1012 long.
        if (descriptor.carryOver > 0) {
            span -= descriptor.carryOver;
            length += descriptor.carryOver;
            descriptor.carryOver = 0;
        }
        int32_t given = 0;
        // An empty read without an earlier error gives 0 and is submitted again; once mError is
        // set, later data no longer reaches the client.
        if (length > 0 && mError == 0)
            result = DeliverToClient(span, length, &given);
        else
            result = mError;
        if (result == 0) {
            CUSBReadDescriptor& next = *mDescriptors[static_cast<size_t>((descriptor.index + 1) % mReadCount)];
            next.carryOver = 0;
            // The bytes given back go in front of the next read's data; the
            // headroom bounds how many fit.
            if (given > 0 && given <= length && given <= next.headroom) {
                // With a single read in the ring, next is this same descriptor and the ranges can
                // overlap, hence memmove. The copy comes before SubmitRead, which hands this
                // buffer back to the platform.
                std::memmove(next.data - given, span + length - given, static_cast<size_t>(given));
                next.carryOver = given;
            }
            result = SubmitRead(descriptor);
            if (result == 0)
                return;
        }
    }
    // The aborted reads complete through here too, and the one that finds none left in flight
    // stops the run loop.
    if (mStatistics->readsInFlight.load() > 0)
        AbortReads(true);
    else
        CFRunLoopStop(CFRunLoopGetCurrent());
    mError = result;
}

void CUSBMultiReader::CompletionRoutine(void* refcon, IOReturn result, void* argument)
{
    auto* descriptor = static_cast<CUSBReadDescriptor*>(refcon);
    if (descriptor != nullptr && descriptor->owner != nullptr)
        descriptor->owner->OnReadComplete(*descriptor, result, argument);
}
