#pragma once

#include "engine/core/KVCPropertyType.h"
#include "portable-core/geometry/KTCSizeInteger.h"

#include <cstdint>
#include <string>
#include <vector>

// The scalar value of a property: the member named by the record's type.
union KTAVPropertyValue {
    int64_t intValue;
    double doubleValue;
    bool boolValue;
};

// A property change or value, passed by value. Only the member that the type
// names is meaningful; the others stay zero or empty.
struct KTAVPropertyKVPair {
    KTAVPropertyKVPair() { value.intValue = 0; }
    KTAVPropertyKVPair(int32_t pairType, const std::string& pairKey)
        : type(pairType),
          key(pairKey)
    {
        value.intValue = 0;
    }

    int32_t type = KVCPropertyTypeNone;
    std::string key;
    KTAVPropertyValue value;
    KTCSizeInteger size;
    std::string text;
    std::vector<uint8_t> data;
};
