#pragma once

#include "engine/buffers/KTAVMediaBufferPtr.h"

#include <cstddef>
#include <deque>
#include <iterator>

// The first-in, first-out list of a threaded buffer queue. Taking a buffer
// out of the middle (a full queue's eviction) leaves an empty slot behind
// instead of moving the buffers after it; empty slots are skipped, never
// found at either end, and swept out once they outnumber the buffers. Not
// synchronised: the queue's mutex guards it.
class KTAVBufferList {
public:
    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = KTAVMediaBufferPtr;
        using difference_type = std::ptrdiff_t;
        using pointer = const KTAVMediaBufferPtr*;
        using reference = const KTAVMediaBufferPtr&;

        Iterator(std::deque<KTAVMediaBufferPtr>::const_iterator at, std::deque<KTAVMediaBufferPtr>::const_iterator end)
            : mAt(at), mEnd(end)
        {
            Skip();
        }
        reference operator*() const { return *mAt; }
        pointer operator->() const { return &*mAt; }
        Iterator& operator++()
        {
            ++mAt;
            Skip();
            return *this;
        }
        bool operator==(const Iterator& other) const { return mAt == other.mAt; }
        bool operator!=(const Iterator& other) const { return mAt != other.mAt; }

    private:
        void Skip()
        {
            while (mAt != mEnd && !*mAt)
                ++mAt;
        }
        std::deque<KTAVMediaBufferPtr>::const_iterator mAt;
        std::deque<KTAVMediaBufferPtr>::const_iterator mEnd;
    };

    bool empty() const { return mCount == 0; }
    // Buffers held (empty slots not counted).
    size_t size() const { return mCount; }
    const KTAVMediaBufferPtr& front() const { return mSlots.front(); }
    const KTAVMediaBufferPtr& back() const { return mSlots.back(); }
    KTAVMediaBufferPtr& front() { return mSlots.front(); }
    Iterator begin() const { return Iterator(mSlots.begin(), mSlots.end()); }
    Iterator end() const { return Iterator(mSlots.end(), mSlots.end()); }

    void push_back(KTAVMediaBufferPtr buffer)
    {
        mSlots.push_back(std::move(buffer));
        ++mCount;
    }

    void pop_front()
    {
        mSlots.pop_front();
        --mCount;
        TrimFront();
    }

    void clear()
    {
        mSlots.clear();
        mCount = 0;
    }

    // Takes out the buffer at position index (0 the oldest) and hands it to
    // the caller, so that it can be released after the lock.
    KTAVMediaBufferPtr TakeAt(size_t index)
    {
        auto at = mSlots.begin();
        for (size_t live = 0;; ++at) {
            if (*at && live++ == index)
                break;
        }
        KTAVMediaBufferPtr taken = std::move(*at);
        at->reset();
        --mCount;
        TrimFront();
        while (!mSlots.empty() && !mSlots.back())
            mSlots.pop_back();
        if (mSlots.size() > 2 * mCount + 8)
            Sweep();
        return taken;
    }

private:
    void TrimFront()
    {
        while (!mSlots.empty() && !mSlots.front())
            mSlots.pop_front();
    }

    void Sweep()
    {
        std::deque<KTAVMediaBufferPtr> kept;
        for (KTAVMediaBufferPtr& slot : mSlots) {
            if (slot)
                kept.push_back(std::move(slot));
        }
        mSlots.swap(kept);
    }

    std::deque<KTAVMediaBufferPtr> mSlots;
    size_t mCount = 0;
};
