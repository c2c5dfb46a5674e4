#pragma once

// Test controls of the capture half: script refusals, deliver pictures and
// sound from a device to the sessions that capture it, and wait for the
// callback queues to drain.

#include "platform/avfoundation/AVCaptureSessionSimulation.h"
#include "platform/coreaudio/CoreAudioTypes.h"
#include "platform/corevideo/CVPixelBuffer.h"

#include <cstddef>
#include <string>

inline AVCaptureSessionSimulation& AVFoundationTestingCapture()
{
    return AVCaptureSessionSimulation::GetInstance();
}

// Delivers the pixel buffer (retained by each sample) to every video output
// that captures the device, whatever pixel format the output asks for.
inline void AVFoundationTestingInjectPixelBuffer(const std::string& deviceID, CVPixelBufferRef pixelBuffer)
{
    AVCaptureSessionSimulation::GetInstance().DeliverVideo(
        deviceID, [pixelBuffer](OSType) { return CVPixelBufferRetain(pixelBuffer); });
}

inline void AVFoundationTestingInjectAudio(const std::string& deviceID, const AudioStreamBasicDescription& description,
                                           const void* bytes, size_t byteCount)
{
    AVCaptureSessionSimulation::GetInstance().DeliverAudio(deviceID, description, bytes, byteCount);
}

inline void AVFoundationTestingDrainCaptureQueues()
{
    AVCaptureSessionSimulation::GetInstance().DrainCallbackQueues();
}

inline void AVFoundationTestingResetCapture()
{
    AVCaptureSessionSimulation::GetInstance().Reset();
}
