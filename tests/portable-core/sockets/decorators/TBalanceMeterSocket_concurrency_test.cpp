// Meters on several threads booking into one account.

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "portable-core/sockets/decorators/TBalanceMeterSocket.h"
#include "tests/portable-core/sockets/decorators/ShapeFixtures.h"

using namespace shape_fixtures;

namespace {

// A locked queue of 4-byte frames with a push face and a pull face. A read
// waits until frames are there or the queue is closed, then takes what there is.
struct CFrameQueue {
    void Put(const int32_t* frames, Int64 n)
    {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mFrames.insert(mFrames.end(), frames, frames + n);
        }
        mChanged.notify_all();
    }
    Int64 Take(int32_t* out, Int64 most)
    {
        std::unique_lock<std::mutex> lock(mMutex);
        mChanged.wait(lock, [&] { return !mFrames.empty() || mClosed; });
        const Int64 n = std::min<Int64>(most, static_cast<Int64>(mFrames.size()));
        std::copy(mFrames.begin(), mFrames.begin() + n, out);
        mFrames.erase(mFrames.begin(), mFrames.begin() + n);
        return n;
    }
    void Close()
    {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mClosed = true;
        }
        mChanged.notify_all();
    }

    std::mutex mMutex;
    std::condition_variable mChanged;
    std::deque<int32_t> mFrames;
    bool mClosed = false;
};

class CQueueWriter : public CDataPushSocket {
public:
    explicit CQueueWriter(CFrameQueue& queue) : mQueue(queue) { static_cast<CDataTraits&>(*this) = PlainTraits(4); }

protected:
    Int64 DoWrite(const CSocketWriteRequest& request) override
    {
        mQueue.Put(static_cast<const int32_t*>(request.mBuffer.mData), request.mRequested);
        request.SetResult(0, request.mRequested, false);
        return request.Finish();
    }
    CFrameQueue& mQueue;
};

class CQueueReader : public CDataPullSocket {
public:
    explicit CQueueReader(CFrameQueue& queue) : mQueue(queue) { static_cast<CDataTraits&>(*this) = PlainTraits(4); }

protected:
    Int64 DoRead(const CSocketReadRequest& request) override
    {
        const Int64 n = mQueue.Take(static_cast<int32_t*>(request.mBuffer.mData), request.mRequested);
        request.SetResult(0, n, false);
        return request.Finish();
    }
    CFrameQueue& mQueue;
};

using PushMeter = TBalanceMeterSocket<CDataForwardPushSocket>;
using PullMeter = TBalanceMeterSocket<CDataForwardPullSocket>;

TEST(BalanceMeterConcurrency, FourThreadsAroundABufferLeaveWrittenLessRead)
{
    CFrameQueue queue;
    CCountedPtr<CAtomicBalanceAccount> account(new CAtomicBalanceAccount);
    CCountedPtr<CDataPushSocket> writerFace(new CQueueWriter(queue));
    CCountedPtr<CDataPullSocket> readerFace(new CQueueReader(queue));
    constexpr Int64 kBlocks = 2000;
    std::atomic<Int64> written{0};
    std::atomic<Int64> read{0};

    auto writer = [&](Int64 block) {
        PushMeter meter(writerFace, account, 0, 1, 0);
        std::vector<int32_t> frames(block, 1);
        for (Int64 i = 0; i < kBlocks; ++i) {
            CSocketWriteRequest request(kSequential, block, FramesAt(frames.data()));
            written += meter.Write(request);
        }
    };
    auto reader = [&] {
        PullMeter meter(readerFace, account, 0, -1, 0);
        std::vector<int32_t> frames(16);
        for (;;) {
            CSocketReadRequest request(kSequential, 16, FramesAt(frames.data()));
            const Int64 n = meter.Read(request);
            if (n <= 0)
                break;  // closed and drained
            read += n;
        }
    };

    std::thread readers[] = {std::thread(reader), std::thread(reader)};
    std::thread writers[] = {std::thread(writer, 3), std::thread(writer, 7)};
    for (auto& t : writers)
        t.join();
    EXPECT_EQ(written.load(), kBlocks * 10);
    queue.Close();  // taken without holding anything the readers wait for
    for (auto& t : readers)
        t.join();
    EXPECT_EQ(read.load(), written.load());
    EXPECT_EQ(account->GetBalance(), written.load() - read.load());
}

TEST(BalanceMeterConcurrency, DepositsAndWithdrawalsOnFourThreadsKeepTheAccountWhole)
{
    CAtomicBalanceAccount account;
    constexpr int32_t kPositions = 20000;
    std::atomic<int64_t> deposited{0};
    std::atomic<int64_t> taken{0};
    auto depositor = [&](int32_t first) {
        for (int32_t p = first; p <= kPositions; p += 2) {
            account.Deposit(p, 3);
            deposited += 3;
        }
    };
    auto withdrawer = [&](int32_t step) {
        for (int32_t p = step; p <= kPositions; p += step)
            taken += account.Withdraw(p);
    };
    std::thread threads[] = {std::thread(depositor, 1), std::thread(depositor, 2), std::thread(withdrawer, 3),
                             std::thread(withdrawer, 5)};
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(deposited.load(), 3 * kPositions);
    EXPECT_EQ(account.GetBalance(), -taken.load()) << "only withdrawals leave the balance";
    EXPECT_EQ(account.GetPending(), deposited.load() - taken.load()) << "nothing is lost or made up";
    EXPECT_EQ(account.GetDepositPosition(), kPositions);
    EXPECT_EQ(account.GetWithdrawalPosition(), kPositions);
}

} // namespace
