/*
 * Checks the notification centre while one thread posts and another adds and removes observers.
 * The first test uses a Poster, which posts on request and reports completion, so that the test
 * knows which observers were registered for the whole of a post. Observers count calls by the
 * sender's number, which shows both lost and doubled deliveries. The second test posts without
 * pause and checks that removal takes full effect by the time it returns.
 */
#include "platform/foundation/NSNotificationCenter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// The sender carries the post's sequence number.
class NumberedSender : public NSObject {
public:
    explicit NumberedSender(int number) : mNumber(number) {}
    int mNumber;
};

// Counts, per sequence number, how often it was called.
class CountingObserver : public NSObject {
public:
    // Runs on the posting thread while the test may read the counts from its own, hence the lock.
    // The cast requires the sender to be a NumberedSender; another sender or none must not reach
    // this observer.
    static void Count(NSObject* observer, const NSNotification& notification)
    {
        auto* self = static_cast<CountingObserver*>(observer);
        std::lock_guard<std::mutex> lock(self->mMutex);
        ++self->mCounts[static_cast<NumberedSender*>(notification.object().get())->mNumber];
    }
    // Returns a copy, so the caller can go through it without the lock.
    std::map<int, int> Counts()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mCounts;
    }

private:
    std::mutex mMutex;
    std::map<int, int> mCounts;
};

// A poster thread that posts one numbered notification per request and
// reports when the post returned.
class Poster {
public:
    explicit Poster(NSNotificationCenter& center) : mCenter(center), mThread([this] { Run(); }) {}
    // The flag is set under the lock; otherwise the thread could miss the wake-up between testing
    // its condition and going to sleep. Requests still waiting are posted before the join returns.
    ~Poster()
    {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mStop = true;
        }
        mChanged.notify_all();
        mThread.join();
    }

    void RequestPost(int number)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mRequested.push_back(number);
        mChanged.notify_all();
    }
    // count is the running total since construction, not a number of further posts: after round 0
    // the test waits for 1, after round 1 for 2.
    void WaitPosted(int count)
    {
        std::unique_lock<std::mutex> lock(mMutex);
        mChanged.wait(lock, [&] { return mPosted >= count; });
    }

private:
    void Run()
    {
        std::unique_lock<std::mutex> lock(mMutex);
        for (;;) {
            mChanged.wait(lock, [&] { return mStop || !mRequested.empty(); });
            // An empty list after the wait can only mean that a stop was asked for. With requests
            // left, a stop does not end the loop yet.
            if (mRequested.empty())
                return;
            const int number = mRequested.front();
            mRequested.erase(mRequested.begin());
            // The post runs without the lock, so RequestPost and the test's changes to the centre
            // can overlap with it.
            lock.unlock();
            mCenter.postNotificationName("Changed", std::make_shared<NumberedSender>(number));
            lock.lock();
            ++mPosted;
            // Poster and waiter sleep on the same condition variable, so both must be woken to
            // test their own condition.
            mChanged.notify_all();
        }
    }

    NSNotificationCenter& mCenter;
    std::mutex mMutex;
    std::condition_variable mChanged;
    std::vector<int> mRequested;
    int mPosted = 0;
    bool mStop = false;
    // Declared last so that the lock, the list and the flags are initialised before the thread
    // starts to use them.
    std::thread mThread;
};

TEST(NSNotificationCenterConcurrency, PostsFromAnotherThreadReachEveryObserverRegisteredAtTheTimeExactlyOnce)
{
    NSNotificationCenter center;
    constexpr int kRounds = 200;
    auto steady = std::make_shared<CountingObserver>();
    center.addObserver(steady, &CountingObserver::Count, "Changed", nullptr);

    std::vector<std::shared_ptr<CountingObserver>> bracketed;
    std::vector<std::shared_ptr<CountingObserver>> churned;
    {
        // The inner scope ends the poster, and joins its thread, before the counts are read.
        Poster poster(center);
        for (int round = 0; round < kRounds; ++round) {
            // Registered before the post is asked for, removed after it
            // returned: it must hear this round once, and nothing else.
            auto observer = std::make_shared<CountingObserver>();
            center.addObserver(observer, &CountingObserver::Count, "Changed", nullptr);
            bracketed.push_back(observer);
            poster.RequestPost(round);
            // Observers added and removed while the post runs.
            for (int churn = 0; churn < 3; ++churn) {
                auto passing = std::make_shared<CountingObserver>();
                center.addObserver(passing, &CountingObserver::Count, "Changed", nullptr);
                center.removeObserver(passing.get());
                // Kept alive so that its counts can be checked at the end.
                churned.push_back(passing);
            }
            // Only after this wait is the post known to have returned. Removing the observer
            // earlier could make it miss its round.
            poster.WaitPosted(round + 1);
            center.removeObserver(observer.get());
        }
    }

    const std::map<int, int> steadyCounts = steady->Counts();
    ASSERT_EQ(steadyCounts.size(), static_cast<size_t>(kRounds));
    for (const auto& [number, count] : steadyCounts)
        EXPECT_EQ(count, 1) << "post " << number;
    for (int round = 0; round < kRounds; ++round)
        EXPECT_EQ(bracketed[static_cast<size_t>(round)]->Counts(), (std::map<int, int>{{round, 1}})) << round;
    // These observers joined after the post was requested, so hearing it or missing it are both
    // right. Only a second call for the same number is an error.
    for (const auto& passing : churned) {
        for (const auto& [number, count] : passing->Counts())
            EXPECT_EQ(count, 1) << "post " << number;
    }
    // Only the steady observer is left; any other registration would mean that a removal was lost.
    EXPECT_EQ(center.registrationCount(), 1u);
}

// Once removeObserver has returned on one thread, a post running on another
// thread never calls the observer again.
TEST(NSNotificationCenterConcurrency, NoCallAfterRemovalReturned)
{
    NSNotificationCenter center;
    std::atomic<bool> removed{false};
    std::atomic<int> lateCalls{0};
    std::atomic<int> calls{0};

    // A local class cannot use the function's own variables, so they are handed in as pointers.
    // They must outlive the last call, which the join below ensures.
    class Flagging : public NSObject {
    public:
        std::atomic<bool>* removed = nullptr;
        std::atomic<int>* lateCalls = nullptr;
        std::atomic<int>* calls = nullptr;
        static void Hear(NSObject* observer, const NSNotification&)
        {
            auto* self = static_cast<Flagging*>(observer);
            if (self->removed->load())
                ++*self->lateCalls;
            ++*self->calls;
        }
    };
    auto observer = std::make_shared<Flagging>();
    observer->removed = &removed;
    observer->lateCalls = &lateCalls;
    observer->calls = &calls;
    center.addObserver(observer, &Flagging::Hear, "Changed", nullptr);

    std::atomic<bool> stop{false};
    std::thread poster([&] {
        while (!stop.load())
            center.postNotificationName("Changed", nullptr);
    });
    // Ten calls prove that posts are flowing, so the removal meets a thread that is busy posting.
    while (calls.load() < 10)
        std::this_thread::yield();
    center.removeObserver(observer.get());
    // Raised only after removeObserver has returned, so a call that sees it set is late by
    // definition.
    removed = true;
    // A call that tested the flag just before it was set would not count as late, but it would
    // still raise calls above this value. Removal must therefore also wait for a call in progress.
    const int callsAtRemoval = calls.load();
    for (int i = 0; i < 1000; ++i)
        std::this_thread::yield();
    stop = true;
    poster.join();
    EXPECT_EQ(lateCalls.load(), 0);
    EXPECT_EQ(calls.load(), callsAtRemoval);
}

} // namespace
