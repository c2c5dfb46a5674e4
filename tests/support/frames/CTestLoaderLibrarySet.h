#pragma once

#include <atomic>

#include "portable-core/frames/core/CAbstractFrameLibrarySet.h"

// A library that serves one frame type (any subtype but 0).
class CTestFrameLibrary : public CAbstractFrameLibrary {
public:
    explicit CTestFrameLibrary(CAbstractFrameType type, const char* name = "TestLibrary");

    bool SupportsFrameType(const CAbstractFrameType& type, const CAbstractFrameSubtype& subtype) override;

private:
    CAbstractFrameType mType;
};

// A library set that loads a CTestFrameLibrary for any type but 0 and
// kFrameTypeInvalid, counting its loads.
class CTestLoaderLibrarySet : public CAbstractFrameLibrarySet {
public:
    CAbstractFrameLibraryPtr AttemptToLoadNewLibrary(const CAbstractFrameType& type,
                                                     const CAbstractFrameSubtype& subtype) override;

    std::atomic<int> mLoads{0};
};
