/*
 * Runs KTAVThreadedBufferQueue against real threads, with its own worker, blocking writers and a
 * pulling consumer, and checks what each side sees when they meet. Tests reach a known state
 * first, by waiting on a RecordingReceiver, on the count of waiting writers or on a DeliveryGate,
 * and then take the one step under test, so that the outcome does not hang on thread timing.
 * FillTwo and StartWaitingWriter work as a pair: the first fills a queue that nothing drains, the
 * second parks a writer on it. Elapsed times are checked against lower bounds, while prompt
 * wake-ups are shown by a writer timeout count that stays 0.
 */
#include "engine/queues/KTAVThreadedBufferQueue.h"

#include "portable-core/time/NoxMonotonicClock.h"
#include "tests/engine/queues/QueueTestSupport.h"
#include "tests/support/TestWaitUntil.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

using namespace queuetest;
using namespace std::chrono_literals;

// The count is the limit that these tests reach. Several of them lower it with SetMaxBufferCount
// so that a handful of buffers fills the queue.
constexpr int kPinCountLimit = 120;
// This is 1 << 30, the byte size that the spin tests pass as well.
constexpr int kPinByteSize = 1073741824;

// The values are bit sets: 10 is Threaded (2) plus 8 and 12 is Pull (4) plus 8, so 8 is the bit
// that makes a queue blocking. The enum is unscoped, so its values convert to the int that the
// constructor takes.
enum Flags { Threaded = 2, Pull = 4, ThreadedBlocking = 10, PullBlocking = 12 };

// Whole milliseconds, rounded down: 4999.9 ms reads as 4999. A check for at least 5000 therefore
// cannot pass early through rounding.
int64_t ElapsedMsSince(int64_t startNs)
{
    return (GetMonotonicTimeNs() - startNs) / 1000000;
}

// CPU time consumed so far by the thread behind a pthread handle.
int64_t ThreadCpuNs(pthread_t thread)
{
    // The handle must belong to a thread that still runs, so callers read the clock before they
    // stop the queue.
    clockid_t clock;
    if (pthread_getcpuclockid(thread, &clock) != 0)
        return -1;
    timespec spent{};
    clock_gettime(clock, &spent);
    // Seconds are widened before the multiplication, because 3 s is already 3000000000 ns, more
    // than 32 bits hold with a sign. A spent time of 2 s and 5 ns gives 2000000005.
    return int64_t(spent.tv_sec) * 1000000000 + spent.tv_nsec;
}

// Fills a blocking queue to its limit of two buffers.
void FillTwo(KTAVThreadedBufferQueue& queue)
{
    // This relies on nothing taking buffers out: the queue must be in a pull mode that no one
    // pulls from, or threaded but not started. A third AddBuffer then has to wait. A failed ASSERT
    // here leaves just this helper, and the calling test goes on.
    queue.SetMaxBufferCount(2);
    ASSERT_EQ(queue.AddBuffer(TestVideoBuffer::Make(1)).GetCode(), KTAVResult::Ok);
    ASSERT_EQ(queue.AddBuffer(TestVideoBuffer::Make(2)).GetCode(), KTAVResult::Ok);
}

// Stamps 0 to 24 are added in turn, so the stamp of a delivery has to equal its index. A lost,
// doubled or swapped buffer shifts the comparison.
TEST(ThreadedBufferQueueWorker, DeliversInOrderOnItsNamedThread)
{
    auto receiver = std::make_shared<RecordingReceiver>();
    KTAVThreadedBufferQueue queue("Sink-In 0", Threaded, kPinCountLimit, kPinByteSize);
    ASSERT_EQ(queue.Start(receiver).GetCode(), KTAVResult::Ok);
    for (int64_t t = 0; t < 25; ++t)
        ASSERT_EQ(queue.AddBuffer(TestVideoBuffer::Make(t)).GetCode(), KTAVResult::Ok);
    // The wait comes before the deliveries are read, since AddBuffer on a threaded queue may
    // return before the worker has passed the buffer on.
    ASSERT_TRUE(receiver->WaitFor(25));

    const auto deliveries = receiver->Deliveries();
    for (size_t i = 0; i < deliveries.size(); ++i) {
        EXPECT_EQ(deliveries[i].buffer->GetTimestamp().GetMicroseconds(), int64_t(i));
        // The kernel keeps the first 15 bytes of "TBQ - Sink-In 0".
        EXPECT_EQ(deliveries[i].threadName, std::string("TBQ - Sink-In 0").substr(0, 15));
        // AddBuffer ran on this thread, so a delivery made inside that call would carry this
        // thread's ID.
        EXPECT_NE(deliveries[i].threadID, GetCurrentThreadID());
    }
    queue.Stop();
    EXPECT_EQ(queue.GetBufferCount(), 0);
}

// Measures the worker's own CPU clock rather than wall time, because a worker that spins until the
// due time would deliver at the same moment as one that sleeps.
TEST(ThreadedBufferQueueWorker, DelayedDeliveryWaitsWithoutSpinning)
{
    auto receiver = std::make_shared<RecordingReceiver>();
    std::promise<pthread_t> workerThread;
    // The hook runs for both buffers, but a promise can be set just once and a second set_value
    // would throw, hence call_once. The flag sits behind a shared_ptr because a once_flag cannot
    // be copied, which would make the lambda uncopyable too.
    receiver->SetHook([&, once = std::make_shared<std::once_flag>()](const KTAVMediaBufferPtr&) {
        std::call_once(*once, [&] { workerThread.set_value(pthread_self()); });
    });
    KTAVThreadedBufferQueue queue("delay", Threaded, kPinCountLimit, kPinByteSize);
    // A buffer is due at its stamp plus this delay. The first one is stamped a second in the past,
    // so it has been due for about 750 ms when it is added and goes out without a wait.
    queue.SetDelayMsec(250);
    ASSERT_EQ(queue.Start(receiver).GetCode(), KTAVResult::Ok);

    // Learn the worker's thread from a first, long overdue buffer.
    queue.AddBuffer(TestVideoBuffer::Make((KTAVTimestamp::Now() - KTAVDuration::OneSecond()).GetMicroseconds()));
    auto future = workerThread.get_future();
    ASSERT_EQ(future.wait_for(20s), std::future_status::ready);
    const pthread_t worker = future.get();

    const KTAVTimestamp stamp = KTAVTimestamp::Now();
    queue.AddBuffer(TestVideoBuffer::Make(stamp.GetMicroseconds()));
    // The baseline is read after the first delivery has revealed the thread, so the work of
    // starting the worker is largely left out of the measured span.
    const int64_t cpuBefore = ThreadCpuNs(worker);
    ASSERT_TRUE(receiver->WaitFor(2));
    const auto deliveries = receiver->Deliveries();
    // The delay counts from the buffer's stamp and not from the call to AddBuffer, so arrival is
    // compared with the stamp. There is no upper bound, as a loaded machine may deliver later.
    EXPECT_GE((deliveries[1].arrival - stamp).GetMicroseconds(), 250 * kMs);

    // While it waited for the due time, and now while idle, the worker
    // spends next to no CPU (a spinning one would burn the whole wait).
    std::this_thread::sleep_for(300ms);
    const int64_t cpuSpent = ThreadCpuNs(worker) - cpuBefore;
    // The limit is 60 ms of CPU time over a span of at least 550 ms, made of the 250 ms delay and
    // the 300 ms of idling. It leaves room for the delivery itself and still fails a worker that
    // polls without rest.
    EXPECT_LT(cpuSpent, 60 * 1000000) << "worker CPU ns: " << cpuSpent;
    queue.Stop();
}

// With a delay of ten minutes the worker goes to sleep until a far due time. The short failed wait
// shows that the buffer is being held back, and the new delay of 0 makes it due at once. A worker
// that slept on to the old due time would not deliver within the second wait.
TEST(ThreadedBufferQueueWorker, ChangingTheDelayWakesTheWorker)
{
    auto receiver = std::make_shared<RecordingReceiver>();
    KTAVThreadedBufferQueue queue("redelay", Threaded, kPinCountLimit, kPinByteSize);
    queue.SetDelayMsec(600000);
    queue.Start(receiver);
    queue.AddBuffer(TestVideoBuffer::Make(KTAVTimestamp::Now().GetMicroseconds()));
    EXPECT_FALSE(receiver->WaitFor(1, 100ms));
    queue.SetDelayMsec(0);
    EXPECT_TRUE(receiver->WaitFor(1));
    queue.Stop();
}

// Each round ends in Abort and Stop, and the next Start has to undo both: a blocking queue that
// stayed aborted would refuse the next AddBuffer.
TEST(ThreadedBufferQueueWorker, RestartsAfterStop)
{
    auto receiver = std::make_shared<RecordingReceiver>();
    KTAVThreadedBufferQueue queue("restart", ThreadedBlocking, kPinCountLimit, kPinByteSize);
    for (int round = 1; round <= 3; ++round) {
        ASSERT_EQ(queue.Start(receiver).GetCode(), KTAVResult::Ok);
        ASSERT_EQ(queue.AddBuffer(TestVideoBuffer::Make(round)).GetCode(), KTAVResult::Ok);
        // The receiver is shared by the rounds, so its count adds up: round 2 waits for 2
        // deliveries and round 3 for 3.
        ASSERT_TRUE(receiver->WaitFor(size_t(round)));
        queue.Abort();
        queue.Stop();
    }
}

// Starts a writer on a full blocking queue and returns once it waits for room.
std::future<KTAVResult> StartWaitingWriter(KTAVThreadedBufferQueue& queue)
{
    // The task holds the queue by reference, and the destructor of a future from std::async waits
    // for its task. Callers therefore declare the queue before the writer, so that the future is
    // destroyed first and the queue is still there when the task ends.
    auto writer = std::async(std::launch::async, [&queue] { return queue.AddBuffer(TestVideoBuffer::Make(3)); });
    // Without this wait the caller's next step could run before the writer had reached AddBuffer.
    // An Abort would then refuse a writer that had never waited, and the wake-up would go
    // untested.
    EXPECT_TRUE(TestWaitUntil([&] { return queue.GetWaitingWriterCount() == 1; }));
    return writer;
}

// Both blocking modes are tried. The threaded one is never started, so no worker empties it and
// the third buffer finds it full just as in the pull mode.
TEST(ThreadedBufferQueueBlocking, AbortEndsAWaitingWriterPromptly)
{
    for (const int flags : {int(ThreadedBlocking), int(PullBlocking)}) {
        KTAVThreadedBufferQueue queue("abort", flags, kPinCountLimit, kPinByteSize);
        FillTwo(queue);
        auto writer = StartWaitingWriter(queue);
        queue.Abort();
        // The 60 s are only there to fail the test instead of hanging it. Promptness is judged by
        // the timeout count below, which does not depend on how busy the machine is.
        ASSERT_EQ(writer.wait_for(60s), std::future_status::ready);
        EXPECT_EQ(writer.get().GetCode(), KTAVResult::ErrNotInitialized);
        // Woken, not left to wait out its 5 s.
        EXPECT_EQ(queue.GetWriterTimeoutCount(), 0);
        EXPECT_EQ(queue.GetWaitingWriterCount(), 0);
        // Buffer 3 was refused and not queued, while the two buffers queued earlier survive the
        // Abort.
        EXPECT_EQ(queue.GetBufferCount(), 2);
        queue.Stop();
    }
}

// Here Stop follows Abort at once, without waiting for the writer to leave AddBuffer, so the two
// may overlap inside the queue. The writer must still come back with the abort code and not with a
// timeout.
TEST(ThreadedBufferQueueBlocking, ReleaseLikeAPinEndsAWaitingWriter)
{
    KTAVThreadedBufferQueue queue("release", PullBlocking, kPinCountLimit, kPinByteSize);
    FillTwo(queue);
    auto writer = StartWaitingWriter(queue);
    queue.Abort();
    queue.Stop();
    ASSERT_EQ(writer.wait_for(60s), std::future_status::ready);
    EXPECT_EQ(writer.get().GetCode(), KTAVResult::ErrNotInitialized);
    EXPECT_EQ(queue.GetWriterTimeoutCount(), 0);
}

// The other side of the wake-up tests: nobody makes room, so the writer has to wait its full time,
// report ErrInsufficientMemory and leave the two queued buffers as they were. The test takes five
// seconds of real time.
TEST(ThreadedBufferQueueBlocking, FullQueueGivesUpAfterFiveSeconds)
{
    KTAVThreadedBufferQueue queue("timeout", PullBlocking, kPinCountLimit, kPinByteSize);
    FillTwo(queue);
    const int64_t start = GetMonotonicTimeNs();
    EXPECT_EQ(queue.AddBuffer(TestVideoBuffer::Make(3)).GetCode(), KTAVResult::ErrInsufficientMemory);
    EXPECT_GE(ElapsedMsSince(start), 5000);
    EXPECT_GE(queue.GetWriterTimeoutCount(), 1);
    EXPECT_EQ(queue.GetBufferCount(), 2);
}

// Four calls can make room in a full queue, and each must wake the writer itself. If one of them
// forgot to, the writer would sit out its wait and show up in the timeout count.
TEST(ThreadedBufferQueueBlocking, AWaitingWriterIsWokenByEveryWayOfMakingRoom)
{
    struct Case {
        const char* name;
        std::function<void(KTAVThreadedBufferQueue&)> makeRoom;
        int countAfter; // the buffers queued once the writer has added its own
    };
    // The counts follow from what each call leaves of the two queued buffers, plus the writer's
    // own. The pull takes one (1 + 1 = 2), the drop and the flush take both (0 + 1 = 1), and the
    // larger limit takes none (2 + 1 = 3).
    const Case cases[] = {
        {"pull", [](KTAVThreadedBufferQueue& q) {
             KTAVMediaBufferPtr out;
             ASSERT_TRUE(q.PullBuffer(KTAVTimestamp(-1), &out, true).Succeeded());
         }, 2},
        {"drop", [](KTAVThreadedBufferQueue& q) {
             ASSERT_EQ(q.DropBuffersBefore(KTAVTimestamp(100)).GetCode(), KTAVResult::Ok);
         }, 1},
        {"flush", [](KTAVThreadedBufferQueue& q) { q.Flush(); }, 1},
        {"larger limit", [](KTAVThreadedBufferQueue& q) { q.SetMaxBufferCount(3); }, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KTAVThreadedBufferQueue queue("room", PullBlocking, kPinCountLimit, kPinByteSize);
        FillTwo(queue);
        auto writer = StartWaitingWriter(queue);
        c.makeRoom(queue);
        ASSERT_EQ(writer.wait_for(60s), std::future_status::ready);
        EXPECT_EQ(writer.get().GetCode(), KTAVResult::Ok);
        // Woken by the room made, not by the end of its 5 s wait.
        EXPECT_EQ(queue.GetWriterTimeoutCount(), 0);
        // This is read after the writer's result, when its buffer is certain to be queued.
        EXPECT_EQ(queue.GetBufferCount(), c.countAfter);
    }
}

// Four writers share a queue of four places, so they keep running into the limit while the worker
// drains it. An evicting queue would lose buffers under this load.
TEST(ThreadedBufferQueueBlocking, WritersAndWorkerKeepEveryBuffer)
{
    // A blocking queue loses nothing: every buffer of every writer arrives.
    auto receiver = std::make_shared<RecordingReceiver>();
    KTAVThreadedBufferQueue queue("lossless", ThreadedBlocking, kPinCountLimit, kPinByteSize);
    queue.SetMaxBufferCount(4);
    queue.Start(receiver);
    constexpr int kWriters = 4;
    constexpr int kPerWriter = 200;
    std::vector<std::thread> writers;
    std::atomic<int> failures{0};
    for (int w = 0; w < kWriters; ++w) {
        // The writer's number is captured by value because the loop goes on changing w while the
        // thread runs. It also keeps the stamps apart: buffer 5 of writer 2 is stamped 2 * 200 + 5
        // = 405.
        writers.emplace_back([&, w] {
            for (int i = 0; i < kPerWriter; ++i) {
                if (!queue.AddBuffer(TestVideoBuffer::Make(w * kPerWriter + i)).Succeeded())
                    ++failures;
            }
        });
    }
    for (auto& writer : writers)
        writer.join();
    EXPECT_EQ(failures.load(), 0);
    // All deliveries are awaited before Abort and Stop, so that the test does not depend on what a
    // stop does with buffers still queued.
    ASSERT_TRUE(receiver->WaitFor(kWriters * kPerWriter));
    queue.Abort();
    queue.Stop();
    // Counted again once the worker has stopped, so that a buffer delivered twice would show as
    // more than 800.
    EXPECT_EQ(receiver->Count(), size_t(kWriters * kPerWriter));
}

// Holds the worker inside its deliveries of chosen time stamps until the test
// opens them, so that the test knows what the worker holds at each step.
class DeliveryGate {
public:
    explicit DeliveryGate(std::set<int64_t> held) : mHeld(std::move(held)) {}

    // Runs on the queue's worker thread, through the receiver's hook. A stamp outside mHeld passes
    // at once. For a held one it announces the stamp and then blocks, which keeps the worker in
    // the middle of that delivery.
    void Pass(const KTAVMediaBufferPtr& buffer)
    {
        const int64_t stamp = buffer->GetTimestamp().GetMicroseconds();
        std::unique_lock<std::mutex> lock(mMutex);
        if (mHeld.count(stamp) == 0)
            return;
        mInside = stamp;
        mChanged.notify_all();
        // The wait gives up the mutex, so WaitInside and Open can get in. Since mOpened remembers
        // stamps, an Open that comes before the delivery is not lost: the predicate is already
        // true and the delivery goes straight through.
        mChanged.wait(lock, [&] { return mOpened.count(stamp) != 0; });
    }
    // mInside keeps the last held stamp that entered and is not reset when the delivery leaves.
    // Wait for a stamp before opening it: once 0 is open the worker may enter 1, and a wait for 0
    // would then run out its 60 s and return false.
    bool WaitInside(int64_t stamp)
    {
        std::unique_lock<std::mutex> lock(mMutex);
        return mChanged.wait_for(lock, 60s, [&] { return mInside == stamp; });
    }
    void Open(int64_t stamp)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mOpened.insert(stamp);
        // One condition variable serves both the test waiting for an entry and the worker waiting
        // for an opening, so every waiter is woken and checks its own predicate.
        mChanged.notify_all();
    }

private:
    const std::set<int64_t> mHeld;
    std::mutex mMutex;
    std::condition_variable mChanged;
    std::set<int64_t> mOpened;
    // Stands for no delivery yet. It must differ from the held stamps, which are 0 and 1 here.
    int64_t mInside = -1;
};

std::vector<int64_t> DeliveredStamps(RecordingReceiver& receiver)
{
    std::vector<int64_t> stamps;
    for (const auto& delivery : receiver.Deliveries())
        stamps.push_back(delivery.buffer->GetTimestamp().GetMicroseconds());
    return stamps;
}

TEST(ThreadedBufferQueueWorker, BuffersBehindADeliveryStayQueuedForEveryCaller)
{
    // The worker is held inside buffer 0 while 1 to 5 are added, then inside
    // buffer 1. What a caller does then must find 2 to 5 still queued (also
    // for a worker that takes several buffers per hold of the mutex). Buffer
    // t is stamped t and lasts 1; 99 is added last, after the worker is let
    // go, to an empty queue.
    struct Case {
        const char* name;
        int flags;
        bool preserve;
        // Runs while the worker delivers buffer 1; what it returns runs once
        // the worker is let go.
        std::function<std::function<void()>(KTAVThreadedBufferQueue&, const std::shared_ptr<RecordingReceiver>& other)>
            during;
        std::vector<int64_t> delivered;       // to the first target, in order
        std::vector<int64_t> deliveredOther;  // to a target set during the delivery
        size_t evicted;                       // of 2 to 6, missing from delivered
    };
    // Each case starts with buffer 1 in delivery and 2 to 5 queued, under a limit of 5, which
    // leaves one place free.
    const Case cases[] = {
        {"counted", Threaded, false, [](KTAVThreadedBufferQueue& q, const std::shared_ptr<RecordingReceiver>&) {
             // Buffer 1 is with the receiver and no longer counts. Of the other four, those
             // stamped 2 and 3 lie at or before time 3, which gives a count of 2 and, at 1 each, a
             // duration of 2.
             EXPECT_EQ(q.GetBufferCount(), 4);
             EXPECT_EQ(q.GetBufferCountUntil(KTAVTimestamp(3)), 2);
             EXPECT_EQ(q.GetDurationUntil(KTAVTimestamp(3)).GetMicroseconds(), 2);
             return std::function<void()>();
         }, {0, 1, 2, 3, 4, 5, 99}, {}, 0},
        {"flush drops the rest", Threaded, false, [](KTAVThreadedBufferQueue& q, const std::shared_ptr<RecordingReceiver>&) {
             q.Flush();
             EXPECT_EQ(q.GetBufferCount(), 0);
             return std::function<void()>();
         }, {0, 1, 99}, {}, 0},
        {"preserving flush keeps the newest", Threaded, true, [](KTAVThreadedBufferQueue& q, const std::shared_ptr<RecordingReceiver>&) {
             q.Flush();
             EXPECT_EQ(q.GetBufferCount(), 1);
             return std::function<void()>();
         }, {0, 1, 5, 99}, {}, 0},
        {"drop takes the old ones", Threaded, false, [](KTAVThreadedBufferQueue& q, const std::shared_ptr<RecordingReceiver>&) {
             // Buffers 2 and 3 end at 3 and 4, before time 5, and leave. Buffer 4 ends exactly at
             // 5 and stays, as does 5.
             EXPECT_EQ(q.DropBuffersBefore(KTAVTimestamp(5)).GetCode(), KTAVResult::Ok);
             EXPECT_EQ(q.GetBufferCount(), 2);
             return std::function<void()>();
         }, {0, 1, 4, 5, 99}, {}, 0},
        {"full queue evicts among them", Threaded, false, [](KTAVThreadedBufferQueue& q, const std::shared_ptr<RecordingReceiver>&) {
             // Buffer 6 takes the last free place. Adding 7 then evicts one of 2 to 6, whichever
             // the queue picks, so the count stays at 5.
             q.AddBuffer(TestVideoBuffer::Make(6, 1));
             q.AddBuffer(TestVideoBuffer::Make(7, 1));
             EXPECT_EQ(q.GetBufferCount(), 5);
             return std::function<void()>();
         }, {0, 1, 2, 3, 4, 5, 6, 7, 99}, {}, 1},
        {"blocking limit counts them", ThreadedBlocking, false, [](KTAVThreadedBufferQueue& q, const std::shared_ptr<RecordingReceiver>&) {
             // Buffer 6 fills the queue, so 7 has to wait until the worker is let go and takes
             // another buffer. Its result can therefore be checked only in the returned function.
             // The future is shared through a pointer because std::function needs a copyable
             // callable and a future can only be moved.
             EXPECT_EQ(q.AddBuffer(TestVideoBuffer::Make(6, 1)).GetCode(), KTAVResult::Ok);
             auto writer = std::make_shared<std::future<KTAVResult>>(std::async(std::launch::async, [&q] {
                 return q.AddBuffer(TestVideoBuffer::Make(7, 1));
             }));
             EXPECT_TRUE(TestWaitUntil([&] { return q.GetWaitingWriterCount() == 1; }));
             EXPECT_EQ(q.GetBufferCount(), 5);
             return std::function<void()>([writer] {
                 ASSERT_EQ(writer->wait_for(60s), std::future_status::ready);
                 EXPECT_EQ(writer->get().GetCode(), KTAVResult::Ok);
             });
         }, {0, 1, 2, 3, 4, 5, 6, 7, 99}, {}, 0},
        {"a new target gets the rest", Threaded, false, [](KTAVThreadedBufferQueue& q, const std::shared_ptr<RecordingReceiver>& other) {
             // Start is called on a running queue. The delivery under way stays with the first
             // receiver, and what is still queued goes to the new one.
             EXPECT_EQ(q.Start(other).GetCode(), KTAVResult::Ok);
             return std::function<void()>();
         }, {0, 1}, {2, 3, 4, 5, 99}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto receiver = std::make_shared<RecordingReceiver>();
        auto other = std::make_shared<RecordingReceiver>();
        // The receivers and the gate are declared before the queue and so destroyed after it,
        // because the worker uses them for as long as it delivers.
        DeliveryGate gate({0, 1});
        receiver->SetHook([&gate](const KTAVMediaBufferPtr& buffer) { gate.Pass(buffer); });
        KTAVThreadedBufferQueue queue("batch", c.flags, 5, kPinByteSize);
        queue.SetPreserveBuffer(c.preserve);
        ASSERT_EQ(queue.Start(receiver).GetCode(), KTAVResult::Ok);
        queue.AddBuffer(TestVideoBuffer::Make(0, 1));
        ASSERT_TRUE(gate.WaitInside(0));
        for (int64_t t = 1; t <= 5; ++t)
            ASSERT_EQ(queue.AddBuffer(TestVideoBuffer::Make(t, 1)).GetCode(), KTAVResult::Ok);
        // Buffer 0 is inside its delivery, so the five new ones exactly fill the queue and none is
        // evicted.
        EXPECT_EQ(queue.GetBufferCount(), 5);
        gate.Open(0);
        ASSERT_TRUE(gate.WaitInside(1));
        const std::function<void()> after = c.during(queue, other);
        gate.Open(1);
        if (after)
            after();
        // In a queue still at its limit, 99 would evict another buffer and upset the expected
        // list. A count of 0 does not mean that the last buffer has reached its receiver, which is
        // why the waits below are needed as well.
        ASSERT_TRUE(TestWaitUntil([&] { return queue.GetBufferCount() == 0; }));
        ASSERT_EQ(queue.AddBuffer(TestVideoBuffer::Make(99, 1)).GetCode(), KTAVResult::Ok);
        // For the evicting case this is 9 listed buffers less 1, so 8.
        const size_t expected = c.delivered.size() - c.evicted;
        ASSERT_TRUE(receiver->WaitFor(expected));
        ASSERT_TRUE(other->WaitFor(c.deliveredOther.size()));
        queue.Abort();
        queue.Stop();

        const std::vector<int64_t> got = DeliveredStamps(*receiver);
        if (c.evicted == 0) {
            EXPECT_EQ(got, c.delivered);
        } else {
            // In order, every expected buffer but the evicted ones.
            ASSERT_EQ(got.size(), expected);
            // Both lists rise, as std::includes requires. The two checks that follow fix the ends:
            // 0 and 1 had left the queue before the eviction, and 7 and 99 came in too late to be
            // its victims.
            EXPECT_TRUE(std::includes(c.delivered.begin(), c.delivered.end(), got.begin(), got.end()));
            EXPECT_EQ(std::vector<int64_t>(got.begin(), got.begin() + 2), (std::vector<int64_t>{0, 1}));
            EXPECT_EQ(std::vector<int64_t>(got.end() - 2, got.end()), (std::vector<int64_t>{7, 99}));
        }
        EXPECT_EQ(DeliveredStamps(*other), c.deliveredOther);
    }
}

// Stop is called while three writers are in full flight, and they go on adding to the stopped
// queue until run is cleared.
TEST(ThreadedBufferQueueStop, StopsWhileWritersKeepAdding)
{
    auto receiver = std::make_shared<RecordingReceiver>();
    auto queue = std::make_unique<KTAVThreadedBufferQueue>("busy", Threaded, kPinCountLimit, kPinByteSize);
    queue->Start(receiver);
    std::atomic<bool> run{true};
    std::vector<std::thread> writers;
    for (int w = 0; w < 3; ++w) {
        writers.emplace_back([&] {
            int64_t t = 0;
            while (run.load())
                queue->AddBuffer(TestVideoBuffer::Make(t++));
        });
    }
    std::this_thread::sleep_for(50ms);
    queue->Stop();
    run = false;
    for (auto& writer : writers)
        writer.join();
    // The writers reach the queue through this pointer, so it may be reset only after they have
    // been joined.
    queue.reset();
    SUCCEED();
}

TEST(ThreadedBufferQueueStop, QueueMayGoAwayFromItsOwnDelivery)
{
    // The receiver drops the last reference to the queue while the queue's
    // own worker delivers to it.
    auto receiver = std::make_shared<RecordingReceiver>();
    auto queue = std::make_shared<KTAVThreadedBufferQueue>("self", Threaded, kPinCountLimit, kPinByteSize);
    std::mutex holderMutex;
    std::shared_ptr<KTAVThreadedBufferQueue> holder = queue;
    std::promise<void> dropped;
    receiver->SetHook([&](const KTAVMediaBufferPtr&) {
        std::shared_ptr<KTAVThreadedBufferQueue> last;
        {
            std::lock_guard<std::mutex> lock(holderMutex);
            // The move leaves holder empty, so a later delivery finds nothing and the promise is
            // set only once. The reference is dropped after the lock has been released, so the
            // queue's destructor does not run under holderMutex.
            last = std::move(holder);
        }
        if (last) {
            last.reset();  // destroys the queue on its worker thread
            dropped.set_value();
        }
    });
    queue->Start(receiver);
    for (int64_t t = 0; t < 5; ++t)
        queue->AddBuffer(TestVideoBuffer::Make(t));
    queue.reset();
    auto done = dropped.get_future();
    ASSERT_EQ(done.wait_for(20s), std::future_status::ready);
    // The worker ends by itself; give it a moment before the process checks leaks.
    std::this_thread::sleep_for(50ms);
}

// The hook sets finished only after its 200 ms of sleep, and Stop is called once the delivery is
// known to have begun. If Stop returned without waiting, finished would still be false.
TEST(ThreadedBufferQueueStop, SlowDeliveryIsWaitedFor)
{
    // Stop returns only after the delivery in progress has finished.
    auto receiver = std::make_shared<RecordingReceiver>();
    std::atomic<bool> inside{false};
    std::atomic<bool> finished{false};
    receiver->SetHook([&](const KTAVMediaBufferPtr&) {
        inside = true;
        std::this_thread::sleep_for(200ms);
        finished = true;
    });
    KTAVThreadedBufferQueue queue("slow", Threaded, kPinCountLimit, kPinByteSize);
    queue.Start(receiver);
    queue.AddBuffer(TestVideoBuffer::Make(1));
    while (!inside.load())
        std::this_thread::sleep_for(1ms);
    queue.Stop();
    EXPECT_TRUE(finished.load());
}

TEST(ThreadedBufferQueueStop, WorkerStuckInADeliveryOutlivesItsQueueSafely)
{
    // The worker blocks inside its first delivery with buffers still queued:
    // Stop gives up after 10 s, the queue restarts and is destroyed, and only
    // then does the delivery return. The worker must leave without touching
    // the queue.
    auto receiver = std::make_shared<RecordingReceiver>();
    std::promise<void> gate;
    // The hook keeps its own copy of the shared future, so the worker has something valid to wait
    // on however long it stays blocked.
    std::shared_future<void> opened = gate.get_future().share();
    std::atomic<bool> inside{false};
    receiver->SetHook([&inside, opened](const KTAVMediaBufferPtr&) {
        inside = true;
        opened.wait();
    });
    auto queue = std::make_unique<KTAVThreadedBufferQueue>("stuck", Threaded, kPinCountLimit, kPinByteSize);
    queue->Start(receiver);
    for (int64_t t = 0; t < 5; ++t)
        queue->AddBuffer(TestVideoBuffer::Make(t));
    while (!inside.load())
        std::this_thread::sleep_for(1ms);

    const int64_t start = GetMonotonicTimeNs();
    queue->Stop();
    // Stop cannot interrupt a receiver, so it waits out its limit here. This makes the test run
    // for at least ten seconds.
    EXPECT_GE(ElapsedMsSince(start), 10000);
    // A restart need not wait for the stuck worker: a new one delivers.
    auto second = std::make_shared<RecordingReceiver>();
    ASSERT_EQ(queue->Start(second).GetCode(), KTAVResult::Ok);
    queue->AddBuffer(TestVideoBuffer::Make(100));
    EXPECT_TRUE(second->WaitFor(1));
    // The order matters: the queue is destroyed while the first worker is still blocked, and only
    // then is the gate opened. The other way round, the worker could finish while the queue still
    // exists.
    queue.reset();
    gate.set_value();
    // The rest of the queued buffers are never delivered.
    std::this_thread::sleep_for(100ms);
    // Of the five buffers first added, only the one already in delivery reached this receiver. A
    // second one would mean that the released worker had gone back to the queue.
    EXPECT_EQ(receiver->Count(), 1u);
}

// Three writers keep a queue of 30 places full and evicting while a consumer drops, pulls and
// measures at a moving time. The interleaving is left to chance, so the end checks only what holds
// for any of them.
TEST(ThreadedBufferQueueStress, PullConsumerAgainstEvictingWriters)
{
    KTAVThreadedBufferQueue queue("stress", Pull, kPinCountLimit, kPinByteSize);
    queue.SetMaxBufferCount(30);
    std::atomic<bool> run{true};
    std::vector<std::thread> threads;
    for (int w = 0; w < 3; ++w) {
        threads.emplace_back([&, w] {
            for (int64_t i = 0; i < 3000; ++i)
                queue.AddBuffer(TestVideoBuffer::Make(i * 10, 10));
            (void)w;
        });
    }
    std::atomic<int> pulled{0};
    threads.emplace_back([&] {
        int64_t now = 0;
        while (run.load()) {
            queue.DropBuffersBefore(KTAVTimestamp(now));
            KTAVMediaBufferPtr out;
            if (queue.PullBuffer(KTAVTimestamp(now), &out, true).Succeeded())
                ++pulled;
            queue.GetDurationUntil(KTAVTimestamp(now));
            // The time moves by 7 while stamps are 10 apart, so it falls before, on and between
            // stamps, and a pull sometimes finds nothing due yet.
            now += 7;
        }
    });
    // The first three threads are the writers and the last is the consumer. The consumer is told
    // to stop only after the writers are done, so it competes with them for their whole run.
    for (int w = 0; w < 3; ++w)
        threads[size_t(w)].join();
    run = false;
    threads.back().join();
    EXPECT_LE(queue.GetBufferCount(), 30);
    queue.Stop();
}

} // namespace
