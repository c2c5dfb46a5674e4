/*
 * Checks how KTAVEngineSettings tells its listeners about changes, on the calling thread and on a
 * notification thread. A CountingListener records the log-file count and thread of each call under
 * its own mutex, and writes its name to a vector that the fixture's listeners share, which gives
 * the order among them. The tests register listeners, make changes or ask for a notification, then
 * compare these records. When the second argument of Apply is true the telling happens on another
 * thread, so tests that expect such a change block in WaitFor before they read the records.
 */
#include "engine/settings/KTAVEngineSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <numeric>
#include <thread>
#include <vector>

namespace {

// Records what it is told: the log-file count of each snapshot, and who was told.
class CountingListener : public KTAVSettingsNotificationInterface {
public:
    // The order vector may be null, but the mutex may not: NotifySettingsChanged locks it before
    // it looks at the vector.
    CountingListener(int name, std::vector<int>* order, std::mutex* orderMutex)
        : mName(name), mOrder(order), mOrderMutex(orderMutex)
    {
    }

    // Takes the two mutexes one after the other, not nested, and holds neither while the callback
    // runs.
    void NotifySettingsChanged(const KTAVEngineSettings& settings) override
    {
        {
            std::lock_guard<std::mutex> lock(*mOrderMutex);
            if (mOrder != nullptr)
                mOrder->push_back(mName);
        }
        // Copied under mMutex and called after its release. A callback that applies another change
        // can bring the same thread back into this method, and a std::mutex must not be locked
        // twice by one thread.
        std::function<void()> onNotify;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mSeen.push_back(settings.maxNumberLogFiles);
            mThreads.push_back(std::this_thread::get_id());
            // Wakes WaitFor before the callback has run, so a test that has seen the count can't
            // assume that the callback is finished.
            mChanged.notify_all();
            onNotify = mOnNotify;
        }
        if (onNotify)
            onNotify();
    }

    // Waits (generously) until count changes were heard.
    bool WaitFor(size_t count)
    {
        std::unique_lock<std::mutex> lock(mMutex);
        // The predicate is tested before the first wait, so changes heard earlier count too. It
        // accepts more calls than asked for, which is why tests compare the whole list afterwards.
        // False means that 30 seconds went by.
        return mChanged.wait_for(lock, std::chrono::seconds(30), [&] { return mSeen.size() >= count; });
    }
    // Returns a copy made under the lock, so a test can walk through it while another thread still
    // adds entries.
    std::vector<int64_t> Seen()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mSeen;
    }
    // Entry i belongs to entry i of Seen, because both are added under one lock.
    std::vector<std::thread::id> Threads()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mThreads;
    }

    // Runs at the end of a notification, on the thread that delivers it. Tests assign it without
    // mMutex, so it has to be set while nothing is being told.
    std::function<void()> mOnNotify;

private:
    int mName;
    std::vector<int>* mOrder;
    std::mutex* mOrderMutex;
    std::mutex mMutex;
    std::condition_variable mChanged;
    std::vector<int64_t> mSeen;
    std::vector<std::thread::id> mThreads;
};

// All other fields keep their defaults, so two results differ in the count alone. Tests that
// expect a change must therefore pass a count other than the current one.
KTAVEngineSettings WithLogFiles(int64_t count)
{
    KTAVEngineSettings s;
    s.maxNumberLogFiles = count;
    return s;
}

// Owns the order vector and its mutex, to which the listeners hold raw pointers. GoogleTest builds
// a new fixture for each test, so the vector starts empty.
class SettingsNotification : public ::testing::Test {
protected:
    std::shared_ptr<CountingListener> MakeListener(int name)
    {
        return std::make_shared<CountingListener>(name, &order, &orderMutex);
    }
    std::vector<int> Order()
    {
        std::lock_guard<std::mutex> lock(orderMutex);
        return order;
    }

    std::mutex orderMutex;
    std::vector<int> order;
};

} // namespace

TEST_F(SettingsNotification, EqualSettingsTellNobody)
{
    KTAVEngineSettings settings;
    auto listener = MakeListener(1);
    settings.AddListener(listener);
    // The receiver holds the defaults as well, so there is no difference to tell and Apply returns
    // false in either mode.
    EXPECT_FALSE(settings.Apply(KTAVEngineSettings(), false));
    EXPECT_FALSE(settings.Apply(KTAVEngineSettings(), true));
    EXPECT_TRUE(listener->Seen().empty());
}

TEST_F(SettingsNotification, SynchronousChangesAreToldInRegistrationOrderBeforeReturning)
{
    KTAVEngineSettings settings;
    auto first = MakeListener(1);
    auto second = MakeListener(2);
    settings.AddListener(first);
    settings.AddListener(second);
    // A null listener must be accepted and passed over: the change below still reaches the other
    // two, in order 1, 2.
    settings.AddListener(nullptr);
    EXPECT_TRUE(settings.Apply(WithLogFiles(4), false));
    EXPECT_EQ(settings.maxNumberLogFiles, 4);
    EXPECT_EQ(Order(), (std::vector<int>{1, 2}));
    EXPECT_EQ(first->Seen(), (std::vector<int64_t>{4}));
    // Proves delivery on the caller's own thread, not merely delivery before Apply returned.
    EXPECT_EQ(first->Threads().front(), std::this_thread::get_id());
}

// Registration does not merge duplicates: two entries mean two calls for one change. One
// RemoveListener takes out both, so the count stays at 2 after the second Apply.
TEST_F(SettingsNotification, ListenersAddedTwiceAreToldTwiceAndRemovedTogether)
{
    KTAVEngineSettings settings;
    auto listener = MakeListener(1);
    settings.AddListener(listener);
    settings.AddListener(listener);
    settings.Apply(WithLogFiles(4), false);
    EXPECT_EQ(listener->Seen().size(), 2u);
    settings.RemoveListener(listener);
    settings.RemoveListener(nullptr);
    settings.Apply(WithLogFiles(5), false);
    EXPECT_EQ(listener->Seen().size(), 2u);
}

TEST_F(SettingsNotification, AListenerThatRemovesItselfIsToldThisOnceOnly)
{
    KTAVEngineSettings settings;
    auto self = MakeListener(1);
    auto other = MakeListener(2);
    // Capturing the shared_ptr itself would make the listener own a callback that owns the
    // listener, a cycle that is never freed.
    std::weak_ptr<CountingListener> weak = self;
    self->mOnNotify = [&settings, weak] { settings.RemoveListener(weak.lock()); };
    settings.AddListener(self);
    settings.AddListener(other);
    settings.Apply(WithLogFiles(4), false);
    settings.Apply(WithLogFiles(5), false);
    EXPECT_EQ(self->Seen(), (std::vector<int64_t>{4}));
    // This listener stands behind the one that removes itself, so it shows that a removal in the
    // middle of a round does not skip the next entry.
    EXPECT_EQ(other->Seen(), (std::vector<int64_t>{4, 5}));
    self->mOnNotify = nullptr;
}

TEST_F(SettingsNotification, AListenerRemovedDuringATellIsToldThisOnceOnly)
{
    KTAVEngineSettings settings;
    auto first = MakeListener(1);
    auto removed = MakeListener(2);
    // Runs while the first listener is told, before the second one's turn. The removed listener
    // still hears 4, because the round under way keeps those it began with, and misses 5.
    first->mOnNotify = [&settings, &removed] { settings.RemoveListener(removed); };
    settings.AddListener(first);
    settings.AddListener(removed);
    settings.Apply(WithLogFiles(4), false);
    EXPECT_EQ(first->Seen(), (std::vector<int64_t>{4}));
    EXPECT_EQ(removed->Seen(), (std::vector<int64_t>{4}));
    settings.Apply(WithLogFiles(5), false);
    EXPECT_EQ(first->Seen(), (std::vector<int64_t>{4, 5}));
    EXPECT_EQ(removed->Seen(), (std::vector<int64_t>{4}));
    first->mOnNotify = nullptr;
}

TEST_F(SettingsNotification, CopiesHaveNoListeners)
{
    KTAVEngineSettings settings;
    auto listener = MakeListener(1);
    settings.AddListener(listener);
    KTAVEngineSettings copy(settings);
    // A synchronous change would have been told by the time this returns, so the empty record
    // below is conclusive.
    copy.Apply(WithLogFiles(7), false);
    EXPECT_TRUE(listener->Seen().empty());
}

TEST_F(SettingsNotification, ChangesAreNumberedInOrderAndCopiesKeepTheNumber)
{
    KTAVEngineSettings settings;
    EXPECT_EQ(settings.GetChangeNumber(), 0u);
    // No order vector is needed with one listener, but the mutex still is.
    auto listener = std::make_shared<CountingListener>(1, nullptr, &orderMutex);
    std::vector<uint64_t> heard;
    settings.AddListener(listener);
    listener->mOnNotify = [&] { heard.push_back(settings.GetChangeNumber()); };
    settings.Apply(WithLogFiles(3), false);
    // Store takes over the values and numbers the change without telling anyone; TellChange then
    // delivers it. Had Store told it as well, heard would hold an extra entry.
    const auto stored = settings.Store(WithLogFiles(4));
    ASSERT_TRUE(stored);
    settings.TellChange(stored);
    settings.NotifyListeners();
    // Apply makes number 1, Store number 2, and the explicit notification takes number 3 although
    // no value changed.
    EXPECT_EQ(heard, (std::vector<uint64_t>{1, 2, 3}));
    // The stored object is a snapshot: it stays at 2 while the settings have moved on to 3.
    EXPECT_EQ(stored->GetChangeNumber(), 2u);
    EXPECT_EQ(KTAVEngineSettings(settings).GetChangeNumber(), 3u);
    // An unchanged Store hands back nothing and numbers nothing.
    EXPECT_FALSE(settings.Store(WithLogFiles(4)));
    EXPECT_EQ(settings.GetChangeNumber(), 3u);
    listener->mOnNotify = nullptr;
}

TEST_F(SettingsNotification, NotifyingTellsEveryListenerNowOfTheCurrentValues)
{
    KTAVEngineSettings settings;
    auto first = MakeListener(1);
    auto second = MakeListener(2);
    settings.AddListener(first);
    settings.AddListener(second);
    settings.maxNumberLogFiles = 6; // changed without Apply: only an explicit notification tells
    settings.NotifyListeners();
    EXPECT_EQ(Order(), (std::vector<int>{1, 2}));
    EXPECT_EQ(first->Seen(), (std::vector<int64_t>{6}));
    EXPECT_EQ(second->Seen(), (std::vector<int64_t>{6}));
    EXPECT_EQ(second->Threads().front(), std::this_thread::get_id());

    settings.RemoveListener(first);
    settings.NotifyListeners();
    EXPECT_EQ(first->Seen().size(), 1u);
    // The same value is heard twice, since an explicit notification is not filtered by equality.
    EXPECT_EQ(second->Seen(), (std::vector<int64_t>{6, 6}));
}

TEST_F(SettingsNotification, ThreadedChangesArriveOffTheCallerInOrderWithTheirOwnSnapshots)
{
    KTAVEngineSettings settings;
    auto listener = MakeListener(1);
    settings.AddListener(listener);
    const int changes = 50;
    // The counts run from 101 to 150, so each differs from the one before and Apply has to report
    // a change.
    for (int i = 1; i <= changes; ++i)
        ASSERT_TRUE(settings.Apply(WithLogFiles(100 + i), true));
    ASSERT_TRUE(listener->WaitFor(changes));
    std::vector<int64_t> expected;
    for (int i = 1; i <= changes; ++i)
        expected.push_back(100 + i);
    // Needs a snapshot for each change. If the notification thread read the live object instead, a
    // late delivery would repeat a newer count, such as 150.
    EXPECT_EQ(listener->Seen(), expected);
    for (const auto& id : listener->Threads())
        EXPECT_NE(id, std::this_thread::get_id());
}

TEST_F(SettingsNotification, SynchronousChangesAreToldAtOnceAndThreadedOnesKeepTheirOrder)
{
    KTAVEngineSettings settings;
    auto listener = MakeListener(1);
    settings.AddListener(listener);
    for (int i = 1; i <= 40; ++i) {
        // Multiples of 3 are told synchronously, so the value itself later shows which way it was
        // sent.
        const bool threaded = i % 3 != 0;
        settings.Apply(WithLogFiles(i), threaded);
        if (!threaded) {
            const std::vector<int64_t> seen = listener->Seen();
            // Searches the whole list instead of looking at its end, because queued changes may
            // arrive between the synchronous one and this read.
            EXPECT_NE(std::find(seen.begin(), seen.end(), i), seen.end()) << i;
        }
    }
    ASSERT_TRUE(listener->WaitFor(40));
    const std::vector<int64_t> seen = listener->Seen();
    std::vector<int64_t> threaded;
    for (int64_t value : seen)
        if (value % 3 != 0)
            threaded.push_back(value);
    // Only the threaded changes must keep their order among themselves; a synchronous one such as
    // 3 may overtake a queued 2.
    EXPECT_TRUE(std::is_sorted(threaded.begin(), threaded.end()));
    std::vector<int64_t> all = seen;
    std::sort(all.begin(), all.end());
    std::vector<int64_t> expected(40);
    std::iota(expected.begin(), expected.end(), 1);
    // Sorted, the record must be exactly 1 to 40, so nothing was lost or told twice.
    EXPECT_EQ(all, expected);
}

TEST_F(SettingsNotification, ASynchronousChangeNeverWaitsForTheNotificationThread)
{
    // A listener told on the notification thread waits for work that itself
    // applies a change synchronously: that change is told on the worker's
    // thread at once, so the wait ends.
    KTAVEngineSettings settings;
    auto listener = MakeListener(1);
    std::thread worker;
    std::promise<void> applied;
    std::promise<bool> waitEnded;
    // The callback runs for 1 and again for 99, on different threads. The atomic exchange lets the
    // first call alone start the worker.
    std::atomic<bool> first{true};
    listener->mOnNotify = [&] {
        if (!first.exchange(false))
            return;
        worker = std::thread([&] {
            settings.Apply(WithLogFiles(99), false);
            applied.set_value();
        });
        // Blocks the notification thread for up to 20 seconds. The test waits 60, so a failure
        // arrives as a false value and not as a timeout there.
        waitEnded.set_value(applied.get_future().wait_for(std::chrono::seconds(20)) == std::future_status::ready);
    };
    settings.AddListener(listener);
    ASSERT_TRUE(settings.Apply(WithLogFiles(1), true));
    auto ended = waitEnded.get_future();
    ASSERT_EQ(ended.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_TRUE(ended.get()) << "the synchronous change waited for the notification thread";
    ASSERT_TRUE(listener->WaitFor(2));
    // A std::thread that is still joinable when destroyed ends the process.
    worker.join();
    EXPECT_EQ(listener->Seen(), (std::vector<int64_t>{1, 99}));
    const std::vector<std::thread::id> threads = listener->Threads();
    EXPECT_NE(threads[0], threads[1]);
    listener->mOnNotify = nullptr;
}

TEST_F(SettingsNotification, AListenerMayApplyAChangeWhileBeingTold)
{
    KTAVEngineSettings settings;
    auto listener = MakeListener(1);
    auto later = MakeListener(2);
    std::atomic<bool> fired{false};
    // The change to 99 is told to this listener too, so without the flag it would apply again from
    // inside that call.
    listener->mOnNotify = [&settings, &fired] {
        if (!fired.exchange(true))
            settings.Apply(WithLogFiles(99), false);
    };
    settings.AddListener(listener);
    settings.AddListener(later);
    settings.Apply(WithLogFiles(1), false);
    ASSERT_TRUE(later->WaitFor(2));
    // The change to 99 is applied before this listener has heard 1, yet 1 must come first: the
    // inner change waits for the round under way. Plain recursion would give 99, 1.
    EXPECT_EQ(later->Seen(), (std::vector<int64_t>{1, 99}));
    EXPECT_EQ(listener->Seen(), (std::vector<int64_t>{1, 99}));
    listener->mOnNotify = nullptr;
}

TEST_F(SettingsNotification, ConcurrentThreadedChangesAreEachToldOnceAndEveryListenerSeesOneOrder)
{
    KTAVEngineSettings settings;
    auto a = MakeListener(1);
    auto b = MakeListener(2);
    settings.AddListener(a);
    settings.AddListener(b);
    const int threads = 4;
    const int perThread = 25;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&settings, t] {
            for (int i = 0; i < perThread; ++i) {
                KTAVEngineSettings copy(settings);
                // Thread t uses 1000 * (t + 1) + i, so thread 0 sends 1000 to 1024 and thread 3
                // sends 4000 to 4024. The 100 values are distinct, and dividing by 1000 gives the
                // thread back.
                copy.maxNumberLogFiles = 1000 * (t + 1) + i;
                settings.Apply(copy, true);
                (void)KTAVEngineSettings(settings); // readers copy while others change
            }
        });
    for (auto& w : workers)
        w.join();
    ASSERT_TRUE(a->WaitFor(threads * perThread));
    ASSERT_TRUE(b->WaitFor(threads * perThread));
    const std::vector<int64_t> seen = a->Seen();
    EXPECT_EQ(seen, b->Seen());
    // The last change told must also be the one in force, which ties the order of telling to the
    // order of applying.
    EXPECT_EQ(seen.back(), KTAVEngineSettings(settings).maxNumberLogFiles);
    // Each thread's own changes arrive in the order it made them.
    for (int t = 0; t < threads; ++t) {
        int64_t last = -1;
        for (int64_t value : seen)
            if (value / 1000 == t + 1) {
                EXPECT_GT(value, last);
                last = value;
            }
    }
}

TEST_F(SettingsNotification, ConcurrentMixedChangesAreEachToldOnce)
{
    KTAVEngineSettings settings;
    auto listener = MakeListener(1);
    settings.AddListener(listener);
    const int threads = 4;
    const int perThread = 25;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&settings, t] {
            // Even i goes to the notification thread, odd i is told at once. The two kinds may
            // overtake each other, so the record is sorted before comparing and just completeness
            // is checked.
            for (int i = 0; i < perThread; ++i)
                settings.Apply(WithLogFiles(1000 * (t + 1) + i), i % 2 == 0);
        });
    for (auto& w : workers)
        w.join();
    ASSERT_TRUE(listener->WaitFor(threads * perThread));
    std::vector<int64_t> seen = listener->Seen();
    std::sort(seen.begin(), seen.end());
    std::vector<int64_t> expected;
    for (int t = 0; t < threads; ++t)
        for (int i = 0; i < perThread; ++i)
            expected.push_back(1000 * (t + 1) + i);
    EXPECT_EQ(seen, expected);
}

TEST_F(SettingsNotification, TheNotificationThreadOutlivesItsSettingsObject)
{
    // Declared outside the block so that it is still there to be told when the settings object is
    // gone.
    auto listener = MakeListener(1);
    {
        KTAVEngineSettings settings;
        settings.AddListener(listener);
        for (int i = 1; i <= 10; ++i)
            settings.Apply(WithLogFiles(i), true);
    }
    // Destroying the settings must not drop queued changes: all ten have to arrive, with 10 last.
    ASSERT_TRUE(listener->WaitFor(10));
    EXPECT_EQ(listener->Seen().back(), 10);
}
