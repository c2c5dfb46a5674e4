/*
 * Translates an item's title, then hands its submenu to NSMenuLocalization, which comes back here
 * for the items inside it. The mark set at the end stops a second pass, which would take the
 * translated title for a key.
 */
#include "application/localization/NSMenuItemLocalization.h"

#include "application/localization/HXStringsDump.h"
#include "application/localization/NSBundleLocalization.h"
#include "application/localization/NSMenuLocalization.h"
#include "application/localization/NSResponderLocalization.h"

void NSMenuItemLocalization::localize(NSMenuItem& item)
{
    localize(item, nullptr, false);
}

void NSMenuItemLocalization::localize(NSMenuItem& item, const std::shared_ptr<NSBundle>& bundle)
{
    localize(item, bundle, false);
}

void NSMenuItemLocalization::localize(NSMenuItem& item, const std::shared_ptr<NSBundle>& bundle, bool print)
{
    if (NSResponderLocalization::isLocalized(item) || item.isSeparatorItem())
        return;
    const std::shared_ptr<NSBundle> from = bundle ? bundle : NSBundle::mainBundle();
    std::string base = item.title();
    // "Save…" leaves base as "Save" and the token as "…"; the entry is printed and looked up
    // without the token, which the lookup puts back.
    const std::optional<std::string> token = NSBundleLocalization::preflightTokenOfLocalizationKey(&base);
    if (print && !item.hasSubmenu())
        HXStringsDump::printEntry(base, base);
    // base is also the default value, so on the platform's lookup a title with no entry keeps its
    // text.
    item.setTitle(NSBundleLocalization::localizedStringForKey(*from, base, base, token));
    // Passes on the resolved bundle, so the whole submenu uses the same one as this item.
    if (NSMenuPtr submenu = item.submenu())
        NSMenuLocalization::localize(*submenu, from, print);
    NSResponderLocalization::markLocalized(item);
}
