#pragma once

#include "engine/core/KVObserver.h"

#include <cstdint>
#include <string>
#include <vector>

// Records every notification it hears: the object ID, the property name and
// the bool value, and whether a property pointer came with it.
class KTAVTestChangeObserver : public KVObserver {
public:
    struct Heard {
        std::string objectID;
        std::string key;
        bool value = false;
        bool withProperty = false;
        // Milliseconds of the run-loop clock.
        uint64_t atMilliseconds = 0;
    };

    void UpdateObserver(const std::string& key, KTAVPropertyKVPair pair, KVCProperty* property) override;
    void UpdateObserver(const std::string& key, KTAVPropertyKVPair pair) override;

    // How many of the heard notifications carried that property name.
    size_t Count(const std::string& name) const;

    std::vector<Heard> mHeard;
};
