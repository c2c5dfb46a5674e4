#include "application/localization/HXAsyncBlocks.h"
#include "application/localization/HXPerform.h"
#include "platform/corefoundation/CFRunLoop.h"
#include "platform/corefoundation/testing/CFPlatformClockTesting.h"
#include "platform/dispatch/Dispatch.h"
#include "platform/foundation/NSDelayedPerforming.h"
#include "platform/foundation/NSTimer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Every kind of delayed work of the main thread shares one order: by due
// time, ties in the order scheduled; what is cancelled never runs.
class MainThreadWorkOrder : public ::testing::Test {
protected:
    void SetUp() override { CFTestingUseManualClock(); }
    void TearDown() override
    {
        Drain();
        CFTestingUseSystemClock();
    }
    static void Drain() { CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, false); }
};

class Recorder : public NSObject {
public:
    std::vector<std::string>* log = nullptr;
    ObjCClass* objcClass() const override
    {
        static ObjCClass* const sClass = [] {
            ObjCClass* cls = ObjCClass::Register("TestOrderRecorder", nullptr);
            cls->addMethod("record:", 1, [](NSObject* self, const std::vector<id>&) {
                static_cast<Recorder*>(self)->log->push_back("perform");
            });
            return cls;
        }();
        return sClass;
    }
};

TEST_F(MainThreadWorkOrder, RunsByDueTimeThenInTheOrderScheduled)
{
    std::vector<std::string> log;
    auto recorder = std::make_shared<Recorder>();
    recorder->log = &log;
    const auto main = dispatch_get_main_queue();

    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, 200'000'000), main, [&] { log.push_back("task at 200"); });
    auto timer = NSTimer::scheduledTimerWithTimeInterval(0.1, false, [&](NSTimer&) { log.push_back("timer"); });
    HXPerform::coalescedPerformSelector(recorder, "record:", 0.1);
    HXAsyncBlocks::perform(recorder, [&](NSObject&) { log.push_back("block"); }, 0.1);
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, 100'000'000), main, [&] { log.push_back("task"); });
    dispatch_async(main, [&] { log.push_back("task now"); });

    CFTestingAdvanceClock(200'000'000);
    Drain();
    EXPECT_EQ(log, (std::vector<std::string>{"task now", "timer", "perform", "block", "task", "task at 200"}));
}

TEST_F(MainThreadWorkOrder, CancelledWorkNeverRuns)
{
    std::vector<std::string> log;
    auto recorder = std::make_shared<Recorder>();
    recorder->log = &log;

    std::shared_ptr<NSTimer> timer;
    std::string block;
    // Due with the rest and scheduled first, it cancels them in the same pass.
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, 100'000'000), dispatch_get_main_queue(), [&] {
        timer->invalidate();
        NSDelayedPerforming::cancelPreviousPerformRequests(recorder.get(), "record:", nullptr);
        HXAsyncBlocks::cancelPerformBlockWithIdentifier(*recorder, block);
        log.push_back("canceller");
    });
    timer = NSTimer::scheduledTimerWithTimeInterval(0.1, false, [&](NSTimer&) { log.push_back("timer"); });
    HXPerform::coalescedPerformSelector(recorder, "record:", 0.1);
    block = HXAsyncBlocks::perform(recorder, [&](NSObject&) { log.push_back("block"); }, 0.1);
    CFTestingAdvanceClock(1'000'000'000);
    Drain();
    EXPECT_EQ(log, (std::vector<std::string>{"canceller"}));
}

} // namespace
