/*
 * Runs the bulk reader with fixed sizes and timeouts until the owner's stopping flag is set. The
 * flag is borrowed, so it must outlive the reader.
 */
#include "engine/usb/CUSBMultiReaderBulkSorrelRT.h"

CUSBMultiReaderBulkSorrelRT::CUSBMultiReaderBulkSorrelRT(std::shared_ptr<CReadDataClient> client,
                                                         IOUSBDeviceInterface* device,
                                                         IOUSBInterfaceInterface* interface,
                                                         KTAVUSBReadStatistics* statistics,
                                                         const std::atomic<bool>* stopping, uint8_t pipe)
    : CUSBMultiReaderBulk(device, interface, pipe, statistics, 4096), mStopping(stopping)
{
    SetClient(std::move(client));
    SetTimeouts(3000, 3000);
}

int32_t CUSBMultiReaderBulkSorrelRT::SubmitRead(CUSBReadDescriptor& descriptor)
{
    // The refusal makes ReadCompleted take its error path, which ends the remaining reads.
    if (mStopping->load())
        return -1;
    const int32_t status = CUSBMultiReaderBulk::SubmitRead(descriptor);
    // The flag may have been set after the first check; clearing the pipe ends the read just
    // queued.
    if (status == 0 && mStopping->load())
        return mInterface->ClearPipeStallBothEnds(mPipe);
    return status;
}

int32_t CUSBMultiReaderBulkSorrelRT::Start()
{
    // Zero headroom means no bytes can be carried over, so the client has to consume each span
    // whole.
    return StartReads(kReadCount, kReadSize, 0);
}
