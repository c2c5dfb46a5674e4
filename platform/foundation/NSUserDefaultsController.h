#pragma once

#include "platform/foundation/NSUserDefaults.h"
#include "platform/objc/NSObject.h"

#include <memory>

class NSUserDefaultsControllerValues;

// The controller over the user defaults that bindings and observers use:
// its key "values" is an object whose keys are the defaults' keys, so
// "values.<key>" reads and writes a default and is observable, hearing writes
// made through the controller and through the defaults alike.
class NSUserDefaultsController : public NSObject {
public:
    static std::shared_ptr<NSUserDefaultsController> sharedUserDefaultsController();
    static void ResetSharedForTesting();
    static std::shared_ptr<NSUserDefaultsController> Create(std::shared_ptr<NSUserDefaults> defaults);

    std::shared_ptr<NSUserDefaults> defaults() const { return mDefaults; }
    id values() const;

    ObjCClass* objcClass() const override;

private:
    explicit NSUserDefaultsController(std::shared_ptr<NSUserDefaults> defaults) : mDefaults(std::move(defaults)) {}

    std::shared_ptr<NSUserDefaults> mDefaults;
    std::shared_ptr<NSUserDefaultsControllerValues> mValues;
};
