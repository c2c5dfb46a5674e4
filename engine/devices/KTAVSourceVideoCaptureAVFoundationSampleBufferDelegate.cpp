#include "engine/devices/KTAVSourceVideoCaptureAVFoundationSampleBufferDelegate.h"

void KTAVSourceVideoCaptureAVFoundationSampleBufferDelegate::captureOutput(
    const std::shared_ptr<AVCaptureOutput>&, const CMSampleBufferRef& sampleBuffer,
    const std::shared_ptr<AVCaptureConnection>& connection)
{
    if (mDidOutputSampleBuffer)
        mDidOutputSampleBuffer(sampleBuffer, connection);
}
