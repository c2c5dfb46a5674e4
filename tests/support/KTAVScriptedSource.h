#pragma once

#include "tests/support/KTAVTestUnits.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

// A source whose answers to the processor's requests and pulls the test
// scripts, and which logs every call with its due time and the engine time
// of the call. Video pulls hand out a new test frame stamped with the due
// time; audio pulls a block of the requested length stamped with the due
// time. It is never Running itself: the script alone decides.
class KTAVScriptedSource : public KTAVTestUnitBase<KTAVSource> {
public:
    enum class CallKind { RequestVideo, PullVideo, RequestAudio, PullAudio };
    struct Call {
        CallKind kind;
        int64_t dueUs;
        int64_t nowUs;
        int64_t durationUs;
        int pinIndex;
    };

    KTAVScriptedSource(const std::string& name, bool hasVideo, bool hasAudio, int32_t sourceType = 7,
                       int32_t usageType = 1);

    // Its pins (the base's, so a level meter can be made), then Paused.
    KTAVResult CreateOutputPins(KTAVPinQueueMode mode) override;
    bool HasVideo() const override { return mHasVideo; }
    bool HasAudio() const override { return mHasAudio; }
    double GetVideoFramerate() const override { return mHasVideo ? mVideoFramerate.load() : 0.0; }
    KTCSizeInteger GetVideoSize() const override { return mHasVideo ? KTCSizeInteger{1920, 1080} : KTCSizeInteger{}; }
    // The rate it reports (60 at first; 0 as a device without a signal yet).
    void SetVideoFramerate(double framesPerSecond) { mVideoFramerate.store(framesPerSecond); }

    KTAVResult RequestVideoFrame(const KTAVTimestamp& time, int pinIndex) override;
    KTAVResult PullVideoFrame(const KTAVTimestamp& time, std::shared_ptr<KTAVVideoBuffer>* buffer,
                              int pinIndex) override;
    KTAVResult RequestAudioFrame(const KTAVTimestamp& time, const KTAVDuration& duration, int pinIndex) override;
    KTAVResult PullAudioBuffer(const KTAVTimestamp& time, std::shared_ptr<KTAVAudioBuffer>* buffer,
                               const KTAVDuration& duration, int pinIndex) override;
    void NotifyAudioDropout(bool dropout) override;

    // The answers (Ok by default); a failing pull hands out nothing.
    void SetVideoRequestResult(KTAVResult result);
    void SetVideoPullResult(KTAVResult result);
    void SetAudioRequestResult(KTAVResult result);
    void SetAudioPullResult(KTAVResult result);
    // Video pulls hand out RAM pictures (1920x1080 "NV12", black) instead
    // of frames without storage.
    void SetRealPictures(bool real);
    // The frame rate those pictures' formats carry (60 unless set).
    void SetRealPictureRate(double rate);

    std::vector<Call> Calls();
    std::vector<Call> Calls(CallKind kind);
    // True once count calls of kind were made (within a generous timeout).
    bool WaitForCalls(CallKind kind, size_t count, std::chrono::seconds timeout = std::chrono::seconds(60));
    int GetDropoutCount() const { return mDropouts.load(); }
    // The number-th call (from 1) of kind waits, after it was logged, until
    // ReleaseHold; WaitUntilHeld returns once it waits there.
    void HoldCall(CallKind kind, size_t number);
    bool WaitUntilHeld(std::chrono::seconds timeout = std::chrono::seconds(60));
    void ReleaseHold();

private:
    // Logs the call and waits when it is the held one.
    void Log(std::unique_lock<std::mutex>& lock, CallKind kind, const KTAVTimestamp& time, int64_t durationUs,
             int pinIndex);

    const bool mHasVideo;
    const bool mHasAudio;
    std::mutex mMutex;
    std::condition_variable mChanged;
    std::vector<Call> mCalls;
    KTAVResult mVideoRequestResult{KTAVResult::Ok};
    KTAVResult mVideoPullResult{KTAVResult::Ok};
    KTAVResult mAudioRequestResult{KTAVResult::Ok};
    KTAVResult mAudioPullResult{KTAVResult::Ok};
    int64_t mSerial = 0;
    bool mRealPictures = false;
    double mRealPictureRate = 60.0;
    std::atomic<int> mDropouts{0};
    std::atomic<double> mVideoFramerate{60.0};
    bool mHoldActive = false;
    CallKind mHoldKind = CallKind::RequestVideo;
    size_t mHoldNumber = 0;
    bool mHeld = false;
};
