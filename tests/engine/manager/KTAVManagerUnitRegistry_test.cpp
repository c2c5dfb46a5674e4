// The manager's unit registry from outside: look-ups by object ID, the
// descriptors and listings, the GPU of a unit's pipeline and the
// "ACTIVE UNITS" table.

#include "engine/units/KTAVUnitOutputPin.h"
#include "tests/engine/manager/KTAVManagerTest.h"
#include "tests/support/CTestTemporaryFolder.h"
#include "tests/support/KTAVTestPipeline.h"
#include "tests/support/KTAVTestSourceUnits.h"
#include "tests/support/KTAVTestUnits.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// The tests compare whole strings, so these lines must match the table's own frame character for
// character. The rule opens and closes the table. The divider stands under the count line, and
// only when there are units to list.
const std::string kRule = "========================================";
const std::string kDivider = "----------------------------------------";

// Adds two helpers to the manager fixture: one registers units, linked to an owner if there is
// one, and the other reduces descriptors to names. The base fixture resets the manager around each
// test, so the unit counts below start from zero.
class KTAVManagerUnitRegistryTest : public KTAVManagerTest {
protected:
    // Hands back the concrete type it was given, so a test can go on to call what only that unit
    // class has, such as Emit or SetLookupName.
    template <class Unit>
    std::shared_ptr<Unit> Register(std::shared_ptr<Unit> unit, const KTAVUnitPtr& owner = KTAVUnitPtr())
    {
        // Ownership is a link in both directions: the child knows its owner, and the owner lists
        // the child. Both are set before registration, so the manager first sees the unit in its
        // place in the tree.
        if (owner) {
            unit->SetOwner(owner);
            owner->AddChildUnit(unit);
        }
        // EXPECT rather than ASSERT, because the ASSERT macros return without a value and so
        // cannot be used in a function that returns one.
        EXPECT_TRUE(mManager->RegisterUnit(unit).Succeeded());
        return unit;
    }

    // Keeps the order and any duplicates, so comparing the result with a list checks the order of
    // a walk as well as its members.
    std::vector<std::string> Names(const std::vector<KTAVUnitDescriptor>& descriptors)
    {
        std::vector<std::string> names;
        for (const KTAVUnitDescriptor& descriptor : descriptors)
            names.push_back(descriptor.mName);
        return names;
    }
};

TEST_F(KTAVManagerUnitRegistryTest, AnEmptyRegistryPrintsThreeLines)
{
    // With no units there is no divider, and asking for pin lines changes nothing.
    EXPECT_EQ(mManager->GetActiveUnitsTable(false), kRule + "\n0 ACTIVE UNITS\n" + kRule);
    EXPECT_EQ(mManager->GetActiveUnitsTable(true), kRule + "\n0 ACTIVE UNITS\n" + kRule);
}

TEST_F(KTAVManagerUnitRegistryTest, TheTableShowsEachTreeWithStatesAndIndentedChildren)
{
    // The processor is registered before the camera, yet the expected table lists the camera
    // first: the order of siblings is not the order of registration.
    auto pipeline = Register(std::make_shared<KTAVTestPipeline>());
    pipeline->SetFriendlyName("Preview");
    auto processor = Register(std::make_shared<KTAVTestFilter>("Processor"), pipeline);
    auto source = Register(std::make_shared<KTAVTestSource>("Camera"), pipeline);
    auto part = Register(std::make_shared<KTAVTestSource>("Camera part"), source);
    auto lone = Register(std::make_shared<KTAVTestSink>("Lone sink"));
    // Owned by a unit that is not registered: counted, shown nowhere.
    auto outsider = std::make_shared<KTAVTestUnit>("outsider", 0, 0);
    auto hidden = Register(std::make_shared<KTAVTestFilter>("Hidden"), outsider);
    // The camera gets no stored state after this, so the "(Paused)" in its line is the state that
    // Init left it in.
    ASSERT_TRUE(source->Init().Succeeded());
    ASSERT_TRUE(part->Init().Succeeded());
    ASSERT_TRUE(lone->Init().Succeeded());
    // A running unit is the plain case and has no state after its name, as the lines of "Camera
    // part" and "Lone sink" show.
    part->StoreUnitState(KTAVUnitStateRunning);
    lone->StoreUnitState(KTAVUnitStateRunning);
    pipeline->StoreUnitState(KTAVUnitStatePaused);
    // A state the table has no word for, to reach its fallback text. The processor was never
    // initialised; its state is simply stored.
    processor->StoreUnitState(static_cast<KTAVUnitState>(7));

    EXPECT_EQ(mManager->GetActiveUnitsTable(false), kRule + "\n6 ACTIVE UNITS\n" + kDivider + "\n"
                                                        "| Preview (Paused)\n"
                                                        "    | Camera (Paused)\n"
                                                        "        | Camera part\n"
                                                        "    | Processor (\?\?\?)\n"
                                                        "| Lone sink\n" +
                                                        kRule);
    (void)hidden;
}

TEST_F(KTAVManagerUnitRegistryTest, PinLinesShowTheQueueOfEachPin)
{
    // Pin statistics are only gathered by an initialised manager; without this call both lists
    // come back empty, as the next test shows.
    mManager->Init();
    auto source = Register(std::make_shared<KTAVTestSource>("Pulled", 2));
    // The second mode is the one for the outputs: it is what the OUT line of the table names in
    // brackets.
    source->SetPinModes(KTAVPinQueueModeNone, KTAVPinQueueModePull);
    ASSERT_TRUE(source->Init().Succeeded());
    source->StoreUnitState(KTAVUnitStateRunning);
    // Only pin 0 gets a frame, so of the two output pins just one has something to report.
    ASSERT_TRUE(source->Emit(0, KTAVTestVideoFrame::Make(1, 1000000, 20000)).Succeeded());
    std::vector<KTAVPinStatistics> inputs;
    std::vector<KTAVPinStatistics> outputs;
    mManager->GetPinStatistics(source->GetObjectID(), inputs, outputs);
    EXPECT_TRUE(inputs.empty());
    // The second output pin has no data yet and is left out.
    ASSERT_EQ(outputs.size(), 1u);
    EXPECT_EQ(outputs[0].pinIndex, 0);
    EXPECT_FALSE(outputs[0].isInput);

    // A passthrough pin shows neither counts nor the time span.
    auto direct = Register(std::make_shared<KTAVTestSource>("Direct"));
    direct->SetPinModes(KTAVPinQueueModeNone, KTAVPinQueueModePassthrough);
    ASSERT_TRUE(direct->Init().Succeeded());
    direct->StoreUnitState(KTAVUnitStateRunning);
    ASSERT_TRUE(direct->Emit(0, KTAVTestVideoFrame::Make(1, 1000000, 20000)).Succeeded());

    // The pull queue keeps no counts of its own yet, so they read 0.
    const std::string table = mManager->GetActiveUnitsTable(true);
    // Looks for a block within the table, as the other source is listed too. The unit's name has
    // no state because it runs, and the closing "| ---" straight after the lines of OUT 0 shows
    // that the second pin printed nothing.
    EXPECT_NE(table.find("| Pulled\n"
                         "| OUT 0 \t(Pull): 0.00 fps 0 buffers with 0.0 MB (max: 0 buffers, 0.0 MB)\n"
                         "| \t-00:00:00.000 - -00:00:00.000 => 00:00:00.000\n"
                         "| ---"),
              std::string::npos)
        << table;
    // The blank after "fps" belongs to the expected text: the passthrough line ends where a queue
    // would go on with its buffer counts. One time stands in place of the span.
    EXPECT_NE(table.find("| Direct\n| OUT 0 \t(Passthrough): 0.00 fps \n| \t-00:00:00.000\n| ---"), std::string::npos)
        << table;

    CTestTemporaryFolder folder("units-table");
    mManager->WriteActiveUnitsTable(folder.Path("units.txt"));
    std::ifstream in(folder.Path("units.txt"));
    // The file holds the table with pin lines, byte for byte and with no newline added. The table
    // is built afresh for the comparison, so nothing may change the units between the write and
    // this line.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
              mManager->GetActiveUnitsTable(true));
    // A path that cannot be opened writes nothing and reports nothing.
    mManager->WriteActiveUnitsTable(folder.Path("missing/units.txt"));
}

TEST_F(KTAVManagerUnitRegistryTest, PinStatisticsStayEmptyBeforeInit)
{
    auto source = Register(std::make_shared<KTAVTestSource>("Pulled"));
    ASSERT_TRUE(source->Init().Succeeded());
    ASSERT_TRUE(source->Emit(0, KTAVTestVideoFrame::Make(1, 1000000, 20000)).Succeeded());
    // Both lists start with one entry, so the test shows that the call clears what the caller
    // passed in, even when it has nothing to report.
    std::vector<KTAVPinStatistics> inputs{KTAVPinStatistics()};
    std::vector<KTAVPinStatistics> outputs{KTAVPinStatistics()};
    mManager->GetPinStatistics(source->GetObjectID(), inputs, outputs);
    EXPECT_TRUE(inputs.empty());
    EXPECT_TRUE(outputs.empty());
}

TEST_F(KTAVManagerUnitRegistryTest, LookUpsByIDAndDescriptors)
{
    auto pipeline = Register(std::make_shared<KTAVTestPipeline>());
    auto source = Register(std::make_shared<KTAVTestSource>("Camera"), pipeline);
    // The 8 and the last flag come back below as mSinkType and mOutputFlag of the sink's
    // descriptor.
    auto sink = Register(std::make_shared<KTAVTestSink>("Out", 1, 8, false, true), pipeline);
    sink->SetLookupName("ndi");
    auto filter = Register(std::make_shared<KTAVTestFilter>("Mixer", 4));

    // Compares pointers: the look-up returns the registered object itself, not an equal one.
    EXPECT_EQ(mManager->FindUnitByID(sink->GetObjectID()), sink);
    EXPECT_TRUE(mManager->HasUnitWithID(source->GetObjectID()));
    EXPECT_FALSE(mManager->HasUnitWithID("no such unit"));
    EXPECT_EQ(mManager->FindUnitByID(""), nullptr);

    const KTAVUnitDescriptor described = mManager->GetUnitDescriptorByID(sink->GetObjectID());
    EXPECT_EQ(described.mName, "Out");
    EXPECT_EQ(described.mUnitKind, KTAVUnitKindSink);
    EXPECT_TRUE(described.mIsOwned);
    EXPECT_EQ(described.mOwnerID, pipeline->GetObjectID());
    EXPECT_EQ(described.mOwnerName, pipeline->GetFriendlyName());
    EXPECT_EQ(described.mLookupName, "ndi");
    EXPECT_EQ(mManager->GetUnitDescriptorByID(pipeline->GetObjectID()).mUnitKind, KTAVUnitKindPipeline);
    EXPECT_EQ(mManager->GetUnitDescriptorByID(source->GetObjectID()).mUnitKind, KTAVUnitKindSource);
    // A unit without an owner still gets a text for the owner's name, meant for display. Code that
    // needs to know must ask mIsOwned, not compare the name.
    const KTAVUnitDescriptor free = mManager->GetUnitDescriptorByID(filter->GetObjectID());
    EXPECT_EQ(free.mUnitKind, KTAVUnitKindFilter);
    EXPECT_FALSE(free.mIsOwned);
    EXPECT_EQ(free.mOwnerName, "(not owned)");
    EXPECT_EQ(free.mOwnerID, "");
    // An unknown ID is no error here; the answer is a default descriptor, which a caller can
    // recognise by comparing.
    EXPECT_EQ(mManager->GetUnitDescriptorByID("none"), KTAVUnitDescriptor());

    const auto sinks = mManager->GetSinkDescriptors(pipeline->GetObjectID());
    ASSERT_EQ(sinks.size(), 1u);
    EXPECT_EQ(sinks[0].mSinkType, 8);
    EXPECT_TRUE(sinks[0].mOutputFlag);
    // The mixer has no owner, so it is missing from the pipeline's list and found with a null
    // owner.
    EXPECT_EQ(mManager->GetFilterDescriptors(pipeline).size(), 0u);
    ASSERT_EQ(mManager->GetFilterDescriptors(KTAVUnitPtr()).size(), 1u);
    EXPECT_EQ(mManager->GetFilterDescriptors(KTAVUnitPtr())[0].mFilterType, 4);
    EXPECT_TRUE(mManager->GetRecorderSinkDescriptors(KTAVUnitPtr()).empty());
}

TEST_F(KTAVManagerUnitRegistryTest, StatesByIDAndUnknownIDs)
{
    auto sink = Register(std::make_shared<KTAVTestSink>("Out"));
    // Registering does not initialise a unit; the state only moves on with the unit's own Init.
    EXPECT_EQ(mManager->GetUnitStateByID(sink->GetObjectID()), KTAVUnitStateUninitialized);
    ASSERT_TRUE(sink->Init().Succeeded());
    EXPECT_EQ(mManager->SetUnitStateByID(sink->GetObjectID(), KTAVUnitStateRunning).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(mManager->GetUnitStateByID(sink->GetObjectID()), KTAVUnitStateRunning);
    // A failed call must leave the other units alone, which the next line checks on the sink.
    EXPECT_EQ(mManager->SetUnitStateByID("unknown", KTAVUnitStatePaused).GetCode(), KTAVResult::ErrNotFound);
    EXPECT_EQ(mManager->GetUnitStateByID(sink->GetObjectID()), KTAVUnitStateRunning);
    // An unknown ID reads the same as a unit that was never initialised. HasUnitWithID tells the
    // two apart.
    EXPECT_EQ(mManager->GetUnitStateByID("unknown"), KTAVUnitStateUninitialized);

    KTAVUnitPtr pipeline;
    EXPECT_EQ(mManager->FindPipelineByID("unknown", &pipeline).GetCode(), KTAVResult::ErrNotFound);
    // The output pointer is checked before the ID: both arguments are bad here, and the null
    // pointer is the one reported.
    EXPECT_EQ(mManager->FindPipelineByID("unknown", nullptr).GetCode(), KTAVResult::ErrNullPointer);
}

TEST_F(KTAVManagerUnitRegistryTest, DescriptorWalksOverOwners)
{
    // The tree for the walks is root with children a and b, a1 below a, and top standing alone
    // beside root.
    auto root = Register(std::make_shared<KTAVTestPipeline>());
    root->SetFriendlyName("root");
    auto a = Register(std::make_shared<KTAVTestSource>("a"), root);
    auto a1 = Register(std::make_shared<KTAVTestSource>("a1"), a);
    auto b = Register(std::make_shared<KTAVTestFilter>("b"), root);
    auto top = Register(std::make_shared<KTAVTestSink>("top"));

    // A root given by ID is not part of its own list. The flag chooses between direct children and
    // the whole subtree, which is walked depth first: a1 comes straight after a and before b.
    EXPECT_EQ(Names(mManager->GetUnitDescriptors(root->GetObjectID(), false)), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(Names(mManager->GetUnitDescriptors(root->GetObjectID(), true)),
              (std::vector<std::string>{"a", "a1", "b"}));
    // With a null root the walk starts at the units without an owner, and here these are listed
    // themselves.
    EXPECT_EQ(Names(mManager->GetUnitDescriptors(false, KTAVUnitPtr())), (std::vector<std::string>{"root", "top"}));
    EXPECT_EQ(Names(mManager->GetUnitDescriptors(true, KTAVUnitPtr())),
              (std::vector<std::string>{"root", "a", "a1", "b", "top"}));
    // An ID of no unit counts as no root.
    EXPECT_EQ(Names(mManager->GetUnitDescriptors("stale", false)), (std::vector<std::string>{"root", "top"}));
    EXPECT_EQ(Names(mManager->GetChildUnitDescriptors(a->GetObjectID())), std::vector<std::string>{"a1"});
    // The static form needs no manager pointer from the caller and gives the direct children only,
    // leaving out a1.
    EXPECT_EQ(Names(KTAVManager::GetChildUnitDescriptorsOf(root->GetObjectID())),
              (std::vector<std::string>{"a", "b"}));

    EXPECT_EQ(Names(mManager->GetPipelineDescriptors(KTAVUnitPtr())), std::vector<std::string>{"root"});
    // A sink with no pipeline below it gives an empty list, not an error.
    EXPECT_TRUE(mManager->GetPipelineDescriptors(top).empty());
    KTAVUnitPtr found;
    ASSERT_TRUE(mManager->FindPipelineByID(root->GetObjectID(), &found).Succeeded());
    EXPECT_EQ(found, root);
}

TEST_F(KTAVManagerUnitRegistryTest, TheGPUOfAUnitIsItsPipelines)
{
    mManager->Init();
    auto pipeline = Register(std::make_shared<KTAVTestPipeline>());
    auto source = Register(std::make_shared<KTAVTestSource>("a"), pipeline);
    auto lone = Register(std::make_shared<KTAVTestSink>("lone"));
    std::shared_ptr<KTAVGPUInterface> gpu;
    // The source has a pipeline, but that pipeline has no GPU yet. This gives the same code as a
    // null argument, while a unit with no pipeline above it gives ErrNotFound, as the lone sink
    // shows.
    EXPECT_EQ(mManager->GetGPUForUnit(source, &gpu).GetCode(), KTAVResult::ErrNullPointer);
    EXPECT_EQ(mManager->GetGPUForUnit(nullptr, &gpu).GetCode(), KTAVResult::ErrNullPointer);
    EXPECT_EQ(mManager->GetGPUForUnit(source, nullptr).GetCode(), KTAVResult::ErrNullPointer);
    EXPECT_EQ(mManager->SetGPUForUnit(source, nullptr).GetCode(), KTAVResult::ErrNullPointer);
    EXPECT_EQ(mManager->GetGPUForUnit(lone, &gpu).GetCode(), KTAVResult::ErrNotFound);

    // Naming no unit is enough for the registered pipeline to get its GPU, and from then on the
    // source's look-up succeeds.
    ASSERT_TRUE(mManager->AssignPipelineGPU(KTAVUnitPtr()).Succeeded());
    ASSERT_TRUE(mManager->GetGPUForUnit(source, &gpu).Succeeded());
    ASSERT_NE(gpu, nullptr);
    EXPECT_EQ(mManager->SetGPUForUnit(source, gpu).GetCode(), KTAVResult::Ok);
    std::shared_ptr<KTAVGPUInterface> again;
    // Asks the pipeline directly: the GPU reached through the source and the pipeline's own are
    // one object.
    ASSERT_TRUE(pipeline->GetGPU(&again).Succeeded());
    EXPECT_EQ(again, gpu);
}

} // namespace
