/*
 * Sends each library request to the Metal, CUDA or common loader by frame type, and registers the
 * class for construction and casting through static objects.
 */
#include "portable-core/frames/interop/CInteropLibraryLoaderSet.h"

#include "portable-core/objects/TRegisteredConstructor.h"
#include "portable-core/objects/TRegisteredDynCast.h"

namespace {

const TRegisteredConstructor<CInteropLibraryLoaderSet, const CRelayLoggerPtr&> sConstructor;
const TRegisteredDynCast<CInteropLibraryLoaderSet> sDynCast;
const TRegisteredDynCast<CAbstractLibraryLoaderSet> sBaseDynCast;

}  // namespace

// The common base is virtual, so this constructor initialises it and the base calls in both
// branches are skipped.
CInteropLibraryLoaderSet::CInteropLibraryLoaderSet(const CRelayLoggerPtr& logger)
    : CAbstractLibraryLoaderSet(logger), CMetalLibraryLoaderSet(logger), CCudaLibraryLoaderSet(logger)
{
}

CInteropLibraryLoaderSet::~CInteropLibraryLoaderSet() = default;

CAbstractFrameLibraryPtr CInteropLibraryLoaderSet::AttemptToLoadNewLibrary(const CAbstractFrameType& type,
                                                                          const CAbstractFrameSubtype& subtype)
{
    if (type == kFrameTypeCoreVideo || type == kFrameTypeMetal)
        return CMetalLibraryLoaderSet::AttemptToLoadNewLibrary(type, subtype);
    const int number = subtype;
    // Other CUDA subtypes, such as 7, fall through to the common loader.
    if (type == kFrameTypeCuda && (number == 0 || number == 1 || number == 9))
        return CCudaLibraryLoaderSet::AttemptToLoadNewLibrary(type, subtype);
    return CAbstractLibraryLoaderSet::AttemptToLoadNewLibrary(type, subtype);
}
