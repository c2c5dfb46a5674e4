/*
 * Counts how often a listener hears from the shared status bar while an item is added, changed and
 * removed.
 */
#include "platform/appkit/NSStatusBar.h"

#include <gtest/gtest.h>

namespace {

TEST(NSStatusBarTest, ListenersHearOfItemsAddedChangedAndRemoved)
{
    NSStatusBar& bar = NSStatusBar::systemStatusBar();
    // The bar outlives the test, so it is reset here and again at the end.
    bar.ResetForTesting();
    int told = 0;
    const int token = bar.addChangeListener([&] { ++told; });
    const NSStatusItemPtr item = bar.statusItemWithLength(30.0);
    EXPECT_EQ(told, 1);
    EXPECT_EQ(item->length(), 30.0);
    item->setMenu(std::make_shared<NSMenu>());
    item->setHighlightsBy(9);
    // One call for the adding and one for each of the two setters.
    EXPECT_EQ(told, 3);
    bar.removeStatusItem(item);
    EXPECT_TRUE(bar.statusItems().empty());
    EXPECT_EQ(told, 4);
    // A removed item no longer reaches the bar.
    item->setMenu(nullptr);
    EXPECT_EQ(told, 4);
    bar.removeChangeListener(token);
    bar.statusItemWithLength(10.0);
    EXPECT_EQ(told, 4);
    bar.ResetForTesting();
}

} // namespace
