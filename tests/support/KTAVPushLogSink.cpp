/*
 * Records each buffer pushed to the sink, with its times and the moment of arrival, so that a test
 * can check pacing afterwards. Pushes append to one log for video and one for audio under a shared
 * mutex and wake the waiting methods. Both push methods return Ok whatever the accept flags say.
 */
#include "tests/support/KTAVPushLogSink.h"

#include "engine/buffers/KTAVMediaBuffer.h"

KTAVPushLogSink::KTAVPushLogSink(const std::string& name, bool acceptsVideo, bool acceptsAudio)
    : KTAVTestSink(name, 2), mAcceptsVideo(acceptsVideo), mAcceptsAudio(acceptsAudio)
{
}

KTAVPushLogSink::KTAVPushLogSink(const std::string& name, bool acceptsVideo, bool acceptsAudio,
                                 const KVCMap* properties, const KTAVSinkCreationDescriptor& descriptor)
    : KTAVTestSink(name, properties, descriptor, 2), mAcceptsVideo(acceptsVideo), mAcceptsAudio(acceptsAudio)
{
}

KTAVPushLogSink::Push KTAVPushLogSink::MakePush(const KTAVMediaBufferPtr& buffer,
                                                const std::function<int64_t()>& probe)
{
    // A null buffer is logged too, with -1 for its times; a missing probe also gives -1.
    return Push{buffer,
                buffer ? buffer->GetTimestamp().GetMicroseconds() : -1,
                buffer ? buffer->GetDuration().GetMicroseconds() : -1,
                KTAVTimestamp::Now().GetMicroseconds(),
                buffer && buffer->IsRepeated(),
                probe ? probe() : -1};
}

void KTAVPushLogSink::SetDueTimeProbes(std::function<int64_t()> video, std::function<int64_t()> audio)
{
    // The probes are later called with this mutex held, so a probe must not call back into this
    // sink's locking methods, or it would deadlock.
    std::lock_guard<std::mutex> lock(mMutex);
    mVideoProbe = std::move(video);
    mAudioProbe = std::move(audio);
}

KTAVResult KTAVPushLogSink::PushVideoBuffer(KTAVMediaBufferPtr buffer)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mVideo.push_back(MakePush(buffer, mVideoProbe));
    mChanged.notify_all();
    return KTAVResult::Ok;
}

KTAVResult KTAVPushLogSink::PushAudioBuffer(KTAVMediaBufferPtr buffer)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mAudio.push_back(MakePush(buffer, mAudioProbe));
    mChanged.notify_all();
    return KTAVResult::Ok;
}

std::vector<KTAVPushLogSink::Push> KTAVPushLogSink::VideoPushes()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mVideo;
}

std::vector<KTAVPushLogSink::Push> KTAVPushLogSink::AudioPushes()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mAudio;
}

bool KTAVPushLogSink::WaitForVideo(size_t count, std::chrono::seconds timeout)
{
    std::unique_lock<std::mutex> lock(mMutex);
    // Counts all pushes since the last Clear, so it returns at once if enough have already
    // arrived, and gives false on timeout.
    return mChanged.wait_for(lock, timeout, [&] { return mVideo.size() >= count; });
}

bool KTAVPushLogSink::WaitForAudio(size_t count, std::chrono::seconds timeout)
{
    std::unique_lock<std::mutex> lock(mMutex);
    return mChanged.wait_for(lock, timeout, [&] { return mAudio.size() >= count; });
}

void KTAVPushLogSink::Clear()
{
    // The probes stay set; only the logs are emptied.
    std::lock_guard<std::mutex> lock(mMutex);
    mVideo.clear();
    mAudio.clear();
}
