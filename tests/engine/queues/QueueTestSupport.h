/*
 * Makes video and audio buffers with chosen times, records what a queue delivers and lets a test
 * answer the queue's strategy questions. A test gets buffers from TestVideoBuffer::Make or
 * MakeAudio, feeds them to a queue that delivers to a RecordingReceiver, blocks in WaitFor and
 * then reads Deliveries. The receiver and ScriptedStrategy each guard their state with a mutex,
 * because the queue may call them on another thread than the test's.
 */
#pragma once

// Buffers and receivers for driving the pin queues in tests.

#include "engine/buffers/KTAVAudioBuffer.h"
#include "engine/buffers/KTAVAudioFormat.h"
#include "engine/buffers/KTAVVideoBuffer.h"
#include "engine/manager/KTAVManager.h"
#include "engine/queues/KTAVMediaBufferDelegate.h"
#include "engine/queues/KTAVQueueStrategyInterface.h"
#include "portable-core/threads/NoxThreadFunctions.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace queuetest {

// Microseconds in a millisecond: 20 * kMs is 20 ms in the unit that Make and MakeAudio take.
constexpr int64_t kMs = 1000;

// A video buffer without storage, stamped with a time and a duration in
// microseconds.
class TestVideoBuffer : public KTAVVideoBuffer {
public:
    static std::shared_ptr<TestVideoBuffer> Make(int64_t timestampUs, int64_t durationUs = 0,
                                                 const std::string& name = "test video")
    {
        // The constructor is private, which std::make_shared cannot reach, hence the plain new.
        std::shared_ptr<TestVideoBuffer> buffer(new TestVideoBuffer(name));
        buffer->SetTimestamp(KTAVTimestamp(timestampUs));
        buffer->SetDuration(KTAVDuration(durationUs));
        return buffer;
    }

private:
    explicit TestVideoBuffer(const std::string& name) : KTAVVideoBuffer(name) {}
};

inline void EnsureRamPool()
{
    if (!KTAVManager::GetInstance()->GetMemoryPoolRAM())
        KTAVManager::GetInstance()->CreateMemoryPoolRAM();
}

inline KTAVAudioFormat StereoFloat48k()
{
    return KTAVAudioFormat(48000, 2, KTAVAudioSampleTypeFloat, 3);
}

// An audio buffer of the given bytes in RAM, every byte set to fill.
inline KTAVAudioBufferPtr MakeAudio(int64_t timestampUs, int64_t durationUs, const KTAVAudioFormat& format,
                                    int64_t bytes, uint8_t fill = 0x5A)
{
    EnsureRamPool();
    // bytes must not be negative: the cast would turn -1 into a huge size.
    std::vector<uint8_t> source(static_cast<size_t>(bytes), fill);
    KTAVAudioBufferPtr buffer = KTAVAudioBuffer::GetAudioBuffer("test audio", bytes, format, source.data(), bytes);
    // A failed allocation goes back to the caller as null, without stamps.
    if (buffer) {
        buffer->SetTimestamp(KTAVTimestamp(timestampUs));
        buffer->SetDuration(KTAVDuration(durationUs));
    }
    return buffer;
}

// Collects what a queue delivers, with the delivering thread's name and the
// engine time of arrival; optionally runs a hook on each delivery.
class RecordingReceiver : public KTAVMediaBufferDelegate {
public:
    struct Delivery {
        KTAVMediaBufferPtr buffer;
        std::string threadName;
        int threadID;
        KTAVTimestamp arrival;
    };

    KTAVResult ReceiveMediaBuffer(const KTAVUnitPtr&, const KTAVMediaBufferPtr& buffer) override
    {
        char name[64] = {};
        GetCurrentThreadName(name, sizeof(name));
        Delivery delivery{buffer, name, GetCurrentThreadID(), KTAVTimestamp::Now()};
        std::function<void(const KTAVMediaBufferPtr&)> hook;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mDeliveries.push_back(delivery);
            // The hook is copied under the lock and run after it is released, so it may call
            // Count, Deliveries or SetHook without a deadlock. Its own delivery is already
            // recorded by then.
            hook = mHook;
        }
        mChanged.notify_all();
        if (hook)
            hook(buffer);
        return KTAVResult::Ok;
    }
    std::string GetDelegateName() override { return "recording receiver"; }

    void SetHook(std::function<void(const KTAVMediaBufferPtr&)> hook)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mHook = std::move(hook);
    }

    // True when at least count deliveries arrived within the timeout.
    bool WaitFor(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(20))
    {
        std::unique_lock<std::mutex> lock(mMutex);
        // The predicate is tested before waiting, so deliveries that came earlier count too. Extra
        // ones do no harm: WaitFor(3) is true with five recorded.
        return mChanged.wait_for(lock, timeout, [&] { return mDeliveries.size() >= count; });
    }

    std::vector<Delivery> Deliveries()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mDeliveries;
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mDeliveries.size();
    }

private:
    std::mutex mMutex;
    std::condition_variable mChanged;
    std::vector<Delivery> mDeliveries;
    std::function<void(const KTAVMediaBufferPtr&)> mHook;
};

// A strategy whose answers the test chooses, counting its questions.
class ScriptedStrategy : public KTAVQueueStrategyInterface {
public:
    bool CheckBeforeAdd(KTAVMediaBufferPtr buffer) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // The question is counted even when no function is set, in which case the answer is false.
        // The lock is held while the test's function runs, so that function must not lock mMutex
        // itself.
        ++mBeforeCount;
        return mBefore && mBefore(buffer);
    }
    bool CheckAfterAdd(KTAVMediaBufferPtr buffer) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        ++mAfterCount;
        return mAfter && mAfter(buffer);
    }

    // Public so that a test can take it when it swaps a function or reads a count while the queue
    // is running.
    std::mutex mMutex;
    std::function<bool(const KTAVMediaBufferPtr&)> mBefore;
    std::function<bool(const KTAVMediaBufferPtr&)> mAfter;
    int mBeforeCount = 0;
    int mAfterCount = 0;
};

} // namespace queuetest
