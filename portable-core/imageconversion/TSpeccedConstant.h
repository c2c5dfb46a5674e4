#pragma once

#include <atomic>
#include <new>

#include "portable-core/base/NoxResult.h"
#include "portable-core/objects/TBarebonesHashTable.h"
#include "portable-core/objects/CAppVar.h"
#include "portable-core/objects/CCountedObject.h"
#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/objects/CGenericConstructionPars.h"
#include "portable-core/objects/TSignatureIDString.h"
#include "portable-core/sound/ConstructSpinLockValue.h"
#include "portable-core/threads/CSpinLockGuard.h"

// A constant of type C built from its spec (C::Spec), shared process-wide: the
// cache keeps every constant ever built, keyed by its spec, so each is built
// once per process and handed out by counted reference. Every module shares
// one cache lock and one cache per constant type, through two app-wide
// variables registered under the type's signature text.
template <class C>
class TSpeccedConstant : public C, public virtual CCountedObject {
public:
    using Spec = typename C::Spec;
    using Cache = TBarebonesHashTable<Spec, TSpeccedConstant>;

    explicit TSpeccedConstant(const Spec& spec) : C(spec) {}

    // The constant for spec, built on first demand; never null. Building or
    // creating the cache throws when memory runs out (and whatever C's
    // constructor throws); the cache is then left as it was. Without its lock
    // word the cache is never touched: Get throws kNoxResultOutOfMemory.
    static CCountedPtr<TSpeccedConstant> Get(const Spec& spec)
    {
        int* lock = const_cast<int*>(GetLockWord());
        if (lock == nullptr)
            NoxThrowResult(kNoxResultOutOfMemory);
        Cache* cache = nullptr;
        {
            CSpinLockGuard guard(lock, true);
            cache = GetCache();
            if (!cache) {
                cache = new Cache(kFirstCapacity);
                GetHashTableSlot().SetPointer(cache);
            }
        }
        if (CCountedPtr<TSpeccedConstant> hit = cache->Find(spec))
            return hit;
        CSpinLockGuard guard(lock, true);
        if (CCountedPtr<TSpeccedConstant> hit = cache->Find(spec))
            return hit;
        CCountedPtr<TSpeccedConstant> made(new TSpeccedConstant(spec));
        cache->Insert(spec, made.get());
        return made;
    }

    // The cache, or null before the first Get in the process.
    static Cache* GetCache() { return GetHashTableSlot().template GetPointer<Cache>(); }

    // The cache lock: a spin-lock word on the heap, 0 when free.
    static void sLock_apv_cta(CAppVarDatum& datum)
    {
        CGenericConstructionPars pars;
        ConstructSpinLockValue(pars, 0);
        datum.SetPointer(pars.result);
    }
    // The cache pointer lives in the datum itself and starts null.
    static void sHashTable_apv_cta(CAppVarDatum& datum) { datum.SetPointer(nullptr); }
    // The cache lives as long as some module holds the variable: the last
    // release (module unload or process exit) frees it with its blocks and
    // drops its reference on every constant; a holder keeps its own alive.
    // Kept for good, the cache and every table in it would be reported as
    // leaked at each exit.
    static void sHashTable_apv_dta(CAppVarDatum& datum)
    {
        delete datum.GetPointer<Cache>();
        datum.SetPointer(nullptr);
    }

    static inline CAppVar<int volatile> sLock_apv{"TSpeccedConstant<CONSTANT>::sLock_apv", &sLock_apv_cta,
                                                  TSignatureIDString<C>::Get()};
    static inline CAppVarHandle sHashTable_apv{"TSpeccedConstant<CONSTANT>::sHashTable_apv", &sHashTable_apv_cta,
                                               &sHashTable_apv_dta, TSignatureIDString<C>::Get()};

    // The lock word, or null when it could not be allocated (Get then fails
    // rather than run the cache without mutual exclusion).
    static int volatile* GetLockWord() { return sLock_apv.GetValueSlot()->template GetPointer<int volatile>(); }
    static CAppVarDatum& GetHashTableSlot() { return *sHashTable_apv.GetValueSlot(); }

private:
    static constexpr int kFirstCapacity = 200;
};
