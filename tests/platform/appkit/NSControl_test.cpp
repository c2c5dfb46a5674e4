/*
 * Clicks a button and checks who receives its action. The scene nests the button in views, a
 * window and a window controller, and the controller's class registers the method the action
 * names. With a target set, the action goes straight there; without one, it climbs the chain until
 * a responder takes it, and performClick tells whether anyone did.
 */
#include "platform/appkit/NSButton.h"
#include "platform/appkit/NSWindow.h"
#include "platform/appkit/NSWindowController.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A responder that takes "press:" and records who sent it.
class Taker : public NSWindowController {
public:
    std::vector<const NSObject*> senders;

    ObjCClass* objcClass() const override
    {
        // The class is registered on the first call only; later calls answer the same pointer.
        static ObjCClass* const sClass = [] {
            ObjCClass* cls = ObjCClass::Register("TestActionTaker", NSWindowController::Class());
            cls->addMethod("press:", 1, [](NSObject* self, const std::vector<id>& arguments) {
                // The sender is kept as a bare pointer, for comparing identity only. The cast
                // holds because this class is answered by Taker objects alone.
                static_cast<Taker*>(self)->senders.push_back(arguments.empty() ? nullptr : arguments[0].get());
            });
            return cls;
        }();
        return sClass;
    }
};

// Builds the chain button, group, content, window, controller, with the action set and no target.
struct Scene {
    std::shared_ptr<Taker> controller = std::make_shared<Taker>();
    std::shared_ptr<NSWindow> window = std::make_shared<NSWindow>();
    std::shared_ptr<NSButton> button = std::make_shared<NSButton>("Press");

    Scene()
    {
        auto content = std::make_shared<NSView>();
        auto group = std::make_shared<NSView>();
        group->addSubview(button);
        content->addSubview(group);
        window->setContentView(content);
        controller->setWindow(window);
        button->setAction("press:");
    }
};

TEST(NSControlTest, AnActionWithoutTargetTravelsTheResponderChain)
{
    Scene scene;
    EXPECT_TRUE(scene.button->performClick());
    EXPECT_EQ(scene.controller->senders, (std::vector<const NSObject*>{scene.button.get()}));
}

TEST(NSControlTest, ATargetTakesTheActionDirectly)
{
    Scene scene;
    auto other = std::make_shared<Taker>();
    // This taker stands outside the scene's chain, so the chain cannot have brought it the action.
    scene.button->setTarget(other);
    EXPECT_TRUE(scene.button->performClick());
    EXPECT_EQ(other->senders.size(), 1u);
    EXPECT_TRUE(scene.controller->senders.empty());
}

TEST(NSControlTest, NothingIsSentByADisabledHiddenOrUnhandledControl)
{
    Scene scene;
    scene.button->setEnabled(false);
    EXPECT_FALSE(scene.button->performClick());
    // Each obstacle is lifted before the next is set, so every refusal has a single cause.
    scene.button->setEnabled(true);
    scene.button->setHidden(true);
    EXPECT_FALSE(scene.button->performClick());
    scene.button->setHidden(false);
    // Enabled and visible again, the button now fails because the walk ends without a taker.
    scene.button->setAction("nobodyTakesThis:");
    EXPECT_FALSE(scene.button->performClick());
    scene.button->setAction("");
    EXPECT_FALSE(scene.button->performClick());
    EXPECT_TRUE(scene.controller->senders.empty());
}

} // namespace
