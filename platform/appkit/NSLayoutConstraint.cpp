#include "platform/appkit/NSLayoutConstraint.h"

std::vector<NSLayoutConstraintPtr> NSLayoutConstraint::constraintsWithVisualFormat(
    const std::string& format, const std::map<std::string, NSViewPtr>& views)
{
    std::vector<NSViewPtr> named;
    for (const auto& [name, view] : views)
        if (format.find("[" + name + "]") != std::string::npos)
            named.push_back(view);
    return {std::make_shared<NSLayoutConstraint>(format, std::move(named))};
}

ObjCClass* NSLayoutConstraint::Class()
{
    static ObjCClass* const sClass = ObjCClass::Register("NSLayoutConstraint", nullptr);
    return sClass;
}
