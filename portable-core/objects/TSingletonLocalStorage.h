#pragma once

#include <atomic>
#include <cstdint>

#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/objects/CGenericConstructionPars.h"
#include "portable-core/objects/NoxSingletonUses.h"
#include "portable-core/objects/TGenericConstructionLocal.h"

// A singleton of this module alone, kept in a static block aligned to 32
// bytes. The count works as for app-wide singletons: 0 no object, 1 being
// built or destroyed, n >= 2 the object with n - 1 references. T routes its
// AddRef and Release to AddUse and ReleaseUse. The block is never freed.
template <class T>
class TSingletonLocalStorage {
public:
    static uint32_t AddUse() { return NoxSingletonAddUse(sAdjustedRefCount); }

    static void ReleaseUse()
    {
        if (!NoxSingletonDropUse(sAdjustedRefCount))
            return;
        GetObject()->~T();
        NoxSingletonFinishDestroy(sAdjustedRefCount);
    }

    // The object with one more reference, built now when there is none; null
    // when the construction fails.
    static CCountedPtr<T> GetOrCreate()
    {
        CCountedPtr<T> out;
        if (AddUse() != kSingletonEmpty) {
            out = GetObject();
            ReleaseUse();
            return out;
        }
        CGenericConstructionPars pars;
        pars.placement = sStorage;
        TGenericConstructionLocal<T>::Construct(pars);
        if (pars.resultCode != 0) {
            NoxSingletonFinishDestroy(sAdjustedRefCount);
            return out;
        }
        NoxSingletonPublish(sAdjustedRefCount);
        out = GetObject();
        ReleaseUse();
        return out;
    }

    static uint32_t GetCount() { return sAdjustedRefCount.load(std::memory_order_acquire); }
    static T* GetObject() { return reinterpret_cast<T*>(sStorage); }

private:
    alignas(32) static inline unsigned char sStorage[sizeof(T)];
    static constinit inline std::atomic<uint32_t> sAdjustedRefCount{kSingletonEmpty};
};
