#pragma once

#include "platform/avfoundation/AVMediaType.h"
#include "platform/coremedia/CMSampleBuffer.h"
#include "platform/dispatch/Dispatch.h"
#include "platform/objc/NSObject.h"

#include <memory>
#include <mutex>

class AVCaptureConnection;
class AVCaptureOutput;
using AVCaptureOutputPtr = std::shared_ptr<AVCaptureOutput>;

// The base of the data outputs: the media type it takes and the serial queue
// on which its delegate receives samples (retained while set).
class AVCaptureOutput : public NSObject {
public:
    explicit AVCaptureOutput(AVMediaType mediaType) : mMediaType(std::move(mediaType)) {}
    ~AVCaptureOutput() override;

    const AVMediaType& mediaType() const { return mMediaType; }
    dispatch_queue_t sampleBufferCallbackQueue() const;

    // Queues the sample for the delegate on the callback queue; nothing
    // without a delegate or queue.
    virtual void DeliverSample(const CMSampleBufferRef& sample, const std::shared_ptr<AVCaptureConnection>& connection) = 0;

protected:
    void SetQueue(dispatch_queue_t queue);

    mutable std::mutex mMutex;

private:
    AVMediaType mMediaType;
    dispatch_queue_t mQueue = nullptr;
};
