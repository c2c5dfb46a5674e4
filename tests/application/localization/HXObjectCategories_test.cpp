#include "application/localization/HXAssociatedObjects.h"
#include "application/localization/HXAsyncBlocks.h"
#include "application/localization/HXPerform.h"
#include "application/localization/HXRuntimeInspection.h"
#include "platform/corefoundation/CFRunLoop.h"
#include "platform/corefoundation/testing/CFPlatformClockTesting.h"
#include "platform/dispatch/Dispatch.h"
#include "platform/objc/NSCopying.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr uint64_t kMs = 1'000'000;

// The main run loop on the manual clock.
class OnTheManualClock : public ::testing::Test {
protected:
    void SetUp() override { CFTestingUseManualClock(); }
    void TearDown() override
    {
        Drain();
        CFTestingUseSystemClock();
    }
    static void Drain() { CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, false); }
    static void Advance(uint64_t ms)
    {
        CFTestingAdvanceClock(ms * kMs);
        Drain();
    }
};

// Counts the performs of "refresh" and "refreshWith:", with the time of each.
class Refresher : public NSObject {
public:
    std::vector<std::string> performed;
    ObjCClass* objcClass() const override { return Class(); }
    static ObjCClass* Class()
    {
        static ObjCClass* const sClass = [] {
            ObjCClass* cls = ObjCClass::Register("TestRefresher", nullptr);
            cls->addMethod("refresh", 0, [](NSObject* self, const std::vector<id>&) {
                static_cast<Refresher*>(self)->performed.push_back("refresh");
            });
            cls->addMethod("refreshWith:", 1, [](NSObject* self, const std::vector<id>& arguments) {
                static_cast<Refresher*>(self)->performed.push_back(arguments.at(0) ? "with object" : "with nil");
            });
            cls->addClassMethod("sharedRefresher", 0, {});
            return cls;
        }();
        return sClass;
    }
};

class FastRefresher : public Refresher {
public:
    ObjCClass* objcClass() const override { return Class(); }
    static ObjCClass* Class()
    {
        static ObjCClass* const sClass = [] {
            ObjCClass* cls = ObjCClass::Register("TestFastRefresher", Refresher::Class());
            cls->addMethod("refreshFast", 0, [](NSObject* self, const std::vector<id>&) {
                static_cast<Refresher*>(self)->performed.push_back("fast");
            });
            return cls;
        }();
        return sClass;
    }
};

using HXPerformTest = OnTheManualClock;

TEST_F(HXPerformTest, CallsWithinTheDelayGiveOnePerformCountedFromTheLast)
{
    auto refresher = std::make_shared<Refresher>();
    for (int call = 0; call < 3; ++call) {
        HXPerform::coalescedPerformSelector(refresher, "refresh", 0.5);
        Advance(100);
    }
    // 100 ms after the third call: 400 ms still to go.
    Advance(399);
    EXPECT_TRUE(refresher->performed.empty());
    Advance(1);
    EXPECT_EQ(refresher->performed, (std::vector<std::string>{"refresh"}));
    Advance(1000);
    EXPECT_EQ(refresher->performed.size(), 1u);
}

TEST_F(HXPerformTest, OnlyPerformsWithAnEqualArgumentCoalesce)
{
    auto refresher = std::make_shared<Refresher>();
    auto argument = std::make_shared<NSObject>();
    HXPerform::coalescedPerformSelector(refresher, "refreshWith:", argument, 0.1);
    HXPerform::coalescedPerformSelector(refresher, "refreshWith:", nullptr, 0.1);
    HXPerform::coalescedPerformSelector(refresher, "refreshWith:", argument, 0.1);
    Advance(100);
    EXPECT_EQ(refresher->performed, (std::vector<std::string>{"with nil", "with object"}));
}

TEST_F(HXPerformTest, ADelayOfZeroPerformsAtTheNextPass)
{
    auto refresher = std::make_shared<Refresher>();
    HXPerform::coalescedPerformSelector(refresher, "refresh");
    HXPerform::coalescedPerformSelector(refresher, "refresh");
    EXPECT_TRUE(refresher->performed.empty());
    Drain();
    EXPECT_EQ(refresher->performed.size(), 1u);
}

// A value that copies itself, counting its copies.
class Note : public NSObject, public NSCopying {
public:
    explicit Note(std::string text) : text(std::move(text)) {}
    std::string text;
    id copy() const override { return std::make_shared<Note>(text + " (copy)"); }
};

TEST(HXAssociatedObjectsTest, TheDictionaryIsMadeOnTheFirstStoreAndIsLive)
{
    NSObject object;
    EXPECT_FALSE(HXAssociatedObjects::associatedObjectForKey(object, "key").has_value());
    EXPECT_EQ(HXAssociatedObjects::associatedObjects(object), nullptr);

    // Removing a key never set still makes the dictionary, empty.
    HXAssociatedObjects::setAssociatedObject(object, std::any(), "never set");
    auto dictionary = HXAssociatedObjects::associatedObjects(object);
    ASSERT_NE(dictionary, nullptr);
    EXPECT_EQ(dictionary->count(), 0u);

    HXAssociatedObjects::setAssociatedObject(object, std::string("value"), "key");
    EXPECT_EQ(dictionary->count(), 1u);
    EXPECT_EQ(HXAssociatedObjects::associatedValueForKey<std::string>(object, "key"), "value");
    HXAssociatedObjects::setAssociatedObject(object, std::any(), "key");
    EXPECT_FALSE(HXAssociatedObjects::associatedObjectForKey(object, "key").has_value());
    EXPECT_EQ(HXAssociatedObjects::associatedObjects(object), dictionary);
}

TEST(HXAssociatedObjectsTest, ValuesAreRetainedOrCopiedAndLiveAsLongAsTheObject)
{
    auto note = std::make_shared<Note>("hello");
    std::weak_ptr<Note> weakNote = note;
    std::weak_ptr<NSMutableDictionary> weakDictionary;
    {
        NSObject object;
        HXAssociatedObjects::setAssociatedObject(object, id(note), "retained");
        HXAssociatedObjects::setAssociatedObjectCopy(object, id(note), "copied");
        note.reset();
        EXPECT_FALSE(weakNote.expired());
        auto copied = HXAssociatedObjects::associatedValueForKey<id>(object, "copied");
        ASSERT_NE(copied, nullptr);
        EXPECT_EQ(static_cast<Note&>(*copied).text, "hello (copy)");
        EXPECT_NE(copied, weakNote.lock());
        weakDictionary = HXAssociatedObjects::associatedObjects(object);
    }
    EXPECT_TRUE(weakNote.expired());
    EXPECT_TRUE(weakDictionary.expired());
}

TEST(HXRuntimeInspectionTest, ListsOwnMethodsAndTestsSelectors)
{
    FastRefresher fast;
    EXPECT_EQ(HXRuntimeInspection::arrayFromMethodList(fast), (std::vector<std::string>{"refreshFast"}));
    EXPECT_EQ(HXRuntimeInspection::arrayFromMethodList(Refresher::Class()),
              (std::vector<std::string>{"refresh", "refreshWith:"}));
    // Only a superclass defines "refresh"; class methods are inherited.
    EXPECT_FALSE(HXRuntimeInspection::implementsSelector(FastRefresher::Class(), "refresh"));
    EXPECT_TRUE(HXRuntimeInspection::implementsSelector(FastRefresher::Class(), "refreshFast"));
    EXPECT_TRUE(HXRuntimeInspection::implementsClassSelector(FastRefresher::Class(), "sharedRefresher"));
    EXPECT_FALSE(HXRuntimeInspection::implementsClassSelector(FastRefresher::Class(), "refresh"));
}

TEST(HXRuntimeInspectionTest, SwizzlingExchangesImplementationsWhereTheyAreDefined)
{
    ObjCClass* base = ObjCClass::Register("TestSwizzled", nullptr);
    ObjCClass* derived = ObjCClass::Register("TestSwizzledChild", base);
    std::vector<std::string> ran;
    base->addMethod("original", 0, [&](NSObject*, const std::vector<id>&) { ran.push_back("original"); });
    derived->addMethod("replacement", 0, [&](NSObject*, const std::vector<id>&) { ran.push_back("replacement"); });
    HXRuntimeInspection::swizzleSelector(derived, "original", "replacement");
    ObjCClass::ImplementationOf(*base->instanceMethod("original"))(nullptr, {});
    ObjCClass::ImplementationOf(*derived->instanceMethod("replacement"))(nullptr, {});
    HXRuntimeInspection::swizzleSelector(derived, "original", "missing");
    ObjCClass::ImplementationOf(*base->instanceMethod("original"))(nullptr, {});
    EXPECT_EQ(ran, (std::vector<std::string>{"replacement", "original", "replacement"}));
}

using HXAsyncBlocksTest = OnTheManualClock;

TEST_F(HXAsyncBlocksTest, ABlockRunsOnceAfterItsDelayOnTheMainQueue)
{
    auto object = std::make_shared<NSObject>();
    std::vector<NSObject*> ran;
    const std::string identifier = HXAsyncBlocks::perform(object, [&](NSObject& self) { ran.push_back(&self); }, 0.25);
    EXPECT_EQ(identifier.size(), 36u);
    auto timers = HXAssociatedObjects::associatedValueForKey<std::shared_ptr<NSMutableDictionary>>(
        *object, "object_block_timers");
    ASSERT_NE(timers, nullptr);
    EXPECT_EQ(timers->allKeys(), (std::vector<std::string>{identifier}));
    Advance(249);
    EXPECT_TRUE(ran.empty());
    Advance(1);
    EXPECT_EQ(ran, (std::vector<NSObject*>{object.get()}));
    EXPECT_EQ(timers->count(), 0u);
    Advance(1000);
    EXPECT_EQ(ran.size(), 1u);
    // After it ran, and for an identifier never given, a cancel does nothing.
    HXAsyncBlocks::cancelPerformBlockWithIdentifier(*object, identifier);
    HXAsyncBlocks::cancelPerformBlockWithIdentifier(*object, "never given");
}

TEST_F(HXAsyncBlocksTest, ADelayOfZeroRunsAfterTheCurrentWorkNotInsideTheCall)
{
    auto object = std::make_shared<NSObject>();
    std::vector<std::string> order;
    dispatch_async(dispatch_get_main_queue(), [&] {
        order.push_back("task begins");
        HXAsyncBlocks::perform(object, [&](NSObject&) { order.push_back("block"); }, 0);
        order.push_back("task ends");
    });
    dispatch_async(dispatch_get_main_queue(), [&] { order.push_back("next task"); });
    Drain();
    EXPECT_EQ(order, (std::vector<std::string>{"task begins", "task ends", "next task", "block"}));
}

TEST_F(HXAsyncBlocksTest, CancelledBlocksNeverRunAndReleaseWhatTheyHeld)
{
    auto object = std::make_shared<NSObject>();
    auto held = std::make_shared<int>(1);
    std::weak_ptr<int> weakHeld = held;
    int ran = 0;
    const std::string first = HXAsyncBlocks::perform(object, [&ran, held](NSObject&) { ++ran; }, 0.1);
    HXAsyncBlocks::perform(object, [&ran](NSObject&) { ran += 10; }, 0.2);
    const std::string third = HXAsyncBlocks::perform(object, [&ran](NSObject&) { ran += 100; }, 0.3);
    held.reset();
    HXAsyncBlocks::cancelPerformBlockWithIdentifier(*object, first);
    EXPECT_TRUE(weakHeld.expired());
    Advance(200);
    EXPECT_EQ(ran, 10);
    HXAsyncBlocks::cancelPerformBlocks(*object);
    Advance(1000);
    EXPECT_EQ(ran, 10);
    (void)third;

    // The object lives while a block waits for it, and goes once it is cancelled.
    std::weak_ptr<NSObject> weakObject = object;
    HXAsyncBlocks::perform(object, [](NSObject&) {}, 1.0);
    NSObject& raw = *object;
    object.reset();
    ASSERT_FALSE(weakObject.expired());
    HXAsyncBlocks::cancelPerformBlocks(raw);
    EXPECT_TRUE(weakObject.expired());
}

} // namespace
