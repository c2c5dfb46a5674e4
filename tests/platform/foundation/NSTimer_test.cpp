/*
 * Tests timers and delayed performs on the run loop of the main thread with a clock that moves
 * only when told to. The fixture installs that clock, and Advance moves it and then runs the loop
 * once, so a test decides exactly what is due in each pass. Handlers run inside that call, on the
 * test's own thread, so plain local counters are enough.
 */
#include "platform/corefoundation/CFRunLoop.h"
#include "platform/corefoundation/testing/CFPlatformClockTesting.h"
#include "platform/foundation/NSDelayedPerforming.h"
#include "platform/foundation/NSTimer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The manual clock counts in nanoseconds while the tests speak in milliseconds; timer intervals
// are in seconds, so 0.5 is reached after 500.
constexpr uint64_t kMs = 1'000'000;

// Timers and performs of the main thread's run loop on the manual clock.
class MainRunLoop : public ::testing::Test {
protected:
    // Must come before anything is scheduled, so that due times are taken from the manual clock.
    void SetUp() override { CFTestingUseManualClock(); }
    void TearDown() override
    {
        // Runs what is already due while the manual clock is still in force. After the switch, due
        // times taken from one clock would be measured against the other.
        Drain();
        CFTestingUseSystemClock();
    }
    // A limit of zero seconds makes a single pass over what is ready and returns without waiting.
    static void Drain() { CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, false); }
    static void Advance(uint64_t ms)
    {
        // Moving the clock is not expected to call a handler by itself; the pass that follows does
        // that.
        CFTestingAdvanceClock(ms * kMs);
        Drain();
    }
};

TEST_F(MainRunLoop, AOneShotTimerFiresOnceWhenDue)
{
    int fired = 0;
    auto timer = NSTimer::scheduledTimerWithTimeInterval(0.5, false, [&](NSTimer&) { ++fired; });
    // One millisecond short of the due time, so a timer that fires early is caught; the next step
    // lands exactly on 500.
    Advance(499);
    EXPECT_EQ(fired, 0);
    Advance(1);
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(timer->isValid());
    Advance(1000);
    EXPECT_EQ(fired, 1);
}

TEST_F(MainRunLoop, ARepeatingTimerFiresEveryIntervalUntilInvalidated)
{
    int fired = 0;
    auto timer = NSTimer::scheduledTimerWithTimeInterval(1.0, true, [&](NSTimer& self) {
        // The third firing invalidates the timer from inside its own handler. The two passes after
        // that must leave the count at 3.
        if (++fired == 3)
            self.invalidate();
    });
    for (int second = 0; second < 5; ++second)
        Advance(1000);
    EXPECT_EQ(fired, 3);
    EXPECT_FALSE(timer->isValid());
}

TEST_F(MainRunLoop, TheRunLoopKeepsAScheduledTimerAliveUntilInvalidated)
{
    int fired = 0;
    // The returned shared pointer ends with this statement, so from here on just the run loop can
    // keep the timer alive.
    std::weak_ptr<NSTimer> weak = NSTimer::scheduledTimerWithTimeInterval(0.1, true, [&](NSTimer&) { ++fired; });
    Advance(100);
    ASSERT_FALSE(weak.expired());
    // The locked pointer lasts for this statement only, so it does not hold the timer when expiry
    // is checked below.
    weak.lock()->invalidate();
    Advance(100);
    EXPECT_EQ(fired, 1);
    EXPECT_TRUE(weak.expired());
}

// Records the selectors performed on it, with their argument.
class Target : public NSObject {
public:
    std::vector<std::string> performed;
    ObjCClass* objcClass() const override
    {
        // A static local is set up once, so the class is registered a single time however many
        // targets there are, and both methods are in place before anyone can see it.
        static ObjCClass* const sClass = [] {
            ObjCClass* cls = ObjCClass::Register("TestDelayedTarget", nullptr);
            cls->addMethod("ping:", 1, [](NSObject* self, const std::vector<id>& arguments) {
                auto* target = static_cast<Target*>(self);
                // An absent argument and a null one are recorded alike.
                target->performed.push_back(arguments.empty() || !arguments[0] ? "ping nil" : "ping object");
            });
            cls->addMethod("pong:", 1, [](NSObject* self, const std::vector<id>&) {
                static_cast<Target*>(self)->performed.push_back("pong");
            });
            return cls;
        }();
        return sClass;
    }
};

TEST_F(MainRunLoop, DelayedPerformsRunInDueOrderTiesInTheOrderScheduled)
{
    auto target = std::make_shared<Target>();
    NSDelayedPerforming::performSelector(target, "pong:", nullptr, 0.2);
    NSDelayedPerforming::performSelector(target, "ping:", nullptr, 0.1);
    NSDelayedPerforming::performSelector(target, "ping:", target, 0.1);
    // One jump makes all three due in the same pass. The order must then come from the due times,
    // 0.1 before 0.2, and from the order of scheduling for the two that tie.
    Advance(200);
    EXPECT_EQ(target->performed, (std::vector<std::string>{"ping nil", "ping object", "pong"}));
    EXPECT_EQ(NSDelayedPerforming::pendingRequestCount(), 0u);
}

TEST_F(MainRunLoop, CancelReachesOnlyRequestsWithAnEqualArgument)
{
    auto target = std::make_shared<Target>();
    auto argument = std::make_shared<NSObject>();
    NSDelayedPerforming::performSelector(target, "ping:", nullptr, 0.1);
    NSDelayedPerforming::performSelector(target, "ping:", argument, 0.1);
    NSDelayedPerforming::performSelector(target, "pong:", nullptr, 0.1);
    // A null argument matches only requests made with null. The "ping:" that carries an object
    // stays, and so does "pong:".
    NSDelayedPerforming::cancelPreviousPerformRequests(target.get(), "ping:", nullptr);
    Advance(100);
    EXPECT_EQ(target->performed, (std::vector<std::string>{"ping object", "pong"}));

    NSDelayedPerforming::performSelector(target, "ping:", nullptr, 0.1);
    NSDelayedPerforming::performSelector(target, "pong:", nullptr, 0.1);
    // Without a selector this drops every pending request of the target, so the size below is
    // still the 2 from the first half.
    NSDelayedPerforming::cancelPreviousPerformRequests(target.get());
    Advance(100);
    EXPECT_EQ(target->performed.size(), 2u);
}

TEST_F(MainRunLoop, APerformWithoutDelayWaitsForTheNextPass)
{
    auto target = std::make_shared<Target>();
    NSDelayedPerforming::performSelector(target, "pong:", nullptr, 0);
    // Even with a delay of zero the call must not run inside performSelector.
    EXPECT_TRUE(target->performed.empty());
    Drain();
    EXPECT_EQ(target->performed.size(), 1u);
}

} // namespace
