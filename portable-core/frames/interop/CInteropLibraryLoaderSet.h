#pragma once

#include "portable-core/frames/cuda/CCudaLibraryLoaderSet.h"
#include "portable-core/frames/metal/CMetalLibraryLoaderSet.h"

// The loader set of the interop statics: one library list, mutex and logger
// that can load the CPU, CoreVideo, Metal and CUDA libraries. CoreVideo and
// Metal requests go to the Metal branch; CUDA ones with subtype Any, Default
// or CudaHostMapAliased to the CUDA branch; the rest to the base.
class CInteropLibraryLoaderSet : public CMetalLibraryLoaderSet, public CCudaLibraryLoaderSet {
public:
    explicit CInteropLibraryLoaderSet(const CRelayLoggerPtr& logger);
    ~CInteropLibraryLoaderSet() override;

    CAbstractFrameLibraryPtr AttemptToLoadNewLibrary(const CAbstractFrameType& type,
                                                     const CAbstractFrameSubtype& subtype) override;
};

using CInteropLibraryLoaderSetPtr = CCountedPtr<CInteropLibraryLoaderSet>;
