/*
 * Implements a pin as a wrapper around one queue, whose kind and flags follow from the queue mode.
 * Construction only makes the queue; Start then sets its size and, except for the ring buffer,
 * names the pin as its delivery target. AddBuffer counts a buffer, then either calls the pin's own
 * delivery directly or gives the buffer to the queue, from which the pull methods fetch it in the
 * pull modes. SetQueueMode runs the whole cycle again: release, replace, start. The statistics are
 * separate atomics that AddBuffer updates and Release clears.
 */
#include "engine/units/KTAVUnitPin.h"

#include "engine/buffers/KTAVMediaBuffer.h"
#include "engine/queues/KTAVQueueStatistics.h"
#include "engine/queues/KTAVRingBuffer.h"
#include "engine/queues/KTAVThreadedBufferQueue.h"
#include "engine/units/KTAVUnit.h"
#include "portable-core/base/KTAVAssertionFailed.h"

namespace {

// Holds only between the making of a KTAVThreadedBufferQueue and Start, which lowers the limit
// from 120 to 30.
constexpr int kQueueMaxBuffersAtConstruction = 120;
constexpr int kQueueByteLimit = 0x40000000;
constexpr int kQueueMaxBuffersWhenStarted = 30;
// A lower bound: Start grows a smaller ring to this size and leaves a larger one as it is.
constexpr int kRingBufferMinimumBytes = 0x400000;

// A pin "In 0" whose unit answers "Cam" as its owner name gives "In 0 (Cam)"; without a unit the
// name stays "In 0".
std::string QueueName(const std::string& pinName, const KTAVUnitPtr& unit)
{
    if (!unit)
        return pinName;
    return pinName + " (" + unit->GetOwnerName() + ")";
}

} // namespace

// The queue is made before mUnit is set, since members are initialised in declaration order, so
// its name is built from the unit parameter and not from the member.
KTAVUnitPin::KTAVUnitPin(const std::string& name, int index, const KTAVUnitPtr& unit, KTAVPinQueueMode mode)
    : KTAVObject(name, nullptr),
      mQueueMode(mode),
      mQueue(CreateQueue(mode, QueueName(name, unit))),
      mUnit(unit),
      mPinIndex(index)
{
}

KTAVUnitPin::~KTAVUnitPin()
{
    // In a destructor this virtual call resolves to KTAVUnitPin::Release; an override in a derived
    // pin is not reached, so a derived class must do its own cleanup in its own destructor.
    Release();
}

std::shared_ptr<KTAVQueueInterface> KTAVUnitPin::CreateQueue(KTAVPinQueueMode mode, const std::string& name)
{
    int flags = 0;
    // Each mode but None and the ring shares one queue class and differs only in flags; the
    // blocking variants add kBlocking to their base flag. An unknown mode yields no queue, which
    // Start later answers with ErrNullPointer if the pin takes that mode.
    switch (mode) {
    case KTAVPinQueueModeNone:
        return nullptr;
    case KTAVPinQueueModePassthrough:
        flags = KTAVThreadedBufferQueue::kPassthrough;
        break;
    case KTAVPinQueueModeThreaded:
        flags = KTAVThreadedBufferQueue::kThreaded;
        break;
    case KTAVPinQueueModeThreadedBlocking:
        flags = KTAVThreadedBufferQueue::kThreaded | KTAVThreadedBufferQueue::kBlocking;
        break;
    case KTAVPinQueueModePull:
        flags = KTAVThreadedBufferQueue::kPull;
        break;
    case KTAVPinQueueModePullBlocking:
        flags = KTAVThreadedBufferQueue::kPull | KTAVThreadedBufferQueue::kBlocking;
        break;
    case KTAVPinQueueModePullRingBuffer:
        return std::make_shared<KTAVRingBuffer>(name);
    default:
        KTAVAssertionFailed();
        return nullptr;
    }
    return std::make_shared<KTAVThreadedBufferQueue>(name, flags, kQueueMaxBuffersAtConstruction, kQueueByteLimit);
}

std::shared_ptr<KTAVMediaBufferDelegate> KTAVUnitPin::GetSelfAsDelegate()
{
    // Null while no shared_ptr owns the pin, which includes the time its constructor runs. This is
    // why the target is looked up in Start and not at construction.
    std::shared_ptr<KTAVObject> self = weak_from_this().lock();
    if (!self)
        return nullptr;
    // Shares ownership with the existing reference while pointing at the delegate base, so no
    // second control block arises that would delete the pin twice.
    return std::shared_ptr<KTAVMediaBufferDelegate>(self, static_cast<KTAVMediaBufferDelegate*>(this));
}

bool KTAVUnitPin::IsPullMode() const
{
    return mQueueMode == KTAVPinQueueModePull || mQueueMode == KTAVPinQueueModePullBlocking ||
           mQueueMode == KTAVPinQueueModePullRingBuffer;
}

bool KTAVUnitPin::TakesQueueMode(KTAVPinQueueMode) const
{
    return true;
}

KTAVResult KTAVUnitPin::Start()
{
    if (mQueueMode == KTAVPinQueueModeNone)
        return KTAVResult::Ok;
    if (!TakesQueueMode(mQueueMode)) {
        KTAVAssertionFailed();
        return KTAVResult::ErrInvalidParameter;
    }
    // The ring gets no delivery target: its data leaves only when a consumer pulls it.
    if (mQueueMode == KTAVPinQueueModePullRingBuffer) {
        auto ring = std::dynamic_pointer_cast<KTAVRingBuffer>(mQueue);
        if (!ring) {
            KTAVAssertionFailed();
            return KTAVResult::ErrNullPointer;
        }
        if (ring->GetCapacity() < kRingBufferMinimumBytes)
            ring->SetBufferSize(kRingBufferMinimumBytes);
        return ring->Start();
    }
    auto queue = std::dynamic_pointer_cast<KTAVThreadedBufferQueue>(mQueue);
    if (!queue) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    queue->SetMaxBufferCount(kQueueMaxBuffersWhenStarted);
    std::shared_ptr<KTAVMediaBufferDelegate> self = GetSelfAsDelegate();
    const KTAVResult result = queue->Start(self);
    // A passthrough queue started with this pin as its target hands every
    // buffer straight back to it: AddBuffer then calls the pin itself.
    mDirectPassthrough.store(result.Succeeded() && self && queue->IsPassthrough(), std::memory_order_release);
    // The answer is the queue's own; a failed start also leaves mDirectPassthrough false, so
    // AddBuffer keeps going through the queue.
    return result;
}

void KTAVUnitPin::Release()
{
    if (mQueue) {
        // Abort comes first so that writers blocked in the queue give up before Stop ends it.
        mQueue->Abort();
        mQueue->Stop();
    }
    ResetStatistics();
}

KTAVResult KTAVUnitPin::SetQueueMode(KTAVPinQueueMode mode)
{
    // Checked before anything is touched, so a refused mode leaves the old queue running.
    if (!TakesQueueMode(mode)) {
        KTAVAssertionFailed();
        return KTAVResult::ErrInvalidParameter;
    }
    // Changing the mode after data has arrived is reported, but the change still goes ahead.
    if (HasData())
        KTAVAssertionFailed();
    Release();
    // Start does not touch this flag for None or the ring buffer. Without the reset here, a pin
    // changed from Passthrough to PullRingBuffer would go on delivering directly and the ring
    // would stay empty.
    mDirectPassthrough.store(false, std::memory_order_release);
    mQueueMode = mode;
    std::shared_ptr<KTAVQueueInterface> previous = std::move(mQueue);
    mQueue = CreateQueue(mode, GetFriendlyName());
    previous.reset();
    return Start();
}

KTAVResult KTAVUnitPin::AddBuffer(KTAVMediaBufferPtr buffer)
{
    if (mQueueMode == KTAVPinQueueModeNone) {
        KTAVAssertionFailed();
        return KTAVResult::ErrInvalidState;
    }
    if (!TakesQueueMode(mQueueMode)) {
        KTAVAssertionFailed();
        return KTAVResult::ErrInvalidParameter;
    }
    if (!mQueue) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    // Counting precedes the hand-over because the buffer is moved away below. A buffer that the
    // queue then refuses has therefore been counted too.
    UpdateStatistics(buffer);
    mHasData.store(true, std::memory_order_release);
    // The acquire load pairs with the release store in Start. A null buffer never takes this
    // shortcut; what it means is left to the queue.
    if (buffer && mDirectPassthrough.load(std::memory_order_acquire)) {
        // As the queue's delivery: the target's answer is not passed on.
        (void)DeliverDirect(std::move(buffer));
        return KTAVResult::Ok;
    }
    return mQueue->AddBuffer(std::move(buffer));
}

// The sender is empty because the buffer comes from the pin itself and not from another unit.
// KTAVUnitOutputPin overrides this to go straight to Deliver.
KTAVResult KTAVUnitPin::DeliverDirect(KTAVMediaBufferPtr buffer)
{
    return ReceiveMediaBuffer(KTAVUnitPtr(), buffer);
}

// The pull operations need a pull-mode pin with a queue.
KTAVResult KTAVUnitPin::CheckPullQueue() const
{
    if (!IsPullMode()) {
        KTAVAssertionFailed();
        return KTAVResult::ErrInvalidState;
    }
    if (!mQueue) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    return KTAVResult::Ok;
}

KTAVResult KTAVUnitPin::PullBuffer(const KTAVTimestamp& time, KTAVMediaBufferPtr* out, bool remove)
{
    // Despite its name, refused holds Ok when the check passes; only a failure ends the call here,
    // before the queue is touched.
    if (const KTAVResult refused = CheckPullQueue(); !refused.Succeeded())
        return refused;
    return mQueue->PullBuffer(time, out, remove);
}

KTAVResult KTAVUnitPin::PullVideoBuffer(const KTAVTimestamp& time, std::shared_ptr<KTAVVideoBuffer>* out)
{
    if (const KTAVResult refused = CheckPullQueue(); !refused.Succeeded())
        return refused;
    return mQueue->PullVideoBuffer(time, out);
}

KTAVResult KTAVUnitPin::PullAudioBufferForDuration(const KTAVTimestamp& time,
                                                     std::shared_ptr<KTAVAudioBuffer>* out,
                                                     const KTAVDuration& duration)
{
    if (const KTAVResult refused = CheckPullQueue(); !refused.Succeeded())
        return refused;
    return mQueue->PullAudioBufferForDuration(time, out, duration);
}

KTAVResult KTAVUnitPin::PullAudioBuffer(const KTAVTimestamp& time, std::shared_ptr<KTAVAudioBuffer>* out,
                                        int64_t frames)
{
    if (const KTAVResult refused = CheckPullQueue(); !refused.Succeeded())
        return refused;
    return mQueue->PullAudioBuffer(time, out, frames);
}

KTAVResult KTAVUnitPin::DropBuffersBefore(const KTAVTimestamp& time)
{
    // Unlike the pulls, this works in any mode that has a queue; in mode None the missing queue
    // gives ErrInvalidState.
    if (!mQueue) {
        KTAVAssertionFailed();
        return KTAVResult::ErrInvalidState;
    }
    return mQueue->DropBuffersBefore(time);
}

void KTAVUnitPin::SetThreadedQueueDelay(int milliseconds)
{
    auto queue = std::dynamic_pointer_cast<KTAVThreadedBufferQueue>(mQueue);
    // The cast alone is not enough: passthrough and pull pins use the same queue class, so the
    // mode has to be checked as well.
    if ((mQueueMode != KTAVPinQueueModeThreaded && mQueueMode != KTAVPinQueueModeThreadedBlocking) || !queue) {
        KTAVAssertionFailed();
        return;
    }
    queue->SetDelayMsec(milliseconds);
}

KTAVResult KTAVUnitPin::GetQueueStatistics(KTAVQueueStatistics* out)
{
    if (mQueueMode == KTAVPinQueueModeNone)
        return KTAVResult::ErrInvalidState;
    // True from the first AddBuffer until the next ResetStatistics, so a pin that was just
    // released answers ErrNoData again.
    if (!HasData())
        return KTAVResult::ErrNoData;
    if (!mQueue) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    KTAVResult result = mQueue->GetStatistics(out);
    // The record's mode is filled in from the pin, and only after the queue has succeeded.
    if (result.Succeeded())
        out->queueMode = mQueueMode;
    return result;
}

void KTAVUnitPin::UpdateStatistics(const KTAVMediaBufferPtr& buffer)
{
    if (!buffer)
        return;
    mBufferCount.fetch_add(1, std::memory_order_relaxed);
    mByteCount.fetch_add(buffer->GetDataSize(), std::memory_order_relaxed);
    const int64_t timestamp = buffer->GetTimestamp().GetMicroseconds();
    const int64_t duration = buffer->GetDuration().GetMicroseconds();
    // A buffer without a positive duration is neither checked for a gap nor moves the expected
    // time, so the next one is compared with the end of the last buffer that had a duration.
    if (duration > 0) {
        const int64_t expected = mExpectedNextTimestamp.load(std::memory_order_relaxed);
        // A negative value means that there is nothing to compare with yet, as for the first
        // buffer after a reset.
        if (expected >= 0) {
            const int64_t difference = expected - timestamp;
            // One microsecond either way counts as continuous. After a buffer at 1000 lasting 500,
            // 1500 is expected: a start at 1501 passes, while 1600 counts a gap of -100 and 1400,
            // an overlap, one of +100. The total is signed, so the two cancel out.
            if (difference < -1 || difference > 1) {
                mGapCount.fetch_add(1, std::memory_order_relaxed);
                mGapTotal.fetch_add(difference, std::memory_order_relaxed);
            }
        }
        mExpectedNextTimestamp.store(timestamp + duration, std::memory_order_relaxed);
    }
    mLastTimestamp.store(timestamp, std::memory_order_relaxed);
    mValid.store(true, std::memory_order_relaxed);
}

void KTAVUnitPin::ResetStatistics()
{
    mBufferCount.store(0, std::memory_order_relaxed);
    mByteCount.store(0, std::memory_order_relaxed);
    mGapCount.store(0, std::memory_order_relaxed);
    mGapTotal.store(-1, std::memory_order_relaxed);
    mValid.store(false, std::memory_order_relaxed);
    // Makes the next buffer start a new sequence, so the pause across a restart is not counted as
    // a gap.
    mExpectedNextTimestamp.store(-1, std::memory_order_relaxed);
    mHasData.store(false, std::memory_order_release);
}

void KTAVUnitPin::DumpStatistics() {}

// Each value is loaded on its own, so a snapshot taken during an AddBuffer may mix counts from
// before and after that buffer.
KTAVUnitPinStatistics KTAVUnitPin::GetStatistics() const
{
    KTAVUnitPinStatistics statistics;
    statistics.bufferCount = mBufferCount.load(std::memory_order_relaxed);
    statistics.byteCount = mByteCount.load(std::memory_order_relaxed);
    statistics.gapCount = mGapCount.load(std::memory_order_relaxed);
    statistics.gapTotal = KTAVDuration(mGapTotal.load(std::memory_order_relaxed));
    statistics.valid = mValid.load(std::memory_order_relaxed);
    statistics.expectedNextTimestamp = KTAVTimestamp(mExpectedNextTimestamp.load(std::memory_order_relaxed));
    statistics.lastTimestamp = KTAVTimestamp(mLastTimestamp.load(std::memory_order_relaxed));
    return statistics;
}
