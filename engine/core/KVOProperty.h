#pragma once

#include "engine/core/KVCProperty.h"

// The pseudo-property "Common Observer": read-only, no value, it only carries
// the observers that hear every property of a class.
class KVOProperty : public KVCProperty {
public:
    explicit KVOProperty(const std::string& name)
        : KVCProperty(name, KVCPropertyTypeObserver, false, true)
    {
    }
};
