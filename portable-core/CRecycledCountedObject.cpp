/*
 * Ties a counted object to an optional store that takes it back instead of letting it be deleted.
 * The final release goes to the store's Recycle, or to DeleteThis without a store. The two Prepare
 * hooks accept by default.
 */
#include "portable-core/CRecycledCountedObject.h"

#include "portable-core/CRecycledCountedObjectStore.h"
#include "portable-core/RecycledObjectSerial.h"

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

CRecycledCountedObject::~CRecycledCountedObject() = default;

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
    // An object nobody references cannot change stores.
    if (GetRefCount() == 0)
        return false;
    if (store == mStore)
        return true;
    // This reference keeps the old store alive until its count is lowered. Moving an object turns
    // live counts of 5 and 2 into 4 and 3.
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
