/*
 * Checks the answers of KTAVThreadedBufferQueue call by call: result codes, counts, durations and
 * which buffers stay queued. Many tests use a pull queue, which holds its buffers until they are
 * pulled, dropped, flushed or evicted, so its state after each call can be compared exactly.
 * QueuedStamps reads that state by emptying the queue and therefore comes after any count that is
 * still wanted. Passthrough and strategy tests look instead at what a RecordingReceiver was given
 * during AddBuffer. Times are in microseconds, and kMs scales milliseconds to them.
 */
#include "engine/queues/KTAVThreadedBufferQueue.h"

#include "engine/queues/KTAVQueueStatistics.h"
#include "tests/engine/queues/QueueTestSupport.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace queuetest;

constexpr int kPinCountLimit = 120;
constexpr int kPinByteSize = 1073741824;

// Bit values: 10 is Threaded plus 8 and 12 is Pull plus 8, where 8 makes the queue blocking.
enum Flags { Passthrough = 1, Threaded = 2, Pull = 4, ThreadedBlocking = 10, PullBlocking = 12 };

// Names of this process's threads, as the kernel keeps them.
std::set<std::string> ThreadNames()
{
    // A set, so threads that share a name appear once. Callers can ask whether a name is present
    // but not how many threads carry it.
    std::set<std::string> names;
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr)
        return names;
    while (dirent* entry = readdir(tasks)) {
        // Skips the entries "." and "..". The others are thread IDs.
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string name;
        // The kernel ends the name with a newline, which getline removes, so names compare
        // directly. If the thread has ended since it was listed, the file cannot be read and an
        // empty name goes into the set.
        std::getline(comm, name);
        names.insert(name);
    }
    closedir(tasks);
    return names;
}

// Empties the queue as it reads: a negative time takes the oldest buffer whatever its stamp, and
// the loop ends when nothing is left to pull.
std::vector<int64_t> QueuedStamps(KTAVThreadedBufferQueue& queue)
{
    std::vector<int64_t> stamps;
    KTAVMediaBufferPtr buffer;
    while (queue.PullBuffer(KTAVTimestamp(-1), &buffer, true).Succeeded())
        stamps.push_back(buffer->GetTimestamp().GetMicroseconds());
    return stamps;
}

class PullQueue : public ::testing::Test {
protected:
    // Buffers stamped 100, 200 and 300 ms, 100 ms long.
    void SetUp() override
    {
        // Together the three buffers cover 100 to 400 ms without a gap, so expected durations are
        // multiples of 100 ms.
        for (int64_t t : {100, 200, 300})
            ASSERT_EQ(mQueue.AddBuffer(TestVideoBuffer::Make(t * kMs, 100 * kMs)).GetCode(), KTAVResult::Ok);
    }

    // The test framework builds a new fixture for each test, so every test starts with exactly
    // these three buffers.
    KTAVThreadedBufferQueue mQueue{"pull", Pull, kPinCountLimit, kPinByteSize};
};

// A buffer is due when its stamp is at or before the time asked for, and only the oldest is
// considered. At 150 ms and at exactly 100 ms the first buffer is handed out; at 50 ms there is no
// data even though three are queued.
TEST_F(PullQueue, HandsOutTheOldestBufferWhenDue)
{
    struct Case {
        int64_t timeUs;
        int32_t code;
        int64_t handedOutUs;  // -1: nothing handed out
    };
    const Case cases[] = {
        {150 * kMs, KTAVResult::Ok, 100 * kMs},
        {100 * kMs, KTAVResult::Ok, 100 * kMs},
        {50 * kMs, KTAVResult::ErrNoData, -1},
        {0, KTAVResult::ErrNoData, -1},
        {-1, KTAVResult::Ok, 100 * kMs},  // no time: always the oldest
        {-500, KTAVResult::Ok, 100 * kMs},
    };
    for (const Case& c : cases) {
        // A recognisable buffer is put in the output first, so the check can tell an output left
        // alone from one set to null.
        auto untouched = TestVideoBuffer::Make(7);
        KTAVMediaBufferPtr out = untouched;
        // Pulls without removal, so each case meets the same three buffers.
        const KTAVResult result = mQueue.PullBuffer(KTAVTimestamp(c.timeUs), &out, false);
        EXPECT_EQ(result.GetCode(), c.code) << c.timeUs;
        if (c.handedOutUs < 0)
            EXPECT_EQ(out, untouched) << c.timeUs;
        else
            EXPECT_EQ(out->GetTimestamp().GetMicroseconds(), c.handedOutUs) << c.timeUs;
    }
    // Without removal everything stayed; with it the oldest leaves.
    EXPECT_EQ(mQueue.GetBufferCount(), 3);
    KTAVMediaBufferPtr out;
    EXPECT_TRUE(mQueue.PullBuffer(KTAVTimestamp(150 * kMs), &out, true).Succeeded());
    EXPECT_EQ(mQueue.GetBufferCount(), 2);
    // The oldest is now stamped 200 ms, which is later than 150 ms, so the same call that
    // succeeded before finds nothing due.
    EXPECT_EQ(mQueue.PullBuffer(KTAVTimestamp(150 * kMs), &out, true).GetCode(), KTAVResult::ErrNoData);
    // No buffer is due at time 0 either, so this also shows that the missing output is reported
    // ahead of the missing data.
    EXPECT_EQ(mQueue.PullBuffer(KTAVTimestamp(0), nullptr, true).GetCode(), KTAVResult::ErrNullPointer);
}

TEST_F(PullQueue, CountsAndDurationsUntilATime)
{
    EXPECT_EQ(mQueue.GetBufferCountUntil(KTAVTimestamp(50 * kMs)), 0);
    // The limit is inclusive: the buffer stamped exactly 200 ms counts along with the one at 100
    // ms.
    EXPECT_EQ(mQueue.GetBufferCountUntil(KTAVTimestamp(200 * kMs)), 2);
    EXPECT_EQ(mQueue.GetBufferCountUntil(KTAVTimestamp(1000 * kMs)), 3);
    EXPECT_EQ(mQueue.GetDurationUntil(KTAVTimestamp(50 * kMs)).GetMicroseconds(), 0);
    // Whole durations are added for each counted buffer, without cutting the last one at the time
    // asked for: 100 and 200 ms lie before 250 ms and give 2 * 100 ms, not 150.
    EXPECT_EQ(mQueue.GetDurationUntil(KTAVTimestamp(250 * kMs)).GetMicroseconds(), 200 * kMs);
    // Counting stops at the first later buffer, even when earlier ones follow.
    mQueue.AddBuffer(TestVideoBuffer::Make(150 * kMs, 10 * kMs));
    // The new buffer went in behind the one at 300 ms, because the queue keeps the order of
    // arrival and does not sort by stamp. Counting ends at 300 ms and never reaches 150.
    EXPECT_EQ(mQueue.GetBufferCountUntil(KTAVTimestamp(250 * kMs)), 2);
    // At 1000 ms nothing stops the count, so all four add up: 3 * 100 ms + 10 ms = 310 ms.
    EXPECT_EQ(mQueue.GetDurationUntil(KTAVTimestamp(1000 * kMs)).GetMicroseconds(), 310 * kMs);
    mQueue.Flush();
    // An empty queue answers -1, which sets it apart from a queue whose buffers are all later than
    // the time and which answers 0, as at 50 ms above.
    EXPECT_EQ(mQueue.GetDurationUntil(KTAVTimestamp(250 * kMs)).GetMicroseconds(), -1);
    EXPECT_EQ(mQueue.GetBufferCountUntil(KTAVTimestamp(250 * kMs)), 0);
}

TEST(ThreadedBufferQueue, DropsBuffersThatEndBeforeTheTime)
{
    KTAVThreadedBufferQueue queue("drop", Pull, kPinCountLimit, kPinByteSize);
    // An empty queue is no error, but the code tells the caller that nothing was removed.
    EXPECT_EQ(queue.DropBuffersBefore(KTAVTimestamp(20 * kMs)).GetCode(), KTAVResult::OkNoDataChanged);
    for (int64_t t : {0, 10, 20})
        queue.AddBuffer(TestVideoBuffer::Make(t * kMs, 10 * kMs));

    // The first buffer lasts until 10 ms and is still running at 5 ms, so it stays. What counts is
    // the end of a buffer, not its stamp.
    EXPECT_EQ(queue.DropBuffersBefore(KTAVTimestamp(5 * kMs)).GetCode(), KTAVResult::OkNoDataChanged);
    // The buffer ending exactly at the time stays.
    EXPECT_EQ(queue.DropBuffersBefore(KTAVTimestamp(20 * kMs)).GetCode(), KTAVResult::Ok);
    // The buffer from 0 to 10 ms ended before 20 ms and is gone. The one from 10 to 20 ms is kept.
    EXPECT_EQ(QueuedStamps(queue), (std::vector<int64_t>{10 * kMs, 20 * kMs}));

    for (int64_t t : {0, 10, 20})
        queue.AddBuffer(TestVideoBuffer::Make(t * kMs, 10 * kMs));
    EXPECT_EQ(queue.DropBuffersBefore(KTAVTimestamp(500 * kMs)).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(queue.GetBufferCount(), 0);
}

// With preservation on, a drop never takes the last buffer. It is given the time of the drop as
// its stamp instead, so it no longer looks outdated.
TEST(ThreadedBufferQueue, PreserveBufferKeepsTheLastBufferRestamped)
{
    KTAVThreadedBufferQueue queue("preserve", Pull, kPinCountLimit, kPinByteSize);
    queue.SetPreserveBuffer(true);
    // The test keeps its own reference, so it can see the new stamp on the very object it queued.
    auto only = TestVideoBuffer::Make(0, 10 * kMs);
    queue.AddBuffer(only);
    EXPECT_EQ(queue.DropBuffersBefore(KTAVTimestamp(50 * kMs)).GetCode(), KTAVResult::OkNoDataChanged);
    EXPECT_EQ(queue.GetBufferCount(), 1);
    // The holder's own buffer carries the new time stamp.
    EXPECT_EQ(only->GetTimestamp().GetMicroseconds(), 50 * kMs);

    // With older buffers in front, those go and the last one is restamped.
    queue.Flush();
    for (int64_t t : {0, 10, 20})
        queue.AddBuffer(TestVideoBuffer::Make(t * kMs, 10 * kMs));
    // The preserving flush above kept the buffer stamped 50 ms, so the queue holds four here,
    // stamped 50, 0, 10 and 20 ms. Three leave, which makes the result Ok this time, and the last
    // is moved to 100 ms.
    EXPECT_EQ(queue.DropBuffersBefore(KTAVTimestamp(100 * kMs)).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(QueuedStamps(queue), (std::vector<int64_t>{100 * kMs}));
}

TEST(ThreadedBufferQueue, FlushKeepsOnlyTheNewestWhenPreserving)
{
    for (const bool preserve : {false, true}) {
        KTAVThreadedBufferQueue queue("flush", Pull, kPinCountLimit, kPinByteSize);
        queue.SetPreserveBuffer(preserve);
        // Flushes an empty queue first: with preservation on there is no newest buffer to keep,
        // and the count must still be 0.
        queue.Flush();
        EXPECT_EQ(queue.GetBufferCount(), 0);
        for (int64_t t : {1, 2, 3})
            queue.AddBuffer(TestVideoBuffer::Make(t));
        queue.Flush();
        EXPECT_EQ(QueuedStamps(queue), preserve ? std::vector<int64_t>{3} : std::vector<int64_t>{}) << preserve;
    }
}

// A full queue that does not block accepts the new buffer and gives up one of those already
// queued. The victim is picked by a random number, so this test checks only what holds for any
// pick.
TEST(ThreadedBufferQueue, FullQueueEvictsOneQueuedBufferAtRandom)
{
    KTAVThreadedBufferQueue queue("full", Pull, kPinCountLimit, kPinByteSize);
    queue.SetMaxBufferCount(30);
    for (int64_t t = 0; t < 30; ++t)
        queue.AddBuffer(TestVideoBuffer::Make(t));
    EXPECT_EQ(queue.AddBuffer(TestVideoBuffer::Make(1000)).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(queue.GetBufferCount(), 30);

    const std::vector<int64_t> stamps = QueuedStamps(queue);
    ASSERT_EQ(stamps.size(), 30u);
    // The new buffer is added after the eviction and cannot be its own victim, so it is always the
    // last.
    EXPECT_EQ(stamps.back(), 1000);
    // The survivors keep their order; exactly one of the old ones is gone.
    for (size_t i = 1; i + 1 < stamps.size(); ++i)
        EXPECT_LT(stamps[i - 1], stamps[i]);
}

TEST(ThreadedBufferQueue, EvictionsWithinOneSecondTakeThePlaceTheTimeSeedGives)
{
    // Each eviction seeds the C library's generator with the time in whole
    // seconds, so two in the same second at the same count take the same
    // place. Tried again when a second boundary falls between them.
    for (int attempt = 0; attempt < 5; ++attempt) {
        KTAVThreadedBufferQueue queue("seeded", Pull, kPinCountLimit, kPinByteSize);
        queue.SetMaxBufferCount(30);
        for (int64_t t = 0; t < 30; ++t)
            queue.AddBuffer(TestVideoBuffer::Make(t));
        // The second is read before the first eviction and again after the second one. If both
        // readings agree, both evictions used this value as their seed.
        const std::time_t before = std::time(nullptr);
        queue.AddBuffer(TestVideoBuffer::Make(1000));
        queue.AddBuffer(TestVideoBuffer::Make(1001));
        if (std::time(nullptr) != before)
            continue;
        // Repeats the queue's own steps: seed with the second, take one number and reduce it to
        // the count at the time of eviction, which is 30 in both cases. The C library's generator
        // is shared by the whole process, and the test seeds it anew here.
        std::srand(static_cast<unsigned>(before));
        const size_t place = static_cast<size_t>(std::rand()) % 30;
        std::vector<int64_t> expected;
        for (int64_t t = 0; t < 30; ++t)
            expected.push_back(t);
        // The same place hits a different buffer the second time because the list has closed up.
        // With place 4, the first eviction takes stamp 4, stamp 5 moves into its place, and the
        // second eviction takes stamp 5.
        for (const int64_t added : {1000, 1001}) {
            expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(place));
            expected.push_back(added);
        }
        EXPECT_EQ(QueuedStamps(queue), expected);
        return;
    }
    // Reached only if a second boundary fell into all five attempts, in which case no prediction
    // was possible and the test neither passes nor fails.
    GTEST_SKIP() << "every attempt crossed a second boundary";
}

// Limits of 0 and -5 act as a limit of 1. The second buffer evicts the first and is the one left,
// so the queue neither refuses buffers nor grows without bound.
TEST(ThreadedBufferQueue, LimitBelowOneHoldsOneBuffer)
{
    for (const int limit : {0, -5}) {
        KTAVThreadedBufferQueue queue("tiny", Pull, limit, kPinByteSize);
        queue.AddBuffer(TestVideoBuffer::Make(1));
        queue.AddBuffer(TestVideoBuffer::Make(2));
        EXPECT_EQ(QueuedStamps(queue), std::vector<int64_t>{2}) << limit;
    }
}

TEST(ThreadedBufferQueue, PassthroughDeliversBeforeAddReturns)
{
    auto receiver = std::make_shared<RecordingReceiver>();
    auto strategy = std::make_shared<ScriptedStrategy>();
    KTAVThreadedBufferQueue queue("pass", Passthrough, kPinCountLimit, kPinByteSize);
    queue.SetQueueStrategy(strategy);

    // Before Start there is no one to deliver to.
    EXPECT_EQ(queue.AddBuffer(TestVideoBuffer::Make(1)).GetCode(), KTAVResult::Ok);
    // The buffer was accepted with Ok but is not kept for later. The count of exactly 1 further
    // down shows that Start does not deliver it afterwards.
    EXPECT_EQ(receiver->Count(), 0u);

    ASSERT_EQ(queue.Start(receiver).GetCode(), KTAVResult::Ok);
    auto buffer = TestVideoBuffer::Make(2);
    EXPECT_EQ(queue.AddBuffer(buffer).GetCode(), KTAVResult::Ok);
    // Read without any wait, since the delivery happens on the calling thread inside AddBuffer.
    ASSERT_EQ(receiver->Count(), 1u);
    // The receiver is given the same buffer object, not a copy of it.
    EXPECT_EQ(receiver->Deliveries()[0].buffer, buffer);
    EXPECT_EQ(queue.GetBufferCount(), 0);
    // The strategy is set, yet neither of its two questions is asked in this mode. The sum is 0
    // only if both counts are.
    EXPECT_EQ(strategy->mBeforeCount + strategy->mAfterCount, 0);

    // A target that went away receives nothing, and nothing breaks.
    receiver.reset();
    EXPECT_EQ(queue.AddBuffer(TestVideoBuffer::Make(3)).GetCode(), KTAVResult::Ok);
}

TEST(ThreadedBufferQueue, PassthroughWithOtherBitsBehavesAsPassthrough)
{
    auto receiver = std::make_shared<RecordingReceiver>();
    // The flags come to 1 + 4 + 8 = 13. The passthrough bit wins, so the queue reports itself as
    // neither pull nor blocking and delivers at once.
    KTAVThreadedBufferQueue queue("mixed", Passthrough | Pull | 8, kPinCountLimit, kPinByteSize);
    EXPECT_TRUE(queue.IsPassthrough());
    EXPECT_FALSE(queue.IsPull());
    EXPECT_FALSE(queue.IsBlocking());
    queue.Start(receiver);
    queue.AddBuffer(TestVideoBuffer::Make(1));
    EXPECT_EQ(receiver->Count(), 1u);
}

// Start still answers Ok in these modes, because it also sets the target and clears an abort. Stop
// must then cope with having no worker to end.
TEST(ThreadedBufferQueue, StartOnPassthroughOrPullStartsNoThread)
{
    auto receiver = std::make_shared<RecordingReceiver>();
    for (const int flags : {int(Passthrough), int(Pull), int(PullBlocking)}) {
        const std::string name = "nothread" + std::to_string(flags);
        KTAVThreadedBufferQueue queue(name, flags, kPinCountLimit, kPinByteSize);
        ASSERT_EQ(queue.Start(receiver).GetCode(), KTAVResult::Ok);
        EXPECT_EQ(ThreadNames().count("TBQ - " + name), 0u) << flags;
        queue.Stop();
    }
}

TEST(ThreadedBufferQueue, PinSettingsAfterStart)
{
    // As a pin drives it: 120 at construction, 30 once started.
    auto receiver = std::make_shared<RecordingReceiver>();
    for (const int flags : {1, 2, 10, 4, 12}) {
        KTAVThreadedBufferQueue queue("pin", flags, kPinCountLimit, kPinByteSize);
        EXPECT_EQ(queue.GetMaxBufferCount(), 120);
        queue.SetMaxBufferCount(30);
        ASSERT_EQ(queue.Start(receiver).GetCode(), KTAVResult::Ok);
        // Start must keep the limit set before it and not return to the 120 given at construction.
        // The byte size stays as constructed too.
        EXPECT_EQ(queue.GetMaxBufferCount(), 30) << flags;
        EXPECT_EQ(queue.GetBufferSize(), 1073741824) << flags;
        // The sequence is the same for every mode, since Abort has no effect on a queue that does
        // not block.
        queue.Abort();
        queue.Stop();
    }
}

// A smaller size is ignored without an error: 500 leaves 1000 in place, and 4000 replaces it.
TEST(ThreadedBufferQueue, ByteSizeIsOnlyRaised)
{
    KTAVThreadedBufferQueue queue("bytes", Pull, kPinCountLimit, 1000);
    queue.SetBufferSize(500);
    EXPECT_EQ(queue.GetBufferSize(), 1000);
    queue.SetBufferSize(4000);
    EXPECT_EQ(queue.GetBufferSize(), 4000);
}

TEST(ThreadedBufferQueue, TypedPulls)
{
    const KTAVAudioFormat format = StereoFloat48k();
    KTAVThreadedBufferQueue queue("typed", Pull, kPinCountLimit, kPinByteSize);

    KTAVVideoBufferPtr video;
    // The queue is empty as well, so this shows that the null output is checked before the queue
    // is.
    EXPECT_EQ(queue.PullVideoBuffer(KTAVTimestamp(-1), nullptr).GetCode(), KTAVResult::ErrNullPointer);
    EXPECT_EQ(queue.PullVideoBuffer(KTAVTimestamp(-1), &video).GetCode(), KTAVResult::ErrNoData);

    // An audio buffer in front of a video pull leaves the queue all the same.
    queue.AddBuffer(MakeAudio(0, 20 * kMs, format, 7680));
    queue.AddBuffer(TestVideoBuffer::Make(20 * kMs, 20 * kMs));
    // The pull removes the oldest buffer before it looks at its type. The audio buffer is
    // therefore lost to the caller, but it does not block the video buffer behind it, which the
    // next pull returns.
    EXPECT_EQ(queue.PullVideoBuffer(KTAVTimestamp(-1), &video).GetCode(), KTAVResult::ErrInvalidCast);
    EXPECT_EQ(queue.GetBufferCount(), 1);
    EXPECT_EQ(queue.PullVideoBuffer(KTAVTimestamp(-1), &video).GetCode(), KTAVResult::Ok);
    ASSERT_TRUE(video);
    EXPECT_EQ(video->GetTimestamp().GetMicroseconds(), 20 * kMs);

    // The audio pull takes the oldest buffer only at exactly its duration.
    KTAVAudioBufferPtr audio;
    EXPECT_EQ(queue.PullAudioBufferForDuration(KTAVTimestamp(-1), nullptr, KTAVDuration(20 * kMs)).GetCode(),
              KTAVResult::ErrNullPointer);
    EXPECT_EQ(queue.PullAudioBufferForDuration(KTAVTimestamp(-1), &audio, KTAVDuration(20 * kMs)).GetCode(),
              KTAVResult::ErrNoData);
    queue.AddBuffer(MakeAudio(40 * kMs, 20 * kMs, format, 7680));
    // The oldest buffer lasts 20 ms and 10 ms are asked for. It is neither split nor removed, so
    // the count stays at 1 and a later call with the right duration can still have it.
    EXPECT_EQ(queue.PullAudioBufferForDuration(KTAVTimestamp(-1), &audio, KTAVDuration(10 * kMs)).GetCode(),
              KTAVResult::ErrInsufficientMemory);
    EXPECT_EQ(queue.GetBufferCount(), 1);
    EXPECT_EQ(queue.PullAudioBufferForDuration(KTAVTimestamp(100 * kMs), &audio, KTAVDuration(20 * kMs)).GetCode(),
              KTAVResult::Ok);
    ASSERT_TRUE(audio);
    EXPECT_EQ(audio->GetTimestamp().GetMicroseconds(), 40 * kMs);

    queue.AddBuffer(TestVideoBuffer::Make(60 * kMs, 20 * kMs));
    // As with the video pull, a buffer of the wrong type is removed before the error is returned.
    EXPECT_EQ(queue.PullAudioBufferForDuration(KTAVTimestamp(-1), &audio, KTAVDuration(20 * kMs)).GetCode(),
              KTAVResult::ErrInvalidCast);
    EXPECT_EQ(queue.GetBufferCount(), 0);

    EXPECT_EQ(queue.PullAudioBuffer(KTAVTimestamp(-1), &audio, 960).GetCode(), KTAVResult::ErrNotImplemented);
    EXPECT_EQ(queue.ReservedOperation(KTAVTimestamp(0), 1).GetCode(), KTAVResult::ErrNotImplemented);
}

// GetStatistics accepts a record and answers Ok but writes nothing to it. Values set beforehand
// survive, and bufferCount stays 0 although one buffer is queued. Callers must not read queue
// state from this record.
TEST(ThreadedBufferQueue, StatisticsRecordIsLeftAlone)
{
    KTAVThreadedBufferQueue queue("stats", Pull, kPinCountLimit, kPinByteSize);
    queue.AddBuffer(TestVideoBuffer::Make(1, 1));
    KTAVQueueStatistics record;
    record.queueMode = 4;
    record.frameRate = 59.94;
    EXPECT_EQ(queue.GetStatistics(&record).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(record.queueMode, 4);
    EXPECT_EQ(record.frameRate, 59.94);
    EXPECT_EQ(record.bufferCount, 0);
    EXPECT_EQ(record.firstTimestamp, KTAVTimestamp::Invalid());
    EXPECT_EQ(queue.GetStatistics(nullptr).GetCode(), KTAVResult::ErrNullPointer);
}

// The null check comes first in every mode, including passthrough and threaded queues that have
// not been started.
TEST(ThreadedBufferQueue, NullBufferIsRefused)
{
    for (const int flags : {1, 2, 10, 4, 12}) {
        KTAVThreadedBufferQueue queue("null", flags, kPinCountLimit, kPinByteSize);
        EXPECT_EQ(queue.AddBuffer(nullptr).GetCode(), KTAVResult::ErrNullPointer) << flags;
        EXPECT_EQ(queue.GetBufferCount(), 0);
    }
}

TEST(ThreadedBufferQueue, StrategyAnswersAddImmediateDeliveries)
{
    auto receiver = std::make_shared<RecordingReceiver>();
    auto strategy = std::make_shared<ScriptedStrategy>();
    // Key frames (odd stamps here) are delivered once queued, as the
    // multiplexer's strategy asks.
    strategy->mAfter = [](const KTAVMediaBufferPtr& b) { return b->GetTimestamp().GetMicroseconds() % 2 == 1; };
    // Stamp 4 is picked by the question asked before queueing and, being even, not by the one
    // asked afterwards, so it goes out once and not twice.
    strategy->mBefore = [](const KTAVMediaBufferPtr& b) { return b->GetTimestamp().GetMicroseconds() == 4; };

    for (const int flags : {int(Pull), int(PullBlocking)}) {
        KTAVThreadedBufferQueue queue("strategy", flags, kPinCountLimit, kPinByteSize);
        queue.SetQueueStrategy(strategy);
        queue.Start(receiver);
        // The receiver serves both rounds, so new deliveries are counted from here: from 0 in the
        // first round and from 3 in the second.
        const size_t before = receiver->Count();
        for (int64_t t = 1; t <= 4; ++t)
            queue.AddBuffer(TestVideoBuffer::Make(t));
        // Every buffer is queued; 1, 3 (after) and 4 (before) also went out at once.
        EXPECT_EQ(queue.GetBufferCount(), 4) << flags;
        const auto deliveries = receiver->Deliveries();
        ASSERT_EQ(deliveries.size(), before + 3) << flags;
        EXPECT_EQ(deliveries[before].buffer->GetTimestamp().GetMicroseconds(), 1);
        EXPECT_EQ(deliveries[before + 1].buffer->GetTimestamp().GetMicroseconds(), 3);
        EXPECT_EQ(deliveries[before + 2].buffer->GetTimestamp().GetMicroseconds(), 4);
    }
    // Two queues with four buffers each make 8 askings of either kind. Stamp 4 is thus asked about
    // after queueing too, although it has already been delivered.
    EXPECT_EQ(strategy->mBeforeCount, 8);
    EXPECT_EQ(strategy->mAfterCount, 8);

    // The strategy is held weakly: once gone, it is no longer asked.
    KTAVThreadedBufferQueue queue("weak", Pull, kPinCountLimit, kPinByteSize);
    queue.SetQueueStrategy(strategy);
    queue.Start(receiver);
    std::weak_ptr<ScriptedStrategy> watch = strategy;
    strategy.reset();
    // The test held the only lasting reference. Had the queue kept one of its own, the strategy
    // would still be alive here.
    EXPECT_TRUE(watch.expired());
    const size_t count = receiver->Count();
    queue.AddBuffer(TestVideoBuffer::Make(1));
    // Stamp 1 is odd, so the strategy would have had it delivered at once. An unchanged count
    // shows that the buffer was only queued.
    EXPECT_EQ(receiver->Count(), count);
}

// On a plain queue Abort changes nothing. On a blocking one it is a lasting state and not just a
// wake-up: with no writer waiting, the next AddBuffer is still refused and its buffer is not
// queued.
TEST(ThreadedBufferQueue, AbortAffectsOnlyBlockingQueues)
{
    KTAVThreadedBufferQueue plain("plain", Pull, kPinCountLimit, kPinByteSize);
    plain.Abort();
    EXPECT_EQ(plain.AddBuffer(TestVideoBuffer::Make(1)).GetCode(), KTAVResult::Ok);

    auto receiver = std::make_shared<RecordingReceiver>();
    KTAVThreadedBufferQueue blocking("blocking", PullBlocking, kPinCountLimit, kPinByteSize);
    blocking.Abort();
    EXPECT_EQ(blocking.AddBuffer(TestVideoBuffer::Make(1)).GetCode(), KTAVResult::ErrNotInitialized);
    EXPECT_EQ(blocking.GetBufferCount(), 0);
    // Start clears the aborted state.
    blocking.Start(receiver);
    // This is a pull queue, for which Start creates no thread, yet Start is still what makes it
    // usable again after an Abort.
    EXPECT_EQ(blocking.AddBuffer(TestVideoBuffer::Make(1)).GetCode(), KTAVResult::Ok);
}

} // namespace
