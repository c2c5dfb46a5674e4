/*
 * Carries device-change signals to observers through two bool properties whose value never
 * changes. AddObserver and RemoveObserver first look the chosen property up in this unit's map and
 * register under its name; NotifyObservers later forces a set of that property. The internal flag
 * picks the property in all three, so an observer must be removed with the same flag it was added
 * with.
 */
#include "engine/devices/KTAVDeviceObserverSubject.h"

#include "engine/core/KTAVConstantsCommonObserver.h"
#include "engine/core/KTAVConstantsProperties.h"
#include "engine/core/KVCMapBuilder.h"

KTAVDeviceObserverSubject::KTAVDeviceObserverSubject(const std::string& name, const KVCMap* properties)
    : KTAVUnit(name, properties, 0, 0)
{
}

KTAVDeviceObserverSubject::~KTAVDeviceObserverSubject() = default;

const KVCMap* KTAVDeviceObserverSubject::GetPropertyList()
{
    // Built on the first call and then shared by every subject. Both properties have a null setter
    // and the same getter.
    static const KVCMap* map =
        KVCMapBuilder<KTAVDeviceObserverSubject>(KTAVUnit::GetPropertyList())
            .Bool(kKTAVPropDeviceObserverChangeInternal, KVCPropertyAccessReadOnly, nullptr,
                  &KTAVDeviceObserverSubject::DeviceObserverChange)
            .Bool(kKTAVPropDeviceObserverChange, KVCPropertyAccessReadOnly, nullptr,
                  &KTAVDeviceObserverSubject::DeviceObserverChange)
            // Observers of all properties hear the changes too.
            .Observer(kKTAVPropCommonObserver)
            .Build();
    return map;
}

std::string KTAVDeviceObserverSubject::ChangePropertyName(bool internal) const
{
    const std::string& name = internal ? kKTAVPropDeviceObserverChangeInternal : kKTAVPropDeviceObserverChange;
    // This is the map the unit was constructed with, which need not be the one GetPropertyList
    // builds.
    const KVCMap* map = GetPropertyMap();
    if (map == nullptr)
        return std::string();
    // The entry must exist, be non-null and be of bool type; anything else counts as missing and
    // gives the empty name.
    auto it = map->find(name);
    return it != map->end() && it->second != nullptr && it->second->GetType() == KVCPropertyTypeBool ? name
                                                                                                      : std::string();
}

KTAVResult KTAVDeviceObserverSubject::AddObserver(KVObserver* observer, bool internal)
{
    const std::string name = ChangePropertyName(internal);
    if (name.empty())
        return KTAVResult::ErrNotFound;
    // The observer is wrapped from its bare pointer, and removal wraps the same pointer again to
    // find it.
    AddPropertyObserver(KVOItem::FromPointer(observer), name);
    return KTAVResult::Ok;
}

KTAVResult KTAVDeviceObserverSubject::RemoveObserver(KVObserver* observer, bool internal)
{
    const std::string name = ChangePropertyName(internal);
    if (name.empty())
        return KTAVResult::ErrNotFound;
    RemovePropertyObserver(KVOItem::FromPointer(observer), name);
    return KTAVResult::Ok;
}

void KTAVDeviceObserverSubject::SetType(int32_t type)
{
    mSubjectType = type;
}

// Pass the same internal flag the intended observers registered with; those of the other change
// property hear nothing from this call.
void KTAVDeviceObserverSubject::NotifyObservers(bool internal)
{
    // The property is read-only and keeps reading false; the forced set is
    // heard by its observers all the same.
    SetBoolProperty(internal ? kKTAVPropDeviceObserverChangeInternal : kKTAVPropDeviceObserverChange, true, true);
}

// Goes with the empty list below: a subject that offers sources has to override both.
bool KTAVDeviceObserverSubject::ProvidesSourceDescriptors()
{
    return false;
}

std::vector<KTAVSourceDescriptor> KTAVDeviceObserverSubject::GetSourceDescriptors()
{
    return {};
}

KTAVResult KTAVDeviceObserverSubject::QueryFlag(bool&)
{
    return KTAVResult::ErrNotImplemented;
}

bool KTAVDeviceObserverSubject::DeviceObserverChange() const
{
    return false;
}
