/*
 * Drives the functions that reach properties by name, by object ID or through a key-value pair,
 * using a sink and a filter registered with the manager. An observer is attached by name,
 * properties are written on the units, and the recorded "object ID/property name" entries show
 * which writes were reported. Since the manager comes from GetInstance() and is shared by all
 * these tests, counts are compared with a value taken beforehand, and each test has to take out
 * what it put in. The last two tests work without the fixture and cover the unit lists and the
 * timeshift property map.
 */
#include "engine/core/KTAVConstantsCommonObserver.h"
#include "engine/core/KTAVConstantsProperties.h"
#include "engine/manager/KTAVManager.h"
#include "engine/manager/KTAVPropertyAccess.h"
#include "engine/manager/KTAVTimeshiftInformation.h"
#include "tests/support/KTAVTestMediaBuffer.h"
#include "tests/support/KTAVTestUnits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Records the key and property name of every change it hears.
class NameRecorder : public KVObserver {
public:
    using KVObserver::UpdateObserver;
    // An entry holds the object ID and the property name but not the value, so two changes of one
    // property look alike. The using-declaration above keeps the other UpdateObserver overloads of
    // the base visible, which this override would otherwise hide.
    void UpdateObserver(const std::string& key, KTAVPropertyKVPair pair, KVCProperty*) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mChanges.push_back(key + "/" + pair.key);
    }
    // Returns a copy made under the lock, so a caller can compare it while further changes come
    // in.
    std::vector<std::string> Changes()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mChanges;
    }

private:
    std::mutex mMutex;
    std::vector<std::string> mChanges;
};

// Registers a sink and a filter with the manager and takes them out again.
class KTAVPropertyAccessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT leaves SetUp before the units are registered. GoogleTest then skips the
        // test body but still runs TearDown.
        ASSERT_TRUE(mSink->Init().Succeeded());
        ASSERT_TRUE(mFilter->Init().Succeeded());
        mManager->RegisterUnit(mSink);
        mManager->RegisterUnit(mFilter);
    }
    void TearDown() override
    {
        // Observers are handed over as raw pointers, so every entry for mObserver has to go before
        // the fixture is destroyed. This comes before ReleaseUnit because the removal finds its
        // objects through the manager. A test that observes a further name must add it to this
        // list.
        for (const char* name : {"", kKTAVPropUnitVerboseLogging.c_str(), kKTAVPropAudioBufferSizeMs.c_str()})
            RemoveObserverFromAllObjects(mManager, &mObserver, name);
        mManager->ReleaseUnit(mSink);
        mManager->ReleaseUnit(mFilter);
        mSink->Deinit();
        mFilter->Deinit();
    }
    // Counts the entries of all observers, not just those of this test, hence the comparisons with
    // an earlier count. The name must be declared by the object, as at() throws for a missing key.
    size_t ObserversOf(const KTAVObject& object, const std::string& name)
    {
        return object.GetPropertyMap()->at(name)->GetObserverCount();
    }

    KTAVManager* mManager = KTAVManager::GetInstance();
    // The friendly name given here is read back as "Sink" in the key-value pair test.
    std::shared_ptr<KTAVTestSink> mSink = std::make_shared<KTAVTestSink>("Sink");
    std::shared_ptr<KTAVTestFilter> mFilter = std::make_shared<KTAVTestFilter>("Filter");
    NameRecorder mObserver;
};

TEST_F(KTAVPropertyAccessTest, ObserverOnANameReachesEveryDeclaringObject)
{
    AddObserverToAllObjects(mManager, &mObserver, kKTAVPropUnitVerboseLogging.c_str());
    // Puts the flag in a known state so that the write of true below is a real change. The
    // expected list has no entry for this call.
    mSink->SetVerboseLogging(false);
    mSink->SetBoolProperty(kKTAVPropUnitVerboseLogging, true);
    mFilter->SetBoolProperty(kKTAVPropUnitVerboseLogging, true);
    // The comparison includes the order: the sink was written first, so its entry comes first. A
    // third entry would fail the test as well.
    EXPECT_EQ(mObserver.Changes(),
              (std::vector<std::string>{mSink->GetObjectID() + "/" + kKTAVPropUnitVerboseLogging,
                                        mFilter->GetObjectID() + "/" + kKTAVPropUnitVerboseLogging}));
}

TEST_F(KTAVPropertyAccessTest, UndeclaredNameRegistersNothing)
{
    const size_t before = ObserversOf(*mSink, kKTAVPropAudioBufferSizeMs);
    // A name that no object declares is passed over without an error, and the count of an
    // unrelated property stays as it was.
    AddObserverToAllObjects(mManager, &mObserver, "No Such Property");
    EXPECT_EQ(ObserversOf(*mSink, kKTAVPropAudioBufferSizeMs), before);
    // A null manager is accepted too and registers nothing, even though the name itself is
    // declared by the sink.
    AddObserverToAllObjects(nullptr, &mObserver, kKTAVPropAudioBufferSizeMs.c_str());
    EXPECT_EQ(ObserversOf(*mSink, kKTAVPropAudioBufferSizeMs), before);
}

TEST_F(KTAVPropertyAccessTest, EmptyNameReachesOnlyCommonObserverClasses)
{
    auto information = mManager->GetTimeshiftInformation();
    // Fatal on failure, because the pointer is dereferenced in the next check.
    ASSERT_TRUE(information);
    EXPECT_EQ(information->GetFriendlyName(), "KTAVTimeshiftInformation");

    AddObserverToAllObjects(mManager, &mObserver, "");
    // The observer was added under the empty name, so this write to the sink must not show up in
    // the list.
    mSink->SetIntProperty(kKTAVPropAudioBufferSizeMs, 40);
    // The two calls differ in their flag and together yield one entry, so one of them stores the
    // state without a notice. The property reads 4 afterwards, which shows that the second call
    // was stored.
    information->SetTimeshiftState(3, false);
    information->SetTimeshiftState(4, true);
    EXPECT_EQ(information->GetIntProperty(kKTAVPropTimeShiftState), 4);
    EXPECT_EQ(mObserver.Changes(),
              std::vector<std::string>{information->GetObjectID() + "/" + kKTAVPropTimeShiftState});

    // Registration used an empty name and removal uses a null one. The state change that follows
    // must leave the list at its single entry.
    RemoveObserverFromAllObjects(mManager, &mObserver, nullptr);
    information->SetTimeshiftState(5, false);
    EXPECT_EQ(mObserver.Changes().size(), 1u);
}

TEST_F(KTAVPropertyAccessTest, RegisteringTwiceLeavesOneEntryThatOneRemovalTakes)
{
    const size_t before = ObserversOf(*mSink, kKTAVPropAudioBufferSizeMs);
    AddObserverToAllObjects(mManager, &mObserver, kKTAVPropAudioBufferSizeMs.c_str());
    // Adding the same observer under the same name again does not stack: from a count of n, two
    // calls give n + 1, and a single removal brings it back to n.
    AddObserverToAllObjects(mManager, &mObserver, kKTAVPropAudioBufferSizeMs.c_str());
    EXPECT_EQ(ObserversOf(*mSink, kKTAVPropAudioBufferSizeMs), before + 1);
    RemoveObserverFromAllObjects(mManager, &mObserver, kKTAVPropAudioBufferSizeMs.c_str());
    EXPECT_EQ(ObserversOf(*mSink, kKTAVPropAudioBufferSizeMs), before);
}

TEST_F(KTAVPropertyAccessTest, RegistrationObjectRemovesItsEntriesWhenItGoes)
{
    const size_t before = ObserversOf(*mSink, kKTAVPropAudioBufferSizeMs);
    {
        // Declared before the registration object and therefore destroyed after it. When the
        // registration takes out its entries, the observer they point to still exists.
        NameRecorder shortLived;
        // One object can hold several names. Only the buffer size entry raises the sink's count
        // checked next; the empty name is for the timeshift information.
        KTAVObserverRegistration registration(mManager, &shortLived, {kKTAVPropAudioBufferSizeMs, ""});
        EXPECT_EQ(ObserversOf(*mSink, kKTAVPropAudioBufferSizeMs), before + 1);
        // The size starts at -1, so this is a change, yet only the SetIntProperty call below is
        // recorded. The direct setter does not notify observers.
        mSink->SetAudioBufferSizeMsec(0);
        mSink->SetIntProperty(kKTAVPropAudioBufferSizeMs, 30);
        EXPECT_EQ(shortLived.Changes().size(), 1u);
    }
    EXPECT_EQ(ObserversOf(*mSink, kKTAVPropAudioBufferSizeMs), before);
    // Both writes come after shortLived is gone. An entry left behind under either name would be
    // called through a pointer to a destroyed object.
    mSink->SetIntProperty(kKTAVPropAudioBufferSizeMs, 60);
    mManager->GetTimeshiftInformation()->SetTimeshiftState(8, false);
}

TEST_F(KTAVPropertyAccessTest, PropertiesAreReadAndWrittenByObjectID)
{
    const std::string id = mSink->GetObjectID();
    SetObjectIntProperty(mManager, id, kKTAVPropAudioBufferSizeMs.c_str(), 250);
    EXPECT_EQ(GetObjectIntProperty(mManager, id, kKTAVPropAudioBufferSizeMs.c_str()), 250);
    SetObjectBoolProperty(mManager, id, kKTAVPropUnitVerboseLogging.c_str(), true);
    EXPECT_TRUE(GetObjectBoolProperty(mManager, id, kKTAVPropUnitVerboseLogging.c_str()));
    // The lookups go by object ID, so the unit is still found under the same ID once its friendly
    // name has changed.
    SetObjectStringProperty(mManager, id, "Friendly Name", "Renamed");
    EXPECT_EQ(GetObjectStringProperty(mManager, id, "Friendly Name"), "Renamed");
    // No buffer has gone through the sink in this test, and the frame rate of the pin then reads
    // as -1.0 instead of 0.
    EXPECT_EQ(GetObjectDoubleProperty(mManager, id, "Pin Input 0 Framerate (fps)"), -1.0);

    EXPECT_TRUE(HasObjectProperty(mManager, id, "Unit Pause State"));
    EXPECT_FALSE(HasObjectProperty(mManager, id, "No Such Property"));
    EXPECT_TRUE(IsObjectPropertyReadOnly(mManager, id, "Object ID"));
    EXPECT_FALSE(IsObjectPropertyReadOnly(mManager, id, "Unit Pause State"));

    // An initialised unit starts out paused. Writing false by ID does more than store a flag: it
    // takes the filter into the running state.
    SetObjectBoolProperty(mManager, mFilter->GetObjectID(), "Unit Pause State", false);
    EXPECT_EQ(mFilter->GetUnitState(), KTAVUnitStateRunning);
}

TEST_F(KTAVPropertyAccessTest, UnknownIDOrWrongTypeGivesZeroAndChangesNothing)
{
    EXPECT_EQ(GetObjectIntProperty(mManager, "no-such-id", kKTAVPropAudioBufferSizeMs.c_str()), 0);
    SetObjectIntProperty(mManager, "no-such-id", kKTAVPropAudioBufferSizeMs.c_str(), 7);
    // -1 is the initial size, so the write of 7 under the unknown ID has not landed on this unit.
    EXPECT_EQ(mSink->GetAudioBufferSizeMsec(), -1);
    // The property exists but is a bool. A freshly initialised sink is paused, so converting the
    // value would give 1; the 0 means that the type was refused.
    EXPECT_EQ(GetObjectIntProperty(mManager, mSink->GetObjectID(), "Unit Pause State"), 0);
    EXPECT_FALSE(HasObjectProperty(mManager, "no-such-id", "Unit Pause State"));
    EXPECT_FALSE(IsObjectPropertyReadOnly(mManager, "no-such-id", "Object ID"));
    EXPECT_TRUE(GetObjectPropertyList(mManager, "no-such-id").empty());
    EXPECT_EQ(GetObjectStringProperty(mManager, "no-such-id", "Friendly Name"), "");
    EXPECT_EQ(GetObjectSizeProperty(mManager, "no-such-id", "Friendly Name").width, 0);
    // There is no result to check. The test only needs the call to return normally for an ID that
    // matches no object.
    ExecuteObjectCommand(mManager, "no-such-id", "(Cmd) Reset Pin Statistics");
}

TEST_F(KTAVPropertyAccessTest, PropertyListDescribesTheUnitsMap)
{
    auto list = GetObjectPropertyList(mManager, mSink->GetObjectID());
    // Fatal on failure, since the lookups below count on a complete list.
    ASSERT_EQ(list.size(), KTAVSink::GetPropertyList()->size());
    // The result of find_if is dereferenced directly, so only names known to be in the list may be
    // passed.
    auto find = [&list](const std::string& name) {
        return *std::find_if(list.begin(), list.end(), [&](const auto& entry) { return entry.name == name; });
    };
    EXPECT_EQ(find(kKTAVPropAudioBufferSizeMs).type, KVCPropertyTypeInteger);
    EXPECT_FALSE(find(kKTAVPropAudioBufferSizeMs).readOnly);
    EXPECT_TRUE(find("Pin Output 0 Connected to").readOnly);
    // Commands are listed beside ordinary properties and are not marked read-only.
    EXPECT_FALSE(find("(Cmd) Dump Pin Statistics").readOnly);
}

TEST_F(KTAVPropertyAccessTest, CommandsRunByObjectID)
{
    // SetUp has already initialised the sink, so it goes through Deinit and Init once more with
    // the new pin modes before a buffer is written.
    mSink->SetPinModes(KTAVPinQueueModePassthrough, KTAVPinQueueModeNone);
    mSink->Deinit();
    ASSERT_TRUE(mSink->Init().Succeeded());
    mSink->WriteBuffer(KTAVTestMediaBuffer::Make(1));
    // Without a count of 1 here, the 0 after the command would prove nothing.
    ASSERT_EQ(mSink->GetInputPin(0)->GetStatistics().bufferCount, 1);
    ExecuteObjectCommand(mManager, mSink->GetObjectID(), "(Cmd) Reset Pin Statistics");
    EXPECT_EQ(mSink->GetInputPin(0)->GetStatistics().bufferCount, 0);
}

TEST_F(KTAVPropertyAccessTest, KVPairsSetAndGetByType)
{
    // The type given to the pair decides which member carries the value: intValue, text or
    // boolValue.
    KTAVPropertyKVPair pair(KVCPropertyTypeInteger, kKTAVPropAudioBufferSizeMs);
    pair.value.intValue = 90;
    EXPECT_EQ(SetPropertyFromKVPair(mSink, pair).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(mSink->GetAudioBufferSizeMsec(), 90);

    KTAVPropertyKVPair name(KVCPropertyTypeString, "Friendly Name");
    // Filled in beforehand to show that the getter replaces the text and does not append to it.
    name.text = "old text";
    EXPECT_EQ(GetPropertyIntoKVPair(mSink, name).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(name.text, "Sink");

    KTAVPropertyKVPair paused(KVCPropertyTypeBool, "Unit Pause State");
    EXPECT_EQ(GetPropertyIntoKVPair(mSink, paused).GetCode(), KTAVResult::Ok);
    EXPECT_TRUE(paused.value.boolValue);
}

TEST_F(KTAVPropertyAccessTest, KVPairsOfOtherTypesOrWithoutObjectAreRefused)
{
    KTAVPropertyKVPair data(KVCPropertyTypeData, kKTAVPropAudioBufferSizeMs);
    data.data = {1, 2, 3};
    // A pair of type data is turned down in both directions, and the integer property of that name
    // keeps its initial -1.
    EXPECT_EQ(SetPropertyFromKVPair(mSink, data).GetCode(), KTAVResult::ErrNotImplemented);
    EXPECT_EQ(GetPropertyIntoKVPair(mSink, data).GetCode(), KTAVResult::ErrNotImplemented);
    EXPECT_EQ(mSink->GetAudioBufferSizeMsec(), -1);

    KTAVPropertyKVPair pair(KVCPropertyTypeInteger, kKTAVPropAudioBufferSizeMs);
    // The type is a supported one here, so the missing object alone leads to the error.
    EXPECT_EQ(SetPropertyFromKVPair(nullptr, pair).GetCode(), KTAVResult::ErrNotFound);
    EXPECT_EQ(GetPropertyIntoKVPair(nullptr, pair).GetCode(), KTAVResult::ErrNotFound);
}

TEST(KTAVManagerUnitsTest, UnitsEnterTheListOfTheirKindAndLeaveOnce)
{
    KTAVManager* manager = KTAVManager::GetInstance();
    auto source = std::make_shared<KTAVTestSource>("Source");
    auto sink = std::make_shared<KTAVTestSink>("Sink");
    auto filter = std::make_shared<KTAVTestFilter>("Filter");
    auto plain = std::make_shared<KTAVTestUnit>("Plain", 0, 0);
    const size_t before = manager->GetAllUnits().size();

    EXPECT_EQ(manager->RegisterUnit(sink).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(manager->RegisterUnit(filter).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(manager->RegisterUnit(source).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(manager->RegisterUnit(plain).GetCode(), KTAVResult::ErrInvalidParameter);
    EXPECT_EQ(manager->RegisterUnit(nullptr).GetCode(), KTAVResult::ErrInvalidParameter);

    // The units went in as sink, filter, source but come back as source, filter, sink, so the list
    // is ordered by kind and not by time of registration. The size check comes first because
    // position() returns end() for a missing unit, which could still satisfy the comparisons.
    auto units = manager->GetAllUnits();
    ASSERT_EQ(units.size(), before + 3);
    auto position = [&units](const KTAVUnitPtr& unit) { return std::find(units.begin(), units.end(), unit); };
    EXPECT_LT(position(source), position(filter));
    EXPECT_LT(position(filter), position(sink));

    // The explicit KTAVUnitPtr conversions give the braced list a single element type. The second
    // release of each unit reports ErrNotFound and does not disturb the others.
    for (const KTAVUnitPtr& unit : {KTAVUnitPtr(source), KTAVUnitPtr(sink), KTAVUnitPtr(filter)}) {
        EXPECT_EQ(manager->ReleaseUnit(unit).GetCode(), KTAVResult::Ok);
        EXPECT_EQ(manager->ReleaseUnit(unit).GetCode(), KTAVResult::ErrNotFound);
    }
    // This unit was refused at registration, so there is nothing to release.
    EXPECT_EQ(manager->ReleaseUnit(plain).GetCode(), KTAVResult::ErrNotFound);
    EXPECT_EQ(manager->GetAllUnits().size(), before);
    EXPECT_TRUE(manager->GetFileLogger());
}

TEST(KTAVManagerUnitsTest, TimeshiftInformationDeclaresItsState)
{
    const KVCMap* map = KTAVTimeshiftInformation::GetPropertyList();
    ASSERT_TRUE(map->count(kKTAVPropTimeShiftState));
    EXPECT_EQ(map->at(kKTAVPropTimeShiftState)->GetType(), KVCPropertyTypeInteger);
    // Read-only applies to writes by property name; the state itself still changes through
    // SetTimeshiftState.
    EXPECT_TRUE(map->at(kKTAVPropTimeShiftState)->IsReadOnly());
    EXPECT_EQ(map->at(kKTAVPropCommonObserver)->GetType(), KVCPropertyTypeObserver);
}

} // namespace
