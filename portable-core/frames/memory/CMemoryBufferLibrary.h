#pragma once

#include "portable-core/frames/core/CAbstractFrameLibrary.h"

// The CPU backend's library: loads nothing and serves frame type 2
// (MemoryBuffer) with the default and the slow-memory subtype.
class CMemoryBufferLibrary : public CAbstractFrameLibrary {
public:
    // The argument is not used.
    explicit CMemoryBufferLibrary(int unused);

    bool SupportsFrameType(const CAbstractFrameType& type, const CAbstractFrameSubtype& subtype) override;
};
