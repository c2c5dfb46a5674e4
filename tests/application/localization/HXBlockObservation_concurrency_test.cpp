#include "application/localization/HXBlockObservation.h"
#include "platform/foundation/NSThread.h"
#include "platform/foundation/testing/NSLogTesting.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

class Gauge : public NSObject {
public:
    std::atomic<int> level{0};
    ObjCClass* objcClass() const override
    {
        static ObjCClass* const sClass = [] {
            ObjCClass* cls = ObjCClass::Register("TestGauge", nullptr);
            cls->addKey(
                "level", [](NSObject& self) { return nlohmann::json(static_cast<Gauge&>(self).level.load()); },
                [](NSObject& self, const nlohmann::json& value) { static_cast<Gauge&>(self).level = value.get<int>(); });
            return cls;
        }();
        return sClass;
    }
};

TEST(HXBlockObservationThreads, TheTaskRunsOnTheThreadThatChangesTheValue)
{
    auto gauge = std::make_shared<Gauge>();
    std::shared_ptr<NSThread> taskThread;
    std::shared_ptr<NSThread> changer;
    HXBlockObservation::addObserverForKeyPath(gauge, "level", "t", [&](NSObject*, const nlohmann::json&) {
        taskThread = NSThread::currentThread();
    });
    std::thread worker([&] {
        changer = NSThread::currentThread();
        gauge->setValueForKey(3, "level");
    });
    worker.join();
    ASSERT_NE(taskThread, nullptr);
    EXPECT_EQ(taskThread, changer);
    EXPECT_NE(taskThread, NSThread::currentThread());
    HXBlockObservation::removeObserverForKeyPath(*gauge, "level", "t");
}

TEST(HXBlockObservationThreads, RemovalOnAnotherThreadRemovesAndLogsAMismatch)
{
    NSLogTestingCapture log;
    auto gauge = std::make_shared<Gauge>();
    std::atomic<int> calls{0};
    HXBlockObservation::addObserverForKeyPath(gauge, "level", "t", [&](NSObject*, const nlohmann::json&) { ++calls; });
    std::thread worker([&] { HXBlockObservation::removeObserverForKeyPath(*gauge, "level", "t"); });
    worker.join();
    gauge->setValueForKey(1, "level");
    EXPECT_EQ(calls.load(), 0);
    EXPECT_FALSE(HXBlockObservation::blockObservationInfo(*gauge).has_value());
    EXPECT_EQ(log.messages(), (std::vector<std::string>{"***threading mismatch"}));
}

TEST(HXBlockObservationThreads, AnEndedAddingThreadCountsAsAnotherThread)
{
    NSLogTestingCapture log;
    auto gauge = std::make_shared<Gauge>();
    std::thread adder([&] {
        HXBlockObservation::addObserverForKeyPath(gauge, "level", [](NSObject*, const nlohmann::json&) {});
    });
    adder.join();
    HXBlockObservation::removeAllBlockObservers(*gauge);
    EXPECT_EQ(log.messages(), (std::vector<std::string>{"***threading mismatch"}));
    EXPECT_EQ(gauge->observationCount(), 0u);
}

TEST(HXBlockObservationThreads, ChangesOnManyThreadsWhileTheObserverIsRemoved)
{
    NSLogTestingCapture log;
    auto gauge = std::make_shared<Gauge>();
    std::atomic<int> calls{0};
    std::atomic<bool> removed{false};
    std::atomic<int> callsAfterRemoval{0};
    HXBlockObservation::addObserverForKeyPath(gauge, "level", "t", [&](NSObject*, const nlohmann::json&) {
        ++calls;
        if (removed.load())
            ++callsAfterRemoval;
    });
    std::atomic<bool> started{false};
    std::vector<std::thread> changers;
    for (int t = 0; t < 4; ++t)
        changers.emplace_back([&, t] {
            for (int i = 0; i < 500; ++i) {
                gauge->setValueForKey(t * 1000 + i, "level");
                started = true;
            }
        });
    while (!started.load())
        std::this_thread::yield();
    HXBlockObservation::removeObserverForKeyPath(*gauge, "level", "t");
    removed = true;
    for (auto& thread : changers)
        thread.join();
    EXPECT_GT(calls.load(), 0);
    EXPECT_EQ(gauge->observationCount(), 0u);
    EXPECT_TRUE(log.messages().empty());
}

} // namespace
