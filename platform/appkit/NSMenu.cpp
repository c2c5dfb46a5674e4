/*
 * Appends menu items, dropping null ones, and looks them up by index with a bounds check; the menu
 * shares ownership of its items.
 */
#include "platform/appkit/NSMenu.h"

#include "platform/appkit/NSMenuItem.h"

NSMenuItemPtr NSMenu::itemAtIndex(size_t index) const
{
    return index < mItems.size() ? mItems[index] : nullptr;
}

void NSMenu::addItem(NSMenuItemPtr item)
{
    if (item)
        mItems.push_back(std::move(item));
}

ObjCClass* NSMenu::Class()
{
    static ObjCClass* const sClass = ObjCClass::Register("NSMenu", nullptr);
    return sClass;
}
