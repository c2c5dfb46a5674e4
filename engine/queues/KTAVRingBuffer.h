#pragma once

#include "engine/core/KTAVLogThrottle.h"
#include "engine/queues/KTAVQueueInterface.h"
#include "portable-core/threads/CNoxRingBuffer.h"
#include "portable-core/threads/CNoxThreadMutex.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

class KTAVMediaBufferDelegate;
class KTAVMediaFormat;
class KTAVAudioFormat;

// The queue behind a pin of queue mode PullRingBuffer: PCM audio buffers of
// any length go in as one continuous byte stream with a media time, and a
// consumer takes out blocks of exactly the length it asks for, each stamped
// with the media time of its first byte. Before each pull the consumer drops
// what lies before its clock; when the writer is behind, the ring is primed
// with a short stretch of silence instead.
//
// Behind a live source (SetAbsorbsClockDrift) the ring follows the source's
// time stamps against the consumer's clock (drops before a time do
// nothing): each block pulled for a due time is stamped with the tick before
// it, and the source's stamp of the sound at the read position is steered
// towards that stamp. The first block goes out once the sound for the due
// time is there. Beyond kSteerUs a step of kStepUs is left out or read
// twice per pull, beyond kJumpUs the difference goes at once (sound left
// out, or silence); a pull that finds less than a block hands out the block
// read last again (at most kMaxRepeatsInARow times in a row; then the source
// counts as stopped and starts anew). The time stamps of the blocks go on
// evenly; every correction is counted and logged.
class KTAVRingBuffer : public KTAVQueueInterface {
public:
    explicit KTAVRingBuffer(const std::string& name);
    ~KTAVRingBuffer() override;

    KTAVRingBuffer(const KTAVRingBuffer&) = delete;
    KTAVRingBuffer& operator=(const KTAVRingBuffer&) = delete;

    // Clears both time stamps; the pin sizes the ring before.
    virtual KTAVResult Start();

    void Stop() override;
    void Abort() override;
    void Flush() override;
    void SetMaxBufferCount(int count) override;
    int GetMaxBufferCount() override;
    int GetBufferCount() override;
    // Allocates the ring anew with that many bytes when fewer are unread.
    void SetBufferSize(int bytes) override;
    // The unread bytes.
    int GetBufferSize() override;
    int GetBufferCountUntil(const KTAVTimestamp& time) override;
    KTAVDuration GetDurationUntil(const KTAVTimestamp& time) override;
    KTAVResult AddBuffer(KTAVMediaBufferPtr buffer) override;
    KTAVResult PullBuffer(const KTAVTimestamp& time, KTAVMediaBufferPtr* out, bool remove) override;
    KTAVResult PullVideoBuffer(const KTAVTimestamp& time, KTAVVideoBufferPtr* out) override;
    KTAVResult PullAudioBufferForDuration(const KTAVTimestamp& time, KTAVAudioBufferPtr* out,
                                          const KTAVDuration& duration) override;
    // The block always starts at the read position; time is not used.
    KTAVResult PullAudioBuffer(const KTAVTimestamp& time, KTAVAudioBufferPtr* out, int64_t sampleCount) override;
    KTAVResult DropBuffersBefore(const KTAVTimestamp& time) override;
    KTAVResult ReservedOperation(const KTAVTimestamp& time, int64_t value) override;
    KTAVResult GetStatistics(KTAVQueueStatistics* statistics) override;
    // Told of every new format of the written audio.
    void SetDelegate(std::shared_ptr<KTAVMediaBufferDelegate> delegate) override;
    void SetQueueStrategy(std::shared_ptr<KTAVQueueStrategyInterface> strategy) override;
    void SetVerboseLogging(bool verbose) override;
    // Keeps up to 100 ms when dropping.
    void SetPreserveBuffer(bool preserve) override;

    // Empties the ring and fills it with silence that ends where the last
    // written buffer ended.
    KTAVResult ResetWithSilence(KTAVDuration duration);
    // The duration of the whole ring in the stored format; -2 without one.
    KTAVDuration GetCapacityDuration();

    static constexpr int64_t kSteerUs = 6000;
    static constexpr int64_t kStepUs = 1000;
    static constexpr int64_t kJumpUs = 50000;
    static constexpr int kMaxRepeatsInARow = 5;
    void SetAbsorbsClockDrift(bool absorb);
    // Blocks handed out twice, and dropped, to absorb clock drift.
    int64_t GetRepeatedBlockCount() const { return mRepeatedBlocks.load(); }
    int64_t GetDroppedBlockCount() const { return mDroppedBlocks.load(); }

    const std::string& GetName() const { return mName; }
    KTAVTimestamp GetReadTimestamp();
    KTAVTimestamp GetWriteEnd();
    int GetCapacity() const { return mRing.GetSize(); }

private:
    // The stored format as audio; null without one or when it is not audio.
    std::shared_ptr<KTAVAudioFormat> AudioFormat() const;
    // time: the consumer's due time, or invalid where it has none.
    KTAVResult PullLocked(const KTAVTimestamp& time, KTAVAudioBufferPtr* out, int64_t sampleCount);
    // The drift absorption's part of a pull of requested bytes for a due
    // time: true when it answered the pull itself (result set).
    bool AbsorbDriftLocked(const KTAVAudioFormat& format, int requested, const KTAVTimestamp& time,
                           KTAVAudioBufferPtr* out, KTAVResult* result);
    void ResetDriftLocked();
    void LogDriftLocked(const char* what);

    CNoxRingBuffer mRing;
    CNoxThreadMutex mMutex{true};
    std::shared_ptr<KTAVMediaFormat> mFormat;
    KTAVTimestamp mWriteEnd = KTAVTimestamp::Invalid();
    KTAVTimestamp mReadTimestamp = KTAVTimestamp::Invalid();
    std::weak_ptr<KTAVMediaBufferDelegate> mDelegate;
    std::string mName;
    bool mVerboseLogging = false;
    KTAVLogThrottle mNotEnoughDataLog;
    KTAVLogThrottle mDroppedLog;
    KTAVLogThrottle mDropBehindLog;
    KTAVLogThrottle mOverwriteLog;
    std::atomic<bool> mPreserveBuffer{false};
    bool mHalveOnOverrun = false;
    bool mAbsorbDrift = false;
    bool mCushionReached = false;
    bool mSteering = false;
    int mRepeatsInARow = 0;
    std::atomic<int64_t> mRepeatedBlocks{0};
    std::atomic<int64_t> mDroppedBlocks{0};
    int64_t mDriftLoggedAt = -1;
    int64_t mRepeatsSinceLog = 0;
    int64_t mDropsSinceLog = 0;
};
