/*
 * Covers property access by name, change notification, observer registration and the property
 * dump, using small test classes. A set looks up the name, checks the type, calls the setter and
 * then tells the property's own observers and after them the common ones; an unchanged value stops
 * this early unless the set is forced. Recording observers append what they hear to a shared
 * journal, so its order and length show who was called and when. Observer lists belong to the
 * class, so a registration left behind would be heard in later tests.
 */
#include "engine/core/KTAVObject.h"
#include "engine/core/KVObserverDelegate.h"

#include "tests/engine/core/PropertyTestObjects.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>

using namespace proptest;

namespace {

// Offers one object and two observers that write to the same journal. The journal is declared
// before the observers that use it, so it is built before them and destroyed after them.
class KTAVObjectTest : public ::testing::Test {
protected:
    std::shared_ptr<TestObject> object = std::make_shared<TestObject>();
    std::vector<Call> journal;
    std::shared_ptr<RecordingObserver> observer = std::make_shared<RecordingObserver>(journal, "first");
    std::shared_ptr<RecordingObserver> second = std::make_shared<RecordingObserver>(journal, "second");

    // Registrations belong to the class, so every test removes its own.
    void TearDown() override
    {
        // Both registration forms of both observers are removed from both maps, whether a test
        // added them or not. Strong entries and observers a test creates itself are not covered;
        // such a test has to remove them.
        for (const KVCMap* map : {TestObject::GetPropertyList(), CommonObject::GetPropertyList()}) {
            for (const auto& [name, property] : *map) {
                for (const std::shared_ptr<RecordingObserver>& o : {observer, second}) {
                    property->RemoveObserver(KVOItem::FromWeak(o));
                    property->RemoveObserver(KVOItem::FromPointer(o.get()));
                }
            }
        }
    }

    size_t ObserverCount(const KVCMap* map, const std::string& name) { return Property(map, name)->GetObserverCount(); }
};

TEST_F(KTAVObjectTest, ObjectIdsAreUpperCaseUuidsAndDistinct)
{
    std::set<std::string> ids;
    for (int i = 0; i < 20; ++i) {
        TestObject other;
        const std::string id = other.GetObjectID();
        ASSERT_EQ(id.size(), 36u);
        for (size_t pos = 0; pos < id.size(); ++pos) {
            // The dashes of a 36-character UUID stand at 8, 13, 18 and 23, between groups of 8, 4,
            // 4, 4 and 12 digits.
            if (pos == 8 || pos == 13 || pos == 18 || pos == 23)
                EXPECT_EQ(id[pos], '-') << id;
            else
                EXPECT_TRUE(isxdigit(static_cast<unsigned char>(id[pos])) && !islower(id[pos])) << id;
        }
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), 20u);
}

TEST_F(KTAVObjectTest, ObjectIdAndFriendlyNameAreProperties)
{
    EXPECT_EQ(object->GetStringProperty(kKTAVPropObjectID), object->GetObjectID());
    EXPECT_TRUE(object->IsPropertyReadOnly(kKTAVPropObjectID));
    // The set is ignored without an error; a caller who needs to know beforehand can ask
    // IsPropertyReadOnly.
    object->SetStringProperty(kKTAVPropObjectID, "changed");
    EXPECT_NE(object->GetObjectID(), "changed");

    EXPECT_EQ(object->GetStringProperty(kKTAVPropFriendlyName), "Test Object");
    EXPECT_FALSE(object->IsPropertyReadOnly(kKTAVPropFriendlyName));
    object->SetStringProperty(kKTAVPropFriendlyName, "Renamed");
    EXPECT_EQ(object->GetFriendlyName(), "Renamed");
}

TEST_F(KTAVObjectTest, EveryTypeRoundTripsAndNotifiesWithItsValue)
{
    // One observer on seven properties: the journal index below follows the order of the sets, not
    // the order of these registrations.
    object->AddPropertyObserver(KVOItem::FromWeak(observer), kInt);
    object->AddPropertyObserver(KVOItem::FromWeak(observer), kDouble);
    object->AddPropertyObserver(KVOItem::FromWeak(observer), kString);
    object->AddPropertyObserver(KVOItem::FromWeak(observer), kJson);
    object->AddPropertyObserver(KVOItem::FromWeak(observer), kSize);
    object->AddPropertyObserver(KVOItem::FromWeak(observer), kBool);
    object->AddPropertyObserver(KVOItem::FromWeak(observer), kData);

    object->SetIntProperty(kInt, -42);
    object->SetDoubleProperty(kDouble, 1.25);
    object->SetStringProperty(kString, "text");
    object->SetJsonProperty(kJson, "{\"a\":1}");
    object->SetSizeProperty(kSize, KTCSizeInteger{1920, 1080});
    object->SetBoolProperty(kBool, true);
    object->SetDataProperty(kData, {1, 2, 3});

    EXPECT_EQ(object->GetIntProperty(kInt), -42);
    EXPECT_EQ(object->GetDoubleProperty(kDouble), 1.25);
    EXPECT_EQ(object->GetStringProperty(kString), "text");
    EXPECT_EQ(object->GetJsonProperty(kJson), "{\"a\":1}");
    EXPECT_EQ(object->GetSizeProperty(kSize).ToString(), "1920x1080");
    EXPECT_TRUE(object->GetBoolProperty(kBool));
    EXPECT_EQ(object->GetDataProperty(kData), (std::vector<uint8_t>{1, 2, 3}));

    ASSERT_EQ(journal.size(), 7u);
    // The key handed to an observer is the ID of the changed object; the name of the property
    // travels in the pair.
    for (const Call& call : journal)
        EXPECT_EQ(call.key, object->GetObjectID());
    EXPECT_EQ(journal[0].pair.type, KVCPropertyTypeInteger);
    EXPECT_EQ(journal[0].pair.key, kInt);
    EXPECT_EQ(journal[0].pair.value.intValue, -42);
    EXPECT_EQ(journal[0].property, Property(TestObject::GetPropertyList(), kInt));
    EXPECT_EQ(journal[1].pair.value.doubleValue, 1.25);
    EXPECT_EQ(journal[2].pair.text, "text");
    // JSON and plain strings both arrive in the pair's text, so the type is what tells them apart.
    EXPECT_EQ(journal[3].pair.type, KVCPropertyTypeJSON);
    EXPECT_EQ(journal[3].pair.text, "{\"a\":1}");
    EXPECT_EQ(journal[4].pair.size.width, 1920);
    EXPECT_EQ(journal[4].pair.size.height, 1080);
    EXPECT_TRUE(journal[5].pair.value.boolValue);
    EXPECT_EQ(journal[6].pair.data.size(), 3u);
}

TEST_F(KTAVObjectTest, SettingTheCurrentValueNotifiesOnlyWhenForced)
{
    object->AddPropertyObserver(KVOItem::FromWeak(observer), kInt);
    object->AddPropertyObserver(KVOItem::FromWeak(second), kInt);
    object->SetIntProperty(kInt, 5);
    // Kept so that the checks below can tell whether the setter ran again, apart from whether
    // observers were told.
    const int callsAfterFirstSet = object->setterCalls;
    journal.clear();

    object->SetIntProperty(kInt, 5);
    // The comparison comes before the setter, so an unchanged value reaches neither the setter nor
    // the observers.
    EXPECT_EQ(object->setterCalls, callsAfterFirstSet);
    EXPECT_TRUE(journal.empty());

    object->SetIntProperty(kInt, 5, true);
    EXPECT_EQ(object->setterCalls, callsAfterFirstSet + 1);
    ASSERT_EQ(journal.size(), 2u);
    // Observers of one property are called in the order in which they were registered.
    EXPECT_EQ(journal[0].observer, "first");
    EXPECT_EQ(journal[1].observer, "second");
}

TEST_F(KTAVObjectTest, NanAlwaysCountsAsAChange)
{
    object->AddPropertyObserver(KVOItem::FromWeak(observer), kDouble);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // NaN compares unequal even to itself, so the check for an unchanged value does not stop the
    // second set.
    object->SetDoubleProperty(kDouble, nan);
    object->SetDoubleProperty(kDouble, nan);
    EXPECT_EQ(journal.size(), 2u);
    EXPECT_TRUE(std::isnan(object->doubleValue));
}

TEST_F(KTAVObjectTest, WrongTypesAndUnknownNamesDoNothing)
{
    object->AddPropertyObserver(KVOItem::FromWeak(observer), kDouble);
    // Written straight to the field, so neither the setter count nor the journal is touched.
    object->doubleValue = 3.5;
    // Types are not converted: reading a double as an integer gives 0, and setting it as one
    // changes nothing.
    EXPECT_EQ(object->GetIntProperty(kDouble), 0);
    object->SetIntProperty(kDouble, 9);
    EXPECT_EQ(object->doubleValue, 3.5);

    EXPECT_EQ(object->GetIntProperty("No Such Property"), 0);
    EXPECT_EQ(object->GetStringProperty("No Such Property"), "");
    EXPECT_EQ(object->GetSizeProperty("No Such Property").width, 0);
    EXPECT_FALSE(object->GetBoolProperty("No Such Property"));
    EXPECT_TRUE(object->GetDataProperty("No Such Property").empty());
    // Forcing skips only the comparison with the current value; it does not get past a failed
    // lookup.
    object->SetIntProperty("No Such Property", 1, true);
    object->ExecuteCommand("(Cmd) No Such Command");

    EXPECT_FALSE(object->HasProperty("No Such Property"));
    // An unknown name reports itself as read-only, so code that asks before writing will not try
    // to.
    EXPECT_TRUE(object->IsPropertyReadOnly("No Such Property"));
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(object->setterCalls, 0);
    KTAVPropertyKVPair pair(KVCPropertyTypeInteger, "No Such Property");
    // With the missing-property hooks as they are here, both directions report not found. The
    // ordinary accessors above give no such code, just a zero or empty value.
    EXPECT_TRUE(object->SetMissingProperty(pair).IsCode(KTAVResult::ErrNotFound));
    EXPECT_TRUE(object->GetMissingProperty(pair).IsCode(KTAVResult::ErrNotFound));
}

TEST_F(KTAVObjectTest, WriteOnlyReadsAsZeroAndStillReachesTheSetter)
{
    // The value reads as 0, so 12 counts as a change and is stored.
    object->SetIntProperty(kWriteOnly, 12);
    EXPECT_EQ(object->writeOnlyValue, 12);
    EXPECT_EQ(object->GetIntProperty(kWriteOnly), 0);
    // The current value reads as 0, so setting 0 is no change.
    object->SetIntProperty(kWriteOnly, 0);
    EXPECT_EQ(object->writeOnlyValue, 12);
}

// A set through a read-only property stores nothing, but its observers hear
// the value set when it differs from the current one, and always when forced:
// helpers of a class report a value it owns that way.
TEST_F(KTAVObjectTest, ReadOnlySetStoresNothingButNotifiesAChangeOrAForcedSet)
{
    object->AddPropertyObserver(KVOItem::FromWeak(observer), kReadOnly);

    object->SetIntProperty(kReadOnly, 7);
    // The property holds 7 from the start, so setting 7 changes nothing.
    EXPECT_TRUE(journal.empty()) << "the current value, not forced";

    object->SetIntProperty(kReadOnly, 99);
    object->SetIntProperty(kReadOnly, 7, true);
    // Neither set reached a setter, so the value is still 7 although observers were told 99 in
    // between.
    EXPECT_EQ(object->GetIntProperty(kReadOnly), 7);
    EXPECT_EQ(object->setterCalls, 0);
    ASSERT_EQ(journal.size(), 2u);
    // Observers get the value that was passed to the set and not the one a getter would return.
    EXPECT_EQ(journal[0].pair.value.intValue, 99);
    EXPECT_EQ(journal[0].property, Property(TestObject::GetPropertyList(), kReadOnly));
    EXPECT_EQ(journal[1].pair.value.intValue, 7);

    // The class may also announce its own changes of a read-only value.
    KTAVPropertyKVPair pair(KVCPropertyTypeInteger, kReadOnly);
    pair.value.intValue = 8;
    // Announcing makes no comparison and calls no setter; the pair goes to the observers as the
    // caller filled it in.
    object->NotifyPropertyChanged(pair);
    ASSERT_EQ(journal.size(), 3u);
    EXPECT_EQ(journal[2].pair.value.intValue, 8);

    KTAVPropertyKVPair unknown(KVCPropertyTypeInteger, "No Such Property");
    object->NotifyPropertyChanged(unknown);
    EXPECT_EQ(journal.size(), 3u);
}

TEST_F(KTAVObjectTest, CommandsRunOnEveryCall)
{
    object->ExecuteCommand(kCommand);
    object->ExecuteCommand(kCommand);
    // A command has no stored state that could count as unchanged, so the second call runs it as
    // well. Read as a Bool property it gives false.
    EXPECT_EQ(object->commandRuns, 2);
    EXPECT_FALSE(object->GetBoolProperty(kCommand));
}

TEST_F(KTAVObjectTest, RegistrationFormsAndDuplicates)
{
    const KVCMap* map = TestObject::GetPropertyList();
    object->AddPropertyObserver(KVOItem::FromWeak(observer), kInt);
    object->AddPropertyObserver(KVOItem::FromWeak(observer), kInt);
    // The same observer in the same form is listed once, so repeated registration does not
    // multiply its calls.
    EXPECT_EQ(ObserverCount(map, kInt), 1u);

    object->AddPropertyObserver(KVOItem::FromPointer(observer.get()), kInt);
    object->AddPropertyObserver(KVOItem::FromPointer(observer.get()), kInt);
    // A weak entry and a plain pointer to the same observer are different entries, so the observer
    // is now called twice for each change.
    EXPECT_EQ(ObserverCount(map, kInt), 2u);

    // The weak entry passes the property, the plain one the two-argument form.
    object->SetIntProperty(kInt, 1);
    ASSERT_EQ(journal.size(), 2u);
    EXPECT_NE(journal[0].property, nullptr);
    EXPECT_EQ(journal[1].property, nullptr);

    // Removal matches the form as well as the observer: taking out the plain pointer leaves the
    // weak entry in place.
    object->RemovePropertyObserver(KVOItem::FromPointer(observer.get()), kInt);
    EXPECT_EQ(ObserverCount(map, kInt), 1u);
    object->RemovePropertyObserver(KVOItem::FromWeak(observer), kInt);
    EXPECT_FALSE(object->HasPropertyObservers(kInt));
}

TEST_F(KTAVObjectTest, StrongEntriesKeepTheirObserverAlive)
{
    // Watches the observer without owning it, so the test can see when the list lets go of it.
    std::weak_ptr<RecordingObserver> watch;
    {
        auto kept = std::make_shared<RecordingObserver>(journal, "kept");
        watch = kept;
        object->AddPropertyObserver(KVOItem::FromStrong(kept), kInt);
    }
    object->SetIntProperty(kInt, 3);
    EXPECT_EQ(journal.size(), 1u);
    ASSERT_FALSE(watch.expired());
    // The pointer from lock() lives only until the end of this statement. That the observer is
    // gone afterwards shows that the list was its last owner.
    object->RemovePropertyObserver(KVOItem::FromStrong(watch.lock()), kInt);
    EXPECT_TRUE(watch.expired());
}

TEST_F(KTAVObjectTest, DeadWeakObserversAreSkippedAndStayListed)
{
    {
        auto shortLived = std::make_shared<RecordingObserver>(journal, "gone");
        object->AddPropertyObserver(KVOItem::FromWeak(shortLived), kInt);
    }
    object->AddPropertyObserver(KVOItem::FromWeak(observer), kInt);
    object->SetIntProperty(kInt, 4);
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0].observer, "first");
    // The dead entry is skipped during notification but not taken out, so it still counts here.
    EXPECT_EQ(ObserverCount(TestObject::GetPropertyList(), kInt), 2u);
    // Cleared here so that later tests start from an empty list.
    KVCProperty* property = Property(TestObject::GetPropertyList(), kInt);
    // GetObservers hands out the list itself, so the property's lock is held while it is changed.
    property->Lock();
    property->GetObservers().clear();
    property->Unlock();
}

TEST_F(KTAVObjectTest, ARegistrationCoversEveryObjectOfTheClass)
{
    auto other = std::make_shared<TestObject>("Other");
    object->AddPropertyObserver(KVOItem::FromWeak(observer), kInt);
    other->AddPropertyObserver(KVOItem::FromWeak(observer), kInt);
    // Registering through the second object finds the entry made through the first, so the count
    // stays at one.
    EXPECT_EQ(ObserverCount(TestObject::GetPropertyList(), kInt), 1u);

    other->SetIntProperty(kInt, 11);
    object->SetIntProperty(kInt, 12);
    ASSERT_EQ(journal.size(), 2u);
    // With one entry for all objects, the key is what tells an observer which object changed.
    EXPECT_EQ(journal[0].key, other->GetObjectID());
    EXPECT_EQ(journal[1].key, object->GetObjectID());

    // Removal through one object ends the notifications for all objects of the class.
    other->RemovePropertyObserver(KVOItem::FromWeak(observer), kInt);
    object->SetIntProperty(kInt, 13);
    EXPECT_EQ(journal.size(), 2u);
}

TEST_F(KTAVObjectTest, CommonObserverHearsEveryChangeAfterThePropertysOwn)
{
    auto common = std::make_shared<CommonObject>();
    // The empty name stands for the common-observer pseudo-property of the class.
    common->AddPropertyObserver(KVOItem::FromWeak(observer), "");
    common->AddPropertyObserver(KVOItem::FromWeak(second), kString);

    common->SetStringProperty(kString, "x");
    common->SetBoolProperty(kBool, true);
    // The string change is heard by both, its own observer first, and the Bool change by the
    // common one only: 2 + 1 = 3 calls.
    ASSERT_EQ(journal.size(), 3u);
    EXPECT_EQ(journal[0].observer, "second");
    EXPECT_EQ(journal[1].observer, "first");
    // A common observer receives the property that changed, not the pseudo-property it is
    // registered on.
    EXPECT_EQ(journal[1].property, Property(CommonObject::GetPropertyList(), kString));
    EXPECT_EQ(journal[2].property, Property(CommonObject::GetPropertyList(), kBool));
    EXPECT_EQ(journal[2].key, common->GetObjectID());

    // A class without the pseudo-property registers nothing for the empty name.
    journal.clear();
    object->AddPropertyObserver(KVOItem::FromWeak(second), "");
    object->SetBoolProperty(kBool, true);
    EXPECT_TRUE(journal.empty());
    common->RemovePropertyObserver(KVOItem::FromWeak(observer), "");
    EXPECT_FALSE(common->HasPropertyObservers(kKTAVPropCommonObserver));
}

TEST_F(KTAVObjectTest, DerivedMapsShareBasePropertiesAndReplaceOnlyTheirOwn)
{
    const KVCMap* base = KTAVObject::GetPropertyList();
    const KVCMap* test = TestObject::GetPropertyList();
    const KVCMap* derived = CommonObject::GetPropertyList();
    EXPECT_EQ(base, KTAVObject::GetPropertyList());
    // The base class contributes just the object ID and the friendly name.
    EXPECT_EQ(base->size(), 2u);
    // The pointers are compared because identity is what counts: a shared property has one
    // observer list for the base and all classes built on it, while a replaced one starts its own.
    EXPECT_EQ(Property(test, kKTAVPropObjectID), Property(base, kKTAVPropObjectID));
    EXPECT_EQ(Property(derived, kKTAVPropFriendlyName), Property(base, kKTAVPropFriendlyName));
    EXPECT_EQ(Property(derived, kInt), Property(test, kInt));
    EXPECT_NE(Property(derived, kDouble), Property(test, kDouble));
    EXPECT_EQ(Property(test, kKTAVPropCommonObserver), nullptr);

    auto common = std::make_shared<CommonObject>();
    common->doubleValue = 9.0;
    // The derived class redefines the property as read-only with a getter of its own, so the 9.0
    // in the inherited field is not seen.
    EXPECT_EQ(common->GetDoubleProperty(kDouble), 2.5);
    EXPECT_TRUE(common->IsPropertyReadOnly(kDouble));
}

TEST_F(KTAVObjectTest, ObserversMayChangeTheListDuringANotification)
{
    auto third = std::make_shared<RecordingObserver>(journal, "third");
    // first removes itself and second, and adds third.
    observer->onUpdate = [&] {
        object->RemovePropertyObserver(KVOItem::FromWeak(observer), kInt);
        object->RemovePropertyObserver(KVOItem::FromPointer(second.get()), kInt);
        object->AddPropertyObserver(KVOItem::FromWeak(third), kInt);
    };
    object->AddPropertyObserver(KVOItem::FromWeak(observer), kInt);
    object->AddPropertyObserver(KVOItem::FromPointer(second.get()), kInt);

    object->SetIntProperty(kInt, 1);
    // The second observer was listed when the notification began but was removed before its turn,
    // so it is not called. The third was added during the notification and has to wait for the
    // next change.
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0].observer, "first");

    object->SetIntProperty(kInt, 2);
    ASSERT_EQ(journal.size(), 2u);
    EXPECT_EQ(journal[1].observer, "third");
    // This observer is local to the test, so TearDown does not remove it.
    object->RemovePropertyObserver(KVOItem::FromWeak(third), kInt);
}

TEST_F(KTAVObjectTest, AnObserverMaySetPropertiesOfTheSameObject)
{
    observer->onUpdate = [&] {
        // Each nested set notifies again, so this condition is what ends the recursion: 1 leads to
        // 2, 2 leads to 3, and at 3 it stops. That makes three journal entries from one outer set.
        if (object->GetIntProperty(kInt) < 3)
            object->SetIntProperty(kInt, object->GetIntProperty(kInt) + 1);
    };
    object->AddPropertyObserver(KVOItem::FromWeak(observer), kInt);
    object->SetIntProperty(kInt, 1);
    EXPECT_EQ(object->GetIntProperty(kInt), 3);
    EXPECT_EQ(journal.size(), 3u);
}

TEST_F(KTAVObjectTest, ObjectsWithoutAMapHaveNoProperties)
{
    // A null map turns off access by name altogether, built-in properties included; direct methods
    // such as GetFriendlyName still work.
    auto pin = std::make_shared<TestObject>("Pin", nullptr);
    pin->AddPropertyObserver(KVOItem::FromWeak(observer), kInt);
    pin->SetIntProperty(kInt, 5, true);
    pin->SetStringProperty(kKTAVPropFriendlyName, "x");
    EXPECT_EQ(pin->intValue, 0);
    EXPECT_EQ(pin->GetFriendlyName(), "Pin");
    EXPECT_EQ(pin->GetStringProperty(kKTAVPropObjectID), "");
    EXPECT_FALSE(pin->HasProperty(kInt));
    EXPECT_FALSE(pin->HasPropertyObservers(kInt));
    EXPECT_TRUE(journal.empty());
    // The registration on the object without a map must not end up on the class's shared property.
    EXPECT_FALSE(object->HasPropertyObservers(kInt));
}

TEST(KVObserverDelegateTest, ForwardsToItsFunctionOrDoesNothing)
{
    auto object = std::make_shared<TestObject>();
    auto delegate = std::make_shared<KVObserverDelegate>();
    object->AddPropertyObserver(KVOItem::FromWeak(delegate), kInt);
    // No function is set yet, so this notification is dropped without an error.
    object->SetIntProperty(kInt, 1);

    int context = 0;
    std::string heardKey;
    delegate->mCallbackContext = &context;
    delegate->mCallbackLambda = [&](void* ctx, const std::string& key, KTAVPropertyKVPair pair, KVCProperty* p) {
        *static_cast<int*>(ctx) += static_cast<int>(pair.value.intValue);
        heardKey = key;
        EXPECT_EQ(p->GetName(), kInt);
    };
    object->SetIntProperty(kInt, 5);
    // Only the 5 was added; the earlier change to 1 came before the function was set.
    EXPECT_EQ(context, 5);
    EXPECT_EQ(heardKey, object->GetObjectID());
    // The function refers to locals of this test, so the registration must end before they do.
    object->RemovePropertyObserver(KVOItem::FromWeak(delegate), kInt);
}

TEST(KTAVObjectDumpTest, TableWithAndWithoutValues)
{
    auto common = std::make_shared<CommonObject>("Dumped");
    std::vector<Call> journal;
    auto a = std::make_shared<RecordingObserver>(journal, "a");
    auto b = std::make_shared<RecordingObserver>(journal, "b");
    common->AddPropertyObserver(KVOItem::FromWeak(a), "");
    common->AddPropertyObserver(KVOItem::FromWeak(b), "");
    // The fields are written directly, so nothing is notified while the table is prepared.
    common->intValue = -3;
    common->sizeValue = KTCSizeInteger{1920, 1080};
    common->boolValue = true;
    common->dataValue = {1, 2, 3};
    common->stringValue = "hello";

    const std::string dump = KTAVObject::DumpProperties(CommonObject::GetPropertyList(), common.get(), "| ");
    std::vector<std::string> lines;
    std::istringstream in(dump);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    const std::string rule = "| " + std::string(60, '-');
    // One line for each property, with a rule above and one below.
    ASSERT_EQ(lines.size(), CommonObject::GetPropertyList()->size() + 2);
    EXPECT_EQ(lines.front(), rule);
    EXPECT_EQ(lines.back(), rule);
    // The text ends without a line break, so the caller decides what follows it.
    EXPECT_NE(dump.back(), '\n');

    // Finds a property's line by its start: the prefix of two characters, an indent of four, then
    // the name. The first match wins, so a name that begins another name could pick the wrong
    // line.
    auto line = [&](const std::string& name) {
        for (const std::string& l : lines) {
            if (l.compare(0, 6 + name.size(), "|     " + name) == 0)
                return l;
        }
        return std::string();
    };
    // Rebuilds a line from its columns: the name padded to 36, the type padded to at least 9, a
    // space, then the value. For an Integer of -3 this leaves three spaces between type and value.
    auto expected = [](const std::string& name, const std::string& type, const std::string& value) {
        std::string text = "|     " + name;
        text.resize(6 + 36, ' ');
        std::string typeField = type;
        typeField.resize(std::max<size_t>(9, type.size()), ' ');
        return text + typeField + " " + value;
    };
    EXPECT_EQ(line(kInt), expected(kInt, "Integer", "-3"));
    // The value comes through the property's getter, which the derived class replaced, and not
    // from a field.
    EXPECT_EQ(line(kDouble), expected(kDouble, "Double", "2.5"));
    EXPECT_EQ(line(kString), expected(kString, "String", "hello"));
    EXPECT_EQ(line(kSize), expected(kSize, "Size", "1920x1080"));
    EXPECT_EQ(line(kBool), expected(kBool, "Bool", "true"));
    EXPECT_EQ(line(kData), expected(kData, "Data", "Data(3)"));
    // A write-only property is listed like the others, with the 0 that reading it gives.
    EXPECT_EQ(line(kWriteOnly), expected(kWriteOnly, "Integer", "0"));
    // The pseudo-property has no value, so its line shows how many observers are registered on it,
    // here a and b.
    EXPECT_EQ(line(kKTAVPropCommonObserver), expected(kKTAVPropCommonObserver, "Observer", "2 item(s)"));
    EXPECT_EQ(line(kKTAVPropFriendlyName), expected(kKTAVPropFriendlyName, "String", "Dumped"));

    const std::string bare = KTAVObject::DumpProperties(TestObject::GetPropertyList(), nullptr, "");
    // Without an object the names and types are still listed and the value column stays empty.
    // Cutting six characters drops the prefix and indent that the helper puts in, since this dump
    // has no prefix.
    EXPECT_NE(bare.find("\n    " + expected(kBool, "Bool", "").substr(6)), std::string::npos);
    // A null map leaves just the two rules, each with the prefix.
    EXPECT_EQ(KTAVObject::DumpProperties(nullptr, nullptr, ">"), ">" + std::string(60, '-') + "\n>" +
                                                                      std::string(60, '-'));
    // These two observers belong to this test and not to the fixture, so it takes them off the
    // shared list itself.
    common->RemovePropertyObserver(KVOItem::FromWeak(a), "");
    common->RemovePropertyObserver(KVOItem::FromWeak(b), "");
}

// A getter that cannot give its value, as a device that has gone away.
class UnreadableObject : public TestObject {
public:
    int64_t Unreadable() const { throw std::runtime_error("device gone"); }
};

TEST(KTAVObjectDumpTest, AValueThatCannotBeReadLeavesItsLineEmpty)
{
    static const KVCMap* map = KVCMapBuilder<UnreadableObject>(nullptr)
                                   .Int("A Unreadable", KVCPropertyAccessReadOnly, nullptr,
                                        &UnreadableObject::Unreadable)
                                   .Int(kInt, KVCPropertyAccessReadWrite, &TestObject::SetInt, &TestObject::GetInt)
                                   .Build();
    // One property throws and the other holds 42, so the dump must get past the failure and still
    // write the good value.
    UnreadableObject object;
    object.intValue = 42;
    std::string dump;
    ASSERT_NO_THROW(dump = KTAVObject::DumpProperties(map, &object, ""));
    std::string unreadable = "    A Unreadable";
    unreadable.resize(4 + 36, ' ');
    // The type is padded to nine and followed by a space, so "Integer" has three spaces after it
    // and then the line ends where the value would be.
    EXPECT_NE(dump.find("\n" + unreadable + "Integer   \n"), std::string::npos) << dump;
    std::string readable = "    " + kInt;
    readable.resize(4 + 36, ' ');
    EXPECT_NE(dump.find("\n" + readable + "Integer   42\n"), std::string::npos) << dump;
}

TEST(KTAVObjectDumpTest, LongNamesAreWrittenWhole)
{
    // Four characters longer than the name column. The name is not cut, and the type follows it
    // directly with no space between.
    const std::string name(40, 'n');
    static const KVCMap* map = KVCMapBuilder<TestObject>(nullptr)
                                   .Int(name, KVCPropertyAccessReadWrite, &TestObject::SetInt, &TestObject::GetInt)
                                   .Build();
    const std::string dump = KTAVObject::DumpProperties(map, nullptr, "");
    EXPECT_NE(dump.find("\n    " + name + "Integer   \n"), std::string::npos);
}

} // namespace
