#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

#include "portable-core/objects/CAppVar.h"
#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/objects/CGenericConstructionPars.h"
#include "portable-core/objects/CrossModuleConstructor.h"
#include "portable-core/objects/NoxSingletonUses.h"
#include "portable-core/objects/RegistrationKeys.h"
#include "portable-core/objects/TGenericConstructionLocal.h"
#include "portable-core/objects/TSignatureIDString.h"
#include "portable-core/objects/TSingletonStorageBlock.h"

// An object that exists at most once per process, whichever module asks
// first. It lives in a storage block registered as "@ST" with the signature
// of T, is built in place with the main executable's constructor and is
// destroyed in place with its last reference. T routes its AddRef and Release
// to AddUse and ReleaseUse, so the block's state word is its count.
template <class T>
class TSingletonAppWideStorage {
public:
    using Block = TSingletonStorageBlock<T>;

    // Adds one reference; returns the state found before.
    static uint32_t AddUse() { return NoxSingletonAddUse(GetBlock()->state); }

    // Drops one reference; the last one destroys the object in place.
    static void ReleaseUse()
    {
        Block* block = GetBlock();
        if (!NoxSingletonDropUse(block->state))
            return;
        block->GetObject()->~T();
        NoxSingletonFinishDestroy(block->state);
    }

    // The object with one reference, or null: then the caller holds the
    // construction lock and must construct (or give the lock back).
    static void TryGet(CCountedPtr<T>& out)
    {
        out = nullptr;
        if (AddUse() == kSingletonEmpty)
            return;
        out = GetBlock()->GetObject();
        ReleaseUse();
    }

    // Builds T in the block with the main executable's constructor; the
    // outcome is in the record (placement = the object's place).
    template <class... Args>
    static void Construct(CGenericConstructionPars& pars, Args&&... args)
    {
        CrossModuleConstructor<T, Args...>::_GetExeConstructor()(pars, std::forward<Args>(args)...);
    }

    // Publishes the object just built and hands it out with one reference.
    static void MarkConstructed(CCountedPtr<T>& out)
    {
        NoxSingletonPublish(GetBlock()->state);
        out = GetBlock()->GetObject();
        ReleaseUse();
    }

    // Gives the construction lock back after a failed construction.
    static void AbandonConstruction() { NoxSingletonFinishDestroy(GetBlock()->state); }

    // The instance getter: the existing object, or one built now from the
    // arguments; null when the construction fails (a later call tries again).
    template <class... Args>
    static CCountedPtr<T> GetOrCreate(Args&&... args)
    {
        CCountedPtr<T> out;
        TryGet(out);
        if (out)
            return out;
        CGenericConstructionPars pars;
        pars.placement = GetBlock()->GetObjectPlace();
        Construct(pars, std::forward<Args>(args)...);
        if (pars.resultCode != 0) {
            AbandonConstruction();
            return nullptr;
        }
        MarkConstructed(out);
        return out;
    }

    // The shared block, or this module's own when the registry gave none.
    // Found once and kept, so that references dropped after the module's
    // exit handlers have released the variable still reach the same block.
    static Block* GetBlock()
    {
        if (Block* block = sBlock.load(std::memory_order_acquire))
            return block;
        Block* block = Storage().GetValue();
        if (!block)
            block = &sModuleBlock;
        Block* expected = nullptr;
        if (!sBlock.compare_exchange_strong(expected, block, std::memory_order_acq_rel))
            return expected;
        return block;
    }

    static uint32_t GetState() { return GetBlock()->state.load(std::memory_order_acquire); }

    // Allocates an empty block without throwing; null on failure.
    static Block* ConstructStorageBlock()
    {
        CGenericConstructionPars pars;
        TGenericConstructionLocal<Block>::Construct(pars);
        return pars.resultCode == 0 ? static_cast<Block*>(pars.result) : nullptr;
    }

    static void sSingletonStorage_cta(CAppVarDatum& datum) { datum.SetPointer(ConstructStorageBlock()); }

    static CAppVar<Block>& Storage()
    {
        (void)&sRegistrar;
        static CAppVar<Block> sSingletonStorage(kAppVarKeySingleton, &sSingletonStorage_cta,
                                                TSignatureIDString<T>::Get());
        return sSingletonStorage;
    }

private:
    // Registers the storage among the module's static initialisers.
    struct Registrar {
        Registrar() { Storage(); }
    };
    static inline Registrar sRegistrar{};
    static constinit inline Block sModuleBlock{};
    static constinit inline std::atomic<Block*> sBlock{nullptr};
};
