#pragma once

#include "platform/objc/NSObject.h"

#include <nlohmann/json.hpp>

#include <string>

// Pushes a value back through a binding: to the object and key path the
// binding observes, through the reverse of its value transformer.
class HXBindings {
public:
    static void propagateValue(NSObject& object, const nlohmann::json& value, const std::string& binding);
};
