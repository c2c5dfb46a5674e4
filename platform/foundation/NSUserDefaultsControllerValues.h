#pragma once

#include "platform/foundation/NSUserDefaults.h"
#include "platform/objc/NSObject.h"

#include <memory>

// The "values" object of the defaults controller: each key is a default,
// and every write to the defaults is a change of that key here.
class NSUserDefaultsControllerValues : public NSObject {
public:
    static std::shared_ptr<NSUserDefaultsControllerValues> Create(std::shared_ptr<NSUserDefaults> defaults);
    ~NSUserDefaultsControllerValues() override;

    nlohmann::json valueForUndefinedKey(const std::string& key) override;
    void setValueForUndefinedKey(const nlohmann::json& value, const std::string& key) override;
    ObjCClass* objcClass() const override;

private:
    explicit NSUserDefaultsControllerValues(std::shared_ptr<NSUserDefaults> defaults)
        : mDefaults(std::move(defaults))
    {
    }

    std::shared_ptr<NSUserDefaults> mDefaults;
    int mListener = 0;
};
