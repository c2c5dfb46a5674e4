#include "portable-core/frames/conversion/CAbstractLibraryLoaderSet.h"

#include "portable-core/base/NoxResult.h"
#include "portable-core/frames/memory/CMemoryBufferLibrary.h"
#include "portable-core/logging/RelayLogging.h"
#include "portable-core/objects/SafeNew.h"

namespace {

constexpr const char* kLoadOrigin =
    "virtual CAbstractFrameLibraryPtr CAbstractLibraryLoaderSet::AttemptToLoadNewLibrary(const CAbstractFrameType "
    "&, const CAbstractFrameSubtype &)";

} // namespace

CAbstractLibraryLoaderSet::CAbstractLibraryLoaderSet(const CRelayLoggerPtr& logger) : mLogger(logger) {}

CAbstractLibraryLoaderSet::~CAbstractLibraryLoaderSet()
{
    mLogger = nullptr;
}

CAbstractFrameLibraryPtr CAbstractLibraryLoaderSet::AttemptToLoadNewLibrary(const CAbstractFrameType& type,
                                                                           const CAbstractFrameSubtype& subtype)
{
    const int typeNumber = type;
    const int subtypeNumber = subtype;
    if (type == kFrameTypeMemoryBuffer && subtypeNumber >= 0 && subtypeNumber <= 2) {
        CCountedPtr<CMemoryBufferLibrary> library;
        const int32_t hr = SafeNew(library, 0);
        if (hr != 0) {
            RelayLoggerPrintf(mLogger, kLoadOrigin, 4, "Error %d (%s) evaluating SafeNew(0) at line 2588.", hr,
                              NoxGetResultName(hr));
            return nullptr;
        }
        return library;
    }
    RelayLoggerPrintf(mLogger, kLoadOrigin, 4, "Cannot load new frame library of type %s / %s (%d / %d).",
                      GetFrameTypeName(type), GetFrameSubtypeName(subtype), typeNumber, subtypeNumber);
    return nullptr;
}
