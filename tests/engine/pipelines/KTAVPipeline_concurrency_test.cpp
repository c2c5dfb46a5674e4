#include "engine/core/testing/KTAVTimestampTesting.h"
#include "engine/pipelines/KTAVProcessor.h"
#include "tests/engine/pipelines/KTAVPipelineTest.h"
#include "tests/support/KTAVThreadInspection.h"
#include "tests/support/TestWaitUntil.h"

#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr double kGateRate = 12.5;
constexpr double kLateRate = 13.5;

// The system call a thread of this process sits in (-1: running, or not readable).
long CurrentSyscall(int tid)
{
    std::ifstream file("/proc/self/task/" + std::to_string(tid) + "/syscall");
    std::string first;
    if (!(file >> first) || first == "running")
        return -1;
    return std::stol(first);
}

bool IsWaitingOnACondition(int tid)
{
    return CurrentSyscall(tid) == SYS_futex;
}

bool IsSleeping(int tid)
{
    const long call = CurrentSyscall(tid);
    return call == SYS_clock_nanosleep || call == SYS_nanosleep;
}

// Engine time stands still while one lives.
struct StillEngineTime {
    StillEngineTime() { KTAVTimestampTesting::SetManualClock(KTAVTimestamp::Now().GetMicroseconds()); }
    ~StillEngineTime() { KTAVTimestampTesting::UseRealClock(); }
    StillEngineTime(const StillEngineTime&) = delete;
    StillEngineTime& operator=(const StillEngineTime&) = delete;
};

class KTAVPipelineConcurrencyTest : public KTAVPipelineTest {
protected:
    void SetUp() override
    {
        KTAVPipelineTest::SetUp();
        UseSoftwareGPU();
    }

    KTAVEngineSettings SettingsWithRate(double rate)
    {
        KTAVEngineSettings settings = mManager->GetEngineSettings();
        settings.maxPreviewFramerateFps = rate;
        return settings;
    }
};

// The processor's two threads wait on their conditions while the processor
// is paused, run (sleeping in 1-ms steps) while it runs, and are gone after
// Deinit.
TEST_F(KTAVPipelineConcurrencyTest, ProcessorThreadsWaitWhilePausedAndEndWithDeinit)
{
    auto pipeline = MakePipeline();
    ASSERT_EQ(pipeline->InitPipeline(true).GetCode(), KTAVResult::Ok);
    std::shared_ptr<KTAVProcessor> processor = pipeline->GetProcessor();
    ASSERT_TRUE(processor);
    ASSERT_TRUE(TestWaitUntil(
        [&] { return processor->GetVideoThread().GetThreadID() > 0 && processor->GetAudioThread().GetThreadID() > 0; }));
    const int video = processor->GetVideoThread().GetThreadID();
    const int audio = processor->GetAudioThread().GetThreadID();
    if (CurrentSyscall(video) == -1 && CurrentSyscall(audio) == -1 && KTAVThreadState(video) != 'R')
        GTEST_SKIP() << "the threads' system calls cannot be read here";

    EXPECT_TRUE(TestWaitUntil([&] { return IsWaitingOnACondition(video) && IsWaitingOnACondition(audio); }));
    for (int round = 0; round < 3; ++round) {
        {
            // No tick moves a due time on before both are read, however
            // long this thread waits for its turn.
            const StillEngineTime still;
            const KTAVTimestamp before = KTAVTimestamp::Now();
            ASSERT_EQ(pipeline->SetUnitState(KTAVUnitStateRunning).GetCode(), KTAVResult::Ok);
            EXPECT_GE(processor->GetVideoDueTime(), before);
            EXPECT_EQ(processor->GetVideoDueTime(), processor->GetAudioDueTime());
            EXPECT_TRUE(TestWaitUntil([&] { return IsSleeping(video) && IsSleeping(audio); })) << round;
        }
        ASSERT_EQ(pipeline->SetUnitState(KTAVUnitStatePaused).GetCode(), KTAVResult::Ok);
        EXPECT_TRUE(TestWaitUntil([&] { return IsWaitingOnACondition(video) && IsWaitingOnACondition(audio); }))
            << round;
    }

    // Deinit returns only once both threads have ended, also from Paused.
    pipeline->Deinit();
    EXPECT_FALSE(processor->GetVideoThread().IsRunning());
    EXPECT_FALSE(processor->GetAudioThread().IsRunning());
    // A joined thread's task can still be listed for a moment while the
    // kernel finishes its exit.
    EXPECT_TRUE(TestWaitUntil([&] { return KTAVThreadState(video) == '?' && KTAVThreadState(audio) == '?'; }));
}

// The whole life of a pipeline while other threads queue configuration
// tasks and register and unregister sources and sinks; then destruction
// with tasks still waiting: the one running completes, the others never run,
// and every thread of the pipeline is gone.
TEST_F(KTAVPipelineConcurrencyTest, LifecycleWhileTasksQueueAndUnitsComeAndGo)
{
    struct Watch {
        std::mutex mutex;
        std::condition_variable changed;
        bool gateReached = false;
        bool gateOpen = false;
        bool gateDone = false;
        std::atomic<bool> destroying{false};
        std::atomic<int> applied{0};
        std::atomic<int> lateRan{0};
        std::atomic<int> ranWhileDestroying{0};
    };
    auto watch = std::make_shared<Watch>();
    std::shared_ptr<KTAVProcessor> lastProcessor;
    auto pipeline = MakePipeline();
    pipeline->SetApplyHook([watch](const KTAVEngineSettings& settings) {
        if (watch->destroying)
            ++watch->ranWhileDestroying;
        ++watch->applied;
        if (settings.maxPreviewFramerateFps == kLateRate)
            ++watch->lateRan;
        if (settings.maxPreviewFramerateFps == kGateRate) {
            std::unique_lock<std::mutex> lock(watch->mutex);
            watch->gateReached = true;
            watch->changed.notify_all();
            watch->changed.wait(lock, [&] { return watch->gateOpen; });
            watch->gateDone = true;
        }
    });
    pipeline->SetDestructionHook([watch] { watch->destroying = true; });

    std::atomic<bool> stop{false};
    std::atomic<int> posted{0};
    std::atomic<int> registrations{0};
    std::thread poster([&] {
        for (int i = 0; !stop; ++i) {
            pipeline->UpdateConfigurationDispatched(SettingsWithRate(20.0 + (i % 40)));
            ++posted;
            if (i % 8 == 0)
                std::this_thread::yield();
        }
    });
    std::thread registrar([&] {
        auto source = std::make_shared<KTAVTestSource>("churn source", 2);
        auto sink = std::make_shared<KTAVTestSink>("churn sink");
        while (!stop) {
            std::shared_ptr<KTAVProcessor> processor = pipeline->GetProcessor();
            if (!processor) {
                std::this_thread::yield();
                continue;
            }
            processor->AddSource(source);
            processor->AddSink(sink);
            processor->HasVideoSource();
            processor->GetMaxSourceResolution();
            processor->RemoveSink(sink);
            processor->RemoveSource(source);
            ++registrations;
        }
    });

    for (int cycle = 0; cycle < 3; ++cycle) {
        ASSERT_TRUE(pipeline->InitPipeline(true).Succeeded()) << cycle;
        lastProcessor = pipeline->GetProcessor();
        const int before = registrations;
        ASSERT_TRUE(TestWaitUntil([&] { return registrations > before + 10; }));
        for (int i = 0; i < 5; ++i) {
            EXPECT_TRUE(pipeline->SetUnitState(KTAVUnitStateRunning).Succeeded());
            EXPECT_TRUE(pipeline->SetUnitState(KTAVUnitStatePaused).Succeeded());
        }
        EXPECT_TRUE(pipeline->SetUnitState(KTAVUnitStateRunning).Succeeded());
        pipeline->Deinit();
        EXPECT_FALSE(lastProcessor->GetVideoThread().IsRunning()) << cycle;
        EXPECT_FALSE(lastProcessor->GetAudioThread().IsRunning()) << cycle;
    }
    ASSERT_TRUE(TestWaitUntil([&] { return watch->applied > 0; }));
    ASSERT_TRUE(pipeline->InitPipeline(false).Succeeded());
    lastProcessor = pipeline->GetProcessor();
    stop = true;
    poster.join();
    registrar.join();
    EXPECT_GT(posted, 0);

    // One task blocks the queue; more wait behind it when destruction begins.
    pipeline->UpdateConfigurationDispatched(SettingsWithRate(kGateRate));
    for (int i = 0; i < 20; ++i)
        pipeline->UpdateConfigurationDispatched(SettingsWithRate(kLateRate));
    {
        std::unique_lock<std::mutex> lock(watch->mutex);
        ASSERT_TRUE(watch->changed.wait_for(lock, std::chrono::seconds(60), [&] { return watch->gateReached; }));
    }
    EXPECT_EQ(KTAVCountThreadsNamed("config.KTAVPipe"), 1);

    // The last outside reference goes on another thread while the task runs:
    // the running task keeps the pipeline, which is destroyed once the task's
    // calls have returned.
    std::weak_ptr<KTAVTestPipeline> weak = pipeline;
    std::thread destroyer([last = std::move(pipeline)]() mutable { last.reset(); });
    destroyer.join();
    EXPECT_FALSE(watch->destroying);
    EXPECT_FALSE(weak.expired());
    {
        std::lock_guard<std::mutex> lock(watch->mutex);
        EXPECT_FALSE(watch->gateDone);
        watch->gateOpen = true;
    }
    watch->changed.notify_all();
    // The queue's worker, which ran the destruction, leaves last.
    ASSERT_TRUE(TestWaitUntil([&] { return weak.expired() && KTAVCountThreadsNamed("config.KTAVPipe") == 0; }));
    EXPECT_TRUE(watch->destroying);

    EXPECT_TRUE(watch->gateDone);
    EXPECT_EQ(watch->lateRan, 0);
    EXPECT_EQ(watch->ranWhileDestroying, 0);
    EXPECT_EQ(KTAVCountThreadsNamed("config.KTAVPipe"), 0);
    EXPECT_FALSE(lastProcessor->IsInitialized());
    EXPECT_FALSE(lastProcessor->GetVideoThread().IsRunning());
    EXPECT_FALSE(lastProcessor->GetAudioThread().IsRunning());
    EXPECT_TRUE(mManager->GetAllUnits().empty());
}

// Settings applied at once and from the queue take turns on the
// configuration mutex with initialisation and teardown.
TEST_F(KTAVPipelineConcurrencyTest, DispatchedConfigurationsRunInPostingOrder)
{
    auto pipeline = MakePipeline();
    std::mutex mutex;
    std::vector<double> seen;
    pipeline->SetApplyHook([&](const KTAVEngineSettings& settings) {
        std::lock_guard<std::mutex> lock(mutex);
        seen.push_back(settings.maxPreviewFramerateFps);
    });
    std::vector<double> expected;
    for (int i = 0; i < 50; ++i) {
        expected.push_back(20.0 + i);
        pipeline->UpdateConfigurationDispatched(SettingsWithRate(20.0 + i));
    }
    ASSERT_TRUE(TestWaitUntil([&] {
        std::lock_guard<std::mutex> lock(mutex);
        return seen.size() == expected.size();
    }));
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(pipeline->GetSettings().maxPreviewFramerateFps, 69.0);
}

} // namespace
