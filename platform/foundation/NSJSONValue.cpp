/*
 * Gives JSON values equality by content and a registered class.
 */
#include "platform/foundation/NSJSONValue.h"

bool NSJSONValue::isEqual(const NSObject* other) const
{
    // A null pointer or an object of another class gives null here and so compares unequal.
    const auto* value = dynamic_cast<const NSJSONValue*>(other);
    return value != nullptr && value->mValue == mValue;
}

ObjCClass* NSJSONValue::objcClass() const
{
    static ObjCClass* const sClass = ObjCClass::Register("NSJSONValue", nullptr);
    return sClass;
}
