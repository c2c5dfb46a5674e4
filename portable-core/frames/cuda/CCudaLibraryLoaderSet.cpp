#include "portable-core/frames/cuda/CCudaLibraryLoaderSet.h"

#include "portable-core/base/NoxResult.h"
#include "portable-core/frames/cuda/CCudaLibrary.h"
#include "portable-core/logging/RelayLogging.h"
#include "portable-core/objects/SafeNew.h"
#include "portable-core/objects/TRegisteredConstructor.h"
#include "portable-core/objects/TRegisteredDynCast.h"

namespace {

const TRegisteredConstructor<CCudaLibraryLoaderSet, const CRelayLoggerPtr&> sConstructor;
const TRegisteredDynCast<CCudaLibraryLoaderSet> sDynCast;

constexpr const char* kLoadOrigin =
    "virtual CAbstractFrameLibraryPtr CCudaLibraryLoaderSet::AttemptToLoadNewLibrary(const CAbstractFrameType &, "
    "const CAbstractFrameSubtype &)";

bool IsCudaRequest(const CAbstractFrameType& type, const CAbstractFrameSubtype& subtype)
{
    if (type != kFrameTypeCuda)
        return false;
    const int number = subtype;
    return number == 0 || number == 1 || number == 7 || number == 8 || number == 9;
}

}  // namespace

CCudaLibraryLoaderSet::CCudaLibraryLoaderSet(const CRelayLoggerPtr& logger) : CAbstractLibraryLoaderSet(logger) {}

CCudaLibraryLoaderSet::~CCudaLibraryLoaderSet() = default;

CAbstractFrameLibraryPtr CCudaLibraryLoaderSet::AttemptToLoadNewLibrary(const CAbstractFrameType& type,
                                                                       const CAbstractFrameSubtype& subtype)
{
    if (!IsCudaRequest(type, subtype))
        return CAbstractLibraryLoaderSet::AttemptToLoadNewLibrary(type, subtype);
    CCountedPtr<CCudaLibrary> library;
    const int32_t hr = SafeNew(library, GetLogger());
    if (hr != 0)
        RelayLoggerPrintf(GetLogger(), kLoadOrigin, 4, "Error %d (%s) evaluating SafeNew(GetLogger()) at line 1857.",
                          hr, NoxGetResultName(hr));
    return library;
}
