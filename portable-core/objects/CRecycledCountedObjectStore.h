#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "portable-core/objects/CRecycledCountedObject.h"

// A pool of recycled objects. Objects come back from any thread with one
// compare-and-swap; taking one out is serialised, so a pop never reads the
// link of an object that another thread has popped and deleted or pushed
// back meanwhile.
class CRecycledCountedObjectStore : public virtual CCountedObject {
public:
    using EnumerateCallback = void (*)(void* context, CRecycledCountedObject* object);

    CRecycledCountedObjectStore();
    ~CRecycledCountedObjectStore() override;

    // A pooled object, a new one when the pool is empty and makeNew is set,
    // or null.
    virtual CRecycledCountedObjectPtr Acquire(bool makeNew);
    // Calls back for each pooled object from head to tail; objects returned
    // during the walk are not visited.
    virtual void EnumerateFreeObjects(EnumerateCallback callback, void* context);
    // Makes a new object for Acquire; the base makes none.
    virtual CRecycledCountedObjectPtr AttemptToMakeNewObject();
    // Deletes every pooled object; only while no other thread uses the store.
    virtual void Flush();
    virtual CRecycledCountedObject* PopFreeObject();
    virtual bool PushFreeObject(CRecycledCountedObject* object);
    virtual void OnObjectCreated(CRecycledCountedObject* object);
    virtual void Recycle(CRecycledCountedObject* object);
    virtual CRecycledCountedObject* DetachFreeList();
    virtual void ReattachFreeList(CRecycledCountedObject* list);

    int32_t GetLiveCount() const { return mLiveCount.load(); }
    int32_t GetFreeCount() const { return mFreeCount.load(); }
    int32_t GetFreeLimit() const { return mFreeLimit.load(); }
    // At most this many objects are pooled; negative means no limit.
    void SetFreeLimit(int32_t limit) { mFreeLimit.store(limit); }

private:
    friend class CRecycledCountedObject;

    static CRecycledCountedObject* NextOf(CRecycledCountedObject* object) { return object->mNext; }

    std::atomic<int32_t> mLiveCount{0};
    std::atomic<int32_t> mFreeCount{0};
    std::atomic<int32_t> mFreeLimit{-1};
    std::atomic<CRecycledCountedObject*> mFreeHead{nullptr};
    // Serialises pop, detach and reattach; pushes need no lock.
    std::mutex mTakeLock;
};

using CRecycledCountedObjectStorePtr = CCountedPtr<CRecycledCountedObjectStore>;
