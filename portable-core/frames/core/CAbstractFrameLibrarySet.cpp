/*
 * Holds an ordered list of frame libraries and picks the one that serves a given type and subtype.
 * Lookups walk the list from the front, so the order of adding decides between libraries that
 * serve the same type. FindOrLoadLibrary searches first and turns to the virtual
 * AttemptToLoadNewLibrary only when nothing fits. The public operations take the mutex themselves,
 * while FindLibraryForTypeLocked relies on its caller holding it.
 */
#include "portable-core/frames/core/CAbstractFrameLibrarySet.h"

#include "portable-core/objects/TRegisteredDynCast.h"

#include "portable-core/frames/core/InitRecursiveMutex.h"
#include "portable-core/frames/core/StAnyMutex.h"

CAbstractFrameLibrarySet::CAbstractFrameLibrarySet()
{
    // The mutex must be recursive: library and loader overrides are called while it is held and
    // may call back into the set on the same thread.
    InitRecursiveMutex(mMutex);
}

CAbstractFrameLibrarySet::~CAbstractFrameLibrarySet()
{
    // The list gives up its references while the mutex still exists; left to the member
    // destructors, this would happen after the mutex is destroyed.
    mLibraries.Free();
    pthread_mutex_destroy(&mMutex);
}

CAbstractFrameLibraryPtr CAbstractFrameLibrarySet::GetLibrary(int index)
{
    StAnyMutex lock(mMutex);
    if (index < 0 || index >= mLibraries.GetCount())
        return nullptr;
    // The counted pointer is copied before the lock is released, so the caller's library survives
    // a removal by another thread.
    return mLibraries[index];
}

bool CAbstractFrameLibrarySet::AddLibrary(const CAbstractFrameLibraryPtr& library)
{
    if (!library)
        return false;
    StAnyMutex lock(mMutex);
    for (int i = 0; i < mLibraries.GetCount(); ++i)
        if (mLibraries[i] == library)
            return true;
    // Append answers 0 on success.
    return mLibraries.Append(library) == 0;
}

bool CAbstractFrameLibrarySet::RemoveLibrary(const CAbstractFrameLibraryPtr& library)
{
    StAnyMutex lock(mMutex);
    for (int i = 0; i < mLibraries.GetCount(); ++i) {
        if (mLibraries[i] == library) {
            // Only the list's reference goes, so callers still holding the library keep it alive.
            // Later entries move down: removing B from A, B, C puts C at index 1, and indexes
            // obtained earlier from IndexOfLibrary no longer hold.
            mLibraries.RemoveAt(i);
            return true;
        }
    }
    return false;
}

int CAbstractFrameLibrarySet::IndexOfLibrary(const CAbstractFrameLibraryPtr& library)
{
    StAnyMutex lock(mMutex);
    for (int i = 0; i < mLibraries.GetCount(); ++i)
        if (mLibraries[i] == library)
            return i;
    return -1;
}

CAbstractFrameLibraryPtr CAbstractFrameLibrarySet::FindLibraryForTypeLocked(const CAbstractFrameType& type,
                                                                            const CAbstractFrameSubtype& subtype)
{
    for (int i = 0; i < mLibraries.GetCount(); ++i)
        if (mLibraries[i] && mLibraries[i]->SupportsFrameType(type, subtype))
            return mLibraries[i];
    return nullptr;
}

CAbstractFrameLibraryPtr CAbstractFrameLibrarySet::FindLibraryForType(const CAbstractFrameType& type,
                                                                      const CAbstractFrameSubtype& subtype)
{
    StAnyMutex lock(mMutex);
    return FindLibraryForTypeLocked(type, subtype);
}

CAbstractFrameLibraryPtr CAbstractFrameLibrarySet::FindOrLoadLibrary(const CAbstractFrameType& type,
                                                                     const CAbstractFrameSubtype& subtype)
{
    StAnyMutex lock(mMutex);
    if (CAbstractFrameLibraryPtr found = FindLibraryForTypeLocked(type, subtype))
        return found;
    CAbstractFrameLibraryPtr loaded = AttemptToLoadNewLibrary(type, subtype);
    // A failed load leaves no trace in the list, so the next request for the same type tries to
    // load again.
    if (loaded)
        mLibraries.Append(loaded);
    return loaded;
}

void CAbstractFrameLibrarySet::Print(CLogText& text)
{
    text.Append("[");
    // PrintFields is virtual, so a derived set can add its own fields inside the same brackets.
    PrintFields(text);
    text.Append("]");
}

CAbstractFrameLibraryPtr CAbstractFrameLibrarySet::AttemptToLoadNewLibrary(const CAbstractFrameType&,
                                                                           const CAbstractFrameSubtype&)
{
    return nullptr;
}

void CAbstractFrameLibrarySet::PrintFields(CLogText& text)
{
    StAnyMutex lock(mMutex);
    bool first = true;
    for (int i = 0; i < mLibraries.GetCount(); ++i) {
        if (!mLibraries[i])
            continue;
        // The printed number is the real list index, even after skipped null entries. The
        // separator depends on what was printed, not on i: a null entry 0 followed by a library
        // gives "1:[...]" without a leading blank.
        text.AppendFormat(16, "%s%d:", first ? "" : " ", i);
        first = false;
        mLibraries[i]->Print(text);
    }
}

int CAbstractFrameLibrarySet::GetLibraryCount()
{
    StAnyMutex lock(mMutex);
    // The count can change once the lock is released, so a loop that pairs it with GetLibrary must
    // accept null.
    return mLibraries.GetCount();
}

namespace {

// Cross-module registrations of the class.
const TRegisteredDynCast<CAbstractFrameLibrarySet> sRegisteredDynCast;

}  // namespace
