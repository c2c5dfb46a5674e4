#pragma once

#include "platform/avfoundation/AVMediaType.h"
#include "platform/coreaudio/CoreAudioTypes.h"
#include "platform/corevideo/CVPixelBuffer.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class AVCaptureSession;

// The simulated capture hardware behind the sessions: which requests the
// system refuses (as a test scripts them), the sessions that run, and the
// delivery of pictures and sound from a device to the running sessions
// that capture it.
class AVCaptureSessionSimulation {
public:
    static AVCaptureSessionSimulation& GetInstance();

    // Refusals: making the device's input, adding it to a session, adding an
    // output of the media type, adding a connection.
    void SetRefusesInput(const std::string& deviceID, bool refuses);
    void SetRefusesSessionInput(const std::string& deviceID, bool refuses);
    void SetRefusesOutput(const AVMediaType& mediaType, bool refuses);
    void SetRefusesConnections(bool refuses);
    bool RefusesInput(const std::string& deviceID) const;
    bool RefusesSessionInput(const std::string& deviceID) const;
    bool RefusesOutput(const AVMediaType& mediaType) const;
    bool RefusesConnections() const;

    void Register(const std::shared_ptr<AVCaptureSession>& session);
    void Unregister(const AVCaptureSession* session);
    std::vector<std::shared_ptr<AVCaptureSession>> RunningSessions() const;

    // A picture of the device to each video output that captures it; make
    // answers a retained pixel buffer in the pixel format the output asks
    // for (or null to skip it); the sample takes it over.
    void DeliverVideo(const std::string& deviceID, const std::function<CVPixelBufferRef(OSType pixelFormat)>& make);
    // Sound of the device to each audio output that captures it.
    void DeliverAudio(const std::string& deviceID, const AudioStreamBasicDescription& description, const void* bytes,
                      size_t byteCount);
    // Waits until every block queued so far on the callback queues of the
    // running and stopped-but-living sessions' outputs has run.
    void DrainCallbackQueues();

    void Reset();

private:
    AVCaptureSessionSimulation() = default;

    mutable std::mutex mMutex;
    std::set<std::string> mRefusedInputs;
    std::set<std::string> mRefusedSessionInputs;
    std::set<AVMediaType> mRefusedOutputs;
    bool mRefusesConnections = false;
    std::vector<std::weak_ptr<AVCaptureSession>> mSessions;
    // Every session that ever ran, so that queues of stopped ones drain too.
    std::vector<std::weak_ptr<AVCaptureSession>> mKnownSessions;
};
