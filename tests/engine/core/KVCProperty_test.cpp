/*
 * Exercises single properties and their observer lists. The first tests check what access flags
 * and type numbers come out as, and that reads and writes reach a TestObject only through the slot
 * of the property's own type and only when the access allows it. The KVOItemTest cases then add
 * and remove entries made from weak, strong or plain pointers to observers. They judge a removal
 * by the entry count, as those tests set no value.
 */
#include "engine/core/KVCProperty.h"
#include "engine/core/KVCTypedProperty.h"
#include "engine/core/KVOItem.h"
#include "engine/core/KVOProperty.h"

#include "tests/engine/core/PropertyTestObjects.h"

#include <gtest/gtest.h>

#include <memory>

using namespace proptest;

namespace {

TEST(KVCPropertyTest, AccessFollowsTheFlags)
{
    struct Case {
        bool writable;
        bool readable;
        int32_t access;
    };
    // Clearing both flags does not give a property without access: the last row expects
    // read-write, the same as setting both.
    const Case cases[] = {
        {true, true, KVCPropertyAccessReadWrite},
        {false, true, KVCPropertyAccessReadOnly},
        {true, false, KVCPropertyAccessWriteOnly},
        {false, false, KVCPropertyAccessReadWrite},
    };
    for (const Case& c : cases) {
        KVCProperty property("p", KVCPropertyTypeInteger, c.writable, c.readable);
        EXPECT_EQ(property.GetAccess(), c.access) << c.writable << c.readable;
    }
    KVOProperty common(kKTAVPropCommonObserver);
    EXPECT_EQ(common.GetType(), KVCPropertyTypeObserver);
    EXPECT_TRUE(common.IsReadOnly());
}

TEST(KVCPropertyTest, TypeNames)
{
    // The index in this table is the type's number, so the order of the names is part of the
    // check. Numbers outside 0 to 8 give an empty string, not a null pointer.
    const char* names[] = {"None", "Integer", "Double", "String", "JSON", "Size", "Bool", "Data", "Observer"};
    for (int32_t type = 0; type <= 8; ++type)
        EXPECT_STREQ(KVCPropertyTypeName(type), names[type]);
    EXPECT_STREQ(KVCPropertyTypeName(9), "");
    EXPECT_STREQ(KVCPropertyTypeName(-1), "");
}

TEST(KVCPropertyTest, SlotsOfOtherTypesStoreNothingAndGiveZero)
{
    TestObject object;
    // Written straight into the field, so setterCalls stays 0 and one call slipping through from a
    // wrong slot would show.
    object.intValue = 5;
    KVCIntProperty<TestObject> property("p", true, true, &TestObject::SetInt, &TestObject::GetInt);
    property.SetDoubleValue(&object, 2.0);
    property.SetStringValue(&object, "x");
    property.SetBoolValue(&object, true);
    property.SetSizeValue(&object, KTCSizeInteger{1, 2});
    property.SetDataValue(&object, {1});
    property.SetJsonValue(&object, "{}");
    EXPECT_EQ(object.setterCalls, 0);
    EXPECT_EQ(property.GetDoubleValue(&object), 0.0);
    EXPECT_EQ(property.GetStringValue(&object), "");
    EXPECT_EQ(property.GetJsonValue(&object), "");
    EXPECT_FALSE(property.GetBoolValue(&object));
    EXPECT_EQ(property.GetSizeValue(&object).height, 0);
    EXPECT_TRUE(property.GetDataValue(&object).empty());
    EXPECT_EQ(property.GetIntValue(&object), 5);
}

TEST(KVCPropertyTest, TypedPropertiesHonourTheirAccess)
{
    TestObject object;
    KVCStringProperty<TestObject> readOnly("r", false, true, &TestObject::SetString, &TestObject::GetString);
    // Both properties share the object's one string, so each can show what the other hides: the
    // write-only one stores text that it reads back as empty, while the read-only one returns it.
    KVCStringProperty<TestObject> writeOnly("w", true, false, &TestObject::SetString, &TestObject::GetString);
    readOnly.SetStringValue(&object, "ignored");
    EXPECT_EQ(object.stringValue, "");
    writeOnly.SetStringValue(&object, "stored");
    EXPECT_EQ(object.stringValue, "stored");
    EXPECT_EQ(writeOnly.GetStringValue(&object), "");
    EXPECT_EQ(readOnly.GetStringValue(&object), "stored");
    EXPECT_EQ(readOnly.GetType(), KVCPropertyTypeString);
}

class KVOItemTest : public ::testing::Test {
protected:
    // Declared ahead of the observers, which keep a reference to it from their construction.
    std::vector<Call> journal;
    std::shared_ptr<KVObserver> a = std::make_shared<RecordingObserver>(journal, "a");
    std::shared_ptr<KVObserver> b = std::make_shared<RecordingObserver>(journal, "b");
};

TEST_F(KVOItemTest, EqualityRule)
{
    // Outlives the only owner in the block below, so it has expired by the time the table is
    // built. An expired entry equals nothing, not even its own copy.
    std::weak_ptr<KVObserver> dead;
    {
        std::shared_ptr<KVObserver> gone = std::make_shared<RecordingObserver>(journal, "gone");
        dead = gone;
    }
    struct Case {
        const char* what;
        KVOItem given;
        KVOItem listed;
        bool equal;
    };
    KVOItem deadWeak = KVOItem::FromWeak(dead);
    const Case cases[] = {
        {"weak, same", KVOItem::FromWeak(a), KVOItem::FromWeak(a), true},
        {"weak, other", KVOItem::FromWeak(a), KVOItem::FromWeak(b), false},
        {"plain, same", KVOItem::FromPointer(a.get()), KVOItem::FromPointer(a.get()), true},
        {"strong, same", KVOItem::FromStrong(a), KVOItem::FromStrong(a), true},
        {"weak against plain", KVOItem::FromWeak(a), KVOItem::FromPointer(a.get()), false},
        {"plain against weak", KVOItem::FromPointer(a.get()), KVOItem::FromWeak(a), false},
        {"strong against plain", KVOItem::FromStrong(a), KVOItem::FromPointer(a.get()), false},
        {"dead weak, same", deadWeak, deadWeak, false},
        {"empty entries", KVOItem(), KVOItem(), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.given.Matches(c.listed), c.equal) << c.what;
}

TEST_F(KVOItemTest, AddIgnoresEqualEntriesAndRemoveTakesAllEqualOnes)
{
    KVCProperty property("p", KVCPropertyTypeInteger, true, true);
    property.AddObserver(KVOItem::FromWeak(a));
    property.AddObserver(KVOItem::FromWeak(a));
    property.AddObserver(KVOItem::FromPointer(a.get()));
    property.AddObserver(KVOItem::FromPointer(b.get()));
    // Weak and plain entries for the same observer are different entries, so of the four additions
    // only the repeated weak one is dropped.
    EXPECT_EQ(property.GetObserverCount(), 3u);

    property.RemoveObserver(KVOItem::FromPointer(a.get()));
    // The plain entry goes and the weak one for the same observer stays, so a second removal finds
    // nothing and changes nothing.
    EXPECT_EQ(property.GetObserverCount(), 2u);
    property.RemoveObserver(KVOItem::FromPointer(a.get()));
    EXPECT_EQ(property.GetObserverCount(), 2u);

    // An entry listed with both forms goes with either.
    KVOItem both = KVOItem::FromWeak(b);
    both.observer = b.get();
    property.RemoveObserver(both);
    EXPECT_EQ(property.GetObserverCount(), 1u);
}

TEST_F(KVOItemTest, RemovingTheLastStrongReferenceMayUnregisterFromTheDestructor)
{
    // An observer whose destructor removes its plain entry from the same list.
    struct SelfRemoving : KVObserver {
        KVCProperty* property = nullptr;
        ~SelfRemoving() override { property->RemoveObserver(KVOItem::FromPointer(this)); }
        using KVObserver::UpdateObserver;
        void UpdateObserver(const std::string&, KTAVPropertyKVPair, KVCProperty*) override {}
    };
    KVCProperty property("p", KVCPropertyTypeInteger, true, true);
    auto observer = std::make_shared<SelfRemoving>();
    observer->property = &property;
    property.AddObserver(KVOItem::FromPointer(observer.get()));
    property.AddObserver(KVOItem::FromStrong(observer));
    KVObserver* raw = observer.get();
    observer.reset();
    // Aliasing an empty shared_ptr gives an item with the observer's address and no ownership. The
    // list's strong entry is therefore the last owner, and dropping it runs the destructor, which
    // re-enters RemoveObserver and takes out the plain entry as well: two entries become none.
    property.RemoveObserver(KVOItem::FromStrong(std::shared_ptr<KVObserver>(std::shared_ptr<KVObserver>(), raw)));
    EXPECT_EQ(property.GetObserverCount(), 0u);
}

} // namespace
