#pragma once

#include "platform/objc/ObjCMethod.h"
#include "platform/objc/ObjCTypes.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// A class of the object runtime, registered once by name with its
// superclass. It keeps its own instance and class methods in registration
// order (a category appends to them), the keys that key-value coding reaches
// on its instances and the key paths each key depends on. Classes live for
// the whole process.
class ObjCClass {
public:
    using Getter = std::function<nlohmann::json(NSObject& self)>;
    using Setter = std::function<void(NSObject& self, const nlohmann::json& value)>;
    using RelationGetter = std::function<id(NSObject& self)>;

    // The class of that name, registered with the superclass on first call
    // (the root class "NSObject" when superclass is null). A later call with
    // the same name answers the first registration.
    static ObjCClass* Register(const std::string& name, ObjCClass* superclass);
    static ObjCClass* Named(const std::string& name);
    static ObjCClass* Root();

    const std::string& name() const { return mName; }
    ObjCClass* superclass() const { return mSuperclass; }
    bool isSubclassOf(const ObjCClass* other) const;

    // Appends a method; false when the class already has one of that selector.
    bool addMethod(const SEL& selector, int argumentCount, IMP implementation);
    bool addClassMethod(const SEL& selector, int argumentCount, IMP implementation);
    // Lookups through the superclasses; null when none defines the selector.
    std::shared_ptr<ObjCMethod> instanceMethod(const SEL& selector) const;
    std::shared_ptr<ObjCMethod> classMethod(const SEL& selector) const;
    // The class's own methods, in registration order.
    std::vector<std::shared_ptr<ObjCMethod>> methodList() const;
    std::vector<std::shared_ptr<ObjCMethod>> classMethodList() const;
    // Swaps the implementations of two methods.
    static void ExchangeImplementations(const std::shared_ptr<ObjCMethod>& a, const std::shared_ptr<ObjCMethod>& b);
    // The implementation of a method, read under the runtime's lock.
    static IMP ImplementationOf(const ObjCMethod& method);

    // A key of key-value coding: a value key with getter and (optional)
    // setter, or a to-one relation to another object, which key paths pass
    // through.
    void addKey(const std::string& key, Getter getter, Setter setter = {});
    void addRelation(const std::string& key, RelationGetter getter);
    Getter getterForKey(const std::string& key) const;
    Setter setterForKey(const std::string& key) const;
    RelationGetter relationForKey(const std::string& key) const;
    // keyPathsForValuesAffecting<Key>: a change of any of these keys is also
    // a change of key.
    void setKeyPathsForValuesAffecting(const std::string& key, std::vector<std::string> keyPaths);
    std::vector<std::string> keyPathsForValuesAffecting(const std::string& key) const;

private:
    ObjCClass(std::string name, ObjCClass* superclass) : mName(std::move(name)), mSuperclass(superclass) {}

    struct Key {
        std::string name;
        Getter getter;
        Setter setter;
        RelationGetter relation;
    };
    const Key* findKey(const std::string& key) const;

    const std::string mName;
    ObjCClass* const mSuperclass;
    std::vector<std::shared_ptr<ObjCMethod>> mMethods;
    std::vector<std::shared_ptr<ObjCMethod>> mClassMethods;
    std::vector<Key> mKeys;
    std::vector<std::pair<std::string, std::vector<std::string>>> mAffecting;
};
