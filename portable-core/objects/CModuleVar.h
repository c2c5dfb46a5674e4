#pragma once

#include <atomic>
#include <cstdint>

#include "portable-core/objects/CAppVarHandle.h"

// One module's node in a module list. Other modules walk it, so its fields
// stay in this order.
struct CModuleVarEntry {
    CAppVarDatum next;  // the next node's address, 0 at the end
    uint64_t moduleId;
    CAppVarDatum value;
    bool required;
};

// A module's contribution to the module list of a key and signature: every
// module pushes one node, and any module can fetch the value that a given
// module contributed.
class CModuleVar {
public:
    CModuleVar() = default;
    ~CModuleVar();

    CModuleVar(const CModuleVar&) = delete;
    CModuleVar& operator=(const CModuleVar&) = delete;

    void Register(const char* key, CAppVarCallback valueCallback, bool required, const char* signature);
    void Unregister();
    // The value of the given module's node; this module's own value when the
    // module registered nothing, or the integer -1 thrown when required.
    CAppVarDatum* FindValueForModule(uint64_t moduleId, bool required);

    const CModuleVarEntry& GetNode() const { return mNode; }
    const CAppVarHandle& GetHandle() const { return mHandle; }
    CAppVarDatum* GetHead() const { return mHead.load(std::memory_order_acquire); }

private:
    static void UnlinkNode(void* context);

    CAppVarHandle mHandle;
    CModuleVarEntry mNode{};
    // The list head in the registry; null once this module's entry is
    // released, so that no lookup reaches a registry that may be gone.
    std::atomic<CAppVarDatum*> mHead{nullptr};
};
