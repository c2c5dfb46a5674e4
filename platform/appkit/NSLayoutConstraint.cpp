/*
 * Records which views a visual format names and hands back those still alive, in the order of the
 * dictionary's keys.
 */
#include "platform/appkit/NSLayoutConstraint.h"

std::vector<NSLayoutConstraintPtr> NSLayoutConstraint::constraintsWithVisualFormat(
    const std::string& format, const std::map<std::string, NSViewPtr>& views)
{
    std::vector<NSViewPtr> named;
    // The brackets belong to the match, so the name ok is found in [ok] but not in [okay].
    for (const auto& [name, view] : views)
        if (format.find("[" + name + "]") != std::string::npos)
            named.push_back(view);
    return {std::make_shared<NSLayoutConstraint>(format, named)};
}

std::vector<NSViewPtr> NSLayoutConstraint::views() const
{
    std::vector<NSViewPtr> alive;
    for (const std::weak_ptr<NSView>& view : mViews)
        if (NSViewPtr held = view.lock())
            alive.push_back(std::move(held));
    return alive;
}

ObjCClass* NSLayoutConstraint::Class()
{
    static ObjCClass* const sClass = ObjCClass::Register("NSLayoutConstraint", nullptr);
    return sClass;
}
