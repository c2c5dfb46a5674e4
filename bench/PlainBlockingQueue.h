#pragma once

// The queue peers of the queue benchmarks: a bounded blocking queue as a user
// would write it (one mutex, a condition for each side, a deque), and a
// lock-free single-producer single-consumer ring as the floor.

#include <boost/lockfree/spsc_queue.hpp>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>

template <typename T>
class PlainBlockingQueue {
public:
    explicit PlainBlockingQueue(size_t capacity) : mCapacity(capacity) {}

    void Put(T item)
    {
        std::unique_lock<std::mutex> lock(mMutex);
        mNotFull.wait(lock, [this] { return mItems.size() < mCapacity; });
        mItems.push_back(std::move(item));
        lock.unlock();
        mNotEmpty.notify_one();
    }

    T Take()
    {
        std::unique_lock<std::mutex> lock(mMutex);
        mNotEmpty.wait(lock, [this] { return !mItems.empty(); });
        T item = std::move(mItems.front());
        mItems.pop_front();
        lock.unlock();
        mNotFull.notify_one();
        return item;
    }

private:
    const size_t mCapacity;
    std::mutex mMutex;
    std::condition_variable mNotEmpty;
    std::condition_variable mNotFull;
    std::deque<T> mItems;
};

// Spins (yielding) while full or empty: the floor of any hand-over between two
// threads.
template <typename T>
class SpscRing {
public:
    explicit SpscRing(size_t capacity) : mRing(capacity) {}

    void Put(const T& item)
    {
        while (!mRing.push(item))
            std::this_thread::yield();
    }

    T Take()
    {
        T item{};
        while (!mRing.pop(item))
            std::this_thread::yield();
        return item;
    }

private:
    boost::lockfree::spsc_queue<T> mRing;
};
