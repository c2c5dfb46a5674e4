#include "platform/avfoundation/AVCaptureSessionSimulation.h"

#include "platform/avfoundation/AVCaptureSession.h"
#include "platform/avfoundation/AVCaptureVideoDataOutput.h"
#include "platform/coremedia/CMSampleBuffer.h"

#include <algorithm>

AVCaptureSessionSimulation& AVCaptureSessionSimulation::GetInstance()
{
    static AVCaptureSessionSimulation sInstance;
    return sInstance;
}

void AVCaptureSessionSimulation::SetRefusesInput(const std::string& deviceID, bool refuses)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (refuses)
        mRefusedInputs.insert(deviceID);
    else
        mRefusedInputs.erase(deviceID);
}

void AVCaptureSessionSimulation::SetRefusesSessionInput(const std::string& deviceID, bool refuses)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (refuses)
        mRefusedSessionInputs.insert(deviceID);
    else
        mRefusedSessionInputs.erase(deviceID);
}

void AVCaptureSessionSimulation::SetRefusesOutput(const AVMediaType& mediaType, bool refuses)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (refuses)
        mRefusedOutputs.insert(mediaType);
    else
        mRefusedOutputs.erase(mediaType);
}

void AVCaptureSessionSimulation::SetRefusesConnections(bool refuses)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mRefusesConnections = refuses;
}

bool AVCaptureSessionSimulation::RefusesInput(const std::string& deviceID) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mRefusedInputs.count(deviceID) != 0;
}

bool AVCaptureSessionSimulation::RefusesSessionInput(const std::string& deviceID) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mRefusedSessionInputs.count(deviceID) != 0;
}

bool AVCaptureSessionSimulation::RefusesOutput(const AVMediaType& mediaType) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mRefusedOutputs.count(mediaType) != 0;
}

bool AVCaptureSessionSimulation::RefusesConnections() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mRefusesConnections;
}

void AVCaptureSessionSimulation::Register(const std::shared_ptr<AVCaptureSession>& session)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mSessions.push_back(session);
    mKnownSessions.push_back(session);
}

void AVCaptureSessionSimulation::Unregister(const AVCaptureSession* session)
{
    // Let go of after the lock: a session whose owner let go of it meanwhile
    // ends here, and its destructor unregisters it.
    std::vector<std::shared_ptr<AVCaptureSession>> seen;
    std::lock_guard<std::mutex> lock(mMutex);
    // Entries of sessions being destroyed are expired already and go too.
    mSessions.erase(std::remove_if(mSessions.begin(), mSessions.end(),
                                   [session, &seen](const std::weak_ptr<AVCaptureSession>& entry) {
                                       std::shared_ptr<AVCaptureSession> live = entry.lock();
                                       const bool gone = !live || live.get() == session;
                                       if (live)
                                           seen.push_back(std::move(live));
                                       return gone;
                                   }),
                    mSessions.end());
    mKnownSessions.erase(std::remove_if(mKnownSessions.begin(), mKnownSessions.end(),
                                        [](const std::weak_ptr<AVCaptureSession>& entry) { return entry.expired(); }),
                         mKnownSessions.end());
}

std::vector<std::shared_ptr<AVCaptureSession>> AVCaptureSessionSimulation::RunningSessions() const
{
    std::vector<std::shared_ptr<AVCaptureSession>> sessions;
    std::lock_guard<std::mutex> lock(mMutex);
    for (const std::weak_ptr<AVCaptureSession>& entry : mSessions) {
        if (std::shared_ptr<AVCaptureSession> session = entry.lock())
            sessions.push_back(std::move(session));
    }
    return sessions;
}

void AVCaptureSessionSimulation::DeliverVideo(const std::string& deviceID,
                                              const std::function<CVPixelBufferRef(OSType pixelFormat)>& make)
{
    for (const std::shared_ptr<AVCaptureSession>& session : RunningSessions()) {
        session->DeliverFromDevice(deviceID, AVMediaTypeVideo, [&make](AVCaptureOutput& output) -> CMSampleBufferRef {
            auto* video = dynamic_cast<AVCaptureVideoDataOutput*>(&output);
            if (video == nullptr)
                return nullptr;
            CVPixelBufferRef pixelBuffer = make(video->RequestedPixelFormat());
            CMSampleBufferRef sample = CMSampleBufferCreateForImageBuffer(pixelBuffer);
            CVPixelBufferRelease(pixelBuffer);
            return sample;
        });
    }
}

void AVCaptureSessionSimulation::DeliverAudio(const std::string& deviceID,
                                              const AudioStreamBasicDescription& description, const void* bytes,
                                              size_t byteCount)
{
    CMSampleBufferRef sample = CMSampleBufferCreateWithAudioData(description, bytes, byteCount);
    if (!sample)
        return;
    for (const std::shared_ptr<AVCaptureSession>& session : RunningSessions())
        session->DeliverFromDevice(deviceID, AVMediaTypeAudio, [sample](AVCaptureOutput&) {
            CFRetain(sample);
            return sample;
        });
    CFRelease(sample);
}

void AVCaptureSessionSimulation::DrainCallbackQueues()
{
    std::vector<std::shared_ptr<AVCaptureSession>> sessions;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        for (const std::weak_ptr<AVCaptureSession>& entry : mKnownSessions) {
            if (std::shared_ptr<AVCaptureSession> session = entry.lock())
                sessions.push_back(std::move(session));
        }
    }
    for (const std::shared_ptr<AVCaptureSession>& session : sessions) {
        for (const AVCaptureOutputPtr& output : session->outputs()) {
            dispatch_queue_t queue = output->sampleBufferCallbackQueue();
            dispatch_retain(queue);
            dispatch_sync(queue, [] {});
            dispatch_release(queue);
        }
    }
}

void AVCaptureSessionSimulation::Reset()
{
    std::lock_guard<std::mutex> lock(mMutex);
    mRefusedInputs.clear();
    mRefusedSessionInputs.clear();
    mRefusedOutputs.clear();
    mRefusesConnections = false;
    mSessions.clear();
    mKnownSessions.clear();
}
