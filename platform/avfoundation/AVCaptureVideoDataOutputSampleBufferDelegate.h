#pragma once

#include "platform/coremedia/CMSampleBuffer.h"

#include <memory>

class AVCaptureOutput;
class AVCaptureConnection;

// Receives the samples of a video data output on the output's callback queue.
class AVCaptureVideoDataOutputSampleBufferDelegate {
public:
    virtual ~AVCaptureVideoDataOutputSampleBufferDelegate() = default;
    virtual void captureOutput(const std::shared_ptr<AVCaptureOutput>& output, const CMSampleBufferRef& sampleBuffer,
                               const std::shared_ptr<AVCaptureConnection>& connection) = 0;
};
