#pragma once

// Property access across every engine object the engine manager holds:
// one observer on one property name of all of them at once, and by-ID reads,
// writes, commands and listings for callers that know an object only by its
// object ID. The units are taken as a snapshot of the manager's lists; the
// walk and the property calls run without the manager's lock.

#include "engine/core/KTAVObject.h"
#include "engine/core/KTAVPropertyKVPair.h"
#include "engine/core/KTAVResult.h"
#include "engine/core/KVObserver.h"
#include "portable-core/geometry/KTCSizeInteger.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class KTAVManager;

// One entry of a property listing.
struct KTAVPropertyDescription {
    std::string name;
    int32_t type = 0; // a KVCPropertyType
    bool readOnly = false;
};

// Registers (removes) a plain-pointer entry for observer on the property of
// that name of every unit and of the timeshift information object, where
// the object's class declares it. A null or empty name stands for "Common
// Observer". The observer must be removed with the same names before it is
// destroyed: plain entries do not follow its lifetime.
void AddObserverToAllObjects(KTAVManager* manager, KVObserver* observer, const char* propertyName);
void RemoveObserverFromAllObjects(KTAVManager* manager, KVObserver* observer, const char* propertyName);

// Holds the registrations of one observer on a set of names of every object
// and removes them when it goes, so the observer can be destroyed right
// after it without leaving plain entries behind.
class KTAVObserverRegistration {
public:
    KTAVObserverRegistration(KTAVManager* manager, KVObserver* observer, std::vector<std::string> names);
    ~KTAVObserverRegistration();
    KTAVObserverRegistration(const KTAVObserverRegistration&) = delete;
    KTAVObserverRegistration& operator=(const KTAVObserverRegistration&) = delete;

private:
    KTAVManager* const mManager;
    KVObserver* const mObserver;
    const std::vector<std::string> mNames;
};

// The first unit whose object ID equals objectID answers; with none, the
// setters and the command do nothing and the getters give false, zero or
// empty values.
std::vector<KTAVPropertyDescription> GetObjectPropertyList(KTAVManager* manager, const std::string& objectID);
bool IsObjectPropertyReadOnly(KTAVManager* manager, const std::string& objectID, const char* name);
bool HasObjectProperty(KTAVManager* manager, const std::string& objectID, const char* name);

void SetObjectIntProperty(KTAVManager* manager, const std::string& objectID, const char* name, int64_t value);
void SetObjectDoubleProperty(KTAVManager* manager, const std::string& objectID, const char* name, double value);
void SetObjectStringProperty(KTAVManager* manager, const std::string& objectID, const char* name,
                             const std::string& value);
void SetObjectJsonProperty(KTAVManager* manager, const std::string& objectID, const char* name,
                           const std::string& value);
void SetObjectSizeProperty(KTAVManager* manager, const std::string& objectID, const char* name,
                           const KTCSizeInteger& value);
void SetObjectBoolProperty(KTAVManager* manager, const std::string& objectID, const char* name, bool value);

int64_t GetObjectIntProperty(KTAVManager* manager, const std::string& objectID, const char* name);
double GetObjectDoubleProperty(KTAVManager* manager, const std::string& objectID, const char* name);
std::string GetObjectStringProperty(KTAVManager* manager, const std::string& objectID, const char* name);
std::string GetObjectJsonProperty(KTAVManager* manager, const std::string& objectID, const char* name);
KTCSizeInteger GetObjectSizeProperty(KTAVManager* manager, const std::string& objectID, const char* name);
bool GetObjectBoolProperty(KTAVManager* manager, const std::string& objectID, const char* name);

void ExecuteObjectCommand(KTAVManager* manager, const std::string& objectID, const char* name);

// Sets the property the pair names from the pair's value of its type (types
// 1 to 6), without forced notification. ErrNotFound for an empty object,
// ErrNotImplemented for any other type.
KTAVResult SetPropertyFromKVPair(const std::shared_ptr<KTAVObject>& object, const KTAVPropertyKVPair& pair);
// Reads the property the pair names into the pair's member for its type.
KTAVResult GetPropertyIntoKVPair(const std::shared_ptr<KTAVObject>& object, KTAVPropertyKVPair& pair);
