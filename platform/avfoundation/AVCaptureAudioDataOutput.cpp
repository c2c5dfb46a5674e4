/*
 * Keeps the settings and delegate of an audio output under one mutex and passes samples on to the
 * delegate through its dispatch queue. Delivery only enqueues, so the delegate runs later from the
 * queue's block.
 */
#include "platform/avfoundation/AVCaptureAudioDataOutput.h"

#include "platform/avfoundation/AVCaptureConnection.h"

AVCaptureSettings AVCaptureAudioDataOutput::audioSettings() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mSettings;
}

void AVCaptureAudioDataOutput::setAudioSettings(const AVCaptureSettings& settings)
{
    std::lock_guard<std::mutex> lock(mMutex);
    // Anything but an object, such as a null or an array, is stored as an empty object, so
    // audioSettings() always returns an object.
    mSettings = settings.is_object() ? settings : AVCaptureSettings::object();
}

void AVCaptureAudioDataOutput::setSampleBufferDelegate(
    std::shared_ptr<AVCaptureAudioDataOutputSampleBufferDelegate> delegate, dispatch_queue_t queue)
{
    SetQueue(queue);
    std::lock_guard<std::mutex> lock(mMutex);
    mDelegate = std::move(delegate);
}

std::shared_ptr<AVCaptureAudioDataOutputSampleBufferDelegate> AVCaptureAudioDataOutput::sampleBufferDelegate() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mDelegate;
}

void AVCaptureAudioDataOutput::DeliverSample(const CMSampleBufferRef& sample,
                                             const std::shared_ptr<AVCaptureConnection>& connection)
{
    // The getter locks mMutex itself, so the mutex must not be held here. The block keeps this
    // delegate even if another is set before it runs.
    std::shared_ptr<AVCaptureAudioDataOutputSampleBufferDelegate> delegate = sampleBufferDelegate();
    dispatch_queue_t queue = sampleBufferCallbackQueue();
    if (!delegate || queue == nullptr || !sample)
        return;
    // Needs the output to be owned by a shared_ptr; the captured pointer then keeps it alive until
    // the block has run.
    auto self = std::static_pointer_cast<AVCaptureOutput>(shared_from_this());
    // The sample stays retained until the delegate has had it.
    CFRetain(sample);
    dispatch_async(queue, [delegate, self, sample, connection] {
        delegate->captureOutput(self, sample, connection);
        CFRelease(sample);
    });
}
