#include "engine/core/KVCProperty.h"

#include "portable-core/base/KTAVAssertionFailed.h"
#include "portable-core/threads/CNoxThreadMutexLocker.h"

const char* KVCPropertyTypeName(int32_t type)
{
    static const char* const names[] = {"None", "Integer", "Double", "String", "JSON",
                                        "Size", "Bool",    "Data",   "Observer"};
    if (type < 0 || type > KVCPropertyTypeObserver) {
        KTAVAssertionFailed();
        return "";
    }
    return names[type];
}

namespace {

int32_t AccessFromFlags(bool writable, bool readable)
{
    if (writable && readable)
        return KVCPropertyAccessReadWrite;
    if (readable)
        return KVCPropertyAccessReadOnly;
    if (writable)
        return KVCPropertyAccessWriteOnly;
    KTAVAssertionFailed();
    return KVCPropertyAccessReadWrite;
}

} // namespace

KVCProperty::KVCProperty(const std::string& name, int32_t type, bool writable, bool readable)
    : mName(name),
      mType(type),
      mAccess(AccessFromFlags(writable, readable))
{
}

KVCProperty::~KVCProperty()
{
    KVOList dropped;
    {
        CNoxThreadMutexLocker locker(mMutex);
        dropped.swap(mObservers);
    }
}

void KVCProperty::SetIntValue(KTAVObject*, int64_t)
{
    KTAVAssertionFailed();
}

int64_t KVCProperty::GetIntValue(KTAVObject*)
{
    KTAVAssertionFailed();
    return 0;
}

void KVCProperty::SetDoubleValue(KTAVObject*, double)
{
    KTAVAssertionFailed();
}

double KVCProperty::GetDoubleValue(KTAVObject*)
{
    KTAVAssertionFailed();
    return 0.0;
}

void KVCProperty::SetStringValue(KTAVObject*, const std::string&)
{
    KTAVAssertionFailed();
}

std::string KVCProperty::GetStringValue(KTAVObject*)
{
    KTAVAssertionFailed();
    return std::string();
}

void KVCProperty::SetJsonValue(KTAVObject*, const std::string&)
{
    KTAVAssertionFailed();
}

std::string KVCProperty::GetJsonValue(KTAVObject*)
{
    KTAVAssertionFailed();
    return std::string();
}

void KVCProperty::SetSizeValue(KTAVObject*, const KTCSizeInteger&)
{
    KTAVAssertionFailed();
}

KTCSizeInteger KVCProperty::GetSizeValue(KTAVObject*)
{
    KTAVAssertionFailed();
    return KTCSizeInteger();
}

void KVCProperty::SetBoolValue(KTAVObject*, bool)
{
    KTAVAssertionFailed();
}

bool KVCProperty::GetBoolValue(KTAVObject*)
{
    KTAVAssertionFailed();
    return false;
}

void KVCProperty::SetDataValue(KTAVObject*, const std::vector<uint8_t>&)
{
    KTAVAssertionFailed();
}

std::vector<uint8_t> KVCProperty::GetDataValue(KTAVObject*)
{
    KTAVAssertionFailed();
    return std::vector<uint8_t>();
}

void KVCProperty::AddObserver(const KVOItem& item)
{
    CNoxThreadMutexLocker locker(mMutex);
    for (const KVOItem& listed : mObservers) {
        if (item.Matches(listed))
            return;
    }
    mObservers.push_back(item);
    ++mObserverListVersion;
}

void KVCProperty::RemoveObserver(const KVOItem& item)
{
    // Removed entries are destroyed outside the lock: dropping the last strong
    // reference may run an observer's destructor, which may touch this list.
    KVOList removed;
    try {
        CNoxThreadMutexLocker locker(mMutex);
        for (auto it = mObservers.begin(); it != mObservers.end();) {
            auto next = std::next(it);
            if (item.Matches(*it))
                removed.splice(removed.end(), mObservers, it);
            it = next;
        }
        if (!removed.empty())
            ++mObserverListVersion;
    } catch (...) {
        KTAVAssertionFailed();
    }
}

void KVCProperty::Lock()
{
    mMutex.Lock();
}

void KVCProperty::Unlock()
{
    mMutex.Unlock();
}

KVOList& KVCProperty::GetObservers()
{
    return mObservers;
}

bool KVCProperty::IsListed(const KVOItem& item) const
{
    for (const KVOItem& listed : mObservers) {
        if (item.IsSameEntry(listed))
            return true;
    }
    return false;
}

size_t KVCProperty::GetObserverCount()
{
    CNoxThreadMutexLocker locker(mMutex);
    return mObservers.size();
}
