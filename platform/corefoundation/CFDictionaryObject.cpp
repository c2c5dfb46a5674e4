/*
 * Keeps pairs in a vector and finds a key by linear search with CFEqual. Each stored pair owns one
 * retain on its key and one on its value, given back when the pair is replaced or removed or the
 * dictionary dies. One non-recursive mutex guards the vector.
 */
#include "platform/corefoundation/CFDictionaryObject.h"

#include <cstdio>

CFDictionaryObject::~CFDictionaryObject()
{
    for (auto& [key, value] : mPairs) {
        CFRelease(key);
        CFRelease(value);
    }
}

std::string CFDictionaryObject::Describe() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    std::string text;
    char head[64];
    std::snprintf(head, sizeof(head), "<CFDictionary %p [%zu]>{", static_cast<const void*>(this), mPairs.size());
    text = head;
    for (size_t i = 0; i < mPairs.size(); ++i) {
        if (i > 0)
            text += ", ";
        text += CFObjectFromRef(mPairs[i].first)->Describe();
        text += " = ";
        text += CFObjectFromRef(mPairs[i].second)->Describe();
    }
    text += "}";
    return text;
}

void CFDictionaryObject::SetValue(CFTypeRef key, CFTypeRef value)
{
    CFTypeRef oldKey = nullptr;
    CFTypeRef oldValue = nullptr;
    // Retained before the old pair is released, so storing again an object that only the
    // dictionary holds doesn't free it.
    CFRetain(key);
    CFRetain(value);
    {
        std::lock_guard<std::mutex> lock(mMutex);
        for (auto& pair : mPairs) {
            if (CFEqual(pair.first, key)) {
                oldKey = pair.first;
                oldValue = pair.second;
                // The new key replaces its equal too, and the pair keeps its place in the order.
                pair = {key, value};
                break;
            }
        }
        if (!oldKey)
            mPairs.emplace_back(key, value);
    }
    // Released after unlocking: a last release runs a destructor, which could call back into this
    // dictionary and block on the mutex.
    CFRelease(oldKey);
    CFRelease(oldValue);
}

void CFDictionaryObject::RemoveValue(CFTypeRef key)
{
    CFTypeRef oldKey = nullptr;
    CFTypeRef oldValue = nullptr;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        for (auto it = mPairs.begin(); it != mPairs.end(); ++it) {
            if (CFEqual(it->first, key)) {
                oldKey = it->first;
                oldValue = it->second;
                mPairs.erase(it);
                break;
            }
        }
    }
    CFRelease(oldKey);
    CFRelease(oldValue);
}

// The result carries no retain of its own, so it may die once the pair is replaced or removed.
CFTypeRef CFDictionaryObject::GetValue(CFTypeRef key) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    for (const auto& pair : mPairs) {
        if (CFEqual(pair.first, key))
            return pair.second;
    }
    return nullptr;
}

CFIndex CFDictionaryObject::GetCount() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return static_cast<CFIndex>(mPairs.size());
}

void CFDictionaryObject::ForEach(const std::function<void(CFTypeRef key, CFTypeRef value)>& visit) const
{
    // The copy holds its own retains, so visit may change the dictionary; this walk still shows
    // the old pairs.
    std::vector<std::pair<CFTypeRef, CFTypeRef>> pairs;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        pairs = mPairs;
        for (auto& [key, value] : pairs) {
            CFRetain(key);
            CFRetain(value);
        }
    }
    for (auto& [key, value] : pairs)
        visit(key, value);
    for (auto& [key, value] : pairs) {
        CFRelease(key);
        CFRelease(value);
    }
}
