#pragma once

#include "tests/support/KTAVTestUnits.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

// A sink that logs what the processor pushes, whatever its own state: the
// buffer, its time stamp at the moment of the push (a repeated picture is
// stamped again later) and the engine time of the push. It takes video,
// audio or both.
class KTAVPushLogSink : public KTAVTestSink {
public:
    struct Push {
        KTAVMediaBufferPtr buffer;
        int64_t timestampUs;
        int64_t durationUs;
        int64_t nowUs;
        bool repeated;
        // What the due-time probe of the kind answered at the push; -1 without one.
        int64_t dueUs;
    };

    KTAVPushLogSink(const std::string& name, bool acceptsVideo, bool acceptsAudio);
    // A sink of that creation descriptor with its own property map.
    KTAVPushLogSink(const std::string& name, bool acceptsVideo, bool acceptsAudio, const KVCMap* properties,
                    const KTAVSinkCreationDescriptor& descriptor);

    bool AcceptsVideo() override { return mAcceptsVideo; }
    bool AcceptsAudio() override { return mAcceptsAudio; }
    KTAVResult PushVideoBuffer(KTAVMediaBufferPtr buffer) override;
    KTAVResult PushAudioBuffer(KTAVMediaBufferPtr buffer) override;

    std::vector<Push> VideoPushes();
    std::vector<Push> AudioPushes();
    // True once count pushes of the kind arrived (within a generous timeout).
    bool WaitForVideo(size_t count, std::chrono::seconds timeout = std::chrono::seconds(60));
    bool WaitForAudio(size_t count, std::chrono::seconds timeout = std::chrono::seconds(60));
    void Clear();
    // Asked at every push of the kind, such as a processor's due time.
    void SetDueTimeProbes(std::function<int64_t()> video, std::function<int64_t()> audio);

private:
    static Push MakePush(const KTAVMediaBufferPtr& buffer, const std::function<int64_t()>& probe);

    const bool mAcceptsVideo;
    const bool mAcceptsAudio;
    std::mutex mMutex;
    std::condition_variable mChanged;
    std::vector<Push> mVideo;
    std::vector<Push> mAudio;
    std::function<int64_t()> mVideoProbe;
    std::function<int64_t()> mAudioProbe;
};
