/*
 * Submits bulk reads and turns their completions into a status and a byte count for ReadCompleted,
 * which delivers and resubmits.
 */
#include "engine/usb/CUSBMultiReaderBulk.h"

CUSBMultiReaderBulk::CUSBMultiReaderBulk(IOUSBDeviceInterface* device, IOUSBInterfaceInterface* interface,
                                         uint8_t pipe, KTAVUSBReadStatistics* statistics, int32_t alignment)
    : CUSBMultiReader(device, interface, pipe, statistics, alignment)
{
}

int32_t CUSBMultiReaderBulk::SubmitRead(CUSBReadDescriptor& descriptor)
{
    // Counted before the call, since the completion may run on another thread before the call
    // returns; a failed submission takes the count back.
    mStatistics->readsInFlight.fetch_add(1);
    const auto size = static_cast<UInt32>(descriptor.size);
    const IOReturn status =
        mNoDataTimeout != 0 || mCompletionTimeout != 0
            ? mInterface->ReadPipeAsyncTO(mPipe, descriptor.data, size, static_cast<UInt32>(mNoDataTimeout),
                                          static_cast<UInt32>(mCompletionTimeout), &CUSBMultiReader::CompletionRoutine,
                                          &descriptor)
            : mInterface->ReadPipeAsync(mPipe, descriptor.data, size, &CUSBMultiReader::CompletionRoutine,
                                        &descriptor);
    if (status != kIOReturnSuccess)
        mStatistics->readsInFlight.fetch_sub(1);
    return status;
}

void CUSBMultiReaderBulk::OnReadComplete(CUSBReadDescriptor& descriptor, int32_t status, void* argument)
{
    descriptor.lastStatus = status;
    // A timeout counts as success with whatever bytes arrived, so a quiet pipe is read again
    // instead of stopping the reader.
    const int32_t result = status == kIOUSBTransactionTimeout ? 0 : status;
    descriptor.result = result;
    // The platform passes the byte count in the pointer argument itself.
    const auto transferred = static_cast<int32_t>(reinterpret_cast<uintptr_t>(argument));
    descriptor.bytesRead = result == 0 ? transferred : 0;
    ReadCompleted(descriptor, result, descriptor.bytesRead);
}
