/*
 * Adds items and keeps the selection as an index into the menu, -1 for none.
 */
#include "platform/appkit/NSPopUpButton.h"

void NSPopUpButton::addItemWithTitle(const std::string& title)
{
    mMenu->addItem(std::make_shared<NSMenuItem>(title));
    // With nothing selected, adding a title selects item 0.
    if (mSelected < 0)
        mSelected = 0;
}

void NSPopUpButton::selectItemAtIndex(long index)
{
    // With 3 items, 2 is kept while 3 and -5 both become -1.
    mSelected = index >= 0 && static_cast<size_t>(index) < mMenu->itemArray().size() ? index : -1;
}

NSMenuItemPtr NSPopUpButton::selectedItem() const
{
    return mSelected < 0 ? nullptr : mMenu->itemAtIndex(static_cast<size_t>(mSelected));
}

ObjCClass* NSPopUpButton::Class()
{
    static ObjCClass* const sClass = ObjCClass::Register("NSPopUpButton", NSButton::Class());
    return sClass;
}
