#pragma once

#include "platform/objc/NSObject.h"

#include <any>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// A mutable dictionary of text keys and values of any kind (objects by
// shared pointer, plain values by copy); an empty value stands for nil.
class NSMutableDictionary : public NSObject {
public:
    std::any objectForKey(const std::string& key) const;
    // An empty value removes the key.
    void setObject(std::any value, const std::string& key);
    void removeObjectForKey(const std::string& key);
    void removeAllObjects();
    size_t count() const;
    std::vector<std::string> allKeys() const;
    // A copy of the entries as they are now.
    std::map<std::string, std::any> entries() const;

    ObjCClass* objcClass() const override;

private:
    mutable std::mutex mMutex;
    std::map<std::string, std::any> mEntries;
};
