#include "platform/avfoundation/AVCaptureOutput.h"

AVCaptureOutput::~AVCaptureOutput()
{
    dispatch_release(mQueue);
}

dispatch_queue_t AVCaptureOutput::sampleBufferCallbackQueue() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mQueue;
}

void AVCaptureOutput::SetQueue(dispatch_queue_t queue)
{
    dispatch_retain(queue);
    dispatch_queue_t old = nullptr;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        old = mQueue;
        mQueue = queue;
    }
    dispatch_release(old);
}
