/*
 * Keeps one string attached to a window through HXAssociatedObjects; the getter and the setter
 * must use the same key constant, or a stored title would not be found again.
 */
#include "application/localization/NSWindowUnlocalizedWindowTitle.h"

#include "application/localization/HXAssociatedObjects.h"

namespace {

const std::string kUnlocalizedWindowTitleKey = "unlocalizedWindowTitle";

} // namespace

std::string NSWindowUnlocalizedWindowTitle::unlocalizedWindowTitle(const NSWindow& window)
{
    return HXAssociatedObjects::associatedValueForKey<std::string>(window, kUnlocalizedWindowTitleKey);
}

void NSWindowUnlocalizedWindowTitle::setUnlocalizedWindowTitle(NSWindow& window, const std::string& title)
{
    HXAssociatedObjects::setAssociatedObjectCopy(window, title, kUnlocalizedWindowTitleKey);
}
