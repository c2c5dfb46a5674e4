#pragma once

#include "platform/foundation/NSMutableDictionary.h"
#include "platform/objc/NSObject.h"

#include <any>
#include <memory>
#include <string>

// Named associated values of any object: one mutable dictionary per object,
// attached on the first store and living as long as the object.
class HXAssociatedObjects {
public:
    // Stores the value (retained) under the key; an empty value removes it.
    static void setAssociatedObject(NSObject& object, std::any value, const std::string& key);
    // Stores a copy: an object that can copy itself is copied, a plain value
    // is stored as a copy anyway.
    static void setAssociatedObjectCopy(NSObject& object, std::any value, const std::string& key);
    // Empty when absent, also before the first store.
    static std::any associatedObjectForKey(const NSObject& object, const std::string& key);
    // The live dictionary; null before the first store.
    static std::shared_ptr<NSMutableDictionary> associatedObjects(const NSObject& object);

    // The value under the key when it holds a T, else a default T.
    template <class T>
    static T associatedValueForKey(const NSObject& object, const std::string& key)
    {
        std::any value = associatedObjectForKey(object, key);
        if (const T* typed = std::any_cast<T>(&value))
            return *typed;
        return T();
    }
};
