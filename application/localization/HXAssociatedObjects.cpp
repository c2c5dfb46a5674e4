/*
 * Hangs one dictionary from an object under a private key and keeps the named values inside it.
 * Reading goes through DictionaryOf and never creates the dictionary; storing does so on demand,
 * and a copying store ends in the plain one.
 */
#include "application/localization/HXAssociatedObjects.h"

#include "platform/objc/NSCopying.h"

#include <mutex>

namespace {

// The library's one key for its dictionary: this variable's address.
const char kAssociatedObjectsKey = 0;

// An object with nothing attached gives an empty any, the cast fails, and the answer is null.
std::shared_ptr<NSMutableDictionary> DictionaryOf(const NSObject& object)
{
    std::any value = object.associatedObject(&kAssociatedObjectsKey);
    if (auto* dictionary = std::any_cast<std::shared_ptr<NSMutableDictionary>>(&value))
        return *dictionary;
    return nullptr;
}

} // namespace

void HXAssociatedObjects::setAssociatedObject(NSObject& object, std::any value, const std::string& key)
{
    std::shared_ptr<NSMutableDictionary> dictionary;
    {
        // Looking up and attaching happen under one lock, so two threads storing first values
        // cannot each attach a dictionary and lose one.
        std::lock_guard<std::recursive_mutex> lock(object.monitor());
        dictionary = DictionaryOf(object);
        if (!dictionary) {
            dictionary = std::make_shared<NSMutableDictionary>();
            object.setAssociatedObject(&kAssociatedObjectsKey, dictionary);
        }
    }
    dictionary->setObject(std::move(value), key);
}

void HXAssociatedObjects::setAssociatedObjectCopy(NSObject& object, std::any value, const std::string& key)
{
    // Only a non-empty id whose object implements NSCopying is copied; everything else falls
    // through to the plain store.
    if (auto* objectValue = std::any_cast<id>(&value); objectValue != nullptr && *objectValue) {
        if (auto* copying = dynamic_cast<const NSCopying*>(objectValue->get())) {
            setAssociatedObject(object, copying->copy(), key);
            return;
        }
    }
    setAssociatedObject(object, std::move(value), key);
}

std::any HXAssociatedObjects::associatedObjectForKey(const NSObject& object, const std::string& key)
{
    auto dictionary = DictionaryOf(object);
    return dictionary ? dictionary->objectForKey(key) : std::any();
}

std::shared_ptr<NSMutableDictionary> HXAssociatedObjects::associatedObjects(const NSObject& object)
{
    return DictionaryOf(object);
}
