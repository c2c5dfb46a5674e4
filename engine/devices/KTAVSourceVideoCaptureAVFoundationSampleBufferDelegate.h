#pragma once

#include "platform/avfoundation/AVCaptureAudioDataOutputSampleBufferDelegate.h"
#include "platform/avfoundation/AVCaptureVideoDataOutputSampleBufferDelegate.h"
#include "platform/objc/NSObject.h"

#include <functional>
#include <memory>

// Receives the samples of both data outputs of the capture source and hands
// each, with its connection, to the callback when one is set.
class KTAVSourceVideoCaptureAVFoundationSampleBufferDelegate : public NSObject,
                                                               public AVCaptureVideoDataOutputSampleBufferDelegate,
                                                               public AVCaptureAudioDataOutputSampleBufferDelegate {
public:
    using Callback = std::function<void(const CMSampleBufferRef&, const std::shared_ptr<AVCaptureConnection>&)>;

    // Set before the delegate is given to an output.
    void setDidOutputSampleBuffer(Callback callback) { mDidOutputSampleBuffer = std::move(callback); }
    const Callback& didOutputSampleBuffer() const { return mDidOutputSampleBuffer; }

    void captureOutput(const std::shared_ptr<AVCaptureOutput>& output, const CMSampleBufferRef& sampleBuffer,
                       const std::shared_ptr<AVCaptureConnection>& connection) override;

private:
    Callback mDidOutputSampleBuffer;
};
