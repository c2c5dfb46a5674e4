#include "platform/avfoundation/AVCaptureVideoDataOutput.h"

#include "platform/avfoundation/AVCaptureConnection.h"
#include "platform/corevideo/CVPixelFormatType.h"

AVCaptureSettings AVCaptureVideoDataOutput::videoSettings() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mSettings;
}

void AVCaptureVideoDataOutput::setVideoSettings(const AVCaptureSettings& settings)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mSettings = settings.is_object() ? settings : AVCaptureSettings::object();
}

bool AVCaptureVideoDataOutput::alwaysDiscardsLateVideoFrames() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mDiscardsLate;
}

void AVCaptureVideoDataOutput::setAlwaysDiscardsLateVideoFrames(bool discards)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mDiscardsLate = discards;
}

void AVCaptureVideoDataOutput::setSampleBufferDelegate(
    std::shared_ptr<AVCaptureVideoDataOutputSampleBufferDelegate> delegate, dispatch_queue_t queue)
{
    SetQueue(queue);
    std::lock_guard<std::mutex> lock(mMutex);
    mDelegate = std::move(delegate);
}

std::shared_ptr<AVCaptureVideoDataOutputSampleBufferDelegate> AVCaptureVideoDataOutput::sampleBufferDelegate() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mDelegate;
}

OSType AVCaptureVideoDataOutput::RequestedPixelFormat() const
{
    const std::string key = AVCaptureSettingsKey(kCVPixelBufferPixelFormatTypeKey);
    std::lock_guard<std::mutex> lock(mMutex);
    if (mSettings.contains(key) && mSettings[key].is_number_unsigned())
        return mSettings[key].get<OSType>();
    return kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange;
}

void AVCaptureVideoDataOutput::DeliverSample(const CMSampleBufferRef& sample,
                                             const std::shared_ptr<AVCaptureConnection>& connection)
{
    std::shared_ptr<AVCaptureVideoDataOutputSampleBufferDelegate> delegate = sampleBufferDelegate();
    dispatch_queue_t queue = sampleBufferCallbackQueue();
    if (!delegate || queue == nullptr || !sample)
        return;
    auto self = std::static_pointer_cast<AVCaptureOutput>(shared_from_this());
    // The sample stays retained until the delegate has had it.
    CFRetain(sample);
    dispatch_async(queue, [delegate, self, sample, connection] {
        delegate->captureOutput(self, sample, connection);
        CFRelease(sample);
    });
}
