/*
 * Applies property operations to the units a manager holds, either to all of them at once or to
 * one picked by object ID. The observer functions gather the units plus the timeshift information
 * object and run one operation on the matching property of each; KTAVObserverRegistration pairs
 * such an add with its remove through its own lifetime. The by-ID functions look the unit up
 * afresh on each call and forward to it, so nothing is cached between calls. The two key-value
 * pair functions skip the lookup and work on an object the caller already has.
 */
#include "engine/manager/KTAVPropertyAccess.h"

#include "engine/core/KTAVConstantsCommonObserver.h"
#include "engine/core/KVCMap.h"
#include "engine/manager/KTAVManager.h"
#include "engine/manager/KTAVTimeshiftInformation.h"
#include "engine/units/KTAVUnit.h"
#include "portable-core/base/KTAVAssertionFailed.h"

namespace {

// Constructing a std::string from a null pointer is undefined, so null becomes the empty name
// here. The by-ID functions pass that empty name on to the unit; only the observer walk gives it a
// meaning of its own.
std::string NameOf(const char* name)
{
    return name != nullptr ? std::string(name) : std::string();
}

// The first unit of the manager's snapshot with that object ID.
KTAVUnitPtr FindUnit(KTAVManager* manager, const std::string& objectID)
{
    // This check lets every by-ID function accept a null manager: they all see it as a unit that
    // was not found.
    if (manager == nullptr)
        return nullptr;
    for (const auto& unit : manager->GetAllUnits()) {
        if (unit && unit->GetObjectID() == objectID)
            return unit;
    }
    return nullptr;
}

// Calls operation at most once per object, with the property stored under the name. Objects
// without a property map, without that name or with a null entry are passed over silently, so a
// caller cannot tell from here how many objects were reached.
template <class Operation>
void ForEachObservedProperty(KTAVManager* manager, const char* propertyName, Operation operation)
{
    if (manager == nullptr)
        return;
    std::string name = NameOf(propertyName);
    // The substitution happens here, in the part adding and removing share, so an observer added
    // under a null name is also found when removed under an empty one.
    if (name.empty())
        name = kKTAVPropCommonObserver;
    std::vector<std::shared_ptr<KTAVObject>> objects;
    for (const auto& unit : manager->GetAllUnits())
        objects.push_back(unit);
    // The timeshift information is not among the units, so it is appended by hand. It may be null,
    // like a unit entry; the loop below skips both.
    objects.push_back(manager->GetTimeshiftInformation());
    for (const auto& object : objects) {
        if (!object || object->GetPropertyMap() == nullptr)
            continue;
        auto it = object->GetPropertyMap()->find(name);
        if (it != object->GetPropertyMap()->end() && it->second != nullptr)
            operation(it->second);
    }
}

} // namespace

// Reaches only the objects the manager holds at the time of the call. A unit that joins later
// needs another call to be observed.
void AddObserverToAllObjects(KTAVManager* manager, KVObserver* observer, const char* propertyName)
{
    const KVOItem item = KVOItem::FromPointer(observer);
    ForEachObservedProperty(manager, propertyName, [&item](KVCProperty* property) { property->AddObserver(item); });
}

void RemoveObserverFromAllObjects(KTAVManager* manager, KVObserver* observer, const char* propertyName)
{
    // A new item is built from the same pointer instead of keeping the one used for adding, so the
    // caller has to pass the identical observer pointer to both functions.
    const KVOItem item = KVOItem::FromPointer(observer);
    ForEachObservedProperty(manager, propertyName,
                            [&item](KVCProperty* property) { property->RemoveObserver(item); });
}

// Manager and observer are kept as plain pointers and used again in the destructor, so both must
// outlive this object. The names are copied, so the caller's vector need not. An empty string in
// the list registers on the common observer property.
KTAVObserverRegistration::KTAVObserverRegistration(KTAVManager* manager, KVObserver* observer,
                                                   std::vector<std::string> names)
    : mManager(manager),
      mObserver(observer),
      mNames(std::move(names))
{
    for (const auto& name : mNames)
        AddObserverToAllObjects(mManager, mObserver, name.c_str());
}

KTAVObserverRegistration::~KTAVObserverRegistration()
{
    for (const auto& name : mNames)
        RemoveObserverFromAllObjects(mManager, mObserver, name.c_str());
}

// An empty list can mean a null manager, an unknown ID, a unit without a property map or one with
// no properties.
std::vector<KTAVPropertyDescription> GetObjectPropertyList(KTAVManager* manager, const std::string& objectID)
{
    std::vector<KTAVPropertyDescription> list;
    KTAVUnitPtr unit = FindUnit(manager, objectID);
    if (!unit || unit->GetPropertyMap() == nullptr)
        return list;
    for (const auto& [name, property] : *unit->GetPropertyMap()) {
        // Only the exact read-only access value sets the flag; any other access value is listed as
        // not read-only.
        if (property != nullptr)
            list.push_back({name, property->GetType(), property->GetAccess() == KVCPropertyAccessReadOnly});
    }
    return list;
}

// False is also the answer for an unknown unit, so it does not prove that the property can be
// written. HasObjectProperty tells whether unit and property exist.
bool IsObjectPropertyReadOnly(KTAVManager* manager, const std::string& objectID, const char* name)
{
    KTAVUnitPtr unit = FindUnit(manager, objectID);
    return unit && unit->IsPropertyReadOnly(NameOf(name));
}

bool HasObjectProperty(KTAVManager* manager, const std::string& objectID, const char* name)
{
    KTAVUnitPtr unit = FindUnit(manager, objectID);
    return unit && unit->HasProperty(NameOf(name));
}

// The final false, here and in the setters that follow, asks for no forced notification. An
// unknown ID is dropped without a report, as the function returns nothing.
void SetObjectIntProperty(KTAVManager* manager, const std::string& objectID, const char* name, int64_t value)
{
    if (KTAVUnitPtr unit = FindUnit(manager, objectID))
        unit->SetIntProperty(NameOf(name), value, false);
}

void SetObjectDoubleProperty(KTAVManager* manager, const std::string& objectID, const char* name, double value)
{
    if (KTAVUnitPtr unit = FindUnit(manager, objectID))
        unit->SetDoubleProperty(NameOf(name), value, false);
}

void SetObjectStringProperty(KTAVManager* manager, const std::string& objectID, const char* name,
                             const std::string& value)
{
    if (KTAVUnitPtr unit = FindUnit(manager, objectID))
        unit->SetStringProperty(NameOf(name), value, false);
}

void SetObjectJsonProperty(KTAVManager* manager, const std::string& objectID, const char* name,
                           const std::string& value)
{
    if (KTAVUnitPtr unit = FindUnit(manager, objectID))
        unit->SetJsonProperty(NameOf(name), value, false);
}

void SetObjectSizeProperty(KTAVManager* manager, const std::string& objectID, const char* name,
                           const KTCSizeInteger& value)
{
    if (KTAVUnitPtr unit = FindUnit(manager, objectID))
        unit->SetSizeProperty(NameOf(name), value, false);
}

void SetObjectBoolProperty(KTAVManager* manager, const std::string& objectID, const char* name, bool value)
{
    if (KTAVUnitPtr unit = FindUnit(manager, objectID))
        unit->SetBoolProperty(NameOf(name), value, false);
}

// A stored 0 and a missing unit give the same result, and the same holds for the default values of
// the other getters. Callers that must tell them apart ask HasObjectProperty first.
int64_t GetObjectIntProperty(KTAVManager* manager, const std::string& objectID, const char* name)
{
    KTAVUnitPtr unit = FindUnit(manager, objectID);
    return unit ? unit->GetIntProperty(NameOf(name)) : 0;
}

double GetObjectDoubleProperty(KTAVManager* manager, const std::string& objectID, const char* name)
{
    KTAVUnitPtr unit = FindUnit(manager, objectID);
    return unit ? unit->GetDoubleProperty(NameOf(name)) : 0.0;
}

std::string GetObjectStringProperty(KTAVManager* manager, const std::string& objectID, const char* name)
{
    KTAVUnitPtr unit = FindUnit(manager, objectID);
    return unit ? unit->GetStringProperty(NameOf(name)) : std::string();
}

std::string GetObjectJsonProperty(KTAVManager* manager, const std::string& objectID, const char* name)
{
    KTAVUnitPtr unit = FindUnit(manager, objectID);
    return unit ? unit->GetJsonProperty(NameOf(name)) : std::string();
}

KTCSizeInteger GetObjectSizeProperty(KTAVManager* manager, const std::string& objectID, const char* name)
{
    KTAVUnitPtr unit = FindUnit(manager, objectID);
    return unit ? unit->GetSizeProperty(NameOf(name)) : KTCSizeInteger();
}

bool GetObjectBoolProperty(KTAVManager* manager, const std::string& objectID, const char* name)
{
    KTAVUnitPtr unit = FindUnit(manager, objectID);
    return unit && unit->GetBoolProperty(NameOf(name));
}

void ExecuteObjectCommand(KTAVManager* manager, const std::string& objectID, const char* name)
{
    if (KTAVUnitPtr unit = FindUnit(manager, objectID))
        unit->ExecuteCommand(NameOf(name));
}

// The pair's type decides which member is read, so it must be set to match the filled member: with
// the double type only value.doubleValue counts, and whatever text or size hold is ignored. Ok
// means that the type was dispatched; what the object did with the value is not examined.
KTAVResult SetPropertyFromKVPair(const std::shared_ptr<KTAVObject>& object, const KTAVPropertyKVPair& pair)
{
    if (!object)
        return KTAVResult::ErrNotFound;
    switch (pair.type) {
    case KVCPropertyTypeInteger:
        object->SetIntProperty(pair.key, pair.value.intValue, false);
        break;
    case KVCPropertyTypeDouble:
        object->SetDoubleProperty(pair.key, pair.value.doubleValue, false);
        break;
    case KVCPropertyTypeString:
        object->SetStringProperty(pair.key, pair.text, false);
        break;
    // JSON travels in the same text member as a plain string; only the type sends it to the JSON
    // setter.
    case KVCPropertyTypeJSON:
        object->SetJsonProperty(pair.key, pair.text, false);
        break;
    case KVCPropertyTypeSize:
        object->SetSizeProperty(pair.key, pair.size, false);
        break;
    case KVCPropertyTypeBool:
        object->SetBoolProperty(pair.key, pair.value.boolValue, false);
        break;
    // Reached by a type outside the six cases. The object has not been touched at this point.
    default:
        KTAVAssertionFailed();
        return KTAVResult::ErrNotImplemented;
    }
    return KTAVResult::Ok;
}

// Type and key are inputs and must be set before the call. Only the member belonging to the type
// is overwritten; the others keep what they held, and on either error the whole pair stays as it
// was.
KTAVResult GetPropertyIntoKVPair(const std::shared_ptr<KTAVObject>& object, KTAVPropertyKVPair& pair)
{
    if (!object)
        return KTAVResult::ErrNotFound;
    switch (pair.type) {
    case KVCPropertyTypeInteger:
        pair.value.intValue = object->GetIntProperty(pair.key);
        break;
    case KVCPropertyTypeDouble:
        pair.value.doubleValue = object->GetDoubleProperty(pair.key);
        break;
    case KVCPropertyTypeString:
        pair.text = object->GetStringProperty(pair.key);
        break;
    case KVCPropertyTypeJSON:
        pair.text = object->GetJsonProperty(pair.key);
        break;
    case KVCPropertyTypeSize:
        pair.size = object->GetSizeProperty(pair.key);
        break;
    case KVCPropertyTypeBool:
        pair.value.boolValue = object->GetBoolProperty(pair.key);
        break;
    default:
        KTAVAssertionFailed();
        return KTAVResult::ErrNotImplemented;
    }
    return KTAVResult::Ok;
}
