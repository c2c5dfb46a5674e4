#pragma once

#include "engine/buffers/KTAVMediaBufferPtr.h"
#include "engine/core/KTAVDuration.h"
#include "engine/core/KTAVObject.h"
#include "engine/core/KTAVResult.h"
#include "engine/core/KTAVTimestamp.h"
#include "engine/core/KTAVUnitPtr.h"
#include "engine/queues/KTAVMediaBufferDelegate.h"
#include "engine/units/KTAVPinQueueMode.h"
#include "engine/units/KTAVUnitPinStatistics.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

class KTAVAudioBuffer;
class KTAVQueueInterface;
class KTAVVideoBuffer;
struct KTAVQueueStatistics;

// A numbered pin of a unit: it wraps the queue that its queue mode selects
// and is that queue's delivery target. Adding a buffer counts it and hands
// it to the queue; the queue gives it back to the pin at once (Passthrough),
// from its worker thread (Threaded), or not at all until a consumer pulls it
// (the pull modes). Start, Release and SetQueueMode run while nobody writes
// to the pin; adds and pulls may come from any thread.
class KTAVUnitPin : public KTAVObject, public KTAVMediaBufferDelegate {
public:
    // The queue is made here and started by Start; its name is the pin's,
    // followed by " (<owner of the unit>)" when the pin has a unit.
    KTAVUnitPin(const std::string& name, int index, const KTAVUnitPtr& unit, KTAVPinQueueMode mode);
    ~KTAVUnitPin() override;

    // Prepares the queue for the mode: 30 buffers for the threaded and pull
    // queues, at least 4194304 bytes for the ring. ErrNullPointer when the
    // queue is missing or of the wrong kind, ErrInvalidParameter for a mode
    // the pin does not take.
    virtual KTAVResult Start();
    // Makes blocked writers give up, stops the queue (its worker ends, its
    // buffers go) and clears the statistics.
    virtual void Release();
    // Only in the pull modes (ErrInvalidState otherwise); forwarded to the queue.
    virtual KTAVResult PullBuffer(const KTAVTimestamp& time, KTAVMediaBufferPtr* out, bool remove);
    virtual KTAVResult PullVideoBuffer(const KTAVTimestamp& time, std::shared_ptr<KTAVVideoBuffer>* out);
    virtual KTAVResult PullAudioBufferForDuration(const KTAVTimestamp& time,
                                                  std::shared_ptr<KTAVAudioBuffer>* out,
                                                  const KTAVDuration& duration);
    virtual KTAVResult PullAudioBuffer(const KTAVTimestamp& time, std::shared_ptr<KTAVAudioBuffer>* out,
                                       int64_t frames);
    // Counts the buffer and hands it to the queue; ErrInvalidState in mode
    // None, ErrInvalidParameter in a mode the pin does not take.
    virtual KTAVResult AddBuffer(KTAVMediaBufferPtr buffer);
    // Whether the pin works in mode (every mode, unless a pin kind says otherwise).
    virtual bool TakesQueueMode(KTAVPinQueueMode mode) const;

    // Replaces the queue by a new one for mode (named after the pin alone)
    // and starts it. A mode the pin does not take changes nothing.
    KTAVResult SetQueueMode(KTAVPinQueueMode mode);
    KTAVResult DropBuffersBefore(const KTAVTimestamp& time);
    // The age a buffer must reach before a Threaded or ThreadedBlocking pin
    // delivers it; other modes ignore it.
    void SetThreadedQueueDelay(int milliseconds);
    // ErrInvalidState in mode None, ErrNoData before the first buffer;
    // otherwise the queue's answer, with the pin's mode in the record.
    KTAVResult GetQueueStatistics(KTAVQueueStatistics* out);

    void UpdateStatistics(const KTAVMediaBufferPtr& buffer);
    void ResetStatistics();
    // Writes nothing: this system keeps no statistics log.
    void DumpStatistics();

    KTAVPinQueueMode GetQueueMode() const { return mQueueMode; }
    std::shared_ptr<KTAVQueueInterface> GetQueue() const { return mQueue; }
    int GetPinIndex() const { return mPinIndex; }
    KTAVUnitPtr GetUnit() const { return mUnit.lock(); }
    bool HasData() const { return mHasData.load(std::memory_order_acquire); }
    KTAVUnitPinStatistics GetStatistics() const;

    // The queue for a mode: a threaded buffer queue (120 buffers, 1 GiB
    // stored but not enforced) for modes 1 to 5, a ring buffer for 6, none
    // for None or an unknown mode.
    static std::shared_ptr<KTAVQueueInterface> CreateQueue(KTAVPinQueueMode mode, const std::string& name);

protected:
    // A started passthrough pin's delivery of a buffer to itself: its
    // ReceiveMediaBuffer, with the buffer handed over rather than copied.
    virtual KTAVResult DeliverDirect(KTAVMediaBufferPtr buffer);
    // The pin as the queue's delivery target.
    std::shared_ptr<KTAVMediaBufferDelegate> GetSelfAsDelegate();
    bool IsPullMode() const;
    KTAVResult CheckPullQueue() const;

private:
    KTAVPinQueueMode mQueueMode;
    std::shared_ptr<KTAVQueueInterface> mQueue;
    std::weak_ptr<KTAVUnit> mUnit;
    const int32_t mPinIndex;
    std::atomic<bool> mHasData{false};
    // The queue is a started passthrough queue whose target is this pin.
    std::atomic<bool> mDirectPassthrough{false};
    // Counted on the writing thread and read from any thread.
    std::atomic<int64_t> mBufferCount{0};
    std::atomic<int64_t> mByteCount{0};
    std::atomic<int64_t> mGapCount{0};
    std::atomic<int64_t> mGapTotal{0};
    std::atomic<bool> mValid{false};
    std::atomic<int64_t> mExpectedNextTimestamp{-1};
    std::atomic<int64_t> mLastTimestamp{-1};
};
