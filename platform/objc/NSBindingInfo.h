#pragma once

#include "platform/objc/ObjCTypes.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>

class NSValueTransformer;

// The options of a binding: the transformer object
// (NSValueTransformerBindingOption) and the name of a registered one
// (NSValueTransformerNameBindingOption, JSON null when absent).
struct NSBindingOptions {
    std::shared_ptr<NSValueTransformer> valueTransformer;
    nlohmann::json valueTransformerName;
};

// What a binding of an object observes: NSObservedObjectKey (held weakly,
// so a binding never keeps its model alive), NSObservedKeyPathKey (JSON null
// when absent) and NSOptionsKey.
struct NSBindingInfo {
    std::weak_ptr<NSObject> observedObject;
    nlohmann::json observedKeyPath;
    std::optional<NSBindingOptions> options;
};
