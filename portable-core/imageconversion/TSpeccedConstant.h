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
    // word (it could not be allocated) the cache runs without mutual
    // exclusion: a null word counts as held.
    static CCountedPtr<TSpeccedConstant> Get(const Spec& spec)
    {
        int* lock = const_cast<int*>(GetLockWord());
        Cache* cache = nullptr;
        {
            CSpinLockGuard guard(lock, true);
            cache = GetCache();
            if (!cache) {
                cache = new Cache(kFirstCapacity);
                GetHashTableSlot().SetPointer(cache);
                sKeptCache = cache;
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
    // The cache and every constant in it live for the process: the last
    // release of the variable leaves them alone.
    static void sHashTable_apv_dta(CAppVarDatum&) {}

    static inline CAppVar<int volatile> sLock_apv{"TSpeccedConstant<CONSTANT>::sLock_apv", &sLock_apv_cta,
                                                  TSignatureIDString<C>::Get()};
    static inline CAppVarHandle sHashTable_apv{"TSpeccedConstant<CONSTANT>::sHashTable_apv", &sHashTable_apv_cta,
                                               &sHashTable_apv_dta, TSignatureIDString<C>::Get()};

    // The lock word, or null when it could not be allocated.
    static int volatile* GetLockWord() { return sLock_apv.GetValueSlot()->template GetPointer<int volatile>(); }
    static CAppVarDatum& GetHashTableSlot() { return *sHashTable_apv.GetValueSlot(); }

private:
    static constexpr int kFirstCapacity = 200;
    // The cache once made, so that it stays reachable after the variable's
    // last release at exit (it is kept for good, not leaked).
    static inline Cache* sKeptCache = nullptr;
};
