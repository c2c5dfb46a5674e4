/*
 * Window and view controllers that load lazily from builders registered by name. The first call of
 * window() runs windowWillLoad, the builder and windowDidLoad in that order, and later calls
 * answer the same window. A content view controller hands its view to the window and joins the
 * responder chain ahead of the window controller.
 */
#include "platform/appkit/NSNibRegistry.h"
#include "platform/appkit/NSViewController.h"
#include "platform/appkit/NSWindowController.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Notes the load hooks in the order they run.
class RecordingWindowController : public NSWindowController {
public:
    using NSWindowController::NSWindowController;
    std::vector<std::string> steps;
    void windowWillLoad() override { steps.push_back("will"); }
    void windowDidLoad() override
    {
        // Asks for the window from inside the load. It must already be in place by now, or this
        // call would answer null or start a second load.
        steps.push_back(window() ? "did" : "did without window");
    }
};

class RecordingViewController : public NSViewController {
public:
    using NSViewController::NSViewController;
    int loads = 0;
    void viewDidLoad() override { ++loads; }
};

TEST(NSWindowControllerTest, TheWindowComesFromTheNibOnceWithTheControllerAsOwner)
{
    const NSObject* owner = nullptr;
    int builds = 0;
    // Registering builds nothing: the builder runs when the window is first asked for, and
    // receives the controller as the nib's owner.
    NSNibRegistry::GetInstance().registerNib("TestWindowNib", [&](const id& nibOwner) -> id {
        owner = nibOwner.get();
        ++builds;
        auto window = std::make_shared<NSWindow>();
        window->setTitle("From nib");
        return window;
    });
    auto controller = std::make_shared<RecordingWindowController>("TestWindowNib");
    EXPECT_FALSE(controller->isWindowLoaded());
    // This call does the loading; the one below must find the window kept, which the single build
    // confirms.
    NSWindowPtr window = controller->window();
    ASSERT_TRUE(window);
    EXPECT_EQ(controller->window(), window);
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(owner, controller.get());
    EXPECT_EQ(window->title(), "From nib");
    EXPECT_EQ(window->windowController(), controller);
    EXPECT_EQ(window->nextResponder(), controller);
    EXPECT_EQ(controller->steps, (std::vector<std::string>{"will", "did"}));

    controller->showWindow(nullptr);
    EXPECT_TRUE(window->isVisible());
    controller->close();
    EXPECT_FALSE(window->isVisible());
}

TEST(NSWindowControllerTest, AMissingNibGivesNoWindow)
{
    auto controller = std::make_shared<RecordingWindowController>("NoSuchNib");
    EXPECT_EQ(controller->window(), nullptr);
    // The load was begun but brought no window, so windowDidLoad is not called.
    EXPECT_EQ(controller->steps, (std::vector<std::string>{"will"}));
    EXPECT_FALSE(NSNibRegistry::GetInstance().hasNib("NoSuchNib"));
}

TEST(NSWindowControllerTest, TheContentViewControllersViewBecomesTheContentView)
{
    NSNibRegistry::GetInstance().registerNib("TestViewNib", [](const id&) -> id { return std::make_shared<NSView>(); });
    auto content = std::make_shared<RecordingViewController>("TestViewNib");
    auto controller = std::make_shared<NSWindowController>();
    // The window is set first, so that the content controller's view has a place to go.
    controller->setWindow(std::make_shared<NSWindow>());
    controller->setContentViewController(content);
    // Nobody has asked for the view yet, so setting the controller is what loaded it.
    ASSERT_TRUE(content->isViewLoaded());
    EXPECT_EQ(controller->window()->contentView(), content->view());
    EXPECT_EQ(content->view()->window(), controller->window());
    EXPECT_EQ(content->loads, 1);
    EXPECT_EQ(content->nextResponder(), controller);

    auto child = std::make_shared<RecordingViewController>();
    content->addChildViewController(child);
    EXPECT_EQ(child->nextResponder(), content);
    // Without a nib name there is nothing to load: the view stays null and viewDidLoad is not
    // called.
    EXPECT_EQ(child->view(), nullptr);
    EXPECT_EQ(child->loads, 0);
}

} // namespace
