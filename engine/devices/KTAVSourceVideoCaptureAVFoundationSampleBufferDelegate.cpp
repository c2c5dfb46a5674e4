/*
 * Runs the stored callback directly on the thread that delivers the sample, ignoring the output;
 * an empty callback drops the sample.
 */
#include "engine/devices/KTAVSourceVideoCaptureAVFoundationSampleBufferDelegate.h"

void KTAVSourceVideoCaptureAVFoundationSampleBufferDelegate::captureOutput(
    const std::shared_ptr<AVCaptureOutput>&, const CMSampleBufferRef& sampleBuffer,
    const std::shared_ptr<AVCaptureConnection>& connection)
{
    if (const Callback& callback = didOutputSampleBuffer())
        callback(sampleBuffer, connection);
}
