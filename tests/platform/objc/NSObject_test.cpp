/*
 * Checks how objects read and write values by key, tell observers of changes, carry associated
 * values and bindings, and how value transformers are found by name. A small model registers its
 * keys, one dependent key and one relation with its class, and the tests reach its data through
 * those registrations. Changes made through setValueForKey or between the will and did calls
 * arrive at a listener, which stores each notice for the test to compare. Direct assignment to a
 * field tells nobody, so the tests use it to set up state before observing.
 */
#include "platform/objc/NSObject.h"
#include "platform/objc/NSValueTransformer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A model with two value keys, a key that depends on both, and a relation
// to another model.
class Person : public NSObject {
public:
    // Each new object starts with these names, and later expectations rely on them: a friend that
    // was never renamed reads as "Ada".
    std::string first = "Ada";
    std::string last = "Lovelace";
    // An owning pointer: two people who were each other's friend would keep each other alive.
    std::shared_ptr<Person> friendPerson;

    ObjCClass* objcClass() const override
    {
        // The initializer runs once, on the first call, so the keys are added a single time and
        // shared by all instances.
        static ObjCClass* const sClass = [] {
            ObjCClass* cls = ObjCClass::Register("TestPerson", nullptr);
            // The getter comes first, then the setter. The casts hold because this class belongs
            // to Person objects, and get throws if the value written is not a string.
            cls->addKey(
                "first", [](NSObject& self) { return nlohmann::json(static_cast<Person&>(self).first); },
                [](NSObject& self, const nlohmann::json& value) {
                    static_cast<Person&>(self).first = value.get<std::string>();
                });
            cls->addKey(
                "last", [](NSObject& self) { return nlohmann::json(static_cast<Person&>(self).last); },
                [](NSObject& self, const nlohmann::json& value) {
                    static_cast<Person&>(self).last = value.get<std::string>();
                });
            // No setter is given, which makes the key read-only; its value is put together anew on
            // each read.
            cls->addKey("fullName", [](NSObject& self) {
                auto& person = static_cast<Person&>(self);
                return nlohmann::json(person.first + " " + person.last);
            });
            // Without this, a change of "last" would not reach an observer of "fullName", which
            // has no stored value of its own to change.
            cls->setKeyPathsForValuesAffecting("fullName", {"first", "last"});
            // A relation hands back an object instead of a JSON value, so a dotted path can step
            // through it to that object's keys.
            cls->addRelation("friend", [](NSObject& self) -> id { return static_cast<Person&>(self).friendPerson; });
            return cls;
        }();
        return sClass;
    }

    void setFriend(std::shared_ptr<Person> person)
    {
        // The two calls must enclose the assignment: at the first the old friend is still in
        // place, at the second the new one is. Observers of "friend.first" depend on this to move
        // from one to the other.
        willChangeValueForKey("friend");
        friendPerson = std::move(person);
        didChangeValueForKey("friend");
    }
};

struct Heard {
    std::string keyPath;
    // Not owned; the tests compare the address and do not look inside.
    NSObject* object;
    nlohmann::json change;
    const void* context;
};

// Records every notification; may remove itself from an object when told.
class Listener : public NSObject {
public:
    std::vector<Heard> heard;
    NSObject* removeFrom = nullptr;
    void observeValueForKeyPath(const std::string& keyPath, NSObject* object, const nlohmann::json& change,
                                const void* context) override
    {
        heard.push_back({keyPath, object, change, context});
        // The notice is stored before the removal, so the call that ends the observation is itself
        // counted. The removal happens while the observed object is still telling its observers.
        if (removeFrom != nullptr)
            removeFrom->removeObserver(this, keyPath);
    }
};

// Both hold 0; what tells the contexts apart is their addresses.
const char kContextA = 0;
const char kContextB = 0;

TEST(NSObjectKeyValueCoding, ReadsAndWritesKeysAndDottedPaths)
{
    auto ada = std::make_shared<Person>();
    auto bob = std::make_shared<Person>();
    bob->first = "Bob";
    ada->friendPerson = bob;
    EXPECT_EQ(ada->valueForKey("first"), "Ada");
    EXPECT_EQ(ada->valueForKeyPath("friend.first"), "Bob");
    // Bob has no friend, so the path stops at a null object and reads as JSON null instead of
    // failing.
    EXPECT_EQ(ada->valueForKeyPath("friend.friend.first"), nullptr);
    ada->setValueForKeyPath("Robert", "friend.first");
    EXPECT_EQ(bob->first, "Robert");
    EXPECT_EQ(ada->valueForKey("unknown"), nullptr);
    // The write is dropped because the key has no setter, and the value is still made from "Ada"
    // and "Lovelace".
    ada->setValueForKey("ignored", "fullName");
    EXPECT_EQ(ada->valueForKey("fullName"), "Ada Lovelace");
}

TEST(NSObjectKeyValueObserving, TellsObserversOfTheKeyWithTheirOwnContext)
{
    auto ada = std::make_shared<Person>();
    auto listener = std::make_shared<Listener>();
    ada->addObserver(listener, "first", NSKeyValueObservingOptionNew | NSKeyValueObservingOptionOld, &kContextA);
    // The same observer may watch the same key twice; the context separates the two registrations,
    // and each keeps its own options. With options 0 the change holds just its kind, without old
    // or new values.
    ada->addObserver(listener, "first", 0, &kContextB);
    ada->setValueForKey("Grace", "first");
    ASSERT_EQ(listener->heard.size(), 2u);
    EXPECT_EQ(listener->heard[0].context, &kContextA);
    EXPECT_EQ(listener->heard[0].object, ada.get());
    EXPECT_EQ(listener->heard[0].change,
              (nlohmann::json{{"kind", NSKeyValueChangeSetting}, {"old", "Ada"}, {"new", "Grace"}}));
    EXPECT_EQ(listener->heard[1].context, &kContextB);
    EXPECT_EQ(listener->heard[1].change, (nlohmann::json{{"kind", NSKeyValueChangeSetting}}));

    EXPECT_TRUE(ada->removeObserver(listener.get(), "first", &kContextA));
    // The first call took away the registration with this context, so a second finds nothing and
    // returns false, while the one with the other context goes on being told.
    EXPECT_FALSE(ada->removeObserver(listener.get(), "first", &kContextA));
    ada->setValueForKey("Mary", "first");
    ASSERT_EQ(listener->heard.size(), 3u);
    EXPECT_EQ(listener->heard[2].context, &kContextB);
}

TEST(NSObjectKeyValueObserving, DependentKeysChangeWithTheKeysTheyDependOn)
{
    auto ada = std::make_shared<Person>();
    auto listener = std::make_shared<Listener>();
    ada->addObserver(listener, "fullName", NSKeyValueObservingOptionNew, nullptr);
    ada->setValueForKey("Byron", "last");
    ASSERT_EQ(listener->heard.size(), 1u);
    // The notice carries the key that was observed, not "last", which was the key written.
    EXPECT_EQ(listener->heard[0].keyPath, "fullName");
    EXPECT_EQ(listener->heard[0].change["new"], "Ada Byron");
}

TEST(NSObjectKeyValueObserving, APathThroughARelationFollowsTheRelatedObject)
{
    auto ada = std::make_shared<Person>();
    auto bob = std::make_shared<Person>();
    auto carl = std::make_shared<Person>();
    ada->friendPerson = bob;
    auto listener = std::make_shared<Listener>();
    ada->addObserver(listener, "friend.first", NSKeyValueObservingOptionNew, nullptr);

    bob->setValueForKey("Bobby", "first");
    ASSERT_EQ(listener->heard.size(), 1u);
    EXPECT_EQ(listener->heard[0].keyPath, "friend.first");
    // The object reported is the one the observer was added to, although the value changed on Bob.
    EXPECT_EQ(listener->heard[0].object, ada.get());
    EXPECT_EQ(listener->heard[0].change["new"], "Bobby");

    // A new friend is a change of the path, and the old one is no longer heard.
    ada->setFriend(carl);
    ASSERT_EQ(listener->heard.size(), 2u);
    EXPECT_EQ(listener->heard[1].change["new"], "Ada");
    bob->setValueForKey("Robert", "first");
    carl->setValueForKey("Carl", "first");
    // Bob's change adds nothing and Carl's adds one, so the count goes from 2 to 3.
    ASSERT_EQ(listener->heard.size(), 3u);
    EXPECT_EQ(listener->heard[2].change["new"], "Carl");

    EXPECT_TRUE(ada->removeObserver(listener.get(), "friend.first"));
    // Watching a path also leaves an observation on the related object, so removing it from the
    // start of the path must clear the one on Carl too.
    EXPECT_EQ(carl->observationCount(), 0u);
    carl->setValueForKey("Carla", "first");
    EXPECT_EQ(listener->heard.size(), 3u);
}

TEST(NSObjectKeyValueObserving, AnObserverMayRemoveItselfWhileTold)
{
    auto ada = std::make_shared<Person>();
    auto leaving = std::make_shared<Listener>();
    auto staying = std::make_shared<Listener>();
    leaving->removeFrom = ada.get();
    // The leaving listener is added first, so it takes itself away while the staying one has yet
    // to be told. A loop upset by the removal would show as fewer than two notices there.
    ada->addObserver(leaving, "first", 0, nullptr);
    ada->addObserver(staying, "first", 0, nullptr);
    ada->setValueForKey("One", "first");
    ada->setValueForKey("Two", "first");
    EXPECT_EQ(leaving->heard.size(), 1u);
    EXPECT_EQ(staying->heard.size(), 2u);
    EXPECT_EQ(ada->observationCount(), 1u);
}

TEST(NSObjectKeyValueObserving, AnObserverThatIsGoneIsNotCalled)
{
    auto ada = std::make_shared<Person>();
    auto listener = std::make_shared<Listener>();
    ada->addObserver(listener, "first", 0, nullptr);
    // The test gives up its reference without calling removeObserver, and the next change must
    // still go through and store its value.
    listener.reset();
    ada->setValueForKey("Nobody hears", "first");
    EXPECT_EQ(ada->valueForKey("first"), "Nobody hears");
}

TEST(NSObjectAssociatedValues, StoreReplaceAndRemoveByKeyAddress)
{
    NSObject object;
    // The address is the key and the value is never read; being static, it stays at one place.
    static const char kKey = 0;
    EXPECT_FALSE(object.associatedObject(&kKey).has_value());
    object.setAssociatedObject(&kKey, std::string("one"));
    object.setAssociatedObject(&kKey, std::string("two"));
    EXPECT_EQ(std::any_cast<std::string>(object.associatedObject(&kKey)), "two");
    // Storing an empty std::any removes the entry.
    object.setAssociatedObject(&kKey, std::any());
    EXPECT_FALSE(object.associatedObject(&kKey).has_value());
}

TEST(NSObjectBindings, KeepOneInfoRecordPerBindingName)
{
    auto view = std::make_shared<NSObject>();
    auto model = std::make_shared<Person>();
    EXPECT_FALSE(view->infoForBinding("value").has_value());
    view->bind("value", model, "first", std::nullopt);
    // Binding the same name again replaces the first record, so one unbind is enough to leave
    // none.
    view->bind("value", model, "last", NSBindingOptions{nullptr, "SomeTransformer"});
    auto info = view->infoForBinding("value");
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->observedObject.lock(), model);
    EXPECT_EQ(info->observedKeyPath, "last");
    ASSERT_TRUE(info->options.has_value());
    EXPECT_EQ(info->options->valueTransformerName, "SomeTransformer");
    view->unbind("value");
    EXPECT_FALSE(view->infoForBinding("value").has_value());
}

// Reversing uses integer division: 8 gives 4, but 7 would give 3, so an odd number does not
// survive the way back and forth.
class Doubler : public NSValueTransformer {
public:
    bool allowsReverseTransformation() const override { return true; }
    nlohmann::json transformedValue(const nlohmann::json& value) const override { return value.get<int>() * 2; }
    nlohmann::json reverseTransformedValue(const nlohmann::json& value) const override
    {
        return value.get<int>() / 2;
    }
};

TEST(NSValueTransformerRegistry, FindsTransformersByNameUntilTheyAreTakenAway)
{
    EXPECT_EQ(NSValueTransformer::valueTransformerForName("TestDoubler"), nullptr);
    auto doubler = std::make_shared<Doubler>();
    NSValueTransformer::setValueTransformer(doubler, "TestDoubler");
    auto found = NSValueTransformer::valueTransformerForName("TestDoubler");
    ASSERT_EQ(found, doubler);
    EXPECT_EQ(found->reverseTransformedValue(8), 4);
    EXPECT_FALSE(NSValueTransformer().allowsReverseTransformation());
    // The registry outlives the test, so the name is freed by storing null; otherwise the first
    // expectation would fail if the test ran again in the same process.
    NSValueTransformer::setValueTransformer(nullptr, "TestDoubler");
    EXPECT_EQ(NSValueTransformer::valueTransformerForName("TestDoubler"), nullptr);
}

} // namespace
