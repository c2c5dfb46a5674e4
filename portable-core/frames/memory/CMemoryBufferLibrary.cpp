/*
 * Describes the CPU backend as a frame library, which consists of a fixed name and a test of the
 * frame types it serves.
 */
#include "portable-core/frames/memory/CMemoryBufferLibrary.h"

#include "portable-core/objects/TRegisteredDynCast.h"

#include "portable-core/logging/RelayLogging.h"

CMemoryBufferLibrary::CMemoryBufferLibrary(int)
    : CAbstractFrameLibrary("<MemoryBufferLibrary>", nullptr, false, GetGlobalRelayLogger())
{
}

bool CMemoryBufferLibrary::SupportsFrameType(const CAbstractFrameType& type, const CAbstractFrameSubtype& subtype)
{
    // Both parts must match: a known subtype under another frame type is refused.
    return type == kFrameTypeMemoryBuffer &&
           (subtype == kFrameSubtypeDefault || subtype == kFrameSubtypeSlowMemory);
}

namespace {

// Cross-module registrations of the class.
const TRegisteredDynCast<CMemoryBufferLibrary> sRegisteredDynCast;

}  // namespace
