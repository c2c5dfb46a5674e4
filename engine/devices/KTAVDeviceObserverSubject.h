#pragma once

#include "engine/manager/KTAVDeviceObserverSubjectInterface.h"
#include "engine/units/KTAVUnit.h"

#include <string>
#include <vector>

// The base of the device observer subjects: a unit without pins that turns
// its platform's device notifications into forced notifications of two
// read-only bool properties, "Device Observer Change (internal)" for the
// engine's device-change handler and "Device Observer Change" for the
// application. Both always read false: observers take true from the
// notification. Observers are held by plain pointer and must remove
// themselves before they go. Only concrete subjects are made.
class KTAVDeviceObserverSubject : public KTAVUnit, public KTAVDeviceObserverSubjectInterface {
public:
    // A null map selects the plain unit map, which lacks both properties.
    KTAVDeviceObserverSubject(const std::string& name, const KVCMap* properties);
    ~KTAVDeviceObserverSubject() override;

    // ErrNotFound when the map lacks the chosen property; Ok otherwise (a
    // second registration of the same observer changes nothing).
    KTAVResult AddObserver(KVObserver* observer, bool internal) override;
    KTAVResult RemoveObserver(KVObserver* observer, bool internal) override;
    void SetType(int32_t type) override;
    // Tells every observer of the chosen property, and those of all
    // properties, a bool true; nobody when the map lacks the property.
    void NotifyObservers(bool internal) override;
    bool ProvidesSourceDescriptors() override;
    std::vector<KTAVSourceDescriptor> GetSourceDescriptors() override;
    // ErrNotImplemented; the flag stays.
    KTAVResult QueryFlag(bool& flag) override;

    // The getter of both change properties: false.
    bool DeviceObserverChange() const;

    // The unit map plus the two change properties and "Common Observer".
    static const KVCMap* GetPropertyList();

private:
    // The property's name when the map holds it, else empty.
    std::string ChangePropertyName(bool internal) const;
};
