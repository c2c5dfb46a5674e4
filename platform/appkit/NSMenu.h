/*
 * Keeps a menu's title and its ordered items, which it owns together with whoever else holds them.
 */
#pragma once

#include "platform/objc/NSObject.h"

#include <memory>
#include <string>
#include <vector>

// The declaration is enough for the shared pointers here and breaks the circle with the item's
// header, which includes this one for submenus.
class NSMenuItem;
using NSMenuItemPtr = std::shared_ptr<NSMenuItem>;

// A menu: a title and its items in order.
class NSMenu : public NSObject {
public:
    explicit NSMenu(std::string title = std::string()) : mTitle(std::move(title)) {}

    const std::string& title() const { return mTitle; }
    void setTitle(std::string title) { mTitle = std::move(title); }
    const std::vector<NSMenuItemPtr>& itemArray() const { return mItems; }
    size_t numberOfItems() const { return mItems.size(); }
    // Null past the end.
    NSMenuItemPtr itemAtIndex(size_t index) const;
    void addItem(NSMenuItemPtr item);
    void removeAllItems() { mItems.clear(); }

    static ObjCClass* Class();
    ObjCClass* objcClass() const override { return Class(); }

private:
    std::string mTitle;
    std::vector<NSMenuItemPtr> mItems;
};

using NSMenuPtr = std::shared_ptr<NSMenu>;
