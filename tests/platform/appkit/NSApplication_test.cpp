/*
 * Modal runs of the shared application, driven by blocks on the main dispatch queue. A run holds
 * its caller until it is stopped, so each test queues the block that will stop it first and then
 * starts the run, which executes that block from inside. The application object is shared, so a
 * run left open would carry over into the next test.
 */
#include "platform/appkit/NSApplication.h"
#include "platform/dispatch/Dispatch.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

TEST(NSApplicationTest, AModalRunServesTheMainQueueUntilStoppedAndAnswersTheCode)
{
    auto application = NSApplication::sharedApplication();
    auto window = std::make_shared<NSWindow>();
    std::vector<int> ran;
    dispatch_async(dispatch_get_main_queue(), [&] {
        ran.push_back(1);
        EXPECT_EQ(application->modalWindow(), window);
        EXPECT_TRUE(window->isVisible());
        // Queued from a block the run is already executing, so the 2 shows that the run goes back
        // to the queue instead of serving it once.
        dispatch_async(dispatch_get_main_queue(), [&] {
            ran.push_back(2);
            application->stopModalWithCode(NSModalResponseContinue);
        });
    });
    EXPECT_EQ(application->runModalForWindow(window), NSModalResponseContinue);
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    EXPECT_EQ(application->modalWindow(), nullptr);
}

TEST(NSApplicationTest, ModalRunsNestAndAStopEndsTheInnermost)
{
    auto application = NSApplication::sharedApplication();
    auto outer = std::make_shared<NSWindow>();
    auto inner = std::make_shared<NSWindow>();
    NSModalResponse innerCode = 0;
    dispatch_async(dispatch_get_main_queue(), [&] {
        // This stop has to be waiting before the inner run starts. That run begins inside a block
        // of the outer one, so the queue must be served re-entrantly for the 7 to arrive.
        dispatch_async(dispatch_get_main_queue(), [&] { application->stopModalWithCode(7); });
        innerCode = application->runModalForWindow(inner);
        EXPECT_EQ(application->modalWindow(), outer);
        // The inner run is over by now, so this stop falls to the outer one.
        application->stopModal();
    });
    EXPECT_EQ(application->runModalForWindow(outer), NSModalResponseStop);
    EXPECT_EQ(innerCode, 7);
}

TEST(NSApplicationTest, StopsWithoutARunAndRunsWithoutAWindowDoNothing)
{
    auto application = NSApplication::sharedApplication();
    application->stopModalWithCode(3);
    // Nothing is queued that could end a run, so a null window has to be answered at once.
    EXPECT_EQ(application->runModalForWindow(nullptr), NSModalResponseAbort);
    auto window = std::make_shared<NSWindow>();
    // The earlier stop was not kept for a later run.
    dispatch_async(dispatch_get_main_queue(), [&] { application->abortModal(); });
    EXPECT_EQ(application->runModalForWindow(window), NSModalResponseAbort);
}

} // namespace
