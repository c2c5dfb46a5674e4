#pragma once

#include "portable-core/frames/core/CAbstractFrameLibrarySet.h"
#include "portable-core/logging/CRelayLogger.h"

// A library set that loads the CPU memory-buffer library the first time its
// frame type is asked for. Other backends derive and load their own
// libraries, handing every other request down to this one.
class CAbstractLibraryLoaderSet : public CAbstractFrameLibrarySet {
public:
    // The logger may be null.
    explicit CAbstractLibraryLoaderSet(const CRelayLoggerPtr& logger);
    ~CAbstractLibraryLoaderSet() override;

    // MemoryBuffer with subtype 0, 1 or 2 gives a new CMemoryBufferLibrary;
    // anything else is logged and answered with null.
    CAbstractFrameLibraryPtr AttemptToLoadNewLibrary(const CAbstractFrameType& type,
                                                     const CAbstractFrameSubtype& subtype) override;

    const CRelayLoggerPtr& GetLogger() const { return mLogger; }

private:
    CRelayLoggerPtr mLogger;
};

using CAbstractLibraryLoaderSetPtr = CCountedPtr<CAbstractLibraryLoaderSet>;
