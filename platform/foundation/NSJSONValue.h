#pragma once

#include "platform/objc/NSObject.h"

#include <nlohmann/json.hpp>

#include <memory>

// A property-list value (text, number, array, dictionary) as an object, for
// places that hold objects, such as a menu item's represented object. Equal
// to another such object with the same value.
class NSJSONValue : public NSObject {
public:
    explicit NSJSONValue(nlohmann::json value) : mValue(std::move(value)) {}
    static std::shared_ptr<NSJSONValue> With(nlohmann::json value)
    {
        return std::make_shared<NSJSONValue>(std::move(value));
    }

    const nlohmann::json& value() const { return mValue; }
    bool isEqual(const NSObject* other) const override;

    ObjCClass* objcClass() const override;

private:
    const nlohmann::json mValue;
};
