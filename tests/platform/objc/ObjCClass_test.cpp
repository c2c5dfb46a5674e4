/*
 * Checks the class registry and message sending: registration by name, method lists, inheritance,
 * forwarding and the exchange of implementations. Small animal classes register their methods once
 * and note in vectors what ran, so a test can tell which object answered. A message goes to the
 * receiver's own or inherited method first, and to forwarding when there is none. Registered
 * classes are shared by the whole process, so each test that builds its own uses names of its own.
 */
#include "platform/objc/NSObject.h"
#include "platform/objc/ObjCClass.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A base class with one method and a subclass that adds its own, both
// recording what ran.
class Animal : public NSObject {
public:
    std::vector<std::string> heard;
    ObjCClass* objcClass() const override { return Class(); }
    // Static, so that a subclass can name its superclass, and a test can compare classes, without
    // an instance.
    static ObjCClass* Class()
    {
        static ObjCClass* const sClass = [] {
            ObjCClass* cls = ObjCClass::Register("TestAnimal", nullptr);
            cls->addMethod("speak", 0, [](NSObject* self, const std::vector<id>&) {
                static_cast<Animal*>(self)->heard.push_back("animal speaks");
            });
            return cls;
        }();
        return sClass;
    }
};

class Dog : public Animal {
public:
    std::vector<std::string> forwarded;
    ObjCClass* objcClass() const override { return Class(); }
    static ObjCClass* Class()
    {
        static ObjCClass* const sClass = [] {
            // Asking for Animal's class here registers the superclass first, whichever of the two
            // is used first.
            ObjCClass* cls = ObjCClass::Register("TestDog", Animal::Class());
            cls->addMethod("bark", 0, [](NSObject* self, const std::vector<id>&) {
                static_cast<Dog*>(self)->heard.push_back("bark");
            });
            // The colon in the selector stands for its one argument. A null object is a valid
            // argument and is noted as "fetch nothing", but an empty argument list makes at(0)
            // throw.
            cls->addMethod("fetch:", 1, [](NSObject* self, const std::vector<id>& arguments) {
                static_cast<Dog*>(self)->heard.push_back(arguments.at(0) ? "fetch thing" : "fetch nothing");
            });
            return cls;
        }();
        return sClass;
    }
    // Returning true means the message was handled, so performSelector reports success for "roll";
    // false lets it report failure for "fly".
    bool forwardInvocation(const SEL& selector, const std::vector<id>&) override
    {
        if (selector != "roll")
            return false;
        forwarded.push_back(selector);
        return true;
    }
};

// Answers only what an animal answers and hands every other message on.
class Cat : public Animal {
public:
    // Cat registers no class of its own, so its objects carry Animal's and do not know "bark".
    id forwardTarget;
    id forwardingTargetForSelector(const SEL&) override { return forwardTarget; }
};

TEST(ObjCClass, RegistersOnceByNameUnderItsSuperclass)
{
    EXPECT_EQ(ObjCClass::Register("TestDog", nullptr), Dog::Class());
    EXPECT_EQ(ObjCClass::Named("TestDog"), Dog::Class());
    EXPECT_EQ(Dog::Class()->superclass(), Animal::Class());
    // A null superclass at registration places the class directly under the root.
    EXPECT_EQ(Animal::Class()->superclass(), ObjCClass::Root());
    EXPECT_TRUE(Dog::Class()->isSubclassOf(ObjCClass::Root()));
    EXPECT_FALSE(Animal::Class()->isSubclassOf(Dog::Class()));
    EXPECT_EQ(ObjCClass::Named("NoSuchClass"), nullptr);
}

TEST(ObjCClass, ListsOnlyItsOwnMethodsInRegistrationOrderWithCategoryMethodsAppended)
{
    ObjCClass* cls = ObjCClass::Register("TestListed", nullptr);
    // The implementations are left empty because this test looks at the list and runs none of
    // them.
    cls->addMethod("first", 0, {});
    cls->addMethod("second:", 1, {});
    // A category of the class adds to the same list; a second "first" is refused.
    EXPECT_TRUE(cls->addMethod("third", 0, {}));
    EXPECT_FALSE(cls->addMethod("first", 0, {}));
    std::vector<std::string> names;
    for (const auto& method : cls->methodList())
        names.push_back(method->selector);
    EXPECT_EQ(names, (std::vector<std::string>{"first", "second:", "third"}));
    EXPECT_EQ(cls->methodList()[1]->argumentCount, 1);
}

TEST(ObjCClass, MessagesReachOwnAndInheritedMethodsThenForwarding)
{
    auto dog = std::make_shared<Dog>();
    EXPECT_TRUE(dog->respondsToSelector("speak"));
    EXPECT_TRUE(dog->respondsToSelector("bark"));
    // Forwarding does not count as responding: this is false although sending "roll" below
    // succeeds.
    EXPECT_FALSE(dog->respondsToSelector("roll"));
    EXPECT_TRUE(dog->performSelector("speak"));
    EXPECT_TRUE(dog->performSelector("fetch:", {dog}));
    EXPECT_TRUE(dog->performSelector("roll"));
    EXPECT_FALSE(dog->performSelector("fly"));
    EXPECT_EQ(dog->heard, (std::vector<std::string>{"animal speaks", "fetch thing"}));
    EXPECT_EQ(dog->forwarded, (std::vector<std::string>{"roll"}));

}

TEST(ObjCClass, AForwardingTargetTakesWhatTheReceiverDoesNotAnswer)
{
    auto cat = std::make_shared<Cat>();
    auto dog = std::make_shared<Dog>();
    cat->forwardTarget = dog;
    EXPECT_FALSE(cat->respondsToSelector("bark"));
    EXPECT_TRUE(cat->performSelector("bark"));
    // Both animals answer "speak", but the cat's inherited method wins and the target is not
    // asked, as the two lists at the end show.
    EXPECT_TRUE(cat->performSelector("speak"));
    EXPECT_FALSE(cat->performSelector("fly"));
    EXPECT_EQ(dog->heard, (std::vector<std::string>{"bark"}));
    EXPECT_EQ(cat->heard, (std::vector<std::string>{"animal speaks"}));
}

TEST(ObjCClass, ExchangeSwapsImplementationsInTheDefiningClasses)
{
    ObjCClass* base = ObjCClass::Register("TestSwizzleBase", nullptr);
    ObjCClass* derived = ObjCClass::Register("TestSwizzleDerived", base);
    std::vector<std::string> ran;
    base->addMethod("inherited", 0, [&](NSObject*, const std::vector<id>&) { ran.push_back("inherited"); });
    derived->addMethod("own", 0, [&](NSObject*, const std::vector<id>&) { ran.push_back("own"); });
    // Looking up "inherited" on the derived class finds the record held by the base, so the
    // exchange changes the base class itself. Afterwards the base's "inherited" runs the code that
    // notes "own", and the derived "own" notes "inherited".
    ObjCClass::ExchangeImplementations(derived->instanceMethod("inherited"), derived->instanceMethod("own"));
    // A null receiver will do, since these implementations ignore it.
    ObjCClass::ImplementationOf(*base->instanceMethod("inherited"))(nullptr, {});
    ObjCClass::ImplementationOf(*derived->instanceMethod("own"))(nullptr, {});
    EXPECT_EQ(ran, (std::vector<std::string>{"own", "inherited"}));
}

TEST(ObjCClass, ClassMethodsAreFoundThroughSuperclasses)
{
    ObjCClass* base = ObjCClass::Register("TestClassMethodBase", nullptr);
    ObjCClass* derived = ObjCClass::Register("TestClassMethodDerived", base);
    base->addClassMethod("sharedThing", 0, {});
    EXPECT_NE(derived->classMethod("sharedThing"), nullptr);
    // The list holds just what the class itself defines, while the lookup above also searches
    // superclasses. Class and instance methods are kept apart, so the same name is not found as an
    // instance method.
    EXPECT_TRUE(derived->classMethodList().empty());
    EXPECT_EQ(derived->instanceMethod("sharedThing"), nullptr);
}

} // namespace
