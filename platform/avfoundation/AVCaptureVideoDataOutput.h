#pragma once

#include "platform/avfoundation/AVCaptureVideoDataOutputSampleBufferDelegate.h"
#include "platform/avfoundation/AVCaptureOutput.h"
#include "platform/avfoundation/AVCaptureSettings.h"

#include <memory>

// Hands every picture of its connection to the delegate, as a pixel buffer
// of the format its settings ask for (kCVPixelBufferPixelFormatTypeKey; 420v
// when not set).
class AVCaptureVideoDataOutput : public AVCaptureOutput {
public:
    AVCaptureVideoDataOutput() : AVCaptureOutput(AVMediaTypeVideo) {}

    AVCaptureSettings videoSettings() const;
    void setVideoSettings(const AVCaptureSettings& settings);
    bool alwaysDiscardsLateVideoFrames() const;
    void setAlwaysDiscardsLateVideoFrames(bool discards);
    void setSampleBufferDelegate(std::shared_ptr<AVCaptureVideoDataOutputSampleBufferDelegate> delegate,
                                 dispatch_queue_t queue);
    std::shared_ptr<AVCaptureVideoDataOutputSampleBufferDelegate> sampleBufferDelegate() const;

    // The pixel format the settings ask for.
    OSType RequestedPixelFormat() const;
    void DeliverSample(const CMSampleBufferRef& sample, const std::shared_ptr<AVCaptureConnection>& connection) override;

private:
    AVCaptureSettings mSettings = AVCaptureSettings::object();
    bool mDiscardsLate = true;
    std::shared_ptr<AVCaptureVideoDataOutputSampleBufferDelegate> mDelegate;
};
