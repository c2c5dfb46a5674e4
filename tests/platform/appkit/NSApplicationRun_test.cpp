// The application's main run, termination and nil-target actions with their
// validation along the key window, the application and the delegate.

#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSMenuItem.h"
#include "platform/appkit/NSUserInterfaceValidations.h"
#include "platform/appkit/NSWindowController.h"
#include "platform/dispatch/Dispatch.h"
#include "platform/foundation/NSNotificationCenter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A file-wide pointer, because the class methods below are registered once and outlive each test's
// log; the fixture points it at the current one.
std::vector<std::string>* sLog = nullptr;

// A delegate that notes what it is told and takes "delegateAction:".
class Delegate : public NSObject, public NSApplicationDelegate, public NSUserInterfaceValidations {
public:
    void applicationDidFinishLaunching(const NSNotification&) override { sLog->push_back("launched"); }
    void applicationWillTerminate(const NSNotification&) override { sLog->push_back("terminating"); }
    bool validateUserInterfaceItem(NSMenuItem& item) override
    {
        // The changed state leaves a trace on the item that the delegate was asked.
        item.setState(NSControlStateValueOn);
        return mEnabled;
    }
    static ObjCClass* Class()
    {
        // Registered on first use only, since each test makes a new Delegate but the class is
        // shared by all of them.
        static ObjCClass* const sClass = [] {
            ObjCClass* cls = ObjCClass::Register("NSApplicationRunTestDelegate", nullptr);
            // The lambda copies just the pointer, which needs text that lasts as long as the
            // registered method, as string literals do.
            for (const char* action : {"delegateAction:", "sharedAction:"})
                cls->addMethod(action, 1, [action](NSObject*, const std::vector<id>&) {
                    sLog->push_back(std::string("delegate ") + action);
                });
            return cls;
        }();
        return sClass;
    }
    ObjCClass* objcClass() const override { return Class(); }
    bool mEnabled = true;
};

// A window controller that takes "sharedAction:" while its window is key.
class Controller : public NSWindowController {
public:
    static ObjCClass* Class()
    {
        static ObjCClass* const sClass = [] {
            // Naming the parent class keeps the actions a window controller already takes
            // reachable.
            ObjCClass* cls = ObjCClass::Register("NSApplicationRunTestController", NSWindowController::Class());
            cls->addMethod("sharedAction:", 1, [](NSObject*, const std::vector<id>&) {
                sLog->push_back("window controller sharedAction:");
            });
            return cls;
        }();
        return sClass;
    }
    ObjCClass* objcClass() const override { return Class(); }
};

// The application is one object for the whole process, so it is reset before and after each test;
// otherwise a finished termination or an old delegate would carry over into the next.
class NSApplicationRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sLog = &mLog;
        mApplication->ResetForTesting();
        mApplication->setDelegate(mDelegate);
    }
    void TearDown() override
    {
        mApplication->ResetForTesting();
        sLog = nullptr;
    }

    std::vector<std::string> mLog;
    NSApplicationPtr mApplication = NSApplication::sharedApplication();
    std::shared_ptr<Delegate> mDelegate = std::make_shared<Delegate>();
};

TEST_F(NSApplicationRunTest, RunTellsTheLaunchServesTheMainQueueAndEndsAtTerminate)
{
    // Queued before the run starts, yet logged after the launch: the run tells the delegate first
    // and then serves the queue.
    dispatch_async(dispatch_get_main_queue(), [this] {
        mLog.push_back("queued work");
        EXPECT_TRUE(mApplication->isRunning());
        // This ends the run; without it the call below would not return.
        EXPECT_TRUE(mApplication->sendAction("terminate:", nullptr, nullptr));
    });
    mApplication->run();
    EXPECT_EQ(mLog, (std::vector<std::string>{"launched", "queued work", "terminating"}));
    EXPECT_FALSE(mApplication->isRunning());
    EXPECT_TRUE(mApplication->isTerminated());
}

TEST_F(NSApplicationRunTest, NilTargetActionsTryTheKeyWindowThenTheApplicationThenTheDelegate)
{
    auto window = std::make_shared<NSWindow>();
    auto controller = std::make_shared<Controller>();
    controller->setWindow(window);
    // The controller's window is not key yet, so its action is passed over and the delegate
    // answers.
    EXPECT_TRUE(mApplication->sendAction("sharedAction:", nullptr, nullptr));
    EXPECT_EQ(mLog.back(), "delegate sharedAction:");

    window->makeKeyAndOrderFront(nullptr);
    EXPECT_EQ(mApplication->keyWindow(), window);
    EXPECT_TRUE(mApplication->sendAction("sharedAction:", nullptr, nullptr));
    EXPECT_EQ(mLog.back(), "window controller sharedAction:");
    // The key window's controller does not take this one, so the search goes on to the delegate.
    EXPECT_TRUE(mApplication->sendAction("delegateAction:", nullptr, nullptr));
    EXPECT_EQ(mLog.back(), "delegate delegateAction:");
    EXPECT_EQ(mApplication->targetForAction("orderFrontStandardAboutPanel:"), mApplication);

    // Ordering the window out also takes its key status, which removes the controller from the
    // search.
    window->orderOut(nullptr);
    EXPECT_EQ(mApplication->keyWindow(), nullptr);
    EXPECT_FALSE(mApplication->sendAction("nobodysAction:", nullptr, nullptr));
}

TEST_F(NSApplicationRunTest, ValidationAsksTheTargetTheActionReaches)
{
    NSMenuItem delegateItem("Delegate", "delegateAction:");
    EXPECT_TRUE(mApplication->validateMenuItem(delegateItem));
    EXPECT_EQ(delegateItem.state(), NSControlStateValueOn);
    // The item keeps its action; only the target's answer changes.
    mDelegate->mEnabled = false;
    EXPECT_FALSE(mApplication->validateMenuItem(delegateItem));

    // A target without its own validation enables; no target or no action disables.
    NSMenuItem quit("Quit", "terminate:");
    // The application is the target here and is reached before the delegate, so mEnabled being
    // false does not matter.
    EXPECT_TRUE(mApplication->validateMenuItem(quit));
    NSMenuItem nobody("Nobody", "nobodysAction:");
    EXPECT_FALSE(mApplication->validateMenuItem(nobody));
    NSMenuItem label("Label");
    EXPECT_FALSE(mApplication->validateMenuItem(label));
}

} // namespace

namespace {

TEST_F(NSApplicationRunTest, TerminatingDuringAModalRunAbortsIt)
{
    auto window = std::make_shared<NSWindow>();
    // Queued ahead because runModalForWindow blocks; the modal run has to serve the main queue for
    // this to arrive.
    dispatch_async(dispatch_get_main_queue(), [this] { mApplication->terminate(nullptr); });
    EXPECT_EQ(mApplication->runModalForWindow(window), NSModalResponseAbort);
    EXPECT_TRUE(mApplication->isTerminated());
    // No "launched" appears, since run was never called.
    EXPECT_EQ(mLog, std::vector<std::string>{"terminating"});
}

} // namespace
