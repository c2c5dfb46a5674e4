/*
 * Checks that Reinit builds a unit's pins anew while keeping its receivers, property observers and
 * running state, and that KTAVUnitStateGuard puts a unit's state back. The Reinit tests call Init
 * through the harness, connect receivers or observers, call Reinit and compare what is there
 * afterwards. The guard tests then cover its saved state alone: restored at the end of a scope,
 * left as it is, and with the unit destroyed or never given.
 */
#include "engine/core/KTAVConstantsProperties.h"
#include "engine/core/KVOItem.h"
#include "engine/core/KVObserver.h"
#include "engine/units/KTAVUnitOutputPin.h"
#include "engine/units/KTAVUnitStateGuard.h"
#include "tests/support/KTAVTestMediaBuffer.h"
#include "tests/support/KTAVTestReceiver.h"
#include "tests/support/KTAVTestUnits.h"
#include "tests/support/KTAVUnitHarness.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A filter whose Init counts its calls and can be told to fail.
class ReinitFilter : public KTAVTestFilter {
public:
    // One input and two outputs, so that a mix-up of receivers between output pins would be
    // noticed.
    ReinitFilter()
        : KTAVTestFilter("Reinit", 3, 1, 2)
    {
    }
    KTAVResult Init() override
    {
        // Counted before the base class runs, so a failing Init counts as well.
        ++mInitCalls;
        return KTAVTestFilter::Init();
    }
    int mInitCalls = 0;
};

// Names the pin's receivers in stored order. An expired entry is shown as "(gone)" instead of
// being left out, so its position can be checked too.
std::vector<std::string> ReceiverNames(const std::shared_ptr<KTAVUnitOutputPin>& pin)
{
    std::vector<std::string> names;
    for (const auto& entry : pin->GetReceivers()) {
        auto receiver = entry.lock();
        names.push_back(receiver ? receiver->GetDelegateName() : std::string("(gone)"));
    }
    return names;
}

// Ignores updates; it exists only to be registered, and the test reads the property's own observer
// count.
class CountingObserver : public KVObserver {
public:
    void UpdateObserver(const std::string&, KTAVPropertyKVPair, KVCProperty*) override {}
};

} // namespace

TEST(KTAVUnitReinitTest, RunningUnitKeepsItsReceiversInOrderAndRunsAgain)
{
    KTAVUnitHarness<ReinitFilter> unit;
    ASSERT_TRUE(unit.Init().Succeeded());
    auto first = std::make_shared<KTAVTestReceiver>("first");
    auto second = std::make_shared<KTAVTestReceiver>("second");
    auto onPin1 = std::make_shared<KTAVTestReceiver>("on pin 1");
    unit->ConnectOutputPin(0, first);
    unit->ConnectOutputPin(0, second);
    unit->ConnectOutputPin(1, onPin1);
    ASSERT_TRUE(unit.Run().Succeeded());
    // Keeps the old pin alive, so the new one cannot reuse its address and the comparison below
    // means what it says.
    auto oldPin = unit.Out(0);

    EXPECT_TRUE(unit->Reinit().Succeeded());

    // Once from the harness and once from Reinit.
    EXPECT_EQ(unit->mInitCalls, 2);
    EXPECT_EQ(unit->GetUnitState(), KTAVUnitStateRunning);
    ASSERT_NE(unit.Out(0), nullptr);
    EXPECT_NE(unit.Out(0), oldPin);
    EXPECT_EQ(ReceiverNames(unit.Out(0)), (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(ReceiverNames(unit.Out(1)), (std::vector<std::string>{"on pin 1"}));

    // The new pins deliver to the kept receivers.
    ASSERT_TRUE(unit.Feed(0, 5).Succeeded());
    // The filter's input pin is threaded, so the buffer reaches the receivers on a worker after
    // Feed has returned.
    EXPECT_TRUE(first->WaitFor(1));
    EXPECT_TRUE(second->WaitFor(1));
}

TEST(KTAVUnitReinitTest, ExpiredReceiverKeepsAnEmptyEntry)
{
    KTAVUnitHarness<ReinitFilter> unit;
    ASSERT_TRUE(unit.Init().Succeeded());
    auto kept = std::make_shared<KTAVTestReceiver>("kept");
    auto gone = std::make_shared<KTAVTestReceiver>("gone");
    // Connected first, so that dropping its entry would move "kept" to the front and fail the
    // comparison.
    unit->ConnectOutputPin(0, gone);
    unit->ConnectOutputPin(0, kept);
    gone.reset();

    ASSERT_TRUE(unit->Reinit().Succeeded());

    EXPECT_EQ(ReceiverNames(unit.Out(0)), (std::vector<std::string>{"(gone)", "kept"}));
    // The unit was never run, so it returns to the paused state that Init leaves it in.
    EXPECT_EQ(unit->GetUnitState(), KTAVUnitStatePaused);
}

TEST(KTAVUnitReinitTest, ObserverOfPauseStateStaysRegisteredOnce)
{
    KTAVUnitHarness<ReinitFilter> unit;
    ASSERT_TRUE(unit.Init().Succeeded());
    auto observer = std::make_shared<CountingObserver>();
    KVCProperty* property = unit->GetPropertyMap()->at(kKTAVPropUnitPauseState);
    // Taken before the observer is added, so before + 1 means exactly one registration: before
    // would mean it was lost, before + 2 that it was added twice. The same property object is used
    // after Reinit, which must therefore leave the property map in place.
    const size_t before = property->GetObserverCount();
    property->AddObserver(KVOItem::FromWeak(observer));

    ASSERT_TRUE(unit->Reinit().Succeeded());

    EXPECT_EQ(property->GetObserverCount(), before + 1);
    property->RemoveObserver(KVOItem::FromWeak(observer));
}

TEST(KTAVUnitReinitTest, FailedInitIsTheAnswerAndTheStateComesBack)
{
    KTAVUnitHarness<ReinitFilter> unit;
    ASSERT_TRUE(unit.Init().Succeeded());
    ASSERT_TRUE(unit.Run().Succeeded());
    // Set after the first Init has succeeded, so only the one inside Reinit fails.
    unit->SetInitResult(KTAVResult::ErrInvalidFormat);

    EXPECT_EQ(unit->Reinit().GetCode(), KTAVResult::ErrInvalidFormat);

    // Without pins the unit is Uninitialized, which the guard cannot undo.
    EXPECT_EQ(unit.Out(0), nullptr);
    EXPECT_EQ(unit->GetUnitState(), KTAVUnitStateUninitialized);
}

TEST(KTAVUnitStateGuardTest, RestoresThePreviousStateAtTheEndOfTheScope)
{
    KTAVUnitHarness<KTAVTestFilter> unit("Guarded");
    ASSERT_TRUE(unit.Init().Succeeded());
    ASSERT_TRUE(unit.Run().Succeeded());
    {
        KTAVUnitStateGuard guard(KTAVUnitStatePaused, unit.Ptr(), true);
        EXPECT_EQ(unit->GetUnitState(), KTAVUnitStatePaused);
        // The state found on entry is what the guard saves, not the one it was asked to set.
        EXPECT_EQ(guard.GetSavedState(), KTAVUnitStateRunning);
    }
    EXPECT_EQ(unit->GetUnitState(), KTAVUnitStateRunning);
}

TEST(KTAVUnitStateGuardTest, WithoutRestoreTheNewStateStays)
{
    KTAVUnitHarness<KTAVTestFilter> unit("Guarded");
    ASSERT_TRUE(unit.Init().Succeeded());
    {
        // With false as the last argument the guard's end changes nothing, so the unit stays in
        // the state the guard set.
        KTAVUnitStateGuard guard(KTAVUnitStateRunning, unit.Ptr(), false);
    }
    EXPECT_EQ(unit->GetUnitState(), KTAVUnitStateRunning);
}

TEST(KTAVUnitStateGuardTest, UnitGoneBeforeTheEndIsLeftAlone)
{
    auto unit = std::make_shared<KTAVTestFilter>("Short-lived");
    ASSERT_TRUE(unit->Init().Succeeded());
    KTAVUnitStateGuard guard(KTAVUnitStateRunning, unit, true);
    unit->Deinit();
    // The guard holds the unit weakly, so this destroys it. Both RestoreState and the guard's own
    // end must then cope without a unit.
    unit.reset();
    EXPECT_EQ(guard.RestoreState().GetCode(), KTAVResult::ErrInvalidState);
}

TEST(KTAVUnitStateGuardTest, EmptyUnitDoesNothing)
{
    KTAVUnitStateGuard guard(KTAVUnitStateRunning, nullptr, true);
    // With no unit to ask, the saved state is Uninitialized, and restoring it fails as it does for
    // a destroyed unit.
    EXPECT_EQ(guard.GetSavedState(), KTAVUnitStateUninitialized);
    EXPECT_EQ(guard.RestoreState().GetCode(), KTAVResult::ErrInvalidState);
}
