#pragma once

#include <new>

#include "portable-core/objects/CAppVar.h"
#include "portable-core/objects/TSignatureIDString.h"

// The process-wide cache of constants of type C built from a spec (the
// resampling filter coefficients). Every module shares one cache lock and one
// cache pointer per constant type, through two app-wide variables registered
// under the type's signature text.
template <class C>
class TSpeccedConstant {
public:
    // The cache lock: a spin-lock word on the heap, 0 when free.
    static void sLock_apv_cta(CAppVarDatum& datum)
    {
        datum.SetPointer(const_cast<int*>(new (std::nothrow) int volatile(0)));
    }
    // The cache pointer lives in the datum itself and starts null.
    static void sHashTable_apv_cta(CAppVarDatum& datum) { datum.SetPointer(nullptr); }

    static inline CAppVar<int volatile> sLock_apv{"TSpeccedConstant<CONSTANT>::sLock_apv", &sLock_apv_cta,
                                                  TSignatureIDString<C>::Get()};
    static inline CAppVar<void*> sHashTable_apv{"TSpeccedConstant<CONSTANT>::sHashTable_apv", &sHashTable_apv_cta,
                                                TSignatureIDString<C>::Get()};

    // The lock word, or null when it could not be allocated.
    static int volatile* GetLockWord() { return sLock_apv.GetValueSlot()->template GetPointer<int volatile>(); }
    static CAppVarDatum& GetHashTableSlot() { return *sHashTable_apv.GetValueSlot(); }
};
