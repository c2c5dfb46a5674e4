#include "platform/objc/ObjCClass.h"

#include <map>
#include <shared_mutex>

namespace {

// One lock for every class record: classes change rarely (registration,
// categories, exchanges) and are read on every dispatch.
std::shared_mutex& RuntimeLock()
{
    static auto* const sLock = new std::shared_mutex();
    return *sLock;
}

std::map<std::string, ObjCClass*>& Classes()
{
    static auto* const sClasses = new std::map<std::string, ObjCClass*>();
    return *sClasses;
}

std::shared_ptr<ObjCMethod> FindIn(const std::vector<std::shared_ptr<ObjCMethod>>& list, const SEL& selector)
{
    for (const auto& method : list)
        if (method->selector == selector)
            return method;
    return nullptr;
}

} // namespace

ObjCClass* ObjCClass::Register(const std::string& name, ObjCClass* superclass)
{
    if (superclass == nullptr && name != "NSObject")
        superclass = Root();
    std::unique_lock lock(RuntimeLock());
    auto& classes = Classes();
    auto it = classes.find(name);
    if (it != classes.end())
        return it->second;
    auto* cls = new ObjCClass(name, superclass);
    classes.emplace(name, cls);
    return cls;
}

ObjCClass* ObjCClass::Named(const std::string& name)
{
    std::shared_lock lock(RuntimeLock());
    auto it = Classes().find(name);
    return it == Classes().end() ? nullptr : it->second;
}

ObjCClass* ObjCClass::Root()
{
    static ObjCClass* const sRoot = Register("NSObject", nullptr);
    return sRoot;
}

bool ObjCClass::isSubclassOf(const ObjCClass* other) const
{
    for (const ObjCClass* cls = this; cls != nullptr; cls = cls->mSuperclass)
        if (cls == other)
            return true;
    return false;
}

bool ObjCClass::addMethod(const SEL& selector, int argumentCount, IMP implementation)
{
    std::unique_lock lock(RuntimeLock());
    if (FindIn(mMethods, selector))
        return false;
    mMethods.push_back(std::make_shared<ObjCMethod>(ObjCMethod{selector, argumentCount, std::move(implementation)}));
    return true;
}

bool ObjCClass::addClassMethod(const SEL& selector, int argumentCount, IMP implementation)
{
    std::unique_lock lock(RuntimeLock());
    if (FindIn(mClassMethods, selector))
        return false;
    mClassMethods.push_back(
        std::make_shared<ObjCMethod>(ObjCMethod{selector, argumentCount, std::move(implementation)}));
    return true;
}

std::shared_ptr<ObjCMethod> ObjCClass::instanceMethod(const SEL& selector) const
{
    std::shared_lock lock(RuntimeLock());
    for (const ObjCClass* cls = this; cls != nullptr; cls = cls->mSuperclass)
        if (auto method = FindIn(cls->mMethods, selector))
            return method;
    return nullptr;
}

std::shared_ptr<ObjCMethod> ObjCClass::classMethod(const SEL& selector) const
{
    std::shared_lock lock(RuntimeLock());
    for (const ObjCClass* cls = this; cls != nullptr; cls = cls->mSuperclass)
        if (auto method = FindIn(cls->mClassMethods, selector))
            return method;
    return nullptr;
}

std::vector<std::shared_ptr<ObjCMethod>> ObjCClass::methodList() const
{
    std::shared_lock lock(RuntimeLock());
    return mMethods;
}

std::vector<std::shared_ptr<ObjCMethod>> ObjCClass::classMethodList() const
{
    std::shared_lock lock(RuntimeLock());
    return mClassMethods;
}

void ObjCClass::ExchangeImplementations(const std::shared_ptr<ObjCMethod>& a, const std::shared_ptr<ObjCMethod>& b)
{
    if (!a || !b || a == b)
        return;
    std::unique_lock lock(RuntimeLock());
    std::swap(a->implementation, b->implementation);
}

IMP ObjCClass::ImplementationOf(const ObjCMethod& method)
{
    std::shared_lock lock(RuntimeLock());
    return method.implementation;
}

void ObjCClass::addKey(const std::string& key, Getter getter, Setter setter)
{
    std::unique_lock lock(RuntimeLock());
    mKeys.push_back({key, std::move(getter), std::move(setter), {}});
}

void ObjCClass::addRelation(const std::string& key, RelationGetter getter)
{
    std::unique_lock lock(RuntimeLock());
    mKeys.push_back({key, {}, {}, std::move(getter)});
}

const ObjCClass::Key* ObjCClass::findKey(const std::string& key) const
{
    for (const ObjCClass* cls = this; cls != nullptr; cls = cls->mSuperclass)
        for (const auto& entry : cls->mKeys)
            if (entry.name == key)
                return &entry;
    return nullptr;
}

ObjCClass::Getter ObjCClass::getterForKey(const std::string& key) const
{
    std::shared_lock lock(RuntimeLock());
    const Key* entry = findKey(key);
    return entry != nullptr ? entry->getter : Getter{};
}

ObjCClass::Setter ObjCClass::setterForKey(const std::string& key) const
{
    std::shared_lock lock(RuntimeLock());
    const Key* entry = findKey(key);
    return entry != nullptr ? entry->setter : Setter{};
}

ObjCClass::RelationGetter ObjCClass::relationForKey(const std::string& key) const
{
    std::shared_lock lock(RuntimeLock());
    const Key* entry = findKey(key);
    return entry != nullptr ? entry->relation : RelationGetter{};
}

void ObjCClass::setKeyPathsForValuesAffecting(const std::string& key, std::vector<std::string> keyPaths)
{
    std::unique_lock lock(RuntimeLock());
    for (auto& entry : mAffecting)
        if (entry.first == key) {
            entry.second = std::move(keyPaths);
            return;
        }
    mAffecting.emplace_back(key, std::move(keyPaths));
}

std::vector<std::string> ObjCClass::keyPathsForValuesAffecting(const std::string& key) const
{
    std::shared_lock lock(RuntimeLock());
    for (const ObjCClass* cls = this; cls != nullptr; cls = cls->mSuperclass)
        for (const auto& entry : cls->mAffecting)
            if (entry.first == key)
                return entry.second;
    return {};
}
