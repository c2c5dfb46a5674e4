#pragma once

#include "portable-core/frames/core/CAbstractFrameLibrary.h"
#include "portable-core/objects/CCountedPtr.h"

// The CoreVideo backend's library. CoreVideo is linked into the program, so
// it loads nothing: it answers which frame types the backend serves.
class CCoreVideoLibrary : public CAbstractFrameLibrary {
public:
    // "<CoreVideoLibrary>", already loaded, no handle, not owned.
    explicit CCoreVideoLibrary(const CRelayLoggerPtr& logger);

    // Type 8 (CoreVideo) with subtype Default, CVOpenGLBuffer,
    // CVOpenGLTexture or CVIOSurface.
    bool SupportsFrameType(const CAbstractFrameType& type, const CAbstractFrameSubtype& subtype) override;
};

using CCoreVideoLibraryPtr = CCountedPtr<CCoreVideoLibrary>;
