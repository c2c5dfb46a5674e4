/*
 * Stores values in order and keeps their reference counts balanced: Append takes one reference per
 * entry, and the destructor gives each back. The methods that read or extend the vector lock it
 * for the whole access.
 */
#include "platform/corefoundation/CFArrayObject.h"

#include "platform/corefoundation/CFStringObject.h"

CFArrayObject::~CFArrayObject()
{
    for (CFTypeRef value : mValues)
        CFRelease(value);
}

std::string CFArrayObject::Describe() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    std::string text = "(";
    for (size_t i = 0; i < mValues.size(); ++i) {
        if (i > 0)
            text += ", ";
        text += CFObjectFromRef(mValues[i])->Describe();
    }
    return text + ")";
}

void CFArrayObject::Append(CFTypeRef value)
{
    if (value == nullptr)
        return;
    // Retained before it goes into the vector, so another thread never finds an entry the array
    // does not yet own.
    CFRetain(value);
    std::lock_guard<std::mutex> lock(mMutex);
    mValues.push_back(value);
}

CFIndex CFArrayObject::GetCount() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return static_cast<CFIndex>(mValues.size());
}

CFTypeRef CFArrayObject::GetValue(CFIndex index) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (index < 0 || static_cast<size_t>(index) >= mValues.size())
        return nullptr;
    return mValues[static_cast<size_t>(index)];
}
