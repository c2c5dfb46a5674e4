#include "application/localization/HXAssociatedObjects.h"
#include "application/localization/HXBindings.h"
#include "application/localization/HXBlockObservation.h"
#include "platform/foundation/testing/NSLogTesting.h"
#include "platform/objc/NSValueTransformer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A model with an integer "volume" and a text "name", both observable.
class Model : public NSObject {
public:
    int volume = 0;
    std::string name;
    ObjCClass* objcClass() const override
    {
        static ObjCClass* const sClass = [] {
            ObjCClass* cls = ObjCClass::Register("TestModel", nullptr);
            cls->addKey(
                "volume", [](NSObject& self) { return nlohmann::json(static_cast<Model&>(self).volume); },
                [](NSObject& self, const nlohmann::json& value) { static_cast<Model&>(self).volume = value.get<int>(); });
            cls->addKey(
                "name", [](NSObject& self) { return nlohmann::json(static_cast<Model&>(self).name); },
                [](NSObject& self, const nlohmann::json& value) {
                    static_cast<Model&>(self).name = value.get<std::string>();
                });
            return cls;
        }();
        return sClass;
    }
};

class Watcher : public NSObject {
public:
    ObjCClass* objcClass() const override
    {
        static ObjCClass* const sClass = ObjCClass::Register("Watcher", nullptr);
        return sClass;
    }
};

TEST(HXBlockObservationTest, TheTaskHearsEachChangeWithTheObjectAndTheKindOfChange)
{
    auto model = std::make_shared<Model>();
    std::vector<std::pair<NSObject*, nlohmann::json>> heard;
    HXBlockObservation::addObserverForKeyPath(model, "volume", "id", [&](NSObject* object, const nlohmann::json& change) {
        heard.emplace_back(object, change);
    });
    model->setValueForKey(5, "volume");
    model->setValueForKey("other", "name");
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].first, model.get());
    EXPECT_EQ(heard[0].second, (nlohmann::json{{"kind", NSKeyValueChangeSetting}}));
    auto info = HXBlockObservation::blockObservationInfo(*model);
    ASSERT_TRUE(info.has_value());
    ASSERT_EQ(info->size(), 1u);
    EXPECT_EQ(info->begin()->first, "volume_id");
}

TEST(HXBlockObservationTest, AddingUnderTheSameKeyReplacesTheEarlierObserver)
{
    auto model = std::make_shared<Model>();
    std::vector<std::string> heard;
    HXBlockObservation::addObserverForKeyPath(model, "volume", "same",
                                              [&](NSObject*, const nlohmann::json&) { heard.push_back("first"); });
    HXBlockObservation::addObserverForKeyPath(model, "volume", "same",
                                              [&](NSObject*, const nlohmann::json&) { heard.push_back("second"); });
    model->setValueForKey(1, "volume");
    EXPECT_EQ(heard, (std::vector<std::string>{"second"}));
    EXPECT_EQ(model->observationCount(), 1u);
}

TEST(HXBlockObservationTest, GeneratedIdentifiersDifferAndRemoveTheirObserver)
{
    NSLogTestingCapture log;
    auto model = std::make_shared<Model>();
    int calls = 0;
    const std::string a = HXBlockObservation::addObserverForKeyPath(model, "volume",
                                                                    [&](NSObject*, const nlohmann::json&) { ++calls; });
    const std::string b = HXBlockObservation::addObserverForKeyPath(model, "volume",
                                                                    [&](NSObject*, const nlohmann::json&) { ++calls; });
    EXPECT_NE(a, b);
    model->setValueForKey(1, "volume");
    EXPECT_EQ(calls, 2);
    HXBlockObservation::removeObserverForKeyPath(*model, "volume", a);
    model->setValueForKey(2, "volume");
    EXPECT_EQ(calls, 3);
    HXBlockObservation::removeObserverForKeyPath(*model, "volume", b);
    model->setValueForKey(3, "volume");
    EXPECT_EQ(calls, 3);
    // The last one gone, so is the associated value.
    EXPECT_FALSE(HXAssociatedObjects::associatedObjectForKey(*model, "BKKeyValueObservers").has_value());
    EXPECT_FALSE(HXBlockObservation::blockObservationInfo(*model).has_value());
    EXPECT_EQ(model->observationCount(), 0u);
    EXPECT_TRUE(log.messages().empty());
}

TEST(HXBlockObservationTest, RemovalWithAnotherKeyPathOnlyStopsTheObserver)
{
    // "a_b" with identifier "c" and "a" with identifier "b_c" share a key.
    auto model = std::make_shared<Model>();
    int calls = 0;
    HXBlockObservation::addObserverForKeyPath(model, "volume", "x_y", [&](NSObject*, const nlohmann::json&) { ++calls; });
    HXBlockObservation::removeObserverForKeyPath(*model, "volume_x", "y");
    model->setValueForKey(1, "volume");
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(HXBlockObservation::blockObservationInfo(*model).has_value());
}

TEST(HXBlockObservationTest, ObservingObjectsAreIdentifiedByClassAndAddress)
{
    EXPECT_EQ(HXBlockObservation::IdentifierFor("Watcher", 0x7f9a1c0), "Watcher_7f9a1c0");
    Watcher watcher;
    EXPECT_EQ(HXBlockObservation::IdentifierOfObservingObject(watcher),
              HXBlockObservation::IdentifierFor("Watcher", reinterpret_cast<uintptr_t>(&watcher)));

    auto model = std::make_shared<Model>();
    std::vector<std::string> heard;
    HXBlockObservation::addTaskObserver(model, watcher, std::vector<std::string>{"volume", "name"},
                                        [&](NSObject*, const nlohmann::json&) { heard.push_back("heard"); });
    auto info = HXBlockObservation::blockObservationInfo(*model);
    ASSERT_TRUE(info.has_value());
    const std::string id = HXBlockObservation::IdentifierOfObservingObject(watcher);
    EXPECT_EQ(info->count("volume_" + id), 1u);
    EXPECT_EQ(info->count("name_" + id), 1u);
    HXBlockObservation::removeTaskObserver(*model, watcher, "name");
    model->setValueForKey("n", "name");
    model->setValueForKey(4, "volume");
    EXPECT_EQ(heard.size(), 1u);
    HXBlockObservation::removeTaskObserver(*model, watcher, std::vector<std::string>{"volume"});
    EXPECT_FALSE(HXBlockObservation::blockObservationInfo(*model).has_value());
}

TEST(HXBlockObservationTest, RemovingAllObserversUnregistersEveryOne)
{
    auto model = std::make_shared<Model>();
    int calls = 0;
    HXBlockObservation::addObserverForKeyPath(model, "volume", [&](NSObject*, const nlohmann::json&) { ++calls; });
    HXBlockObservation::addObserverForKeyPath(model, "name", [&](NSObject*, const nlohmann::json&) { ++calls; });
    HXBlockObservation::removeAllBlockObservers(*model);
    model->setValueForKey(1, "volume");
    model->setValueForKey("x", "name");
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(model->observationCount(), 0u);
    EXPECT_FALSE(HXBlockObservation::blockObservationInfo(*model).has_value());
    HXBlockObservation::removeAllBlockObservers(*model);
}

TEST(HXBlockObservationTest, ATaskMayRemoveItsOwnObserver)
{
    auto model = std::make_shared<Model>();
    int calls = 0;
    HXBlockObservation::addObserverForKeyPath(model, "volume", "once", [&](NSObject* object, const nlohmann::json&) {
        ++calls;
        HXBlockObservation::removeObserverForKeyPath(*object, "volume", "once");
    });
    model->setValueForKey(1, "volume");
    model->setValueForKey(2, "volume");
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(HXBlockObservation::blockObservationInfo(*model).has_value());
}

TEST(HXBlockObservationTest, AnObserverKeepsNeitherTheModelNorItsThreadAlive)
{
    auto model = std::make_shared<Model>();
    std::weak_ptr<Model> weak = model;
    HXBlockObservation::addObserverForKeyPath(model, "volume", [](NSObject*, const nlohmann::json&) {});
    model.reset();
    EXPECT_TRUE(weak.expired());
}

// Halves on the way in; can go back unless told otherwise.
class Halver : public NSValueTransformer {
public:
    explicit Halver(bool reversible) : mReversible(reversible) {}
    bool allowsReverseTransformation() const override { return mReversible; }
    nlohmann::json transformedValue(const nlohmann::json& value) const override { return value.get<int>() / 2; }
    nlohmann::json reverseTransformedValue(const nlohmann::json& value) const override
    {
        return value.get<int>() * 2;
    }

private:
    bool mReversible;
};

TEST(HXBindingsTest, PropagatesThroughTheReverseTransformation)
{
    auto model = std::make_shared<Model>();
    auto slider = std::make_shared<NSObject>();
    slider->bind("value", model, "volume", NSBindingOptions{std::make_shared<Halver>(true), nullptr});
    HXBindings::propagateValue(*slider, 21, "value");
    EXPECT_EQ(model->volume, 42);

    // A transformer found by name, when the option holds none.
    NSValueTransformer::setValueTransformer(std::make_shared<Halver>(true), "TestHalver");
    slider->bind("value", model, "volume", NSBindingOptions{nullptr, "TestHalver"});
    HXBindings::propagateValue(*slider, 5, "value");
    EXPECT_EQ(model->volume, 10);
    NSValueTransformer::setValueTransformer(nullptr, "TestHalver");

    // A binding with no options sets the value as it is; an unknown binding nothing.
    slider->bind("value", model, "volume", std::nullopt);
    HXBindings::propagateValue(*slider, 7, "value");
    EXPECT_EQ(model->volume, 7);
    HXBindings::propagateValue(*slider, 9, "other");
    EXPECT_EQ(model->volume, 7);
}

TEST(HXBindingsTest, ATransformerThatCannotGoBackSetsTheRawValueWithAWarning)
{
    NSLogTestingCapture log;
    auto model = std::make_shared<Model>();
    auto slider = std::make_shared<NSObject>();
    slider->bind("value", model, "volume", NSBindingOptions{std::make_shared<Halver>(false), nullptr});
    HXBindings::propagateValue(*slider, 3, "value");
    EXPECT_EQ(model->volume, 3);
    EXPECT_EQ(log.messages(),
              (std::vector<std::string>{"WARNING: binding \"value\" has value transformer, but it doesn't allow reverse "
                                        "transformations in -[NSObject(HXBindings) propagateValue:forBinding:]"}));
}

TEST(HXBindingsTest, AMissingObservedObjectOrKeyPathIsAnError)
{
    NSLogTestingCapture log;
    auto slider = std::make_shared<NSObject>();
    slider->bind("value", nullptr, "volume", std::nullopt);
    HXBindings::propagateValue(*slider, 3, "value");
    auto model = std::make_shared<Model>();
    slider->bind("value", model, "", std::nullopt);
    HXBindings::propagateValue(*slider, 3, "value");
    EXPECT_EQ(model->volume, 0);
    EXPECT_EQ(log.messages(),
              (std::vector<std::string>{
                  "ERROR: NSObservedObjectKey was nil for binding \"value\" in -[NSObject(HXBindings) "
                  "propagateValue:forBinding:]",
                  "ERROR: NSObservedKeyPathKey was nil for binding \"value\" in -[NSObject(HXBindings) "
                  "propagateValue:forBinding:]"}));
}

} // namespace
