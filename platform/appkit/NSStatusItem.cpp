/*
 * Stores a new value before telling the bar, so a listener that reads the item sees it; setting an
 * equal value tells as well.
 */
#include "platform/appkit/NSStatusItem.h"

void NSStatusItem::setImage(NSImagePtr image)
{
    mImage = std::move(image);
    tell();
}

void NSStatusItem::setAlternateImage(NSImagePtr image)
{
    mAlternateImage = std::move(image);
    tell();
}

void NSStatusItem::setHighlightsBy(long mask)
{
    mHighlightsBy = mask;
    tell();
}

void NSStatusItem::setMenu(NSMenuPtr menu)
{
    mMenu = std::move(menu);
    tell();
}

void NSStatusItem::tell() const
{
    // Empty once the item has left the bar.
    if (mChanged)
        mChanged();
}

ObjCClass* NSStatusItem::Class()
{
    static ObjCClass* const sClass = ObjCClass::Register("NSStatusItem", nullptr);
    return sClass;
}
