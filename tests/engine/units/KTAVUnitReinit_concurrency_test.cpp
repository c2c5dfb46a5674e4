#include "engine/units/KTAVUnitOutputPin.h"
#include "tests/support/KTAVTestReceiver.h"
#include "tests/support/KTAVTestUnits.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// What a unit on another thread tells the test: how often Init ran, whether
// it was destroyed, and the state at the end of its re-initialisation.
struct Probe {
    std::mutex mutex;
    std::condition_variable changed;
    int initCalls = 0;
    bool destroyed = false;

    template <class Predicate>
    bool WaitUntil(Predicate predicate)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(30), [&] { return predicate(*this); });
    }
};

// A filter whose Init can be held back until the test lets it go, so the
// test can drop its own reference while the re-initialisation is under way.
class ProbedFilter : public KTAVTestFilter {
public:
    explicit ProbedFilter(std::shared_ptr<Probe> probe)
        : KTAVTestFilter("Probed"),
          mProbe(std::move(probe))
    {
    }
    ~ProbedFilter() override
    {
        Deinit();
        std::lock_guard<std::mutex> lock(mProbe->mutex);
        mProbe->destroyed = true;
        mProbe->changed.notify_all();
    }
    KTAVResult Init() override
    {
        KTAVResult result = KTAVTestFilter::Init();
        std::lock_guard<std::mutex> lock(mProbe->mutex);
        ++mProbe->initCalls;
        mProbe->changed.notify_all();
        return result;
    }

private:
    std::shared_ptr<Probe> mProbe;
};

} // namespace

TEST(KTAVUnitReinitAsyncTest, RunsOnItsOwnThreadAndEndsInTheFormerState)
{
    auto probe = std::make_shared<Probe>();
    auto unit = std::make_shared<ProbedFilter>(probe);
    ASSERT_TRUE(unit->Init().Succeeded());
    auto receiver = std::make_shared<KTAVTestReceiver>("receiver");
    unit->ConnectOutputPin(0, receiver);
    ASSERT_TRUE(unit->SetUnitState(KTAVUnitStateRunning).Succeeded());

    ASSERT_TRUE(unit->ReinitAsync());
    ASSERT_TRUE(probe->WaitUntil([](Probe& p) { return p.initCalls == 2; }));

    // The state comes back after Init; wait for it rather than racing it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (unit->GetUnitState() != KTAVUnitStateRunning && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(unit->GetUnitState(), KTAVUnitStateRunning);
    EXPECT_EQ(unit->GetOutputPinConnectedTo(0), "receiver");
    unit->Deinit();
}

TEST(KTAVUnitReinitAsyncTest, KeepsTheUnitAliveWhenTheCallerLetsGo)
{
    auto probe = std::make_shared<Probe>();
    auto unit = std::make_shared<ProbedFilter>(probe);
    ASSERT_TRUE(unit->Init().Succeeded());

    ASSERT_TRUE(unit->ReinitAsync());
    unit.reset();

    // The thread's reference is the last one: the unit goes only after its
    // second Init, on that thread.
    ASSERT_TRUE(probe->WaitUntil([](Probe& p) { return p.destroyed; }));
    std::lock_guard<std::mutex> lock(probe->mutex);
    EXPECT_EQ(probe->initCalls, 2);
}

TEST(KTAVUnitReinitAsyncTest, UnitWithoutSharedOwnerIsRefused)
{
    KTAVTestFilter unit("Unshared");
    EXPECT_FALSE(unit.ReinitAsync());
}
