/*
 * Answers questions about a class from its runtime method tables and swaps two method
 * implementations. A null class counts as having no methods, so the tests give false and the swap
 * does nothing.
 */
#include "application/localization/HXRuntimeInspection.h"

#include <algorithm>

std::vector<std::string> HXRuntimeInspection::arrayFromMethodList(const ObjCClass* cls)
{
    std::vector<std::string> names;
    if (cls == nullptr)
        return names;
    for (const auto& method : cls->methodList())
        names.push_back(method->selector);
    return names;
}

std::vector<std::string> HXRuntimeInspection::arrayFromMethodList(const NSObject& object)
{
    return arrayFromMethodList(object.objcClass());
}

bool HXRuntimeInspection::implementsSelector(const ObjCClass* cls, const SEL& selector)
{
    // Searches the class's own names, so an inherited method gives false here, unlike the
    // class-method test below.
    const auto names = arrayFromMethodList(cls);
    return std::find(names.begin(), names.end(), selector) != names.end();
}

bool HXRuntimeInspection::implementsClassSelector(const ObjCClass* cls, const SEL& selector)
{
    return cls != nullptr && cls->classMethod(selector) != nullptr;
}

void HXRuntimeInspection::swizzleSelector(const ObjCClass* cls, const SEL& a, const SEL& b)
{
    if (cls == nullptr)
        return;
    // A method found in a superclass is exchanged there, which also affects that class's other
    // subclasses. Repeating the same call swaps the two back.
    ObjCClass::ExchangeImplementations(cls->instanceMethod(a), cls->instanceMethod(b));
}
