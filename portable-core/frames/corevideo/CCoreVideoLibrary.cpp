#include "portable-core/frames/corevideo/CCoreVideoLibrary.h"

#include "portable-core/objects/TRegisteredConstructor.h"
#include "portable-core/objects/TRegisteredDynCast.h"

namespace {

const TRegisteredConstructor<CCoreVideoLibrary, const CCountedPtr<CRelayLogger>&> sConstructor;
const TRegisteredDynCast<CCoreVideoLibrary> sDynCast;

}  // namespace

CCoreVideoLibrary::CCoreVideoLibrary(const CRelayLoggerPtr& logger)
    : CAbstractFrameLibrary("<CoreVideoLibrary>", nullptr, false, logger)
{
}

bool CCoreVideoLibrary::SupportsFrameType(const CAbstractFrameType& type, const CAbstractFrameSubtype& subtype)
{
    return type == kFrameTypeCoreVideo &&
           (subtype == kFrameSubtypeDefault || subtype == kFrameSubtypeCVOpenGLBuffer ||
            subtype == kFrameSubtypeCVOpenGLTexture || subtype == kFrameSubtypeCVIOSurface);
}
