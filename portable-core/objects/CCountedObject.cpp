#include "portable-core/objects/CCountedObject.h"

#include <new>

#include "portable-core/base/NoxStackTest.h"

namespace {
int32_t InitialCount(const void* object)
{
    return IsOnCurrentThreadStack(object) == 1 ? 1 : 0;
}
} // namespace

CCountedObject::CCountedObject() : mRefCount(InitialCount(this)) {}

CCountedObject::CCountedObject(const CCountedObject&) : mRefCount(InitialCount(this)) {}

CCountedObject::~CCountedObject() = default;

CCountedPtr<CCountedObject> CCountedObject::CreatePlainInstance()
{
    try {
        return CCountedPtr<CCountedObject>(new (std::nothrow) CCountedObject());
    } catch (...) {
        return nullptr;
    }
}

int64_t CCountedObject::GetResourceUsage(int)
{
    return 0;
}

void CCountedObject::OnFirstReference() {}

void CCountedObject::OnFinalRelease()
{
    DeleteThis();
}

void CCountedObject::DeleteThis()
{
    delete this;
}

void CCountedObject::AddRef()
{
    if (mRefCount.fetch_add(1, std::memory_order_acq_rel) == 0)
        OnFirstReference();
}

void CCountedObject::Release()
{
    if (mRefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        OnFinalRelease();
}
