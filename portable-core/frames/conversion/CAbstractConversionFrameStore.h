#pragma once

#include "portable-core/frames/core/CAbstractFrameStore.h"
#include "portable-core/objects/CCountedObject.h"
#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/objects/TAtomicCountedPtr.h"

// One node of a converter's frame-store list. Nodes are pushed at the head
// and never unlinked; mNext is set before the push and never again, so a
// walk needs no lock.
class CAbstractConversionFrameStore : public virtual CCountedObject {
public:
    explicit CAbstractConversionFrameStore(const CAbstractFrameStorePtr& store);
    // Releases the rest of the list before the store.
    ~CAbstractConversionFrameStore() override;
    CAbstractConversionFrameStore(const CAbstractConversionFrameStore&) = delete;
    CAbstractConversionFrameStore& operator=(const CAbstractConversionFrameStore&) = delete;

    const CAbstractFrameStorePtr mStore;
    TAtomicCountedPtr<CAbstractConversionFrameStore> mNext;
};

using CAbstractConversionFrameStorePtr = CCountedPtr<CAbstractConversionFrameStore>;
