#pragma once

#include <cstdint>

#include "portable-core/objects/CCountedObject.h"

class CRecycledCountedObjectStore;
using CRecycledCountedObjectStorePtr = CCountedPtr<CRecycledCountedObjectStore>;

// A counted object that goes back to its store when its last reference goes,
// instead of being deleted. While pooled it holds no reference to its store.
class CRecycledCountedObject : public virtual CCountedObject {
public:
    explicit CRecycledCountedObject(const CRecycledCountedObjectStorePtr& store);
    // An object destroyed while it still belongs to its store (not deleted by
    // the store) takes itself out of the store's live count.
    ~CRecycledCountedObject() override;

    // Releases what the object holds for one use; true when it may be pooled.
    virtual bool PrepareForRecycling();
    // Readies a pooled object for another use; false drops it.
    virtual bool PrepareForReuse();
    // Moves an object in use to another store (or none), keeping both stores'
    // live counts; false for an object whose count is 0.
    virtual bool SetStore(const CRecycledCountedObjectStorePtr& store);

    void OnFinalRelease() override;

    const CRecycledCountedObjectStorePtr& GetStore() const { return mStore; }
    int32_t GetSerial() const { return mSerial; }

private:
    friend class CRecycledCountedObjectStore;

    CRecycledCountedObjectStorePtr mStore;
    CRecycledCountedObject* mNext = nullptr;
    int32_t mSerial = 0;
};

using CRecycledCountedObjectPtr = CCountedPtr<CRecycledCountedObject>;
