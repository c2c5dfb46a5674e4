/*
 * Gives objects properties that are read, set and observed by name. A KVCMap links each name to a
 * KVCProperty, which has a type, reaches the object's value and holds an observer list. A typed
 * setter packs the value into a KTAVPropertyKVPair and goes through SetValue, which compares,
 * stores and then notifies the property's own observers before those on the common list. Names or
 * types that the map cannot serve go to SetMissingProperty and GetMissingProperty. Observers are
 * called on the thread that made the change, outside the list's lock unless they are held by plain
 * pointer.
 */
#include "engine/core/KTAVObject.h"

#include "engine/core/KTAVConstantsProperties.h"
#include "engine/core/KVCMapBuilder.h"
#include "portable-core/base/KTAVAssertionFailed.h"
#include "portable-core/base/NoxUUID.h"

#include <cstring>
#include <iomanip>
#include <sstream>

namespace {

// Neither less nor greater, and a NaN on either side is always a change.
bool SameDouble(double a, double b)
{
    return a == b;
}

// Holds a property's observer lock for a scope, released even when an
// observer throws.
class PropertyLock {
public:
    explicit PropertyLock(KVCProperty* property)
        : mProperty(property)
    {
        mProperty->Lock();
    }
    ~PropertyLock() { mProperty->Unlock(); }
    PropertyLock(const PropertyLock&) = delete;
    PropertyLock& operator=(const PropertyLock&) = delete;

private:
    KVCProperty* mProperty;
};

} // namespace

// The ID is generated anew for each object and is what observers receive to identify the sender. A
// null propertyMap is allowed: lookups then find nothing, and gets and sets go to the
// missing-property methods.
KTAVObject::KTAVObject(const std::string& friendlyName, const KVCMap* propertyMap)
    : mFriendlyName(friendlyName),
      mObjectID(GenerateUUIDString()),
      mPropertyMap(propertyMap)
{
}

KTAVObject::~KTAVObject() = default;

void KTAVObject::UpdateObserver(const std::string&, KTAVPropertyKVPair, KVCProperty*) {}

const KVCMap* KTAVObject::GetPropertyList()
{
    // Built once, on the first call, and shared by all later callers; the language makes this
    // initialisation thread-safe. The object ID is given a null setter, the friendly name both
    // accessors.
    static const KVCMap* map = KVCMapBuilder<KTAVObject>(nullptr)
                                   .String(kKTAVPropObjectID, KVCPropertyAccessReadOnly, nullptr,
                                           &KTAVObject::GetObjectID)
                                   .String(kKTAVPropFriendlyName, KVCPropertyAccessReadWrite,
                                           &KTAVObject::SetFriendlyName, &KTAVObject::GetFriendlyName)
                                   .Build();
    return map;
}

// Objects constructed with the same map get the same KVCProperty here, and so share its observer
// list.
KVCProperty* KTAVObject::FindProperty(const std::string& name) const
{
    if (mPropertyMap == nullptr)
        return nullptr;
    auto it = mPropertyMap->find(name);
    return it == mPropertyMap->end() ? nullptr : it->second;
}

// An unknown name asserts and counts as read-only, so a caller that asks first will not try to set
// it.
bool KTAVObject::IsPropertyReadOnly(const std::string& name)
{
    KVCProperty* property = FindProperty(name);
    if (property == nullptr) {
        KTAVAssertionFailed();
        return true;
    }
    return property->IsReadOnly();
}

bool KTAVObject::HasProperty(const std::string& name)
{
    return FindProperty(name) != nullptr;
}

// The common path of the typed setters. load and store reach the object's value through the
// property, equal decides what counts as a change, and pair carries the same value to the
// observers. With a stored 5, setting 5 does nothing unless forceNotify is true; setting 6 stores
// it and notifies.
template <class Value, class Load, class Store, class Equal>
void KTAVObject::SetValue(const std::string& name, int32_t type, KTAVPropertyKVPair& pair, const Value& value,
                          bool forceNotify, Load load, Store store, Equal equal)
{
    KVCProperty* property = FindProperty(name);
    // There is no conversion between types: an integer set on a double property is handled like an
    // unknown name. The result is dropped, so the caller does not learn of a failure.
    if (property == nullptr || property->GetType() != type) {
        (void)SetMissingProperty(pair);
        return;
    }
    // A read-only property's setter stores nothing, but the set still
    // reaches its observers: that is how a class's helpers announce a value
    // it reports (the HDR detection tells "Video: Is HDR" this way).
    if (!forceNotify && equal(load(property), value))
        return;
    // Stored first, so an observer that reads the property back finds the setter's result. The
    // pair is not refreshed: if a setter were to limit 12 to 10, observers would still be handed
    // 12.
    store(property, value);
    NotifyPropertyObservers(property, pair);
}

void KTAVObject::SetIntProperty(const std::string& name, int64_t value, bool forceNotify)
{
    KTAVPropertyKVPair pair(KVCPropertyTypeInteger, name);
    pair.value.intValue = value;
    SetValue(
        name, KVCPropertyTypeInteger, pair, value, forceNotify,
        [this](KVCProperty* p) { return p->GetIntValue(this); },
        [this](KVCProperty* p, int64_t v) { p->SetIntValue(this, v); },
        [](int64_t a, int64_t b) { return a == b; });
}

int64_t KTAVObject::GetIntProperty(const std::string& name)
{
    KVCProperty* property = FindProperty(name);
    if (property != nullptr && property->GetType() == KVCPropertyTypeInteger)
        return property->GetIntValue(this);
    KTAVPropertyKVPair pair(KVCPropertyTypeInteger, name);
    return GetMissingProperty(pair).Succeeded() ? pair.value.intValue : 0;
}

// Setting NaN stores and notifies on each call, since SameDouble never finds it equal.
void KTAVObject::SetDoubleProperty(const std::string& name, double value, bool forceNotify)
{
    KTAVPropertyKVPair pair(KVCPropertyTypeDouble, name);
    pair.value.doubleValue = value;
    SetValue(
        name, KVCPropertyTypeDouble, pair, value, forceNotify,
        [this](KVCProperty* p) { return p->GetDoubleValue(this); },
        [this](KVCProperty* p, double v) { p->SetDoubleValue(this, v); }, SameDouble);
}

double KTAVObject::GetDoubleProperty(const std::string& name)
{
    KVCProperty* property = FindProperty(name);
    if (property != nullptr && property->GetType() == KVCPropertyTypeDouble)
        return property->GetDoubleValue(this);
    KTAVPropertyKVPair pair(KVCPropertyTypeDouble, name);
    return GetMissingProperty(pair).Succeeded() ? pair.value.doubleValue : 0.0;
}

void KTAVObject::SetStringProperty(const std::string& name, const std::string& value, bool forceNotify)
{
    KTAVPropertyKVPair pair(KVCPropertyTypeString, name);
    pair.text = value;
    SetValue(
        name, KVCPropertyTypeString, pair, value, forceNotify,
        [this](KVCProperty* p) { return p->GetStringValue(this); },
        [this](KVCProperty* p, const std::string& v) { p->SetStringValue(this, v); },
        [](const std::string& a, const std::string& b) { return a == b; });
}

std::string KTAVObject::GetStringProperty(const std::string& name)
{
    KVCProperty* property = FindProperty(name);
    if (property != nullptr && property->GetType() == KVCPropertyTypeString)
        return property->GetStringValue(this);
    KTAVPropertyKVPair pair(KVCPropertyTypeString, name);
    return GetMissingProperty(pair).Succeeded() ? pair.text : std::string();
}

// Compared as text, not by meaning: {"a":1} and {"a": 1} differ by a blank and so count as a
// change.
void KTAVObject::SetJsonProperty(const std::string& name, const std::string& value, bool forceNotify)
{
    KTAVPropertyKVPair pair(KVCPropertyTypeJSON, name);
    pair.text = value;
    SetValue(
        name, KVCPropertyTypeJSON, pair, value, forceNotify,
        [this](KVCProperty* p) { return p->GetJsonValue(this); },
        [this](KVCProperty* p, const std::string& v) { p->SetJsonValue(this, v); },
        [](const std::string& a, const std::string& b) { return a == b; });
}

std::string KTAVObject::GetJsonProperty(const std::string& name)
{
    KVCProperty* property = FindProperty(name);
    if (property != nullptr && property->GetType() == KVCPropertyTypeJSON)
        return property->GetJsonValue(this);
    KTAVPropertyKVPair pair(KVCPropertyTypeJSON, name);
    return GetMissingProperty(pair).Succeeded() ? pair.text : std::string();
}

void KTAVObject::SetSizeProperty(const std::string& name, const KTCSizeInteger& value, bool forceNotify)
{
    KTAVPropertyKVPair pair(KVCPropertyTypeSize, name);
    pair.size = value;
    SetValue(
        name, KVCPropertyTypeSize, pair, value, forceNotify,
        [this](KVCProperty* p) { return p->GetSizeValue(this); },
        [this](KVCProperty* p, const KTCSizeInteger& v) { p->SetSizeValue(this, v); },
        [](const KTCSizeInteger& a, const KTCSizeInteger& b) {
            return a.width == b.width && a.height == b.height;
        });
}

KTCSizeInteger KTAVObject::GetSizeProperty(const std::string& name)
{
    KVCProperty* property = FindProperty(name);
    if (property != nullptr && property->GetType() == KVCPropertyTypeSize)
        return property->GetSizeValue(this);
    KTAVPropertyKVPair pair(KVCPropertyTypeSize, name);
    return GetMissingProperty(pair).Succeeded() ? pair.size : KTCSizeInteger();
}

void KTAVObject::SetBoolProperty(const std::string& name, bool value, bool forceNotify)
{
    KTAVPropertyKVPair pair(KVCPropertyTypeBool, name);
    pair.value.boolValue = value;
    SetValue(
        name, KVCPropertyTypeBool, pair, value, forceNotify,
        [this](KVCProperty* p) { return p->GetBoolValue(this); },
        [this](KVCProperty* p, bool v) { p->SetBoolValue(this, v); }, [](bool a, bool b) { return a == b; });
}

bool KTAVObject::GetBoolProperty(const std::string& name)
{
    KVCProperty* property = FindProperty(name);
    if (property != nullptr && property->GetType() == KVCPropertyTypeBool)
        return property->GetBoolValue(this);
    KTAVPropertyKVPair pair(KVCPropertyTypeBool, name);
    return GetMissingProperty(pair).Succeeded() ? pair.value.boolValue : false;
}

void KTAVObject::SetDataProperty(const std::string& name, const std::vector<uint8_t>& value, bool forceNotify)
{
    KTAVPropertyKVPair pair(KVCPropertyTypeData, name);
    pair.data = value;
    SetValue(
        name, KVCPropertyTypeData, pair, value, forceNotify,
        [this](KVCProperty* p) { return p->GetDataValue(this); },
        [this](KVCProperty* p, const std::vector<uint8_t>& v) { p->SetDataValue(this, v); },
        [](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) { return a == b; });
}

std::vector<uint8_t> KTAVObject::GetDataProperty(const std::string& name)
{
    KVCProperty* property = FindProperty(name);
    if (property != nullptr && property->GetType() == KVCPropertyTypeData)
        return property->GetDataValue(this);
    KTAVPropertyKVPair pair(KVCPropertyTypeData, name);
    return GetMissingProperty(pair).Succeeded() ? pair.data : std::vector<uint8_t>();
}

// A command is a bool property set to true. Forcing skips the comparison, so the setter and the
// observers are called again even when the property already reads true.
void KTAVObject::ExecuteCommand(const std::string& name)
{
    SetBoolProperty(name, true, true);
}

// Refuses every pair, so a set of a name the map does not hold has no effect.
KTAVResult KTAVObject::SetMissingProperty(const KTAVPropertyKVPair&)
{
    return KTAVResult(KTAVResult::ErrNotFound);
}

KTAVResult KTAVObject::GetMissingProperty(KTAVPropertyKVPair&)
{
    return KTAVResult(KTAVResult::ErrNotFound);
}

// An empty name subscribes to the common list, which is notified after the changed property's own
// list. A name not in the map is ignored without a sign to the caller.
void KTAVObject::AddPropertyObserver(const KVOItem& item, const std::string& name)
{
    KVCProperty* property = FindProperty(name.empty() ? kKTAVPropCommonObserver : name);
    if (property != nullptr)
        property->AddObserver(item);
}

// Must be given the name used when adding: the lookup goes to that one list, and an entry on
// another stays.
void KTAVObject::RemovePropertyObserver(const KVOItem& item, const std::string& name)
{
    KVCProperty* property = FindProperty(name.empty() ? kKTAVPropCommonObserver : name);
    if (property != nullptr)
        property->RemoveObserver(item);
}

// Counts the property's own list; observers on the common list are left out.
bool KTAVObject::HasPropertyObservers(const std::string& name)
{
    KVCProperty* property = FindProperty(name);
    return property != nullptr && property->GetObserverCount() > 0;
}

// listProperty owns the list being walked, changed is the property whose value was set; they
// differ when the common list is served.
void KTAVObject::NotifyList(KVCProperty* listProperty, KVCProperty* changed, const KTAVPropertyKVPair& pair)
{
    // The entries are walked from the list's shared snapshot, outside its
    // lock: an observer may set properties, add or remove observers, or wait
    // for another thread that does, without holding up the list.
    uint64_t version = 0;
    // The version belongs to this snapshot and later tells whether the list has changed. Observers
    // added during the walk are not in the snapshot and first hear of the next change.
    const std::shared_ptr<const KVOSnapshot> snapshot = listProperty->GetObserverSnapshot(&version);
    for (const KVOItem& item : *snapshot) {
        // An entry removed since the snapshot (by an observer called before
        // it, or by another thread) is not called.
        if (listProperty->GetObserverListVersion() != version) {
            // This lock covers the lookup and ends with the block, before the observer is called.
            PropertyLock lock(listProperty);
            if (!listProperty->IsListed(item))
                continue;
        }
        // The shared pointer keeps the observer alive for the call. An expired one, with no other
        // pointer in the entry, is passed over.
        if (std::shared_ptr<KVObserver> observer = item.weakObserver.lock()) {
            observer->UpdateObserver(mObjectID, pair, changed);
        } else if (item.observer != nullptr) {
            // A plain pointer keeps nothing alive: it is called under the
            // lock, so that a removal on another thread (which its owner makes
            // before the observer goes) waits for the call, or is seen here.
            PropertyLock lock(listProperty);
            // Checked again under the lock, as a removal may have slipped in since the first
            // check.
            if (listProperty->GetObserverListVersion() == version || listProperty->IsListed(item))
                item.observer->UpdateObserver(mObjectID, pair);
        } else if (item.strongObserver) {
            item.strongObserver->UpdateObserver(mObjectID, pair);
        }
    }
}

// An observer registered both on the property and on the common list is called twice, first for
// the property.
void KTAVObject::NotifyPropertyObservers(KVCProperty* property, const KTAVPropertyKVPair& pair)
{
    if (property == nullptr)
        return;
    NotifyList(property, property, pair);
    KVCProperty* common = FindProperty(kKTAVPropCommonObserver);
    if (common == nullptr || common->GetType() != KVCPropertyTypeObserver)
        return;
    NotifyList(common, property, pair);
}

// Announces a value without storing or comparing it; pair.key picks the property and an unlisted
// key is dropped.
void KTAVObject::NotifyPropertyChanged(const KTAVPropertyKVPair& pair)
{
    KVCProperty* property = FindProperty(pair.key);
    if (property != nullptr)
        NotifyPropertyObservers(property, pair);
}

namespace {

void AppendValue(std::ostringstream& out, KVCProperty* property, KTAVObject* object)
{
    switch (property->GetType()) {
    case KVCPropertyTypeInteger:
        out << property->GetIntValue(object);
        break;
    case KVCPropertyTypeDouble:
        // Default stream precision keeps six significant digits: 59.94006 appears as 59.9401.
        out << property->GetDoubleValue(object);
        break;
    case KVCPropertyTypeString:
        out << property->GetStringValue(object);
        break;
    case KVCPropertyTypeJSON:
        out << property->GetJsonValue(object);
        break;
    case KVCPropertyTypeSize:
        out << property->GetSizeValue(object).ToString();
        break;
    case KVCPropertyTypeBool:
        out << (property->GetBoolValue(object) ? "true" : "false");
        break;
    case KVCPropertyTypeData:
        out << "Data(" << property->GetDataValue(object).size() << ")";
        break;
    case KVCPropertyTypeObserver:
        out << property->GetObserverCount() << " item(s)";
        break;
    default:
        KTAVAssertionFailed();
        break;
    }
}

} // namespace

// Each line is the prefix, four blanks, the name padded to 36 columns, the type to 9, a blank and
// the value. A longer name is not cut but pushes the rest right. Without an object the values are
// left out; without a map only the two rules remain.
std::string KTAVObject::DumpProperties(const KVCMap* map, KTAVObject* object, const std::string& prefix)
{
    const std::string rule(60, '-');
    std::ostringstream out;
    out << prefix << rule;
    if (map != nullptr) {
        for (const auto& [name, property] : *map) {
            out << "\n" << prefix << "    " << std::left << std::setw(36) << name << std::setw(9)
                << KVCPropertyTypeName(property->GetType()) << " ";
            if (object == nullptr)
                continue;
            // A value that cannot be read leaves its line without one.
            std::ostringstream value;
            // The value is built in its own stream and appended once complete, so a getter that
            // throws leaves no partial text.
            try {
                AppendValue(value, property, object);
                out << value.str();
            } catch (...) {
            }
        }
    }
    out << "\n" << prefix << rule;
    return out.str();
}
