#pragma once

#include "engine/core/KVCPropertyType.h"
#include "engine/core/KVOItem.h"
#include "portable-core/geometry/KTCSizeInteger.h"
#include "portable-core/threads/CNoxThreadMutex.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class KTAVObject;

// One named property of a class, shared by every instance of the class and of
// the classes that inherit it; its observer list is shared the same way.
// The value slots of the base class do nothing (assertion report, zero or
// empty result); each typed property overrides the two slots of its type.
class KVCProperty {
public:
    // Both flags give read-write, readable alone read-only, writable alone
    // write-only; neither is reported and gives read-write.
    KVCProperty(const std::string& name, int32_t type, bool writable, bool readable);
    virtual ~KVCProperty();

    KVCProperty(const KVCProperty&) = delete;
    KVCProperty& operator=(const KVCProperty&) = delete;

    virtual void SetIntValue(KTAVObject* object, int64_t value);
    virtual int64_t GetIntValue(KTAVObject* object);
    virtual void SetDoubleValue(KTAVObject* object, double value);
    virtual double GetDoubleValue(KTAVObject* object);
    virtual void SetStringValue(KTAVObject* object, const std::string& value);
    virtual std::string GetStringValue(KTAVObject* object);
    virtual void SetJsonValue(KTAVObject* object, const std::string& value);
    virtual std::string GetJsonValue(KTAVObject* object);
    virtual void SetSizeValue(KTAVObject* object, const KTCSizeInteger& value);
    virtual KTCSizeInteger GetSizeValue(KTAVObject* object);
    virtual void SetBoolValue(KTAVObject* object, bool value);
    virtual bool GetBoolValue(KTAVObject* object);
    virtual void SetDataValue(KTAVObject* object, const std::vector<uint8_t>& value);
    virtual std::vector<uint8_t> GetDataValue(KTAVObject* object);

    // An entry equal to a listed one is not added again; removal takes out
    // every equal entry.
    virtual void AddObserver(const KVOItem& item);
    virtual void RemoveObserver(const KVOItem& item);

    // The mutex (recursive) guards the observer list; hold it around
    // GetObservers. The list handed out may be changed in place.
    virtual void Lock();
    virtual void Unlock();
    virtual KVOList& GetObservers();

    // The entries as they are now, for a notification to walk without the
    // lock; with the version of the list they were taken at. The snapshot is
    // shared and rebuilt only after the list changed, so a steady list costs
    // no allocation.
    std::shared_ptr<const KVOSnapshot> GetObserverSnapshot(uint64_t* version);

    const std::string& GetName() const { return mName; }
    int32_t GetType() const { return mType; }
    int32_t GetAccess() const { return mAccess; }
    bool IsReadOnly() const { return mAccess == KVCPropertyAccessReadOnly; }
    bool IsWriteOnly() const { return mAccess == KVCPropertyAccessWriteOnly; }

    // Counts every change of the observer list (and every hand-out of it for
    // changing); may be read without the mutex.
    uint64_t GetObserverListVersion() const { return mObserverListVersion.load(std::memory_order_acquire); }
    // Whether this very entry is still listed; call under the mutex.
    bool IsListed(const KVOItem& item) const;
    // Entries listed, taken under the mutex.
    size_t GetObserverCount();

private:
    std::string mName;
    int32_t mType;
    int32_t mAccess;
    void ListChanged(std::shared_ptr<const KVOSnapshot>& retired);

    KVOList mObservers;
    CNoxThreadMutex mMutex{true};
    std::atomic<uint64_t> mObserverListVersion{0};
    // Under mMutex: the snapshot of mObservers, null when it must be rebuilt.
    std::shared_ptr<const KVOSnapshot> mSnapshot;
};
