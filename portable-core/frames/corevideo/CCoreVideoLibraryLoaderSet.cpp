#include "portable-core/frames/corevideo/CCoreVideoLibraryLoaderSet.h"

#include "portable-core/base/NoxResult.h"
#include "portable-core/frames/corevideo/CCoreVideoLibrary.h"
#include "portable-core/logging/RelayLogging.h"
#include "portable-core/objects/SafeNew.h"
#include "portable-core/objects/TRegisteredConstructor.h"
#include "portable-core/objects/TRegisteredDynCast.h"

namespace {

const TRegisteredConstructor<CCoreVideoLibraryLoaderSet, const CRelayLoggerPtr&> sConstructor;
const TRegisteredDynCast<CCoreVideoLibraryLoaderSet> sDynCast;

constexpr const char* kLoadOrigin =
    "virtual CAbstractFrameLibraryPtr CCoreVideoLibraryLoaderSet::AttemptToLoadNewLibrary(const CAbstractFrameType "
    "&, const CAbstractFrameSubtype &)";

bool IsCoreVideoRequest(const CAbstractFrameType& type, const CAbstractFrameSubtype& subtype)
{
    if (type != kFrameTypeCoreVideo)
        return false;
    const int number = subtype;
    return number == 0 || number == 1 || number == 12 || number == 13 || number == 14;
}

}  // namespace

CCoreVideoLibraryLoaderSet::CCoreVideoLibraryLoaderSet(const CRelayLoggerPtr& logger)
    : CAbstractLibraryLoaderSet(logger)
{
}

CCoreVideoLibraryLoaderSet::~CCoreVideoLibraryLoaderSet() = default;

CAbstractFrameLibraryPtr CCoreVideoLibraryLoaderSet::AttemptToLoadNewLibrary(const CAbstractFrameType& type,
                                                                            const CAbstractFrameSubtype& subtype)
{
    if (!IsCoreVideoRequest(type, subtype))
        return CAbstractLibraryLoaderSet::AttemptToLoadNewLibrary(type, subtype);
    CCountedPtr<CCoreVideoLibrary> library;
    const int32_t hr = SafeNew(library, GetLogger());
    if (hr != 0)
        RelayLoggerPrintf(GetLogger(), kLoadOrigin, 4, "Error %d (%s) evaluating SafeNew(GetLogger()) at line 900.",
                          hr, NoxGetResultName(hr));
    return library;
}
