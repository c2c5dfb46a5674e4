/*
 * Answers requests for Metal frames with a newly made CMetalLibrary and passes other requests to
 * the CoreVideo loader set it extends. IsMetalRequest makes that choice from type and subtype.
 */
#include "portable-core/frames/metal/CMetalLibraryLoaderSet.h"

#include "portable-core/base/NoxResult.h"
#include "portable-core/frames/metal/CMetalLibrary.h"
#include "portable-core/logging/RelayLogging.h"
#include "portable-core/objects/SafeNew.h"
#include "portable-core/objects/TRegisteredConstructor.h"
#include "portable-core/objects/TRegisteredDynCast.h"

namespace {

const TRegisteredConstructor<CMetalLibraryLoaderSet, const CRelayLoggerPtr&> sConstructor;
const TRegisteredDynCast<CMetalLibraryLoaderSet> sDynCast;

constexpr const char* kLoadOrigin =
    "virtual CAbstractFrameLibraryPtr CMetalLibraryLoaderSet::AttemptToLoadNewLibrary(const CAbstractFrameType &, "
    "const CAbstractFrameSubtype &)";

// Subtype Any is accepted here although CMetalLibrary::SupportsFrameType does not list it, so a
// request that leaves the subtype open still gets the Metal library.
bool IsMetalRequest(const CAbstractFrameType& type, const CAbstractFrameSubtype& subtype)
{
    if (type != kFrameTypeMetal)
        return false;
    const int number = subtype;
    return number == 0 || number == 1 || number == 18 || number == 19 || number == 20;
}

}  // namespace

CMetalLibraryLoaderSet::CMetalLibraryLoaderSet(const CRelayLoggerPtr& logger)
    : CAbstractLibraryLoaderSet(logger), CCoreVideoLibraryLoaderSet(logger)
{
}

CMetalLibraryLoaderSet::~CMetalLibraryLoaderSet() = default;

CAbstractFrameLibraryPtr CMetalLibraryLoaderSet::AttemptToLoadNewLibrary(const CAbstractFrameType& type,
                                                                        const CAbstractFrameSubtype& subtype)
{
    if (!IsMetalRequest(type, subtype))
        return CCoreVideoLibraryLoaderSet::AttemptToLoadNewLibrary(type, subtype);
    CCountedPtr<CMetalLibrary> library;
    const int32_t hr = SafeNew(library, GetLogger());
    // A failure is logged and returned as a null library. It does not fall back to the CoreVideo
    // set.
    if (hr != 0)
        RelayLoggerPrintf(GetLogger(), kLoadOrigin, 4, "Error %d (%s) evaluating SafeNew(GetLogger()) at line 474.",
                          hr, NoxGetResultName(hr));
    return library;
}
