/*
 * Checks how a unit passes state changes to its children, publishes properties, moves buffers
 * through its pins, creates and releases those pins, and tracks its owner. Graph tests add
 * children, drive the root and compare the recorded "Name:State" events; harness tests feed a
 * single unit and read its pins. The test units need Init before state changes, writes and
 * connections, since until then they have no pins and stay Uninitialized. The manager is one
 * shared instance, so a unit registered by a test has to be out of it again before that test ends.
 */
#include "engine/core/KTAVConstantsPinProperties.h"
#include "engine/core/KTAVConstantsProperties.h"
#include "engine/manager/KTAVManager.h"
#include "engine/units/KTAVUnit.h"
#include "engine/units/KTAVUnitInputPin.h"
#include "engine/units/KTAVUnitOutputPin.h"
#include "tests/support/KTAVTestGraph.h"
#include "tests/support/KTAVTestUnits.h"
#include "tests/support/KTAVUnitHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Events = std::vector<std::string>;

// Looks for this very unit by pointer, so another unit with the same name doesn't count.
bool ManagerHolds(const KTAVUnitPtr& unit)
{
    auto units = KTAVManager::GetInstance()->GetAllUnits();
    return std::find(units.begin(), units.end(), unit) != units.end();
}

TEST(KTAVUnitStateTest, NamesTheThreeStatesAndNothingElse)
{
    EXPECT_STREQ(GetUnitStateName(0), "Uninitialized");
    EXPECT_STREQ(GetUnitStateName(1), "Paused");
    EXPECT_STREQ(GetUnitStateName(2), "Running");
    // 3 and -1 lie just outside the range 0 to 2 on either side, so both bounds of the lookup are
    // covered.
    EXPECT_STREQ(GetUnitStateName(3), "???");
    EXPECT_STREQ(GetUnitStateName(-1), "???");
}

TEST(KTAVUnitStateTest, ChildrenStartSourcesFirstAndPauseInReverse)
{
    KTAVTestGraph graph;
    // Added in an order unlike the expected one: the source comes last here and has to start
    // first, so keeping the order of insertion can't pass. The two filters also swap, as
    // Converter, made with 3, starts ahead of Processor, made with 1.
    auto processor = graph.Add<KTAVTestFilter>("Processor", 1);
    auto filter = graph.Add<KTAVTestFilter>("Converter", 3);
    auto sink = graph.Add<KTAVTestSink>("Sink");
    auto source = graph.Add<KTAVTestSource>("Source");
    ASSERT_TRUE(graph.Init().Succeeded());

    EXPECT_EQ(graph.Run().GetCode(), KTAVResult::Ok);
    EXPECT_EQ(graph.Events(), (Events{"Source:Running", "Sink:Running", "Converter:Running", "Processor:Running"}));
    for (const KTAVUnitPtr& unit : {KTAVUnitPtr(processor), KTAVUnitPtr(filter), KTAVUnitPtr(sink), KTAVUnitPtr(source)})
        EXPECT_EQ(unit->GetUnitState(), KTAVUnitStateRunning) << unit->GetFriendlyName();

    // Without this the list would still begin with the four Running events and the comparison
    // after the pause would fail.
    graph.ClearEvents();
    EXPECT_EQ(graph.Pause().GetCode(), KTAVResult::Ok);
    // The exact reverse of the start order: the source starts before the units it could feed and
    // pauses after them.
    EXPECT_EQ(graph.Events(), (Events{"Processor:Paused", "Converter:Paused", "Sink:Paused", "Source:Paused"}));
}

TEST(KTAVUnitStateTest, UnitsOfOneKindKeepTheirOrderAndPauseBackwards)
{
    KTAVTestGraph graph;
    // Two units of equal rank have nothing but their order of insertion to separate them, so the
    // ordering of children has to be stable: A before B on the way up, B before A on the way down.
    graph.Add<KTAVTestSource>("A");
    graph.Add<KTAVTestSource>("B");
    ASSERT_TRUE(graph.Init().Succeeded());

    graph.Run();
    EXPECT_EQ(graph.Events(), (Events{"A:Running", "B:Running"}));
    graph.ClearEvents();
    graph.Pause();
    EXPECT_EQ(graph.Events(), (Events{"B:Paused", "A:Paused"}));
}

TEST(KTAVUnitStateTest, RepeatedStateChangesNothingAndCallsNoChild)
{
    KTAVTestGraph graph;
    graph.Add<KTAVTestSink>("Sink");
    ASSERT_TRUE(graph.Init().Succeeded());

    // Init has left the root Paused, so this asks for the state it already has. The answer is
    // OkNoDataChanged and not Ok, which lets a caller tell a repeated request from a real change,
    // and the sink gets no call.
    EXPECT_EQ(graph.Pause().GetCode(), KTAVResult::OkNoDataChanged);
    EXPECT_TRUE(graph.Events().empty());
}

TEST(KTAVUnitStateTest, UninitialisedUnitRefusesStateChanges)
{
    // Init is left out on purpose. The refusal must also leave the state as it was, which the
    // second check covers.
    KTAVUnitHarness<KTAVTestSink> sink("Sink");
    EXPECT_EQ(sink.Run().GetCode(), KTAVResult::ErrNotInitialized);
    EXPECT_EQ(sink->GetUnitState(), KTAVUnitStateUninitialized);
}

TEST(KTAVUnitStateTest, FailingChildIsLoggedAndSkippedAndTheParentAnswersOk)
{
    KTAVTestGraph graph;
    auto source = graph.Add<KTAVTestSource>("Source");
    auto sink = graph.Add<KTAVTestSink>("Sink");
    auto filter = graph.Add<KTAVTestFilter>("Filter");
    ASSERT_TRUE(graph.Init().Succeeded());
    // Set after Init, so that the sink gets as far as Paused and fails only in the Run below.
    sink->SetFailStateChanges(true);

    EXPECT_EQ(graph.Run().GetCode(), KTAVResult::Ok);
    // The sink is listed although it fails, because an event records the call and not its success.
    // Filter comes after it in the list, which proves that the failure doesn't end the walk over
    // the children.
    EXPECT_EQ(graph.Events(), (Events{"Source:Running", "Sink:Running", "Filter:Running"}));
    // The root reports Ok and Running while one child is still Paused. A caller that needs to know
    // whether every child followed has to ask the children, as the next lines do.
    EXPECT_EQ(graph.Root()->GetUnitState(), KTAVUnitStateRunning);
    EXPECT_EQ(source->GetUnitState(), KTAVUnitStateRunning);
    EXPECT_EQ(sink->GetUnitState(), KTAVUnitStatePaused);
    EXPECT_EQ(filter->GetUnitState(), KTAVUnitStateRunning);
}

TEST(KTAVUnitStateTest, UninitializedReachesNoChildAndKeepsThePins)
{
    KTAVTestGraph graph;
    auto sink = graph.Add<KTAVTestSink>("Sink");
    ASSERT_TRUE(graph.Init().Succeeded());

    // Only the root's own state changes here. The sink stays Paused and keeps its input pin,
    // because releasing pins and children is the work of Deinit and not of this state change.
    EXPECT_EQ(graph.Root()->SetUnitState(KTAVUnitStateUninitialized).GetCode(), KTAVResult::Ok);
    EXPECT_TRUE(graph.Events().empty());
    EXPECT_EQ(graph.Root()->GetUnitState(), KTAVUnitStateUninitialized);
    EXPECT_EQ(sink->GetUnitState(), KTAVUnitStatePaused);
    EXPECT_TRUE(sink->GetInputPin(0));
}

TEST(KTAVUnitStateTest, PauseStatePropertySwitchesBetweenPausedAndRunning)
{
    KTAVUnitHarness<KTAVTestSink> sink("Sink");
    ASSERT_TRUE(sink.Init().Succeeded());
    // Init ends in Paused, so the property starts out true. Writing it goes through a real state
    // change: false leads to Running and true back to Paused.
    EXPECT_TRUE(sink->GetBoolProperty(kKTAVPropUnitPauseState));

    sink->SetBoolProperty(kKTAVPropUnitPauseState, false);
    EXPECT_EQ(sink->GetUnitState(), KTAVUnitStateRunning);
    EXPECT_FALSE(sink->GetBoolProperty(kKTAVPropUnitPauseState));
    sink->SetBoolProperty(kKTAVPropUnitPauseState, true);
    EXPECT_EQ(sink->GetUnitState(), KTAVUnitStatePaused);
}

TEST(KTAVUnitPropertiesTest, UnitMapDeclaresTheUnitProperties)
{
    struct Expected {
        const std::string& name;
        int32_t type;
        int32_t access;
    };
    const Expected table[] = {
        {kKTAVCmdDumpPinStatistics, KVCPropertyTypeBool, KVCPropertyAccessWriteOnly},
        {kKTAVCmdResetPinStatistics, KVCPropertyTypeBool, KVCPropertyAccessWriteOnly},
        {kKTAVPropUnitPauseState, KVCPropertyTypeBool, KVCPropertyAccessReadWrite},
        {kKTAVPropUnitVerboseLogging, KVCPropertyTypeBool, KVCPropertyAccessReadWrite},
        {kKTAVPropUnitPreserveBuffer, KVCPropertyTypeBool, KVCPropertyAccessReadWrite},
        {kKTAVPropPinInput0FramerateFps, KVCPropertyTypeDouble, KVCPropertyAccessReadOnly},
        {kKTAVPropPinOutput0ConnectedTo, KVCPropertyTypeString, KVCPropertyAccessReadOnly},
        {kKTAVPropPinOutput1ConnectedTo, KVCPropertyTypeString, KVCPropertyAccessReadOnly},
        {kKTAVPropPinOutput2ConnectedTo, KVCPropertyTypeString, KVCPropertyAccessReadOnly},
    };
    const KVCMap* map = KTAVUnit::GetPropertyList();
    // Both calls have to give the same pointer, so the map is shared and not built anew for each
    // caller.
    EXPECT_EQ(map, KTAVUnit::GetPropertyList());
    // The unit's map holds the entries of KTAVObject plus the nine in the table. A property added
    // to the unit therefore needs a row here, and one that reuses an inherited name would make the
    // sum come out wrong.
    EXPECT_EQ(map->size(), KTAVObject::GetPropertyList()->size() + std::size(table));
    for (const auto& entry : table) {
        auto it = map->find(entry.name);
        // Has to be an ASSERT, since the lines below dereference the iterator.
        ASSERT_NE(it, map->end()) << entry.name;
        EXPECT_EQ(it->second->GetType(), entry.type) << entry.name;
        EXPECT_EQ(it->second->GetAccess(), entry.access) << entry.name;
    }
}

TEST(KTAVUnitPropertiesTest, OutputPinConnectedToNamesTheFirstLiveReceiver)
{
    KTAVUnitHarness<KTAVTestFilter> filter("Scaler");
    ASSERT_TRUE(filter.Init().Succeeded());
    // The filter has a single output pin, index 0. A pin without a receiver and an index without a
    // pin give different texts, and both are plain strings instead of errors.
    EXPECT_EQ(filter->GetStringProperty(kKTAVPropPinOutput0ConnectedTo), "(no receiver)");
    EXPECT_EQ(filter->GetOutputPinConnectedTo(2), "(no pin)");
    EXPECT_EQ(filter->GetStringProperty(kKTAVPropPinOutput1ConnectedTo), "(no pin)");

    auto first = std::make_shared<KTAVTestReceiver>("First");
    auto second = std::make_shared<KTAVTestReceiver>("Second");
    // Both receivers hang on the same pin, yet the property gives one name, that of the receiver
    // connected first.
    filter->ConnectOutputPin(0, first);
    filter->ConnectOutputPin(0, second);
    EXPECT_EQ(filter->GetStringProperty(kKTAVPropPinOutput0ConnectedTo), "First");

    first.reset();
    EXPECT_EQ(filter->GetOutputPinConnectedTo(0), "(no receiver)");
}

TEST(KTAVUnitPropertiesTest, InputPin0FramerateReadsMinusOneUntilABufferPassed)
{
    KTAVUnitHarness<KTAVTestSource> source("Source");
    ASSERT_TRUE(source.Init().Succeeded());
    // A source has no input pin, while the sink further down has one that hasn't seen a buffer.
    // Both read -1.0, so the value alone doesn't tell the two cases apart.
    EXPECT_EQ(source->GetDoubleProperty(kKTAVPropPinInput0FramerateFps), -1.0);

    KTAVUnitHarness<KTAVTestSink> sink("Sink");
    // Passthrough delivers inside the Feed call, so the reading can be checked right away without
    // waiting for a queue thread.
    sink->SetPinModes(KTAVPinQueueModePassthrough, KTAVPinQueueModeNone);
    ASSERT_TRUE(sink.Init().Succeeded());
    EXPECT_EQ(sink->GetDoubleProperty(kKTAVPropPinInput0FramerateFps), -1.0);
    ASSERT_TRUE(sink.Feed(0, 1, 0, 33333).Succeeded());
    // One buffer is enough to leave -1.0, but it gives no interval between two buffers, so the
    // rate reads 0.0.
    EXPECT_EQ(sink->GetDoubleProperty(kKTAVPropPinInput0FramerateFps), 0.0);
}

TEST(KTAVUnitPropertiesTest, VerboseAndPreserveFlagsAreStored)
{
    KTAVUnitHarness<KTAVTestFilter> filter("Filter");
    ASSERT_TRUE(filter.Init().Succeeded());
    EXPECT_FALSE(filter->GetBoolProperty(kKTAVPropUnitVerboseLogging));
    filter->SetBoolProperty(kKTAVPropUnitVerboseLogging, true);
    filter->SetBoolProperty(kKTAVPropUnitPreserveBuffer, true);
    // Written through the property and read through the getter, which shows that both reach the
    // same flag.
    EXPECT_TRUE(filter->GetVerboseLogging());
    EXPECT_TRUE(filter->GetBoolProperty(kKTAVPropUnitPreserveBuffer));
}

TEST(KTAVUnitPropertiesTest, ResetPinStatisticsCommandClearsEveryPin)
{
    KTAVUnitHarness<KTAVTestSink> sink("Sink", 2);
    sink->SetPinModes(KTAVPinQueueModePassthrough, KTAVPinQueueModeNone);
    ASSERT_TRUE(sink.Init().Succeeded());
    // One buffer for each of the two pins, so that a reset which stopped after pin 0 would show up
    // on pin 1.
    sink.Feed(0, 1);
    sink.Feed(1, 2);
    ASSERT_EQ(sink.In(0)->GetStatistics().bufferCount, 1);

    // Writing false to a command property does nothing and the counts stay at 1. ExecuteCommand is
    // what sets off the reset.
    sink->SetBoolProperty(kKTAVCmdResetPinStatistics, false);
    EXPECT_EQ(sink.In(1)->GetStatistics().bufferCount, 1);
    sink->ExecuteCommand(kKTAVCmdResetPinStatistics);
    EXPECT_EQ(sink.In(0)->GetStatistics().bufferCount, 0);
    EXPECT_EQ(sink.In(1)->GetStatistics().bufferCount, 0);
    EXPECT_FALSE(sink.In(1)->HasData());
}

TEST(KTAVUnitBuffersTest, WritesNeedAnInitialisedUnitAndAnExistingPin)
{
    KTAVUnitHarness<KTAVTestFilter> filter("Filter");
    // Before Init the answers differ by path: both writes report ErrNotInitialized, while
    // connecting a receiver only finds that the pin is absent and reports ErrNullPointer.
    EXPECT_EQ(filter.Feed(0, 1).GetCode(), KTAVResult::ErrNotInitialized);
    EXPECT_EQ(filter->WriteBufferToOutputPin(0, KTAVTestMediaBuffer::Make(1)).GetCode(),
              KTAVResult::ErrNotInitialized);
    EXPECT_EQ(filter->ConnectOutputPin(0, std::make_shared<KTAVTestReceiver>()).GetCode(),
              KTAVResult::ErrNullPointer);

    ASSERT_TRUE(filter.Init().Succeeded());
    // The filter has one pin on each side, so index 1 is the first one past the end. It and -1 are
    // answered with ErrNullPointer, for writes as well as for connecting and disconnecting.
    EXPECT_EQ(filter.Feed(1, 1).GetCode(), KTAVResult::ErrNullPointer);
    EXPECT_EQ(filter->WriteBufferToOutputPin(-1, KTAVTestMediaBuffer::Make(1)).GetCode(),
              KTAVResult::ErrNullPointer);
    EXPECT_EQ(filter->ConnectOutputPin(1, std::make_shared<KTAVTestReceiver>()).GetCode(),
              KTAVResult::ErrNullPointer);
    EXPECT_EQ(filter->DisconnectOutputPin(1, std::make_shared<KTAVTestReceiver>()).GetCode(),
              KTAVResult::ErrNullPointer);
}

TEST(KTAVUnitBuffersTest, PassthroughPinsCarryABufferThroughBeforeTheWriteReturns)
{
    KTAVUnitHarness<KTAVTestFilter> filter("Filter");
    filter->SetPinModes(KTAVPinQueueModePassthrough, KTAVPinQueueModePassthrough);
    ASSERT_TRUE(filter.Init().Succeeded());
    // The collector attaches to an output pin, so it can only come after Init.
    auto& out = filter.Collect(0);

    // With passthrough on both sides the whole trip from input pin through the filter to the
    // collector runs within this call. The checks below need no waiting for that reason; a
    // threaded pin would make them a race.
    ASSERT_TRUE(filter.Feed(0, 42).Succeeded());
    EXPECT_EQ(out.Serials(), std::vector<int64_t>{42});
    EXPECT_EQ(filter->Received().Deliveries().at(0).pinIndex, 0);
    ASSERT_EQ(out.Senders().size(), 1u);
    // Receivers are told the unit as the sender, not its output pin.
    EXPECT_EQ(out.Senders()[0], filter.Ptr());
}

TEST(KTAVUnitBuffersTest, BaseUnitDoesNotTakeInputBuffers)
{
    auto unit = std::make_shared<KTAVUnit>("Plain", nullptr, 1, 0);
    ASSERT_TRUE(unit->CreatePins(KTAVPinQueueModePassthrough, KTAVPinQueueModeNone).Succeeded());
    // Puts the state in place directly. The write below needs an initialised unit, and the base
    // class doesn't leave Uninitialized by itself.
    unit->StoreUnitState(KTAVUnitStatePaused);
    // The passthrough queue answers Ok for what it delivered; the unit's own answer is the pin's.
    EXPECT_EQ(unit->WriteBuffer(KTAVTestMediaBuffer::Make(1)).GetCode(), KTAVResult::Ok);
    // Goes past the queue, so the unit's own refusal becomes visible, which the write above hides
    // behind Ok.
    EXPECT_EQ(unit->GetInputPin(0)->DeliverToUnit(KTAVTestMediaBuffer::Make(1)).GetCode(),
              KTAVResult::ErrNotImplemented);
    unit->Deinit();
}

TEST(KTAVUnitLifecycleTest, BaseInitMakesThreadedInputsAndPassthroughOutputsAndLeavesTheState)
{
    auto unit = std::make_shared<KTAVUnit>("Plain", nullptr, 2, 1);
    EXPECT_EQ(unit->Init().GetCode(), KTAVResult::Ok);
    // Pins exist now but the state hasn't moved. A derived unit has to set its state itself after
    // calling the base Init, or it goes on refusing writes.
    EXPECT_EQ(unit->GetUnitState(), KTAVUnitStateUninitialized);
    ASSERT_TRUE(unit->GetInputPin(1));
    // Two inputs have the indices 0 and 1. Asking for index 2 gives an empty pointer.
    EXPECT_FALSE(unit->GetInputPin(2));
    EXPECT_EQ(unit->GetInputPin(0)->GetQueueMode(), KTAVPinQueueModeThreaded);
    EXPECT_EQ(unit->GetOutputPin(0)->GetQueueMode(), KTAVPinQueueModePassthrough);
    unit->Deinit();
    EXPECT_FALSE(unit->GetInputPin(0));
}

TEST(KTAVUnitLifecycleTest, UnitThatIsNotSharedGetsNoPins)
{
    // Lives on the stack with no shared_ptr holding it, so there is no shared pointer to the unit
    // to give to its pins. Init reports this and creates none.
    KTAVUnit unit("Loose", nullptr, 1, 1);
    EXPECT_EQ(unit.Init().GetCode(), KTAVResult::ErrNullPointer);
    EXPECT_FALSE(unit.GetInputPin(0));
}

TEST(KTAVUnitLifecycleTest, DeinitReleasesPinsAndChildrenAndRemovesOwnedOnesFromTheManager)
{
    KTAVManager* manager = KTAVManager::GetInstance();
    auto other = std::make_shared<KTAVTestUnit>("Other", 0, 0);
    // Declared outside the block so that both sinks outlive the graph and can still be inspected
    // after its root has let go of them.
    std::shared_ptr<KTAVTestSink> owned;
    std::shared_ptr<KTAVTestSink> borrowed;
    {
        KTAVTestGraph graph;
        owned = graph.Add<KTAVTestSink>("Owned");
        borrowed = graph.Add<KTAVTestSink>("Borrowed");
        // Borrowed stays a child of the root but belongs to another unit. That is the only
        // difference between the two sinks, and it decides below which of them leaves the manager.
        borrowed->SetOwner(other);
        ASSERT_TRUE(graph.Init().Succeeded());
        manager->RegisterUnit(owned);
        manager->RegisterUnit(borrowed);
        // Held weakly, since a strong pointer would itself keep the pin alive and the check for
        // its release would fail.
        std::weak_ptr<KTAVUnitInputPin> pin = owned->GetInputPin(0);

        graph.Root()->Deinit();
        EXPECT_TRUE(pin.expired());
        EXPECT_FALSE(graph.Root()->HasChildWithID(owned->GetObjectID()));
        EXPECT_EQ(owned->GetUnitState(), KTAVUnitStateUninitialized);
        EXPECT_EQ(borrowed->GetUnitState(), KTAVUnitStateUninitialized);
        // Both children are deinitialised, but the root takes only the one it owns out of the
        // manager.
        EXPECT_FALSE(ManagerHolds(owned));
        EXPECT_TRUE(ManagerHolds(borrowed));

        // A second Deinit on an already released root has to be harmless.
        graph.Root()->Deinit();
        EXPECT_EQ(graph.Root()->GetUnitState(), KTAVUnitStateUninitialized);
    }
    // Removes the unit that the root left registered, so that later tests don't find it in the
    // shared manager. Ok also confirms that it was still there.
    EXPECT_EQ(manager->ReleaseUnit(borrowed).GetCode(), KTAVResult::Ok);
}

TEST(KTAVUnitLifecycleTest, DestroyedFilterDeinitialisesItselfAndItsOwnedChildren)
{
    KTAVManager* manager = KTAVManager::GetInstance();
    std::weak_ptr<KTAVUnitInputPin> pin;
    auto child = std::make_shared<KTAVTestSink>("Child");
    {
        // Nobody calls Deinit on this filter. The end of the block drops the last strong pointer
        // to it, and its destruction has to do the work.
        auto filter = std::make_shared<KTAVTestFilter>("Parent");
        ASSERT_TRUE(filter->Init().Succeeded());
        // The child knows its owner only weakly, so this link doesn't keep the filter alive past
        // the block.
        child->SetOwner(filter);
        filter->AddChildUnit(child);
        ASSERT_TRUE(child->Init().Succeeded());
        manager->RegisterUnit(child);
        pin = filter->GetInputPin(0);
    }
    EXPECT_TRUE(pin.expired());
    EXPECT_EQ(child->GetUnitState(), KTAVUnitStateUninitialized);
    EXPECT_FALSE(ManagerHolds(child));
}

TEST(KTAVUnitOwnershipTest, OwnersAreFoundUpTheChainAndForgottenWhenGone)
{
    auto top = std::make_shared<KTAVTestUnit>("Top", 0, 0);
    auto middle = std::make_shared<KTAVTestUnit>("Middle", 0, 0);
    auto bottom = std::make_shared<KTAVTestUnit>("Bottom", 0, 0);
    middle->SetOwner(top);
    bottom->SetOwner(middle);

    EXPECT_EQ(bottom->GetOwnerName(), "Middle");
    EXPECT_EQ(bottom->GetOwnerID(), middle->GetObjectID());
    // Ownership by ID or pointer is followed up the chain, here from Bottom through Middle to Top,
    // while the direct form accepts only the nearest owner.
    EXPECT_TRUE(bottom->IsOwnedByID(top->GetObjectID()));
    EXPECT_TRUE(bottom->IsOwnedBy(top));
    EXPECT_TRUE(bottom->IsDirectlyOwnedBy(middle));
    EXPECT_FALSE(bottom->IsDirectlyOwnedBy(top));
    EXPECT_FALSE(top->IsOwnedBy(bottom));

    // Top is still alive, but the way to it led through Middle. With that link gone Bottom counts
    // as not owned at all.
    middle.reset();
    EXPECT_EQ(bottom->GetOwnerName(), "(not owned)");
    EXPECT_EQ(bottom->GetOwnerID(), "");
    EXPECT_FALSE(bottom->IsOwnedBy(top));
}

TEST(KTAVUnitOwnershipTest, LookupNameAndChildrenAreKept)
{
    auto parent = std::make_shared<KTAVTestUnit>("Parent", 0, 0);
    auto child = std::make_shared<KTAVTestUnit>("Child", 0, 0);
    // The lookup name is separate from the name given at construction and is empty until it is
    // set.
    EXPECT_EQ(child->GetLookupName(), "");
    child->SetLookupName("encoder-main");
    EXPECT_EQ(child->GetLookupName(), "encoder-main");
    parent->AddChildUnit(child);
    EXPECT_TRUE(parent->HasChildWithID(child->GetObjectID()));
    // The search covers the children only, so a unit doesn't find itself.
    EXPECT_FALSE(parent->HasChildWithID(parent->GetObjectID()));
}

} // namespace
