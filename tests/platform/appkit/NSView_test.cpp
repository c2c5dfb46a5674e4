/*
 * Builds small view trees and checks the links that follow from joining them: superview, window
 * and next responder. Setting a content view or adding a subview passes the window down the whole
 * subtree, and removal takes it away again in the same way.
 */
#include "platform/appkit/NSView.h"
#include "platform/appkit/NSWindow.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(NSViewTest, ATreeJoinsAndLeavesItsWindowAsAWhole)
{
    auto window = std::make_shared<NSWindow>();
    auto content = std::make_shared<NSView>();
    auto child = std::make_shared<NSView>();
    auto grandchild = std::make_shared<NSView>();
    child->addSubview(grandchild);
    content->addSubview(child);
    EXPECT_EQ(grandchild->window(), nullptr);

    window->setContentView(content);
    EXPECT_EQ(grandchild->window(), window);
    EXPECT_EQ(child->superview(), content);
    // The chain runs up the views to the window.
    EXPECT_EQ(grandchild->nextResponder(), child);
    EXPECT_EQ(content->nextResponder(), window);

    auto late = std::make_shared<NSView>();
    // Added below a view that is already in a window, so it takes that window at once.
    grandchild->addSubview(late);
    EXPECT_EQ(late->window(), window);

    child->removeFromSuperview();
    EXPECT_TRUE(content->subviews().empty());
    EXPECT_EQ(child->superview(), nullptr);
    // Only the child was removed, yet this view two levels below it has left the window too.
    EXPECT_EQ(late->window(), nullptr);

    window->setContentView(nullptr);
    EXPECT_EQ(content->window(), nullptr);
}

TEST(NSViewTest, AddingAViewMovesItFromItsFormerSuperview)
{
    auto first = std::make_shared<NSView>();
    auto second = std::make_shared<NSView>();
    auto view = std::make_shared<NSView>();
    first->addSubview(view);
    second->addSubview(view);
    EXPECT_TRUE(first->subviews().empty());
    ASSERT_EQ(second->subviews().size(), 1u);
    EXPECT_EQ(view->superview(), second);
    // A view added to itself is ignored; accepted, it would make a loop of the tree.
    view->addSubview(view);
    EXPECT_TRUE(view->subviews().empty());
}

} // namespace
