/*
 * Keeps a list of adapter IDs that threads can share: the operations take mMutex, and
 * IndexOfLocked relies on its caller holding it. IDs are returned as counted references, so one
 * that was handed out stays alive after it leaves the set. Membership goes by object address, not
 * by IsSameAdapter, so two equal CPU IDs can both be listed. An index is only a snapshot, since
 * another thread may change the list before it is used.
 */
#include "portable-core/frames/core/CAbstractAdapterIDSet.h"

#include "portable-core/objects/TRegisteredConstructor.h"
#include "portable-core/objects/TRegisteredDynCast.h"

#include "portable-core/threads/CNoxThreadMutexLocker.h"

CAbstractAdapterIDSet::CAbstractAdapterIDSet() = default;

CAbstractAdapterIDSet::CAbstractAdapterIDSet(int /*unused*/) {}

CAbstractAdapterIDSet::~CAbstractAdapterIDSet()
{
    // The locker goes out of scope at the end of this body, before the mutex member is destroyed.
    CNoxThreadMutexLocker locker(mMutex);
    mAdapterIDs.Free();
}

CCountedPtr<CAbstractAdapterID> CAbstractAdapterIDSet::GetAdapterID(int index)
{
    CNoxThreadMutexLocker locker(mMutex);
    // The range check and the read share one lock, so the list cannot shrink between them. Index 0
    // of an empty set gives null.
    if (index < 0 || index >= mAdapterIDs.GetCount())
        return nullptr;
    return mAdapterIDs[index];
}

CCountedPtr<CAbstractAdapterID> CAbstractAdapterIDSet::FindAdapterIDByName(const CLogText& name)
{
    CNoxThreadMutexLocker locker(mMutex);
    for (int i = 0; i < mAdapterIDs.GetCount(); ++i) {
        const CCountedPtr<CAbstractAdapterID>& entry = mAdapterIDs[i];
        if (!entry)
            continue;
        // A new text for each entry, because AppendName adds to what is already there. An entry
        // that reports no name is skipped, and when several share a name the first one wins.
        CLogText entryName;
        if (entry->AppendName(entryName) && entryName == name)
            return entry;
    }
    return nullptr;
}

bool CAbstractAdapterIDSet::AddAdapterID(const CCountedPtr<CAbstractAdapterID>& adapterID)
{
    if (!adapterID)
        return false;
    CNoxThreadMutexLocker locker(mMutex);
    // True means that the ID is in the set, not that it was just added: a second call with the
    // same pointer keeps the single entry. False is left for a null pointer or a failed append.
    if (IndexOfLocked(adapterID.get()) >= 0)
        return true;
    return mAdapterIDs.Append(adapterID) == 0;
}

bool CAbstractAdapterIDSet::RemoveAdapterID(const CCountedPtr<CAbstractAdapterID>& adapterID)
{
    CNoxThreadMutexLocker locker(mMutex);
    const int index = IndexOfLocked(adapterID.get());
    // A null pointer also ends here, because IndexOfLocked answers -1 for it.
    if (index < 0)
        return false;
    mAdapterIDs.RemoveAt(index);
    return true;
}

int CAbstractAdapterIDSet::IndexOfAdapterID(const CCountedPtr<CAbstractAdapterID>& adapterID)
{
    CNoxThreadMutexLocker locker(mMutex);
    return IndexOfLocked(adapterID.get());
}

void CAbstractAdapterIDSet::Print(CLogText& text)
{
    CNoxThreadMutexLocker locker(mMutex);
    text.AppendFormat(64, "[AdapterIDSet:%p", static_cast<const void*>(this));
    // The count is read afresh on each pass, so the loop stays in range if the list shrinks while
    // an entry prints.
    for (int i = 0; i < mAdapterIDs.GetCount(); ++i) {
        // A new reference: an entry's Print may change the set.
        const CCountedPtr<CAbstractAdapterID> entry = mAdapterIDs[i];
        if (!entry)
            continue;
        // Shows the position in the list, so the number matches what GetAdapterID takes even when
        // empty entries were skipped.
        text.AppendFormat(32, " %d:", i);
        entry->Print(text);
    }
    text.Append("]");
}

int CAbstractAdapterIDSet::GetCount()
{
    CNoxThreadMutexLocker locker(mMutex);
    return mAdapterIDs.GetCount();
}

int CAbstractAdapterIDSet::IndexOfLocked(const CAbstractAdapterID* adapterID) const
{
    // Without this test a null argument would match an empty entry and return its index.
    if (!adapterID)
        return -1;
    for (int i = 0; i < mAdapterIDs.GetCount(); ++i)
        if (mAdapterIDs[i].get() == adapterID)
            return i;
    return -1;
}

namespace {

// Cross-module registrations of the class.
const TRegisteredConstructor<CAbstractAdapterIDSet> sRegisteredConstructor;
const TRegisteredDynCast<CAbstractAdapterIDSet> sRegisteredDynCast;

}  // namespace
