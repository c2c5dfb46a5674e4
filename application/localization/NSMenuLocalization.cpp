/*
 * Translates a menu's title and then walks its items, each of which goes through
 * NSMenuItemLocalization and from there into its own submenu. The mark is shared with items and
 * responders, so a menu reached by several routes is translated once.
 */
#include "application/localization/NSMenuLocalization.h"

#include "application/localization/HXStringsDump.h"
#include "application/localization/NSBundleLocalization.h"
#include "application/localization/NSMenuItemLocalization.h"
#include "application/localization/NSResponderLocalization.h"
#include "platform/appkit/NSMenuItem.h"

void NSMenuLocalization::localize(NSMenu& menu)
{
    localize(menu, nullptr, false);
}

void NSMenuLocalization::localize(NSMenu& menu, const std::shared_ptr<NSBundle>& bundle)
{
    localize(menu, bundle, false);
}

void NSMenuLocalization::localize(NSMenu& menu, const std::shared_ptr<NSBundle>& bundle, bool print)
{
    if (NSResponderLocalization::isLocalized(menu))
        return;
    const std::shared_ptr<NSBundle> from = bundle ? bundle : NSBundle::mainBundle();
    // Read before setTitle, because the English title is the key; the token is then cut from this
    // copy.
    std::string base = menu.title();
    const std::optional<std::string> token = NSBundleLocalization::preflightTokenOfLocalizationKey(&base);
    // The header comes before the walk, so the items' entries follow the title of their menu in
    // the output.
    if (print)
        HXStringsDump::printHeader("NSMenu", base);
    menu.setTitle(NSBundleLocalization::localizedStringForKey(*from, base, base, token));
    // A copy: an item's step must not disturb the walk.
    const std::vector<NSMenuItemPtr> items = menu.itemArray();
    for (const NSMenuItemPtr& item : items)
        NSMenuItemLocalization::localize(*item, from, print);
    // Set after the walk, so the menu counts as done once its title and items have been handled.
    NSResponderLocalization::markLocalized(menu);
}
