#pragma once

#include "platform/objc/NSObject.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>

// Turns a value into another and, where its class allows it, back. Named
// transformers are registered once for the whole process.
class NSValueTransformer : public NSObject {
public:
    // The class's answer; transformers that can go back override it.
    virtual bool allowsReverseTransformation() const { return false; }
    // The value itself, unless a subclass transforms.
    virtual nlohmann::json transformedValue(const nlohmann::json& value) const { return value; }
    // Only called when allowsReverseTransformation answers true.
    virtual nlohmann::json reverseTransformedValue(const nlohmann::json& value) const { return transformedValue(value); }

    // A null transformer takes the name's registration away.
    static void setValueTransformer(std::shared_ptr<NSValueTransformer> transformer, const std::string& name);
    static std::shared_ptr<NSValueTransformer> valueTransformerForName(const std::string& name);
};
