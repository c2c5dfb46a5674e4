#include "portable-core/frames/conversion/CPUConversionNodeRegistrations.h"

#include "portable-core/frames/conversion/AbstractToMemoryAliasFactory.h"
#include "portable-core/frames/conversion/AbstractToMemoryBlitFactory.h"
#include "portable-core/frames/conversion/MemoryToAbstractBlitFactory.h"
#include "portable-core/frames/conversion/MemoryToMemoryAliasFactory.h"
#include "portable-core/frames/conversion/MemoryToMemoryBlitFactory.h"
#include "portable-core/frames/core/CMappableFrameTypeRegistration.h"

namespace {

using Key = CAbstractFrameConversionNodeFactoryKey;

constexpr uint32_t kPlainScaling = 0x10001;
constexpr uint32_t kGeometryScaling = 0x7F0001;
constexpr uint32_t kAnyScaling = 0x7FFFFF;

// operations, aliasing, types, subtypes, formats, map-mode bits, scaling.
constinit const Key kKeys[18] = {
    {3, 1, 2, 2, 1, 1, 20, 20, 0, 0, kPlainScaling},
    {3, 1, 2, 2, 2, 2, 20, 20, 0, 0, kPlainScaling},
    {1, 2, 2, 2, 1, 1, 0, 0, 0, 0, kPlainScaling},
    {1, 2, 2, 2, 2, 0, 0, 0, 0, 0, kPlainScaling},
    {1, 2, 2, 2, 1, 1, 0, 0, 0, 0, kGeometryScaling},
    {1, 2, 2, 2, 1, 1, 20, 20, 0, 0, kAnyScaling},
    {1, 2, 2, 2, 2, 0, 0, 0, 0, 0, kGeometryScaling},
    {1, 2, 2, 2, 2, 0, 20, 20, 0, 0, kAnyScaling},
    {3, 1, 1, 2, 0, 2, 20, 20, 1, 3, kPlainScaling},
    {1, 2, 2, 1, 1, 1, 0, 0, 1, 2, kPlainScaling},
    {1, 2, 2, 1, 1, 1, 0, 0, 1, 2, kGeometryScaling},
    {1, 2, 2, 1, 1, 1, 20, 20, 1, 2, kAnyScaling},
    {1, 2, 2, 1, 2, 0, 0, 0, 1, 2, kPlainScaling},
    {1, 2, 2, 1, 2, 0, 0, 0, 1, 2, kGeometryScaling},
    {1, 2, 2, 1, 2, 0, 20, 20, 1, 2, kAnyScaling},
    {1, 2, 1, 2, 1, 1, 0, 0, 1, 2, kPlainScaling},
    {1, 2, 1, 2, 1, 1, 0, 0, 1, 2, kGeometryScaling},
    {1, 2, 1, 2, 1, 1, 20, 20, 1, 2, kAnyScaling},
};

// In table order: ties within a bucket go to the later registration.
const MemoryToMemoryAliasFactory gAlias1("MemoryToMemoryAlias", &kKeys[0], 1);
const MemoryToMemoryAliasFactory gAlias2("MemoryToMemoryAlias", &kKeys[1], 1);
const MemoryToMemoryBlitFactory gBlit3("MemoryToMemoryBlit", &kKeys[2], 100);
const MemoryToMemoryBlitFactory gBlit4("MemoryToMemoryBlit", &kKeys[3], 110);
const MemoryToMemoryBlitFactory gBlit5("MemoryToMemoryBlit", &kKeys[4], 130);
const MemoryToMemoryBlitFactory gBlit6("MemoryToMemoryBlit", &kKeys[5], 300);
const MemoryToMemoryBlitFactory gBlit7("MemoryToMemoryBlit", &kKeys[6], 140);
const MemoryToMemoryBlitFactory gBlit8("MemoryToMemoryBlit", &kKeys[7], 310);
const AbstractToMemoryAliasFactory gAlias9("AbstractToMemoryAlias", &kKeys[8], 10);
const MemoryToAbstractBlitFactory gToAbstract10("MemoryToAbstractBlit", &kKeys[9], 100);
const MemoryToAbstractBlitFactory gToAbstract11("MemoryToAbstractBlit", &kKeys[10], 130);
const MemoryToAbstractBlitFactory gToAbstract12("MemoryToAbstractBlit", &kKeys[11], 300);
const MemoryToAbstractBlitFactory gToAbstract13("MemoryToAbstractBlit", &kKeys[12], 110);
const MemoryToAbstractBlitFactory gToAbstract14("MemoryToAbstractBlit", &kKeys[13], 140);
const MemoryToAbstractBlitFactory gToAbstract15("MemoryToAbstractBlit", &kKeys[14], 310);
const AbstractToMemoryBlitFactory gFromAbstract16("AbstractToMemoryBlit", &kKeys[15], 100);
const AbstractToMemoryBlitFactory gFromAbstract17("AbstractToMemoryBlit", &kKeys[16], 130);
const AbstractToMemoryBlitFactory gFromAbstract18("AbstractToMemoryBlit", &kKeys[17], 300);

// CPU frames map for reading and writing; never unregistered.
const CMappableFrameTypeRegistration gMappableMemoryFrames(kFrameTypeMemoryBuffer, kFrameSubtypeAny, 3);

// Asking for it links this file, and with it the registrations above.
constinit bool gRegistered = true;

} // namespace

bool AreCPUConversionNodesRegistered()
{
    return gRegistered;
}
