#pragma once

#include "platform/appkit/NSButton.h"
#include "platform/appkit/NSMenu.h"
#include "platform/appkit/NSMenuItem.h"

#include <memory>

// A pop-up button: its menu of items, one of them selected (-1 for none).
class NSPopUpButton : public NSButton {
public:
    NSPopUpButton() : mMenu(std::make_shared<NSMenu>()) {}

    const NSMenuPtr& menu() const { return mMenu; }
    void setMenu(NSMenuPtr menu) { mMenu = menu ? std::move(menu) : std::make_shared<NSMenu>(); }
    void addItemWithTitle(const std::string& title);
    long indexOfSelectedItem() const { return mSelected; }
    // An index outside the menu selects nothing.
    void selectItemAtIndex(long index);
    NSMenuItemPtr selectedItem() const;

    static ObjCClass* Class();
    ObjCClass* objcClass() const override { return Class(); }

private:
    NSMenuPtr mMenu;
    long mSelected = -1;
};
