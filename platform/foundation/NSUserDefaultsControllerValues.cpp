#include "platform/foundation/NSUserDefaultsControllerValues.h"

std::shared_ptr<NSUserDefaultsControllerValues> NSUserDefaultsControllerValues::Create(
    std::shared_ptr<NSUserDefaults> defaults)
{
    std::shared_ptr<NSUserDefaultsControllerValues> values(new NSUserDefaultsControllerValues(defaults));
    std::weak_ptr<NSUserDefaultsControllerValues> weak = values;
    values->mListener = defaults->addChangeListener([weak](const std::string& key, bool before) {
        auto strong = weak.lock();
        if (!strong)
            return;
        if (before)
            strong->willChangeValueForKey(key);
        else
            strong->didChangeValueForKey(key);
    });
    return values;
}

NSUserDefaultsControllerValues::~NSUserDefaultsControllerValues()
{
    mDefaults->removeChangeListener(mListener);
}

nlohmann::json NSUserDefaultsControllerValues::valueForUndefinedKey(const std::string& key)
{
    return mDefaults->objectForKey(key);
}

void NSUserDefaultsControllerValues::setValueForUndefinedKey(const nlohmann::json& value, const std::string& key)
{
    mDefaults->setObject(value, key);
}

ObjCClass* NSUserDefaultsControllerValues::objcClass() const
{
    static ObjCClass* const sClass = ObjCClass::Register("NSUserDefaultsControllerValues", nullptr);
    return sClass;
}
