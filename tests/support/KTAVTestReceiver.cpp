/*
 * Collects deliveries from several threads and lets a test wait for them. ReceiveMediaBuffer notes
 * the sender and goes on to Record, which stores the buffer with details of the calling thread,
 * wakes the waiters and returns the answer chosen through SetResult. One mutex guards the
 * deliveries, the senders and that answer.
 */
#include "tests/support/KTAVTestReceiver.h"

#include "portable-core/threads/NoxThreadFunctions.h"
#include "tests/support/KTAVTestMediaBuffer.h"

KTAVTestReceiver::KTAVTestReceiver(const std::string& name)
    : mName(name)
{
}

KTAVResult KTAVTestReceiver::ReceiveMediaBuffer(const KTAVUnitPtr& sender, const KTAVMediaBufferPtr& buffer)
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // The lock is released before Record, which takes the same mutex. With several threads the
        // senders may therefore stand in another order than the deliveries, and direct calls to
        // Record add no sender at all.
        mSenders.push_back(sender);
    }
    return Record(buffer, -1);
}

KTAVResult KTAVTestReceiver::Record(const KTAVMediaBufferPtr& buffer, int pinIndex)
{
    char threadName[64] = {};
    GetCurrentThreadName(threadName, sizeof(threadName));
    Delivery delivery{buffer, KTAVTestMediaBuffer::SerialOf(buffer), pinIndex, threadName, GetCurrentThreadID()};
    KTAVResult result = KTAVResult::Ok;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mDeliveries.push_back(std::move(delivery));
        // Read under the same lock as the push, so a new answer applies to deliveries stored after
        // SetResult.
        result = mResult;
    }
    mArrived.notify_all();
    return result;
}

void KTAVTestReceiver::SetResult(KTAVResult result)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mResult = result;
}

bool KTAVTestReceiver::WaitFor(size_t count, std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(mMutex);
    // The count covers everything since the last Clear, so buffers that came before the wait count
    // too.
    return mArrived.wait_for(lock, timeout, [&] { return mDeliveries.size() >= count; });
}

size_t KTAVTestReceiver::Count()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mDeliveries.size();
}

std::vector<KTAVTestReceiver::Delivery> KTAVTestReceiver::Deliveries()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mDeliveries;
}

std::vector<int64_t> KTAVTestReceiver::Serials()
{
    std::lock_guard<std::mutex> lock(mMutex);
    std::vector<int64_t> serials;
    serials.reserve(mDeliveries.size());
    for (const auto& delivery : mDeliveries)
        serials.push_back(delivery.serial);
    return serials;
}

std::vector<KTAVUnitPtr> KTAVTestReceiver::Senders()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mSenders;
}

void KTAVTestReceiver::Clear()
{
    // The buffers and senders are released after the lock: a sender's last
    // reference may go with them, and its teardown takes its own locks,
    // which it holds while it delivers here.
    std::vector<Delivery> deliveries;
    std::vector<KTAVUnitPtr> senders;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        deliveries.swap(mDeliveries);
        senders.swap(mSenders);
    }
}
