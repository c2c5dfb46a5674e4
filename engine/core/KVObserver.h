#pragma once

#include "engine/core/KTAVPropertyKVPair.h"

#include <string>

class KVCProperty;

// Everything that observes named properties.
class KVObserver {
public:
    virtual ~KVObserver() = default;

    // A change: key is the ID of the object whose property changed, the pair
    // carries the property's name and new value, property is the changed
    // property (null when the notifier has none to give).
    virtual void UpdateObserver(const std::string& key, KTAVPropertyKVPair pair, KVCProperty* property) = 0;
    // The same without the property.
    virtual void UpdateObserver(const std::string& key, KTAVPropertyKVPair pair)
    {
        UpdateObserver(key, pair, nullptr);
    }
};
