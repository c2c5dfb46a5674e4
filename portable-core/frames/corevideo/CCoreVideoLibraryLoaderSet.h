#pragma once

#include "portable-core/frames/conversion/CAbstractLibraryLoaderSet.h"

// A loader set that makes the CoreVideo library for CoreVideo frames
// (subtypes Any, Default, the two OpenGL ones and CVIOSurface) and hands
// every other request to the set it derives from.
class CCoreVideoLibraryLoaderSet : public virtual CAbstractLibraryLoaderSet {
public:
    explicit CCoreVideoLibraryLoaderSet(const CRelayLoggerPtr& logger);
    ~CCoreVideoLibraryLoaderSet() override;

    // A failed construction is logged at level 4 and answered with null;
    // such a request does not go on to the base.
    CAbstractFrameLibraryPtr AttemptToLoadNewLibrary(const CAbstractFrameType& type,
                                                     const CAbstractFrameSubtype& subtype) override;
};

using CCoreVideoLibraryLoaderSetPtr = CCountedPtr<CCoreVideoLibraryLoaderSet>;
