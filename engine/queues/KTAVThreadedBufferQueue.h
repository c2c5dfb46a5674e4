#pragma once

#include "engine/core/KTAVLogThrottle.h"
#include "engine/queues/KTAVQueueInterface.h"
#include "portable-core/threads/CNoxThread.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

class KTAVMediaBufferDelegate;

// The first-in, first-out queue of media buffers behind a pin of queue mode
// Passthrough, Threaded, ThreadedBlocking, Pull or PullBlocking. By its flag
// word it delivers each buffer at once on the adding thread, delivers from a
// worker thread of its own ("TBQ - " plus the queue name), or keeps buffers
// for a consumer's pulls. A full queue evicts a randomly chosen buffer, or,
// when blocking, makes the writer wait for room (at most 5 s).
class KTAVThreadedBufferQueue : public KTAVQueueInterface {
public:
    // Flag word bits. Threaded is the absence of passthrough and pull;
    // passthrough is allowed only alone.
    static constexpr int kPassthrough = 1;
    static constexpr int kThreaded = 2;
    static constexpr int kPull = 4;
    static constexpr int kBlocking = 8;

    KTAVThreadedBufferQueue(const std::string& name, int flags, int maxBufferCount, int bufferSize);
    ~KTAVThreadedBufferQueue() override;

    KTAVThreadedBufferQueue(const KTAVThreadedBufferQueue&) = delete;
    KTAVThreadedBufferQueue& operator=(const KTAVThreadedBufferQueue&) = delete;

    // Attaches the delivery target (held weakly), clears the aborted state
    // and, for a threaded queue, starts the worker.
    KTAVResult Start(std::shared_ptr<KTAVMediaBufferDelegate> target);
    // The age, in whole milliseconds of engine time since a buffer's time
    // stamp, that the worker waits for before delivering it; 0 or less: none.
    void SetDelayMsec(int milliseconds);

    void Stop() override;
    void Abort() override;
    void Flush() override;
    void SetMaxBufferCount(int count) override;
    int GetMaxBufferCount() override;
    int GetBufferCount() override;
    void SetBufferSize(int bytes) override;
    int GetBufferSize() override;
    int GetBufferCountUntil(const KTAVTimestamp& time) override;
    KTAVDuration GetDurationUntil(const KTAVTimestamp& time) override;
    KTAVResult AddBuffer(KTAVMediaBufferPtr buffer) override;
    KTAVResult PullBuffer(const KTAVTimestamp& time, KTAVMediaBufferPtr* out, bool remove) override;
    KTAVResult PullVideoBuffer(const KTAVTimestamp& time, KTAVVideoBufferPtr* out) override;
    KTAVResult PullAudioBufferForDuration(const KTAVTimestamp& time, KTAVAudioBufferPtr* out,
                                          const KTAVDuration& duration) override;
    KTAVResult PullAudioBuffer(const KTAVTimestamp& time, KTAVAudioBufferPtr* out, int64_t sampleCount) override;
    KTAVResult DropBuffersBefore(const KTAVTimestamp& time) override;
    KTAVResult ReservedOperation(const KTAVTimestamp& time, int64_t value) override;
    KTAVResult GetStatistics(KTAVQueueStatistics* statistics) override;
    void SetDelegate(std::shared_ptr<KTAVMediaBufferDelegate> delegate) override;
    void SetQueueStrategy(std::shared_ptr<KTAVQueueStrategyInterface> strategy) override;
    void SetVerboseLogging(bool verbose) override;
    void SetPreserveBuffer(bool preserve) override;

    // The add itself; the flag is not used.
    virtual KTAVResult AddBuffer(KTAVMediaBufferPtr buffer, bool flag);

    const std::string& GetName() const;
    bool IsPassthrough() const { return mPassthrough; }
    bool IsPull() const { return mPull; }
    bool IsBlocking() const { return mBlocking; }
    int GetDelayMsec() const;
    // Writers of a blocking queue waiting for room now, and the waits for
    // room that have run out their time so far.
    int GetWaitingWriterCount();
    int64_t GetWriterTimeoutCount() const;

    // The list, its mutex, its conditions and the delivery target, shared
    // with the worker thread so that the worker never outlives what it
    // touches, even when a stop times out or the queue goes away while its
    // own worker delivers.
    struct Shared;

private:
    // Both move buffer into the list when it is added.
    KTAVResult AddBlocking(KTAVMediaBufferPtr& buffer);
    KTAVResult AddNonBlocking(KTAVMediaBufferPtr& buffer);
    std::shared_ptr<KTAVQueueStrategyInterface> LockStrategy();
    void StopWorker();
    int EffectiveLimit() const;

    const std::shared_ptr<Shared> mShared;
    std::atomic<bool> mAborted{false};
    std::atomic<int32_t> mMaxBufferCount;
    std::atomic<int32_t> mBufferSize;
    const bool mPassthrough;
    const bool mBlocking;
    const bool mPull;
    std::atomic<bool> mPreserveBuffer{false};
    KTAVLogThrottle mQueueFullLog;
    KTAVLogThrottle mNotYetAvailableLog;
    KTAVLogThrottle mPreservedLog;
    KTAVLogThrottle mDroppedLog;
    CNoxThread mWorker{false};
    std::weak_ptr<KTAVQueueStrategyInterface> mStrategy;
    // A strategy was set: a blocking add looks for it (under the mutex) only then.
    std::atomic<bool> mHasStrategy{false};
    std::weak_ptr<KTAVMediaBufferDelegate> mDelegate;
};
