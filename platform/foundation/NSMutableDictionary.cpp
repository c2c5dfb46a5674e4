#include "platform/foundation/NSMutableDictionary.h"

std::any NSMutableDictionary::objectForKey(const std::string& key) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    auto it = mEntries.find(key);
    return it == mEntries.end() ? std::any() : it->second;
}

void NSMutableDictionary::setObject(std::any value, const std::string& key)
{
    // The previous value is released after the lock: it may own objects
    // whose destruction comes back here.
    std::any previous;
    std::lock_guard<std::mutex> lock(mMutex);
    auto it = mEntries.find(key);
    if (it != mEntries.end()) {
        previous = std::move(it->second);
        if (value.has_value())
            it->second = std::move(value);
        else
            mEntries.erase(it);
        return;
    }
    if (value.has_value())
        mEntries.emplace(key, std::move(value));
}

void NSMutableDictionary::removeObjectForKey(const std::string& key)
{
    setObject(std::any(), key);
}

void NSMutableDictionary::removeAllObjects()
{
    std::map<std::string, std::any> previous;
    std::lock_guard<std::mutex> lock(mMutex);
    previous.swap(mEntries);
}

size_t NSMutableDictionary::count() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mEntries.size();
}

std::vector<std::string> NSMutableDictionary::allKeys() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    std::vector<std::string> keys;
    for (const auto& entry : mEntries)
        keys.push_back(entry.first);
    return keys;
}

std::map<std::string, std::any> NSMutableDictionary::entries() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mEntries;
}

ObjCClass* NSMutableDictionary::objcClass() const
{
    static ObjCClass* const sClass = ObjCClass::Register("NSMutableDictionary", nullptr);
    return sClass;
}
