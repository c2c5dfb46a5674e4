/*
 * Builds separators as ordinary items with the separator flag set and the enabled flag cleared.
 */
#include "platform/appkit/NSMenuItem.h"

NSMenuItemPtr NSMenuItem::separatorItem()
{
    auto item = std::make_shared<NSMenuItem>();
    item->mSeparator = true;
    item->mEnabled = false;
    return item;
}

ObjCClass* NSMenuItem::Class()
{
    static ObjCClass* const sClass = ObjCClass::Register("NSMenuItem", nullptr);
    return sClass;
}
