#pragma once

#include "platform/corefoundation/CFDictionary.h"
#include "platform/corefoundation/CFObject.h"

#include <functional>
#include <mutex>
#include <utility>
#include <vector>

// A Core Foundation dictionary: retained key and value pairs in insertion
// order.
class CFDictionaryObject : public CFObject {
public:
    CFDictionaryObject() = default;
    ~CFDictionaryObject() override;

    CFTypeID GetTypeID() const override { return CFDictionaryGetTypeID(); }
    std::string Describe() const override;

    void SetValue(CFTypeRef key, CFTypeRef value);
    void RemoveValue(CFTypeRef key);
    CFTypeRef GetValue(CFTypeRef key) const;
    CFIndex GetCount() const;
    // Calls visit with every pair, in order, outside the dictionary's lock.
    void ForEach(const std::function<void(CFTypeRef key, CFTypeRef value)>& visit) const;

private:
    mutable std::mutex mMutex;
    std::vector<std::pair<CFTypeRef, CFTypeRef>> mPairs;
};
