#pragma once

#include "portable-core/frames/corevideo/CCoreVideoLibraryLoaderSet.h"

// A loader set that makes the Metal library for Metal frames (subtypes Any,
// Default, MetalIOSurface, MetalCoreVideo and MetalShared), the CoreVideo
// library as the set it derives from does, and hands the rest on.
class CMetalLibraryLoaderSet : public CCoreVideoLibraryLoaderSet {
public:
    explicit CMetalLibraryLoaderSet(const CRelayLoggerPtr& logger);
    ~CMetalLibraryLoaderSet() override;

    CAbstractFrameLibraryPtr AttemptToLoadNewLibrary(const CAbstractFrameType& type,
                                                     const CAbstractFrameSubtype& subtype) override;
};

using CMetalLibraryLoaderSetPtr = CCountedPtr<CMetalLibraryLoaderSet>;
