#pragma once

#include "platform/corefoundation/CFBase.h"

#include <atomic>
#include <string>

// The base of every Core Foundation stand-in object: an atomic retain count
// that starts at 1, a type id, equality and a description.
class CFObject {
public:
    CFObject() = default;
    CFObject(const CFObject&) = delete;
    CFObject& operator=(const CFObject&) = delete;
    virtual ~CFObject() = default;

    void Retain() const;
    // Frees the object when the count reaches 0. Immortal objects stay.
    void Release() const;
    CFIndex GetRetainCount() const { return mRetainCount.load(std::memory_order_acquire); }

    virtual CFTypeID GetTypeID() const = 0;
    // Identity unless a kind compares content.
    virtual bool Equals(const CFObject& other) const { return this == &other; }
    // UTF-8 text for CFCopyDescription.
    virtual std::string Describe() const;

    // Never freed (constant strings).
    void MakeImmortal() { mImmortal = true; }

protected:
    // For objects of static storage, made before any code runs.
    constexpr explicit CFObject(bool immortal) : mImmortal(immortal) {}

private:
    mutable std::atomic<CFIndex> mRetainCount{1};
    bool mImmortal = false;
};

// The object behind a reference; null for null.
inline const CFObject* CFObjectFromRef(CFTypeRef object)
{
    return static_cast<const CFObject*>(object);
}
