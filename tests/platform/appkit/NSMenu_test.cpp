/*
 * Menus as ordered lists of items, and a pop-up button that keeps one item of its menu selected.
 * The first test fills a menu and reads the items back by index; the second follows the selection
 * as items are added, picked and replaced along with their menu.
 */
#include "platform/appkit/NSMenu.h"
#include "platform/appkit/NSMenuItem.h"
#include "platform/appkit/NSPopUpButton.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(NSMenuTest, ItemsKeepTheirStateAndSubmenus)
{
    auto menu = std::make_shared<NSMenu>("Main");
    auto item = std::make_shared<NSMenuItem>("Device", "selectDevice:");
    auto represented = std::make_shared<NSMenu>("anything");
    item->setRepresentedObject(represented);
    item->setState(NSControlStateValueOn);
    auto submenu = std::make_shared<NSMenu>("More");
    submenu->addItem(std::make_shared<NSMenuItem>("Inner"));
    item->setSubmenu(submenu);
    menu->addItem(item);
    menu->addItem(NSMenuItem::separatorItem());
    // A null item is ignored: the count stays at 2, and index 2 below lies past the end and
    // answers null.
    menu->addItem(nullptr);

    ASSERT_EQ(menu->numberOfItems(), 2u);
    EXPECT_EQ(menu->itemAtIndex(0)->action(), "selectDevice:");
    EXPECT_EQ(menu->itemAtIndex(0)->representedObject(), represented);
    EXPECT_EQ(menu->itemAtIndex(0)->state(), NSControlStateValueOn);
    EXPECT_TRUE(menu->itemAtIndex(0)->hasSubmenu());
    EXPECT_TRUE(menu->itemAtIndex(1)->isSeparatorItem());
    EXPECT_FALSE(menu->itemAtIndex(1)->isEnabled());
    EXPECT_EQ(menu->itemAtIndex(2), nullptr);
    menu->removeAllItems();
    EXPECT_EQ(menu->numberOfItems(), 0u);
}

TEST(NSMenuTest, APopUpButtonSelectsOneItemOfItsMenu)
{
    NSPopUpButton popUp;
    EXPECT_EQ(popUp.selectedItem(), nullptr);
    popUp.addItemWithTitle("First");
    popUp.addItemWithTitle("Second");
    // The first item added became the selection, and the second did not move it.
    EXPECT_EQ(popUp.indexOfSelectedItem(), 0);
    popUp.selectItemAtIndex(1);
    EXPECT_EQ(popUp.selectedItem()->title(), "Second");
    // An index past the two items clears the selection to -1; it does not keep the former one.
    popUp.selectItemAtIndex(5);
    EXPECT_EQ(popUp.indexOfSelectedItem(), -1);
    // The button is never without a menu: null is replaced by an empty one.
    popUp.setMenu(nullptr);
    ASSERT_TRUE(popUp.menu());
    EXPECT_EQ(popUp.menu()->numberOfItems(), 0u);
}

} // namespace
