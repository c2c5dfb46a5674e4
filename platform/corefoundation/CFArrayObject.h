/*
 * Declares the object behind CFArrayRef, which can grow but offers no way to remove or replace a
 * value.
 */
#pragma once

#include "platform/corefoundation/CFArray.h"
#include "platform/corefoundation/CFObject.h"

#include <mutex>
#include <vector>

// A Core Foundation array: retained values in order.
class CFArrayObject : public CFObject {
public:
    CFArrayObject() = default;
    ~CFArrayObject() override;

    CFTypeID GetTypeID() const override { return CFArrayGetTypeID(); }
    std::string Describe() const override;

    void Append(CFTypeRef value);
    CFIndex GetCount() const;
    CFTypeRef GetValue(CFIndex index) const;

private:
    // Mutable because the const readers lock it too.
    mutable std::mutex mMutex;
    // Holds no nulls; a value appended twice is retained twice.
    std::vector<CFTypeRef> mValues;
};
