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
        mHead = mHandle.GetValueSlot();
        if (valueCallback)
            valueCallback(mNode.value);
    } catch (...) {
        mHead = nullptr;
        mHandle.Release();
        throw;
    }
    const uint64_t self = reinterpret_cast<uintptr_t>(&mNode);
    uint64_t first = mHead->Get();
    do {
        mNode.next.Set(first);
    } while (!mHead->CompareExchange(first, self));
    if (mHandle.HasEntry()) {
        mHandle.mBeforeReleaseContext = this;
        mHandle.mBeforeRelease = &CModuleVar::UnlinkNode;
    }
}

void CModuleVar::Unregister()
{
    mHandle.Release();
    mHead = nullptr;
}

void CModuleVar::UnlinkNode(void* context)
{
    CModuleVar* self = static_cast<CModuleVar*>(context);
    const uint64_t node = reinterpret_cast<uintptr_t>(&self->mNode);
    for (;;) {
        CAppVarDatum* link = self->mHead;
        uint64_t value = link->Get();
        while (value != 0 && value != node) {
            link = &reinterpret_cast<CModuleVarEntry*>(static_cast<uintptr_t>(value))->next;
            value = link->Get();
        }
        if (value == 0)
            return;
        // A failed swap means the list changed under us: walk again.
        uint64_t expected = node;
        if (link->CompareExchange(expected, self->mNode.next.Get()))
            return;
    }
}

CAppVarDatum* CModuleVar::FindValueForModule(uint64_t moduleId, bool required)
{
    if (mHead) {
        for (uint64_t at = mHead->Get(); at != 0;) {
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
