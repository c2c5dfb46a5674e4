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
    std::shared_ptr<const KVOSnapshot> snapshot;
    {
        CNoxThreadMutexLocker locker(mMutex);
        dropped.swap(mObservers);
        snapshot.swap(mSnapshot);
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
    // Dropped after the lock, like removed entries.
    std::shared_ptr<const KVOSnapshot> retired;
    CNoxThreadMutexLocker locker(mMutex);
    for (const KVOItem& listed : mObservers) {
        if (item.Matches(listed))
            return;
    }
    mObservers.push_back(item);
    ListChanged(retired);
}

void KVCProperty::RemoveObserver(const KVOItem& item)
{
    // Removed entries are destroyed outside the lock: dropping the last strong
    // reference may run an observer's destructor, which may touch this list.
    KVOList removed;
    std::shared_ptr<const KVOSnapshot> retired;
    try {
        CNoxThreadMutexLocker locker(mMutex);
        for (auto it = mObservers.begin(); it != mObservers.end();) {
            auto next = std::next(it);
            if (item.Matches(*it))
                removed.splice(removed.end(), mObservers, it);
            it = next;
        }
        if (!removed.empty())
            ListChanged(retired);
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
    // The caller may change the list in place, under the lock it holds; the
    // snapshot goes like the entries it removes would.
    std::shared_ptr<const KVOSnapshot> retired;
    ListChanged(retired);
    return mObservers;
}

void KVCProperty::ListChanged(std::shared_ptr<const KVOSnapshot>& retired)
{
    // The old snapshot stays valid for the notifications walking it; the
    // next one takes a new snapshot. Whoever drops the last reference to the
    // old one may end a strongly held observer, so it is handed to the
    // caller to drop after the lock.
    mObserverListVersion.fetch_add(1, std::memory_order_acq_rel);
    if (mSnapshot)
        retired = std::move(mSnapshot);
}

std::shared_ptr<const KVOSnapshot> KVCProperty::GetObserverSnapshot(uint64_t* version)
{
    CNoxThreadMutexLocker locker(mMutex);
    if (!mSnapshot)
        mSnapshot = std::make_shared<const KVOSnapshot>(mObservers.begin(), mObservers.end());
    *version = mObserverListVersion.load(std::memory_order_relaxed);
    return mSnapshot;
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
