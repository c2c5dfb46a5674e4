#pragma once

#include <cstddef>
#include <utility>

// Owns one reference to a counted object (a class derived from
// CCountedObject); null when empty.
template <class T>
class CCountedPtr {
public:
    CCountedPtr() = default;
    CCountedPtr(std::nullptr_t) {}
    CCountedPtr(T* object) : mObject(object)
    {
        if (mObject)
            mObject->AddRef();
    }
    CCountedPtr(const CCountedPtr& other) : CCountedPtr(other.mObject) {}
    CCountedPtr(CCountedPtr&& other) noexcept : mObject(other.mObject) { other.mObject = nullptr; }
    template <class U>
    CCountedPtr(const CCountedPtr<U>& other) : CCountedPtr(other.get())
    {
    }
    template <class U>
    CCountedPtr(CCountedPtr<U>&& other) noexcept : mObject(other.detach())
    {
    }
    ~CCountedPtr() { reset(); }

    CCountedPtr& operator=(T* object)
    {
        if (object == mObject)
            return *this;
        T* old = mObject;
        mObject = object;
        if (mObject)
            mObject->AddRef();
        if (old)
            old->Release();
        return *this;
    }
    CCountedPtr& operator=(const CCountedPtr& other) { return *this = other.mObject; }
    template <class U>
    CCountedPtr& operator=(const CCountedPtr<U>& other)
    {
        return *this = other.get();
    }
    CCountedPtr& operator=(CCountedPtr&& other) noexcept
    {
        if (this != &other) {
            T* old = mObject;
            mObject = other.mObject;
            other.mObject = nullptr;
            if (old)
                old->Release();
        }
        return *this;
    }
    CCountedPtr& operator=(std::nullptr_t)
    {
        reset();
        return *this;
    }

    // The pointer is cleared before the release, so a release that destroys
    // other objects never finds a dangling pointer here.
    void reset()
    {
        if (T* old = mObject) {
            mObject = nullptr;
            old->Release();
        }
    }

    // Takes over a reference the caller already holds (no reference added).
    static CCountedPtr Adopt(T* object)
    {
        CCountedPtr adopted;
        adopted.mObject = object;
        return adopted;
    }

    // Hands the reference over to the caller.
    T* detach()
    {
        T* object = mObject;
        mObject = nullptr;
        return object;
    }

    // The cross-module dynamic cast to U (defined in CrossModuleDynCast.h);
    // the result holds its own reference.
    template <class U>
    CCountedPtr<U> DynamicCast() const;

    T* get() const { return mObject; }
    T* operator->() const { return mObject; }
    T& operator*() const { return *mObject; }
    explicit operator bool() const { return mObject != nullptr; }

    template <class U>
    bool operator==(const CCountedPtr<U>& other) const
    {
        return mObject == other.get();
    }
    bool operator==(const T* object) const { return mObject == object; }
    bool operator==(std::nullptr_t) const { return mObject == nullptr; }

private:
    T* mObject = nullptr;
};
