/*
 * Runs the isochronous reader with a fixed read count and frames per read until the owner's
 * stopping flag is set. SubmitRead checks the flag around the base class's submission, and a
 * refused read lets the others drain. The flag is borrowed and must outlive the reader.
 */
#include "engine/usb/CUSBMultiReaderIsochSorrelRT.h"

CUSBMultiReaderIsochSorrelRT::CUSBMultiReaderIsochSorrelRT(std::shared_ptr<CReadDataClient> client,
                                                           IOUSBDeviceInterface* device,
                                                           IOUSBInterfaceInterface* interface,
                                                           KTAVUSBReadStatistics* statistics,
                                                           const std::atomic<bool>* stopping, uint8_t pipe,
                                                           int32_t bytesPerInterval)
    : CUSBMultiReaderIsoch(device, interface, pipe, statistics, 4096, bytesPerInterval), mStopping(stopping)
{
    SetClient(std::move(client));
    SetTimeouts(3000, 3000);
}

int32_t CUSBMultiReaderIsochSorrelRT::SubmitRead(CUSBReadDescriptor& descriptor)
{
    // OnReadComplete records this status as the error, so no later completion submits again.
    if (mStopping->load())
        return -1;
    const int32_t status = CUSBMultiReaderIsoch::SubmitRead(descriptor);
    // A stop that came in meanwhile ends the read just submitted.
    if (status == 0 && mStopping->load())
        return mInterface->ClearPipeStallBothEnds(mPipe);
    return status;
}

int32_t CUSBMultiReaderIsochSorrelRT::Start()
{
    // Sizing the read as a multiple of the interval makes SubmitRead's division give back exactly
    // kFramesPerRead.
    return StartReads(kReadCount, mBytesPerInterval * kFramesPerRead, 0);
}
