#pragma once

#include "engine/core/KTAVResult.h"

#include <string>

// A settings record that writes itself as JSON text and reads itself back.
class KTAVJSONSerializationInterface {
public:
    virtual ~KTAVJSONSerializationInterface() = default;

    virtual std::string ToJSON() const = 0;
    virtual KTAVResult FromJSON(const std::string& text) = 0;
};
