#pragma once

#include "engine/core/KTAVPropertyKVPair.h"
#include "engine/core/KTAVResult.h"
#include "engine/core/KVCMap.h"
#include "engine/core/KVObserver.h"
#include "engine/core/KVOItem.h"
#include "portable-core/geometry/KTCSizeInteger.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The base of every engine object: a generated identity, a friendly name,
// by-name access to the properties of its class, observer registration and
// change notification. Engine objects are owned by std::shared_ptr.
//
// By-name access fails silently: a name the class does not declare, or a
// value of the wrong type, makes a set do nothing and a get give the zero or
// empty value. A set through a read-only property stores nothing, yet its
// observers hear the new value when it differs from the current one, or
// always with forceNotify. Observers hear changes synchronously on the thread
// that made them.
class KTAVObject : public KVObserver, public std::enable_shared_from_this<KTAVObject> {
public:
    // The map is the class's own (from its static map function); units pass
    // none for their pins, which then have no properties.
    KTAVObject(const std::string& friendlyName, const KVCMap* propertyMap);
    ~KTAVObject() override;

    KTAVObject(const KTAVObject&) = delete;
    KTAVObject& operator=(const KTAVObject&) = delete;

    using KVObserver::UpdateObserver;
    // Does nothing; classes that observe other objects override it.
    void UpdateObserver(const std::string& key, KTAVPropertyKVPair pair, KVCProperty* property) override;

    // True for read-only properties, and (with an assertion report) for a
    // name the class does not declare.
    virtual bool IsPropertyReadOnly(const std::string& name);
    virtual bool HasProperty(const std::string& name);

    // A set stores and notifies only when the value differs from the current
    // one, or always with forceNotify; a NaN always counts as a change.
    virtual void SetIntProperty(const std::string& name, int64_t value, bool forceNotify = false);
    virtual int64_t GetIntProperty(const std::string& name);
    virtual void SetDoubleProperty(const std::string& name, double value, bool forceNotify = false);
    virtual double GetDoubleProperty(const std::string& name);
    virtual void SetStringProperty(const std::string& name, const std::string& value, bool forceNotify = false);
    virtual std::string GetStringProperty(const std::string& name);
    virtual void SetJsonProperty(const std::string& name, const std::string& value, bool forceNotify = false);
    virtual std::string GetJsonProperty(const std::string& name);
    virtual void SetSizeProperty(const std::string& name, const KTCSizeInteger& value, bool forceNotify = false);
    virtual KTCSizeInteger GetSizeProperty(const std::string& name);
    virtual void SetBoolProperty(const std::string& name, bool value, bool forceNotify = false);
    virtual bool GetBoolProperty(const std::string& name);
    virtual void SetDataProperty(const std::string& name, const std::vector<uint8_t>& value,
                                 bool forceNotify = false);
    virtual std::vector<uint8_t> GetDataProperty(const std::string& name);

    // Runs a command: sets the bool property to true, forced, so every call
    // runs it.
    virtual void ExecuteCommand(const std::string& name);

    // Hooks for names the map does not hold; both answer ErrNotFound here.
    virtual KTAVResult SetMissingProperty(const KTAVPropertyKVPair& pair);
    virtual KTAVResult GetMissingProperty(KTAVPropertyKVPair& pair);

    // An empty name stands for "Common Observer". Registrations belong to the
    // class's property, so they cover every object of the class and of the
    // classes that inherit it; the key of a notification tells them apart.
    virtual void AddPropertyObserver(const KVOItem& item, const std::string& name);
    virtual void RemovePropertyObserver(const KVOItem& item, const std::string& name);
    virtual bool HasPropertyObservers(const std::string& name);

    std::string GetObjectID() const { return mObjectID; }
    std::string GetFriendlyName() const { return mFriendlyName; }
    void SetFriendlyName(const std::string& name) { mFriendlyName = name; }

    // "Object ID" (read-only) and "Friendly Name" (read-write).
    static const KVCMap* GetPropertyList();
    const KVCMap* GetPropertyMap() const { return mPropertyMap; }

    // Tells the property's observers, then those of "Common Observer", of a
    // change of this object. Observers are called from a snapshot of the list,
    // without its lock (plain-pointer entries excepted): one may add or remove
    // itself (or another) while being called; a removed entry is not called
    // afterwards, an added one from the next change on.
    void NotifyPropertyObservers(KVCProperty* property, const KTAVPropertyKVPair& pair);
    // For changes made inside the class: notifies when the map holds the key.
    void NotifyPropertyChanged(const KTAVPropertyKVPair& pair);

    // The text table of a map's properties, with their values on object when
    // one is given; each line starts with prefix.
    static std::string DumpProperties(const KVCMap* map, KTAVObject* object, const std::string& prefix);

private:
    KVCProperty* FindProperty(const std::string& name) const;
    // The typed set of every setter: type check, compare, store, notify.
    template <class Value, class Load, class Store, class Equal>
    void SetValue(const std::string& name, int32_t type, KTAVPropertyKVPair& pair, const Value& value,
                  bool forceNotify, Load load, Store store, Equal equal);
    void NotifyList(KVCProperty* listProperty, KVCProperty* changed, const KTAVPropertyKVPair& pair);

    std::string mFriendlyName;
    const std::string mObjectID;
    const KVCMap* mPropertyMap;
};

using KTAVObjectPtr = std::shared_ptr<KTAVObject>;
