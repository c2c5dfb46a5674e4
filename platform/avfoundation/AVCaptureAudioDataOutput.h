/*
 * Declares the audio output, which adds settings and a delegate to the general capture output and
 * overrides its sample delivery.
 */
#pragma once

#include "platform/avfoundation/AVCaptureAudioDataOutputSampleBufferDelegate.h"
#include "platform/avfoundation/AVCaptureOutput.h"
#include "platform/avfoundation/AVCaptureSettings.h"

#include <memory>

// Hands every run of sound of its connection to the delegate.
class AVCaptureAudioDataOutput : public AVCaptureOutput {
public:
    // The media type is fixed here, so the base class is told that this output takes audio.
    AVCaptureAudioDataOutput() : AVCaptureOutput(AVMediaTypeAudio) {}

    AVCaptureSettings audioSettings() const;
    void setAudioSettings(const AVCaptureSettings& settings);
    void setSampleBufferDelegate(std::shared_ptr<AVCaptureAudioDataOutputSampleBufferDelegate> delegate,
                                 dispatch_queue_t queue);
    std::shared_ptr<AVCaptureAudioDataOutputSampleBufferDelegate> sampleBufferDelegate() const;

    void DeliverSample(const CMSampleBufferRef& sample, const std::shared_ptr<AVCaptureConnection>& connection) override;

private:
    // Starts as an empty object rather than a null value, the same state that setAudioSettings
    // falls back to.
    AVCaptureSettings mSettings = AVCaptureSettings::object();
    std::shared_ptr<AVCaptureAudioDataOutputSampleBufferDelegate> mDelegate;
};
