#include "platform/foundation/NSUserDefaultsController.h"

#include "platform/foundation/NSUserDefaultsControllerValues.h"

#include <mutex>

namespace {

std::mutex& SharedMutex()
{
    static auto* const sMutex = new std::mutex();
    return *sMutex;
}

std::shared_ptr<NSUserDefaultsController>& Shared()
{
    static auto* const sShared = new std::shared_ptr<NSUserDefaultsController>();
    return *sShared;
}

} // namespace

std::shared_ptr<NSUserDefaultsController> NSUserDefaultsController::sharedUserDefaultsController()
{
    std::lock_guard<std::mutex> lock(SharedMutex());
    auto& shared = Shared();
    if (!shared)
        shared = Create(NSUserDefaults::standardUserDefaults());
    return shared;
}

void NSUserDefaultsController::ResetSharedForTesting()
{
    std::shared_ptr<NSUserDefaultsController> previous;
    std::lock_guard<std::mutex> lock(SharedMutex());
    previous.swap(Shared());
}

std::shared_ptr<NSUserDefaultsController> NSUserDefaultsController::Create(std::shared_ptr<NSUserDefaults> defaults)
{
    std::shared_ptr<NSUserDefaultsController> controller(new NSUserDefaultsController(defaults));
    controller->mValues = NSUserDefaultsControllerValues::Create(std::move(defaults));
    return controller;
}

id NSUserDefaultsController::values() const
{
    return mValues;
}

ObjCClass* NSUserDefaultsController::objcClass() const
{
    static ObjCClass* const sClass = [] {
        ObjCClass* cls = ObjCClass::Register("NSUserDefaultsController", nullptr);
        cls->addRelation("values", [](NSObject& self) {
            return static_cast<NSUserDefaultsController&>(self).values();
        });
        return cls;
    }();
    return sClass;
}
