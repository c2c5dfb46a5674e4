#include "portable-core/objects/CRecycledCountedObjectStore.h"

#include "portable-core/objects/RecycledObjectSerial.h"

CRecycledCountedObjectStore::CRecycledCountedObjectStore() = default;

CRecycledCountedObjectStore::~CRecycledCountedObjectStore()
{
    Flush();
}

CRecycledCountedObjectPtr CRecycledCountedObjectStore::Acquire(bool makeNew)
{
    for (;;) {
        CRecycledCountedObject* pooled = PopFreeObject();
        if (!pooled)
            break;
        CRecycledCountedObjectPtr object(pooled);
        mFreeCount.fetch_sub(1);
        if (object->mStore.get() != this)
            object->mStore = this;
        object->mSerial = NextRecycledObjectSerial();
        bool ready = false;
        try {
            ready = object->PrepareForReuse();
        } catch (...) {
            ready = false;
        }
        if (ready)
            return object;
        // Refused: the object leaves the store and dies with its last reference.
        object->mStore.reset();
        mLiveCount.fetch_sub(1);
        object.reset();
    }
    if (!makeNew)
        return nullptr;
    CRecycledCountedObjectPtr made = AttemptToMakeNewObject();
    // A new object made for another store (or none) moves here with its live
    // count, so that the count, which bounds a store's pool, stays exact.
    if (made && made->mStore.get() != this)
        made->SetStore(this);
    return made;
}

void CRecycledCountedObjectStore::EnumerateFreeObjects(EnumerateCallback callback, void* context)
{
    CRecycledCountedObject* list = DetachFreeList();
    for (CRecycledCountedObject* object = list; object; object = NextOf(object))
        callback(context, object);
    ReattachFreeList(list);
}

CRecycledCountedObjectPtr CRecycledCountedObjectStore::AttemptToMakeNewObject()
{
    return nullptr;
}

void CRecycledCountedObjectStore::Flush()
{
    CRecycledCountedObject* object = mFreeHead.load();
    while (object) {
        CRecycledCountedObject* next = object->mNext;
        object->mNext = nullptr;
        object->DeleteThis();
        object = next;
    }
    mFreeHead.store(nullptr);
    mFreeCount.store(0);
    mLiveCount.store(0);
}

CRecycledCountedObject* CRecycledCountedObjectStore::PopFreeObject()
{
    std::lock_guard<std::mutex> hold(mTakeLock);
    CRecycledCountedObject* head = mFreeHead.load(std::memory_order_acquire);
    while (head && !mFreeHead.compare_exchange_weak(head, head->mNext, std::memory_order_acquire))
        ;
    if (head)
        head->mNext = nullptr;
    return head;
}

bool CRecycledCountedObjectStore::PushFreeObject(CRecycledCountedObject* object)
{
    CRecycledCountedObject* head = mFreeHead.load(std::memory_order_relaxed);
    do {
        object->mNext = head;
    } while (!mFreeHead.compare_exchange_weak(head, object, std::memory_order_release, std::memory_order_relaxed));
    return true;
}

void CRecycledCountedObjectStore::OnObjectCreated(CRecycledCountedObject*)
{
    mLiveCount.fetch_add(1);
}

void CRecycledCountedObjectStore::Recycle(CRecycledCountedObject* object)
{
    // The object's reference may be the last one to this store.
    CRecycledCountedObjectStorePtr keepAlive(this);
    bool poolable = false;
    try {
        poolable = object->PrepareForRecycling();
    } catch (...) {
        poolable = false;
    }
    object->mStore.reset();
    const int32_t limit = mFreeLimit.load();
    if (poolable && (limit < 0 || mFreeCount.load() < limit) && PushFreeObject(object)) {
        mFreeCount.fetch_add(1);
        return;
    }
    mLiveCount.fetch_sub(1);
    object->DeleteThis();
}

CRecycledCountedObject* CRecycledCountedObjectStore::DetachFreeList()
{
    std::lock_guard<std::mutex> hold(mTakeLock);
    return mFreeHead.exchange(nullptr, std::memory_order_acquire);
}

void CRecycledCountedObjectStore::ReattachFreeList(CRecycledCountedObject* list)
{
    if (!list)
        return;
    std::lock_guard<std::mutex> hold(mTakeLock);
    CRecycledCountedObject* expected = nullptr;
    while (!mFreeHead.compare_exchange_strong(expected, list, std::memory_order_acq_rel)) {
        // Objects came back meanwhile: they go in front of the reattached list.
        CRecycledCountedObject* pushed = mFreeHead.exchange(nullptr, std::memory_order_acquire);
        if (pushed) {
            CRecycledCountedObject* last = pushed;
            while (last->mNext)
                last = last->mNext;
            last->mNext = list;
            list = pushed;
        }
        expected = nullptr;
    }
}
