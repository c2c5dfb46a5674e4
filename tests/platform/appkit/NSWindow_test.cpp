/*
 * Checks a window's title and what its closing sets off. A shown window that closes calls its
 * delegate first and then posts to the notification centre; both receivers append to one list, so
 * the order can be compared.
 */
#include "platform/appkit/NSWindow.h"
#include "platform/foundation/NSNotificationCenter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Points at the running test's list and is null otherwise. The centre takes a plain function,
// which cannot capture the list, so it is reached from here.
std::vector<std::string>* gHeard = nullptr;

class Delegate : public NSWindowDelegate {
public:
    int closes = 0;
    const NSObject* sender = nullptr;
    void windowWillClose(const NSNotification& notification) override
    {
        ++closes;
        sender = notification.object().get();
        if (gHeard)
            gHeard->push_back("delegate");
    }
};

class CenterObserver : public NSObject {};

void HeardClose(NSObject*, const NSNotification& notification)
{
    if (gHeard)
        gHeard->push_back(notification.name());
}

TEST(NSWindowTest, AWindowMayHaveNoTitleObject)
{
    NSWindow window;
    // An unset title and an empty one both read as "" from title(); only the title object tells
    // them apart.
    EXPECT_FALSE(window.titleObject().has_value());
    EXPECT_EQ(window.title(), "");
    window.setTitle("");
    EXPECT_EQ(window.titleObject(), std::optional<std::string>(""));
}

TEST(NSWindowTest, ClosingTellsTheDelegateThenTheCentreOnceWhileShown)
{
    std::vector<std::string> heard;
    gHeard = &heard;
    auto window = std::make_shared<NSWindow>();
    auto delegate = std::make_shared<Delegate>();
    window->setDelegate(delegate);
    auto observer = std::make_shared<CenterObserver>();
    // Bound to this window as the sender, so the closing of another window is not heard.
    NSNotificationCenter::defaultCenter().addObserver(observer, HeardClose, NSWindowWillCloseNotification,
                                                      window.get());

    // The window was not shown yet, so closing it tells nobody.
    window->close();
    EXPECT_EQ(delegate->closes, 0);
    window->makeKeyAndOrderFront(nullptr);
    EXPECT_TRUE(window->isVisible());
    window->close();
    // Already closed by the line before, so the counts below stay at one.
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(delegate->closes, 1);
    EXPECT_EQ(delegate->sender, window.get());
    EXPECT_EQ(heard, (std::vector<std::string>{"delegate", NSWindowWillCloseNotification}));

    // The centre is shared by the whole process, so the observer goes before the list it writes to
    // does.
    NSNotificationCenter::defaultCenter().removeObserver(observer.get());
    gHeard = nullptr;
}

TEST(NSWindowTest, TheDelegateIsHeldWeakly)
{
    auto window = std::make_shared<NSWindow>();
    {
        // The only strong reference to the delegate ends with this block.
        auto delegate = std::make_shared<Delegate>();
        window->setDelegate(delegate);
    }
    EXPECT_EQ(window->delegate(), nullptr);
    window->makeKeyAndOrderFront(nullptr);
    // Closing still works when the delegate is gone.
    window->close();
    EXPECT_FALSE(window->isVisible());
}

} // namespace
