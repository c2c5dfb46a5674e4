#include "engine/queues/KTAVThreadedBufferQueue.h"

#include "engine/queues/testing/KTAVThreadedBufferQueueTesting.h"

#include "engine/buffers/KTAVAudioBuffer.h"
#include "engine/buffers/KTAVMediaBuffer.h"
#include "engine/buffers/KTAVVideoBuffer.h"
#include "engine/queues/KTAVBufferList.h"
#include "engine/queues/KTAVMediaBufferDelegate.h"
#include "engine/queues/KTAVQueueStatistics.h"
#include "engine/queues/KTAVQueueStrategyInterface.h"
#include "portable-core/base/KTAVAssertionFailed.h"
#include "portable-core/threads/CNoxThreadCondition.h"
#include "portable-core/threads/CNoxThreadMutex.h"
#include "portable-core/threads/CNoxThreadMutexLocker.h"
#include "portable-core/threads/NoxSpinBriefly.h"
#include "portable-core/threads/NoxThreadFunctions.h"
#include "portable-core/time/NoxMonotonicClock.h"

#include <cstdlib>
#include <ctime>
#include <mutex>

namespace {

// A blocking writer's longest wait, on the monotonic clock: a deadline on the
// time of day would move when the clock is set (set back an hour, a writer
// would wait the hour).
constexpr int64_t kBlockingWaitNs = 5000000000;
constexpr int kWorkerStopTimeoutMs = 10000;
// With a test clock installed a worker waits at most this long between checks.
constexpr int64_t kTestClockSliceUs = 1000;

std::atomic<bool> sTestClockInstalled{false};
std::mutex sTestClockMutex;
std::shared_ptr<KTAVThreadedBufferQueueTesting::EngineClock> sTestClock;

// The time the hold-back measures ages against.
KTAVTimestamp HoldBackNow()
{
    if (sTestClockInstalled.load(std::memory_order_acquire)) {
        std::shared_ptr<KTAVThreadedBufferQueueTesting::EngineClock> clock;
        {
            std::lock_guard<std::mutex> lock(sTestClockMutex);
            clock = sTestClock;
        }
        if (clock)
            return (*clock)();
    }
    return KTAVTimestamp::Now();
}

} // namespace

void KTAVThreadedBufferQueueTesting::SetEngineClock(EngineClock clock)
{
    std::lock_guard<std::mutex> lock(sTestClockMutex);
    sTestClock = clock ? std::make_shared<EngineClock>(std::move(clock)) : nullptr;
    sTestClockInstalled.store(sTestClock != nullptr);
}

struct KTAVThreadedBufferQueue::Shared {
    explicit Shared(const std::string& queueName) : name(queueName) {}

    void DeliverBuffer(const KTAVMediaBufferPtr& buffer)
    {
        std::shared_ptr<KTAVMediaBufferDelegate> receiver;
        {
            CNoxThreadMutexLocker lock(mutex);
            receiver = target.lock();
        }
        if (receiver)
            (void)receiver->ReceiveMediaBuffer(KTAVUnitPtr(), buffer);
    }

    void RunWorker(uint32_t generation);
    // Lets the current worker go without waiting for it: it leaves after the
    // delivery in progress, and a new worker may start meanwhile.
    void AbandonWorker()
    {
        CNoxThreadMutexLocker lock(mutex);
        ++generation;
        workerActive.store(false);
        workerThreadID.store(-1);
        wake.Broadcast();
        left.Broadcast();
    }

    // Under mutex: wakes the worker when it waits, and blocking writers when
    // any wait; nobody waiting, nothing is signalled.
    void WakeWorker()
    {
        adds.store(adds.load(std::memory_order_relaxed) + 1, std::memory_order_release);
        if (workerWaiting)
            wake.Signal();
    }
    void WakeWriters()
    {
        roomChanges.store(roomChanges.load(std::memory_order_relaxed) + 1, std::memory_order_release);
        if (waitingWriters > 0)
            room.Broadcast();
    }

    const std::string name;
    CNoxThreadMutex mutex{true};
    // The worker waits on wake for a buffer, its due time or a stop; blocking
    // writers wait on room. Both are used with mutex held once. Waits, not
    // sleeps of 1 and 5 ms: a sleeping writer leaves made room unused for up
    // to 5 ms, far below the rate of a plain mutex and condition queue, an
    // idle worker would wake a thousand times a second, and a worker that
    // loops while the oldest buffer is held back would spin a core at full
    // load for the whole delay.
    CNoxThreadCondition wake;
    CNoxThreadCondition room;
    // Broadcast, under mutex, when the current worker has left its loop: a
    // stop waits on it instead of polling, so that it returns as soon as
    // the worker is done rather than a sleep later.
    CNoxThreadCondition left;
    KTAVBufferList buffers;
    bool workerWaiting = false;  // under mutex
    // Counts of adds and of changes that may make room, changed under mutex:
    // a worker or writer about to wait spins on them a moment first, without
    // the mutex, so that a steady stream needs no sleep and no wake-up.
    std::atomic<uint64_t> adds{0};
    std::atomic<uint64_t> roomChanges{0};
    std::weak_ptr<KTAVMediaBufferDelegate> target;
    // Changed with target, under mutex: the worker copies target only then.
    uint64_t targetVersion = 0;
    std::atomic<int32_t> delayMsec{0};
    bool stopRequested = false;  // under mutex
    int waitingWriters = 0;      // under mutex
    std::atomic<int64_t> writerTimeouts{0};
    // Each start makes a new generation; a worker of an older one leaves
    // without draining. Changed under mutex.
    std::atomic<uint32_t> generation{0};
    // The current worker runs (from Start until it has left its loop).
    std::atomic<bool> workerActive{false};
    std::atomic<int> workerThreadID{-1};
};

void KTAVThreadedBufferQueue::Shared::RunWorker(uint32_t myGeneration)
{
    const std::string threadName = "TBQ - " + name;
    SetCurrentThreadName(threadName.c_str());
    CNoxThreadMutexLocker lock(mutex);
    if (generation.load() == myGeneration)
        workerThreadID.store(GetCurrentThreadID());
    // The worker's own copy of the target, locked outside the mutex.
    std::weak_ptr<KTAVMediaBufferDelegate> myTarget;
    uint64_t myTargetVersion = ~uint64_t{0};
    while (generation.load() == myGeneration) {
        if (buffers.empty()) {
            // A stop is honoured once everything queued has been delivered.
            if (stopRequested)
                break;
            const uint64_t seen = adds.load(std::memory_order_acquire);
            lock.Unlock();
            const bool added = NoxSpinBriefly([&] {
                return adds.load(std::memory_order_acquire) != seen || generation.load() != myGeneration;
            });
            lock.Lock();
            if (added || !buffers.empty() || stopRequested)
                continue;
            workerWaiting = true;
            wake.Wait(&mutex.mMutex, -1);
            workerWaiting = false;
            continue;
        }
        const int32_t delay = delayMsec.load();
        if (delay > 0) {
            const int64_t age = (HoldBackNow() - buffers.front()->GetTimestamp()).GetMicroseconds();
            if (age / 1000 < delay) {
                // Sleep until the oldest buffer is due, or something changes.
                int64_t waitUs = int64_t(delay) * 1000 - age;
                if (sTestClockInstalled.load(std::memory_order_acquire) && waitUs > kTestClockSliceUs)
                    waitUs = kTestClockSliceUs;
                workerWaiting = true;
                wake.Wait(&mutex.mMutex, (waitUs > 0 ? waitUs : 1) * 1000);
                workerWaiting = false;
                continue;
            }
        }
        // One lock per buffer: taken off the list under it, delivered after it.
        KTAVMediaBufferPtr buffer = std::move(buffers.front());
        buffers.pop_front();
        WakeWriters();
        if (myTargetVersion != targetVersion) {
            myTarget = target;
            myTargetVersion = targetVersion;
        }
        lock.Unlock();
        std::shared_ptr<KTAVMediaBufferDelegate> receiver = myTarget.lock();
        if (receiver)
            (void)receiver->ReceiveMediaBuffer(KTAVUnitPtr(), buffer);
        buffer.reset();
        receiver.reset();
        lock.Lock();
    }
    if (generation.load() == myGeneration) {
        workerThreadID.store(-1);
        workerActive.store(false);
        left.Broadcast();
    }
}

namespace {

struct WorkerLaunch {
    std::shared_ptr<KTAVThreadedBufferQueue::Shared> shared;
    uint32_t generation;
};

int64_t WorkerThreadFunction(void* user)
{
    std::unique_ptr<WorkerLaunch> launch(static_cast<WorkerLaunch*>(user));
    launch->shared->RunWorker(launch->generation);
    return 0;
}

std::string TimeText(const KTAVTimestamp& time)
{
    return time.ToString();
}

double SecondsBetween(const KTAVTimestamp& from, const KTAVTimestamp& to)
{
    return double((to - from).GetMicroseconds()) / 1000000.0;
}

} // namespace

KTAVThreadedBufferQueue::KTAVThreadedBufferQueue(const std::string& name, int flags, int maxBufferCount,
                                                 int bufferSize)
    : mShared(std::make_shared<Shared>(name)),
      mMaxBufferCount(maxBufferCount),
      mBufferSize(bufferSize),
      mPassthrough((flags & kPassthrough) != 0),
      mBlocking((flags & kBlocking) != 0 && (flags & kPassthrough) == 0),
      mPull((flags & kPull) != 0 && (flags & kPassthrough) == 0),
      mQueueFullLog(KTAVDuration::OneMinute(), 1),
      mNotYetAvailableLog(KTAVDuration::OneMinute(), 1),
      mPreservedLog(KTAVDuration::OneMinute() * 2.0, 3),
      mDroppedLog(KTAVDuration::OneMinute() * 2.0, 3)
{
    // Passthrough combined with anything else behaves as passthrough.
    if (mPassthrough && flags != kPassthrough)
        KTAVAssertionFailed();
}

KTAVThreadedBufferQueue::~KTAVThreadedBufferQueue()
{
    Stop();
}

const std::string& KTAVThreadedBufferQueue::GetName() const
{
    return mShared->name;
}

int KTAVThreadedBufferQueue::GetDelayMsec() const
{
    return mShared->delayMsec.load();
}

KTAVResult KTAVThreadedBufferQueue::Start(std::shared_ptr<KTAVMediaBufferDelegate> target)
{
    {
        CNoxThreadMutexLocker lock(mShared->mutex);
        mShared->target = target;
        ++mShared->targetVersion;
    }
    mAborted.store(false);
    if (mPassthrough || mPull)
        return KTAVResult::Ok;
    if (mShared->workerActive.load())
        return KTAVResult::Ok;

    uint32_t generation = 0;
    {
        CNoxThreadMutexLocker lock(mShared->mutex);
        mShared->stopRequested = false;
        generation = ++mShared->generation;
        mShared->workerActive.store(true);
    }
    const std::string threadName = "TBQ - " + mShared->name;
    auto* launch = new WorkerLaunch{mShared, generation};
    if (!mWorker.Start(&WorkerThreadFunction, launch, threadName.c_str())) {
        delete launch;
        mShared->workerActive.store(false);
        return KTAVResult::ErrInsufficientMemory;
    }
    return KTAVResult::Ok;
}

void KTAVThreadedBufferQueue::SetDelayMsec(int milliseconds)
{
    mShared->delayMsec.store(milliseconds);
    CNoxThreadMutexLocker lock(mShared->mutex);
    mShared->wake.Broadcast();
}

void KTAVThreadedBufferQueue::StopWorker()
{
    if (!mShared->workerActive.load()) {
        mWorker.Stop(0, false, false);
        return;
    }
    mWorker.RequestStop();
    {
        CNoxThreadMutexLocker lock(mShared->mutex);
        mShared->stopRequested = true;
        mShared->wake.Broadcast();
    }
    // Stopped from inside a delivery of our own worker: it cannot be waited
    // for here; it leaves as soon as that delivery returns.
    if (mShared->workerThreadID.load() == GetCurrentThreadID()) {
        mShared->AbandonWorker();
        mWorker.Stop(0, false, false);
        return;
    }
    const int64_t deadline = GetMonotonicTimeNs() + int64_t(kWorkerStopTimeoutMs) * 1000000;
    {
        CNoxThreadMutexLocker lock(mShared->mutex);
        while (mShared->workerActive.load()) {
            const int64_t remaining = deadline - GetMonotonicTimeNs();
            if (remaining <= 0)
                break;
            mShared->left.Wait(&mShared->mutex.mMutex, remaining);
        }
    }
    if (mShared->workerActive.load()) {
        // Still busy (writers keep it fed, or a delivery hangs): it drops the
        // rest and ends by itself, touching nothing but the shared state, so
        // this object may go.
        KTAVAssertionFailed();
        mShared->AbandonWorker();
    }
    mWorker.Stop(0, false, false);
}

void KTAVThreadedBufferQueue::Stop()
{
    Abort();
    StopWorker();
    CNoxThreadMutexLocker lock(mShared->mutex);
    mShared->buffers.clear();
    mShared->WakeWriters();
}

void KTAVThreadedBufferQueue::Abort()
{
    if (!mBlocking)
        return;
    mAborted.exchange(true);
    CNoxThreadMutexLocker lock(mShared->mutex);
    mShared->WakeWriters();
}

void KTAVThreadedBufferQueue::Flush()
{
    CNoxThreadMutexLocker lock(mShared->mutex);
    auto& buffers = mShared->buffers;
    if (mPreserveBuffer.load() && !buffers.empty()) {
        KTAVMediaBufferPtr newest = buffers.back();
        buffers.clear();
        buffers.push_back(std::move(newest));
    } else {
        buffers.clear();
    }
    mShared->WakeWriters();
}

void KTAVThreadedBufferQueue::SetMaxBufferCount(int count)
{
    mMaxBufferCount.store(count);
    CNoxThreadMutexLocker lock(mShared->mutex);
    mShared->WakeWriters();
}

int KTAVThreadedBufferQueue::GetMaxBufferCount()
{
    return mMaxBufferCount.load();
}

int KTAVThreadedBufferQueue::EffectiveLimit() const
{
    // A limit below 1 would leave nothing to evict and no room to wait for.
    const int32_t limit = mMaxBufferCount.load();
    return limit < 1 ? 1 : limit;
}

int KTAVThreadedBufferQueue::GetWaitingWriterCount()
{
    CNoxThreadMutexLocker lock(mShared->mutex);
    return mShared->waitingWriters;
}

int64_t KTAVThreadedBufferQueue::GetWriterTimeoutCount() const
{
    return mShared->writerTimeouts.load();
}

int KTAVThreadedBufferQueue::GetBufferCount()
{
    CNoxThreadMutexLocker lock(mShared->mutex);
    return static_cast<int>(mShared->buffers.size());
}

void KTAVThreadedBufferQueue::SetBufferSize(int bytes)
{
    if (bytes < mBufferSize.load()) {
        KTAVAssertionFailed();
        return;
    }
    mBufferSize.store(bytes);
}

int KTAVThreadedBufferQueue::GetBufferSize()
{
    return mBufferSize.load();
}

int KTAVThreadedBufferQueue::GetBufferCountUntil(const KTAVTimestamp& time)
{
    CNoxThreadMutexLocker lock(mShared->mutex);
    int count = 0;
    for (const auto& buffer : mShared->buffers) {
        if (buffer->GetTimestamp() > time)
            break;
        ++count;
    }
    return count;
}

KTAVDuration KTAVThreadedBufferQueue::GetDurationUntil(const KTAVTimestamp& time)
{
    CNoxThreadMutexLocker lock(mShared->mutex);
    if (mShared->buffers.empty())
        return KTAVDuration(-1);
    KTAVDuration total(0);
    for (const auto& buffer : mShared->buffers) {
        if (buffer->GetTimestamp() > time)
            break;
        total += buffer->GetDuration();
    }
    return total;
}

KTAVResult KTAVThreadedBufferQueue::AddBuffer(KTAVMediaBufferPtr buffer)
{
    return AddBuffer(std::move(buffer), true);
}

KTAVResult KTAVThreadedBufferQueue::AddBuffer(KTAVMediaBufferPtr buffer, bool)
{
    if (!buffer) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    if (mPassthrough) {
        mShared->DeliverBuffer(buffer);
        return KTAVResult::Ok;
    }
    return mBlocking ? AddBlocking(buffer) : AddNonBlocking(buffer);
}

std::shared_ptr<KTAVQueueStrategyInterface> KTAVThreadedBufferQueue::LockStrategy()
{
    // Without a strategy an add takes the mutex once.
    if (!mHasStrategy.load())
        return nullptr;
    CNoxThreadMutexLocker lock(mShared->mutex);
    return mStrategy.lock();
}

KTAVResult KTAVThreadedBufferQueue::AddBlocking(KTAVMediaBufferPtr& buffer)
{
    // The writer's longest wait counts from the first time it finds no room.
    int64_t deadline = 0;
    for (;;) {
        if (mAborted.load())
            return KTAVResult::ErrNotInitialized;
        const auto strategy = LockStrategy();
        if (strategy && strategy->CheckBeforeAdd(buffer))
            mShared->DeliverBuffer(buffer);

        CNoxThreadMutexLocker lock(mShared->mutex);
        // Seen again under the mutex, so that an abort's wake-up is not missed.
        if (mAborted.load())
            return KTAVResult::ErrNotInitialized;
        if (static_cast<int>(mShared->buffers.size()) < EffectiveLimit()) {
            const KTAVMediaBufferPtr added = strategy ? buffer : nullptr;
            mShared->buffers.push_back(std::move(buffer));
            mShared->WakeWorker();
            if (strategy && strategy->CheckAfterAdd(added))
                mShared->DeliverBuffer(added);
            return KTAVResult::Ok;
        }
        if (deadline == 0) {
            deadline = GetMonotonicTimeNs() + kBlockingWaitNs;
            // The first time full: room made within a moment needs no sleep.
            const uint64_t seen = mShared->roomChanges.load(std::memory_order_acquire);
            lock.Unlock();
            const bool changed = NoxSpinBriefly([&] {
                return mShared->roomChanges.load(std::memory_order_acquire) != seen || mAborted.load();
            });
            if (changed)
                continue;
            lock.Lock();
            if (mAborted.load())
                return KTAVResult::ErrNotInitialized;
            if (static_cast<int>(mShared->buffers.size()) < EffectiveLimit())
                continue;
        }
        const int64_t remaining = deadline - GetMonotonicTimeNs();
        if (remaining <= 0)
            return KTAVResult::ErrInsufficientMemory;
        ++mShared->waitingWriters;
        const bool woken = mShared->room.Wait(&mShared->mutex.mMutex, remaining);
        --mShared->waitingWriters;
        if (!woken)
            mShared->writerTimeouts.fetch_add(1);
    }
}

KTAVResult KTAVThreadedBufferQueue::AddNonBlocking(KTAVMediaBufferPtr& buffer)
{
    // An evicted buffer is released after the mutex.
    KTAVMediaBufferPtr evicted;
    CNoxThreadMutexLocker lock(mShared->mutex);
    const auto strategy = mStrategy.lock();
    if (strategy && strategy->CheckBeforeAdd(buffer))
        mShared->DeliverBuffer(buffer);

    auto& buffers = mShared->buffers;
    const KTAVMediaBufferPtr added = strategy ? buffer : nullptr;
    if (static_cast<int>(buffers.size()) < EffectiveLimit()) {
        buffers.push_back(std::move(buffer));
    } else {
        // Full: one queued buffer, chosen at random, makes room for the new
        // one; the generator is seeded with the time in whole seconds.
        std::srand(static_cast<unsigned>(std::time(nullptr)));
        const auto index = static_cast<size_t>(std::rand()) % buffers.size();
        evicted = buffers.TakeAt(index);
        buffers.push_back(std::move(buffer));
        mQueueFullLog.Print(__func__, "Queue is full (max. %d) <%s>", GetMaxBufferCount(), mShared->name.c_str());
    }
    mShared->WakeWorker();

    if (strategy && strategy->CheckAfterAdd(added))
        mShared->DeliverBuffer(added);
    return KTAVResult::Ok;
}

KTAVResult KTAVThreadedBufferQueue::PullBuffer(const KTAVTimestamp& time, KTAVMediaBufferPtr* out, bool remove)
{
    if (out == nullptr)
        return KTAVResult::ErrNullPointer;
    if (!mPull)
        KTAVAssertionFailed();

    CNoxThreadMutexLocker lock(mShared->mutex);
    auto& buffers = mShared->buffers;
    if (buffers.empty())
        return KTAVResult::ErrNoData;
    const KTAVMediaBufferPtr& oldest = buffers.front();
    if (time.GetMicroseconds() >= 0 && oldest->GetTimestamp() > time) {
        mNotYetAvailableLog.Print(__func__, "Requested frames not yet available (requested: %s - oldest: %s, TBQ size: %d) <%s>",
                                  TimeText(time).c_str(), TimeText(oldest->GetTimestamp()).c_str(),
                                  static_cast<int>(buffers.size()), mShared->name.c_str());
        return KTAVResult::ErrNoData;
    }
    *out = oldest;
    if (remove) {
        buffers.pop_front();
        mShared->WakeWriters();
    }
    return KTAVResult::Ok;
}

KTAVResult KTAVThreadedBufferQueue::PullVideoBuffer(const KTAVTimestamp& time, KTAVVideoBufferPtr* out)
{
    if (out == nullptr)
        return KTAVResult::ErrNullPointer;
    KTAVMediaBufferPtr buffer;
    KTAVResult result = PullBuffer(time, &buffer, true);
    if (!result.Succeeded())
        return result;
    // A buffer of another kind has left the queue all the same.
    *out = std::dynamic_pointer_cast<KTAVVideoBuffer>(buffer);
    return *out ? result : KTAVResult(KTAVResult::ErrInvalidCast);
}

KTAVResult KTAVThreadedBufferQueue::PullAudioBufferForDuration(const KTAVTimestamp& time, KTAVAudioBufferPtr* out,
                                                               const KTAVDuration& duration)
{
    if (out == nullptr)
        return KTAVResult::ErrNullPointer;
    CNoxThreadMutexLocker lock(mShared->mutex);
    if (mShared->buffers.empty())
        return KTAVResult::ErrNoData;
    if (mShared->buffers.front()->GetDuration() != duration) {
        KTAVAssertionFailed();
        return KTAVResult::ErrInsufficientMemory;
    }
    KTAVMediaBufferPtr buffer;
    KTAVResult result = PullBuffer(time, &buffer, true);
    if (!result.Succeeded())
        return result;
    *out = std::dynamic_pointer_cast<KTAVAudioBuffer>(buffer);
    return *out ? result : KTAVResult(KTAVResult::ErrInvalidCast);
}

KTAVResult KTAVThreadedBufferQueue::PullAudioBuffer(const KTAVTimestamp&, KTAVAudioBufferPtr*, int64_t)
{
    return KTAVResult::ErrNotImplemented;
}

KTAVResult KTAVThreadedBufferQueue::DropBuffersBefore(const KTAVTimestamp& time)
{
    CNoxThreadMutexLocker lock(mShared->mutex);
    auto& buffers = mShared->buffers;
    if (buffers.empty())
        return KTAVResult::OkNoDataChanged;

    const KTAVTimestamp first = buffers.front()->GetTimestamp();
    const bool preserve = mPreserveBuffer.load();
    int dropped = 0;
    while (!buffers.empty()) {
        const KTAVMediaBufferPtr& oldest = buffers.front();
        if (oldest->GetTimestamp() + oldest->GetDuration() >= time)
            break;
        if (preserve && buffers.size() == 1) {
            // The last buffer stays, restamped: every holder sees the new time.
            oldest->SetTimestamp(time);
            mPreservedLog.Print(__func__, "Preserved last buffer with old timestamp: (first %s cur %s -> diff %.3f sec) <%s>",
                                TimeText(first).c_str(), TimeText(time).c_str(), SecondsBetween(first, time),
                                mShared->name.c_str());
            break;
        }
        buffers.pop_front();
        ++dropped;
    }
    if (dropped > 0)
        mShared->WakeWriters();
    if (!preserve && buffers.empty()) {
        mPreservedLog.Print(__func__, "Queue is empty after dropping old frames (first %s cur %s -> diff %.3f sec) <%s>",
                            TimeText(first).c_str(), TimeText(time).c_str(), SecondsBetween(first, time),
                            mShared->name.c_str());
    }
    if (dropped == 0)
        return KTAVResult::OkNoDataChanged;
    mDroppedLog.Print(__func__, "Dropped %d frames (first %s cur %s -> diff %.3f sec) <%s>", dropped,
                      TimeText(first).c_str(), TimeText(time).c_str(), SecondsBetween(first, time),
                      mShared->name.c_str());
    return KTAVResult::Ok;
}

KTAVResult KTAVThreadedBufferQueue::ReservedOperation(const KTAVTimestamp&, int64_t)
{
    return KTAVResult::ErrNotImplemented;
}

KTAVResult KTAVThreadedBufferQueue::GetStatistics(KTAVQueueStatistics* statistics)
{
    if (statistics == nullptr) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    return KTAVResult::Ok;
}

void KTAVThreadedBufferQueue::SetDelegate(std::shared_ptr<KTAVMediaBufferDelegate> delegate)
{
    CNoxThreadMutexLocker lock(mShared->mutex);
    mDelegate = delegate;
}

void KTAVThreadedBufferQueue::SetQueueStrategy(std::shared_ptr<KTAVQueueStrategyInterface> strategy)
{
    CNoxThreadMutexLocker lock(mShared->mutex);
    mHasStrategy.store(strategy != nullptr);
    mStrategy = strategy;
}

void KTAVThreadedBufferQueue::SetVerboseLogging(bool verbose)
{
    // The dropped-frames message stays throttled.
    mQueueFullLog.SetForced(verbose);
    mNotYetAvailableLog.SetForced(verbose);
    mPreservedLog.SetForced(verbose);
}

void KTAVThreadedBufferQueue::SetPreserveBuffer(bool preserve)
{
    mPreserveBuffer.store(preserve);
}
