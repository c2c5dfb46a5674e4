#include "portable-core/objects/CModuleVar.h"

#include "portable-core/objects/AppVarModule.h"
#include "portable-core/objects/CAppVar.h"

namespace {
void ConstructModuleListHead(CAppVarDatum& datum)
{
    datum.Set(0);
}
} // namespace

CModuleVar::~CModuleVar()
{
    Unregister();
}

void CModuleVar::Register(const char* key, CAppVarCallback valueCallback, bool required, const char* signature)
{
    mHandle.Open(key, &ConstructModuleListHead, &CAppVar<CModuleVarEntry* volatile>::DoDestruct, signature);
    try {
        mNode.next.Set(0);
        mNode.moduleId = GetModuleID();
        mNode.value.Set(0);
        mNode.required = required;
        mHead.store(mHandle.GetValueSlot(), std::memory_order_release);
        if (valueCallback)
            valueCallback(mNode.value);
    } catch (...) {
        mHead.store(nullptr, std::memory_order_release);
        mHandle.Release();
        throw;
    }
    const uint64_t self = reinterpret_cast<uintptr_t>(&mNode);
    CAppVarDatum* head = mHead.load(std::memory_order_acquire);
    uint64_t first = head->Get();
    do {
        mNode.next.Set(first);
    } while (!head->CompareExchange(first, self));
    if (mHandle.HasEntry()) {
        mHandle.mBeforeReleaseContext = this;
        mHandle.mBeforeRelease = &CModuleVar::UnlinkNode;
    }
}

void CModuleVar::Unregister()
{
    mHandle.Release();
    mHead.store(nullptr, std::memory_order_release);
}

void CModuleVar::UnlinkNode(void* context)
{
    CModuleVar* self = static_cast<CModuleVar*>(context);
    const uint64_t node = reinterpret_cast<uintptr_t>(&self->mNode);
    CAppVarDatum* const head = self->mHead.load(std::memory_order_acquire);
    for (;;) {
        CAppVarDatum* link = head;
        uint64_t value = link->Get();
        while (value != 0 && value != node) {
            link = &reinterpret_cast<CModuleVarEntry*>(static_cast<uintptr_t>(value))->next;
            value = link->Get();
        }
        if (value == 0)
            break;
        // A failed swap means the list changed under us: walk again.
        uint64_t expected = node;
        if (link->CompareExchange(expected, self->mNode.next.Get()))
            break;
    }
    // The entry goes next; later lookups answer this module's own value.
    self->mHead.store(nullptr, std::memory_order_release);
}

CAppVarDatum* CModuleVar::FindValueForModule(uint64_t moduleId, bool required)
{
    if (CAppVarDatum* const head = mHead.load(std::memory_order_acquire)) {
        for (uint64_t at = head->Get(); at != 0;) {
            CModuleVarEntry* node = reinterpret_cast<CModuleVarEntry*>(static_cast<uintptr_t>(at));
            if (node->moduleId == moduleId)
                return &node->value;
            at = node->next.Get();
        }
    }
    if (required)
        throw -1;
    return &mNode.value;
}
