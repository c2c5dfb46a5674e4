/*
 * Checks the preferences window's controller: how its window is loaded and wired, and how closing
 * reports back through the block given to setWindowWillClose(). The window is loaded from the
 * application's own resources in the source tree, with the language fixed to English so that
 * titles can be compared. Closing may destroy the controller from inside its own block, and the
 * close must still finish.
 */
#include "application/DXUWindowController.h"
#include "application/localization/NSResponderLocalization.h"
#include "tests/support/CTestSavedEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

class DXUWindowControllerTest : public testing::Test {
protected:
    void SetUp() override
    {
        setenv("LANGUAGE", "en", 1);
        setenv("PONTARO_MAIN_BUNDLE_RESOURCES", (std::string(PONTARO_SOURCE_DIR) + "/application/Resources").c_str(),
               1);
    }

    CTestSavedEnvironment mSaved{"LANGUAGE", "PONTARO_MAIN_BUNDLE_RESOURCES"};
};

TEST_F(DXUWindowControllerTest, ThePreferencesWindowComesLocalisedWithTheControllerAsDelegate)
{
    DXUWindowControllerPtr controller = DXUWindowController::windowController();
    NSWindowPtr window = controller->window();
    ASSERT_TRUE(window);
    EXPECT_EQ(controller->windowNibName(), "DXUWindow");
    EXPECT_EQ(window->title(), "Preferences");
    EXPECT_EQ(window->frameAutosaveName(), "DXUPreferencesWindow");
    EXPECT_TRUE(NSResponderLocalization::isLocalized(*window));
    EXPECT_EQ(window->delegate().get(), static_cast<NSWindowDelegate*>(controller.get()));
    EXPECT_EQ(window->windowController(), controller);
}

TEST_F(DXUWindowControllerTest, ClosingCallsTheBlockOnceWithTheController)
{
    DXUWindowControllerPtr controller = DXUWindowController::windowController();
    std::vector<const NSObject*> calls;
    const NSObject* closedWindow = nullptr;
    controller->setWindowWillClose([&](DXUWindowController& closed, const NSNotification& notification) {
        calls.push_back(&closed);
        closedWindow = notification.object().get();
    });
    controller->showWindow(nullptr);
    controller->close();
    // The second close finds the window already closed and must not call the block again.
    controller->close();
    EXPECT_EQ(calls, (std::vector<const NSObject*>{controller.get()}));
    EXPECT_EQ(closedWindow, controller->window().get());
}

TEST_F(DXUWindowControllerTest, WithoutABlockClosingCallsNothing)
{
    DXUWindowControllerPtr controller = DXUWindowController::windowController();
    controller->showWindow(nullptr);
    controller->close();
    EXPECT_FALSE(controller->window()->isVisible());
}

TEST_F(DXUWindowControllerTest, TheBlockMayDropTheLastHoldOnTheController)
{
    // The application delegate's block drops its reference to the
    // controller; the close must survive that.
    DXUWindowControllerPtr held = DXUWindowController::windowController();
    // Watches the controller without keeping it alive, so that expired() can show that nothing
    // else holds it.
    std::weak_ptr<DXUWindowController> watch = held;
    // The test's own hold on the window, which has to outlive the controller for the last check.
    NSWindowPtr window = held->window();
    // Captures held by reference and empties it, which destroys the controller while its close is
    // still being reported.
    held->setWindowWillClose([&](DXUWindowController&, const NSNotification&) { held.reset(); });
    window->makeKeyAndOrderFront(nullptr);
    // Closed through the window, because held becomes null during this call.
    window->close();
    EXPECT_EQ(held, nullptr);
    EXPECT_TRUE(watch.expired());
    EXPECT_FALSE(window->isVisible());
}

} // namespace
