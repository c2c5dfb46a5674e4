#pragma once

#include "portable-core/frames/conversion/CAbstractLibraryLoaderSet.h"

// A loader set that makes the CUDA library for CUDA frames (subtypes Any,
// Default, the two Direct3D-aliased ones and CudaHostMapAliased) and hands
// every other request to the set it derives from. Nothing is remembered: a
// driver that fails to load is tried again on the next request.
class CCudaLibraryLoaderSet : public virtual CAbstractLibraryLoaderSet {
public:
    explicit CCudaLibraryLoaderSet(const CRelayLoggerPtr& logger);
    ~CCudaLibraryLoaderSet() override;

    CAbstractFrameLibraryPtr AttemptToLoadNewLibrary(const CAbstractFrameType& type,
                                                     const CAbstractFrameSubtype& subtype) override;
};

using CCudaLibraryLoaderSetPtr = CCountedPtr<CCudaLibraryLoaderSet>;
