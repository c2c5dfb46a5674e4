#pragma once

#include "portable-core/frames/core/CAbstractAdapterID.h"
#include "portable-core/objects/CCountedObject.h"
#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/objects/TBarebonesLazyArray.h"
#include "portable-core/threads/CNoxThreadMutex.h"

// A thread-safe list of adapter IDs. Membership is by object, never by
// IsSameAdapter. Every operation holds the set's recursive mutex, so an
// entry's Print or AppendName may use the set again.
class CAbstractAdapterIDSet : public CCountedObject {
public:
    CAbstractAdapterIDSet();
    explicit CAbstractAdapterIDSet(int unused);
    ~CAbstractAdapterIDSet() override;

    // Null for an index outside the list.
    virtual CCountedPtr<CAbstractAdapterID> GetAdapterID(int index);
    // The first entry whose name is non-empty and equal to name; null when none.
    virtual CCountedPtr<CAbstractAdapterID> FindAdapterIDByName(const CLogText& name);
    // False for null or when the list cannot grow; true when added or already
    // in the set.
    virtual bool AddAdapterID(const CCountedPtr<CAbstractAdapterID>& adapterID);
    // False when the object is not in the set.
    virtual bool RemoveAdapterID(const CCountedPtr<CAbstractAdapterID>& adapterID);
    // The index of the object, or -1.
    virtual int IndexOfAdapterID(const CCountedPtr<CAbstractAdapterID>& adapterID);
    // "[AdapterIDSet:<address>" then " <index>:" and each entry's Print, "]".
    virtual void Print(CLogText& text);

    int GetCount();

private:
    int IndexOfLocked(const CAbstractAdapterID* adapterID) const;

    CNoxThreadMutex mMutex{true};
    TBarebonesLazyArray<CCountedPtr<CAbstractAdapterID>> mAdapterIDs;
};
