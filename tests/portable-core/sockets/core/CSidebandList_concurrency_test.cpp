/*
 * Stresses the reference counts of sideband tags across two threads. The maker builds lists, keeps
 * a partial copy of each and queues the original under a mutex; the releaser drains the queue and
 * deletes the originals. Once the threads are joined, the count of one widely shared tag shows
 * whether an increment or decrement was lost.
 */
#include "portable-core/sockets/core/CSidebandList.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "tests/portable-core/sockets/SocketFixtures.h"

namespace {

using namespace socket_fixtures;

// Lists built on one thread are handed over and released on another, while
// the maker keeps copies whose tags are shared with the released items.
TEST(CSidebandListConcurrency, ItemsReleasedOnAnotherThread)
{
    constexpr int kLists = 200;
    std::mutex mutex;
    std::condition_variable ready;
    std::vector<CSidebandList*> handed;
    bool finished = false;

    std::thread releaser([&] {
        for (;;) {
            std::unique_lock<std::mutex> lock(mutex);
            ready.wait(lock, [&] { return !handed.empty() || finished; });
            // Emptiness is tested rather than the finished flag, so lists queued just before the
            // end are still deleted.
            if (handed.empty())
                return;
            std::vector<CSidebandList*> batch;
            // Swapping the queue out lets the deletes run without the mutex, at the same time as
            // the maker's copying.
            batch.swap(handed);
            lock.unlock();
            for (CSidebandList* list : batch)
                delete list;
        }
    });

    CCountedPtr<CBitstreamTag> shared(new CTestTag);
    std::vector<CSidebandList> kept;
    kept.reserve(kLists);
    for (int i = 0; i < kLists; ++i) {
        auto* list = new CSidebandList;
        for (int p = 0; p < 100; ++p)
            list->Append({p % 10 == 0 ? shared : CCountedPtr<CBitstreamTag>(new CTestTag), p, 0});
        kept.push_back(CSidebandList(*list, 0, 50));
        {
            std::lock_guard<std::mutex> lock(mutex);
            handed.push_back(list);
        }
        ready.notify_one();
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        finished = true;
    }
    ready.notify_one();
    releaser.join();

    // Each kept copy covers positions 0 to 49 and so holds the shared tag at 0, 10, 20, 30 and 40:
    // 1 + 200 * 5 = 1001.
    EXPECT_EQ(shared->GetRefCount(), 1 + kLists * 5);
    kept.clear();
    EXPECT_EQ(shared->GetRefCount(), 1);
}

} // namespace
