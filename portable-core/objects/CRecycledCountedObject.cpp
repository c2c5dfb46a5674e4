#include "portable-core/objects/CRecycledCountedObject.h"

#include "portable-core/objects/CRecycledCountedObjectStore.h"
#include "portable-core/objects/RecycledObjectSerial.h"

CRecycledCountedObject::CRecycledCountedObject(const CRecycledCountedObjectStorePtr& store)
    : mStore(store), mNext(nullptr), mSerial(NextRecycledObjectSerial())
{
    if (mStore) {
        try {
            mStore->OnObjectCreated(this);
        } catch (...) {
            mStore.reset();
            throw;
        }
    }
}

CRecycledCountedObject::~CRecycledCountedObject()
{
    // The store clears mStore wherever it deletes an object itself. An object
    // that still has it dies outside the store (a derived constructor threw,
    // or it lived on the stack), so it leaves the live count here; else the
    // count stays too high and a store with a pool-size limit refuses new
    // objects it should make.
    if (mStore)
        mStore->mLiveCount.fetch_sub(1);
}

bool CRecycledCountedObject::PrepareForRecycling()
{
    return true;
}

bool CRecycledCountedObject::PrepareForReuse()
{
    return true;
}

bool CRecycledCountedObject::SetStore(const CRecycledCountedObjectStorePtr& store)
{
    if (GetRefCount() == 0)
        return false;
    if (store == mStore)
        return true;
    CRecycledCountedObjectStorePtr old = mStore;
    if (old) {
        mStore.reset();
        old->mLiveCount.fetch_sub(1);
    }
    mStore = store;
    if (mStore)
        mStore->mLiveCount.fetch_add(1);
    return true;
}

void CRecycledCountedObject::OnFinalRelease()
{
    if (CRecycledCountedObjectStore* store = mStore.get())
        store->Recycle(this);
    else
        DeleteThis();
}
