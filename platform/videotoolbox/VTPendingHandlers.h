#pragma once

#include <deque>
#include <mutex>
#include <utility>

// The handlers of a session's submissions still waiting for output, in
// submission order. Submitting pushes; the session's thread takes them from
// the front as output arrives and drops the rest at a flush.
template <typename Pending>
class VTPendingHandlers {
public:
    void Push(Pending pending)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mPending.push_back(std::move(pending));
    }

    // Takes back the latest push, for a submission that never reached the thread.
    void PopLast()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mPending.pop_back();
    }

    // The oldest waiting entry; false when none waits.
    bool TakeFront(Pending& pending)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (mPending.empty())
            return false;
        pending = std::move(mPending.front());
        mPending.pop_front();
        return true;
    }

    // Hands every waiting entry to drop, oldest first, outside the lock.
    template <typename Drop>
    void DropAll(Drop drop)
    {
        Pending pending;
        while (TakeFront(pending))
            drop(pending);
    }

private:
    std::mutex mMutex;
    std::deque<Pending> mPending;
};
