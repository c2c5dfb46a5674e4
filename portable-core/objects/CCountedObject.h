#pragma once

#include <atomic>
#include <cstdint>

#include "portable-core/objects/CCountedPtr.h"

// Base of every counted class, always inherited as a virtual base so that an
// object has one count however many counted interfaces it implements. An
// object built on the current thread's stack starts at 1, so balanced
// references never bring it to 0 and it dies with its scope.
class CCountedObject {
public:
    CCountedObject();
    // A copy starts its own count; the count is never copied.
    CCountedObject(const CCountedObject&);
    CCountedObject& operator=(const CCountedObject&) { return *this; }

    // A new plain object on the heap with one reference, or null on failure.
    virtual CCountedPtr<CCountedObject> CreatePlainInstance();
    // The amount of a resource kind the object holds; derived classes add
    // their share to the base value.
    virtual int64_t GetResourceUsage(int kind);
    virtual ~CCountedObject();
    virtual void OnFirstReference();
    // Reached when the count goes from 1 to 0; deletes the object.
    virtual void OnFinalRelease();
    virtual void DeleteThis();
    virtual void AddRef();
    virtual void Release();

    int32_t GetRefCount() const { return mRefCount.load(std::memory_order_relaxed); }

protected:
    // For a class whose Release must decide together with a count of its own.
    std::atomic<int32_t>& ReferenceCountWord() { return mRefCount; }

private:
    std::atomic<int32_t> mRefCount;
};

using CCountedObjectPtr = CCountedPtr<CCountedObject>;
