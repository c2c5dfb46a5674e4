#pragma once

#include <pthread.h>

#include "portable-core/frames/core/CAbstractFrameLibrary.h"
#include "portable-core/frames/core/CAbstractFrameSubtype.h"
#include "portable-core/frames/core/CAbstractFrameType.h"
#include "portable-core/objects/CCountedObject.h"
#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/objects/TBarebonesLazyArray.h"
#include "portable-core/text/CLogText.h"

using CAbstractFrameLibraryPtr = CCountedPtr<CAbstractFrameLibrary>;

// The loaded frame libraries, in the order they were added, and which of
// them serves a frame type. The base loads nothing; a loader set overrides
// AttemptToLoadNewLibrary. Every operation holds the set's recursive mutex,
// a missing library's load included, so racing callers load it once.
class CAbstractFrameLibrarySet : public virtual CCountedObject {
public:
    CAbstractFrameLibrarySet();
    ~CAbstractFrameLibrarySet() override;
    CAbstractFrameLibrarySet(const CAbstractFrameLibrarySet&) = delete;
    CAbstractFrameLibrarySet& operator=(const CAbstractFrameLibrarySet&) = delete;

    // Null for an index outside the list.
    virtual CAbstractFrameLibraryPtr GetLibrary(int index);
    // False for null or when the list cannot grow; true when already listed.
    virtual bool AddLibrary(const CAbstractFrameLibraryPtr& library);
    // The later entries keep their order.
    virtual bool RemoveLibrary(const CAbstractFrameLibraryPtr& library);
    virtual int IndexOfLibrary(const CAbstractFrameLibraryPtr& library);
    // The first library in list order that supports the type.
    virtual CAbstractFrameLibraryPtr FindLibraryForType(const CAbstractFrameType& type,
                                                        const CAbstractFrameSubtype& subtype);
    // The search, else a library loaded and appended under the mutex.
    virtual CAbstractFrameLibraryPtr FindOrLoadLibrary(const CAbstractFrameType& type,
                                                       const CAbstractFrameSubtype& subtype);
    virtual void Print(CLogText& text);
    virtual CAbstractFrameLibraryPtr AttemptToLoadNewLibrary(const CAbstractFrameType& type,
                                                             const CAbstractFrameSubtype& subtype);
    // "0:[...] 1:[...]".
    virtual void PrintFields(CLogText& text);

    int GetLibraryCount();

private:
    CAbstractFrameLibraryPtr FindLibraryForTypeLocked(const CAbstractFrameType& type,
                                                      const CAbstractFrameSubtype& subtype);

    pthread_mutex_t mMutex;
    TBarebonesLazyArray<CAbstractFrameLibraryPtr> mLibraries;
};

using CAbstractFrameLibrarySetPtr = CCountedPtr<CAbstractFrameLibrarySet>;
