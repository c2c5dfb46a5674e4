/*
 * Registers the Metal conversions through namespace-scope objects whose constructors run during
 * static initialisation, in the order they are declared. Each factory object pairs a node type
 * with one key, which says between which frame kinds it converts, and a cost. The span modifier
 * adds intermediate kinds to a conversion, so that steps covered by different factories can be
 * joined into one path.
 */
#include "portable-core/frames/conversion/CAbstractFrameConversion.h"
#include "portable-core/frames/conversion/TRegisteredSpanModifier.h"
#include "portable-core/frames/core/CMappableFrameTypeRegistration.h"
#include "portable-core/frames/metal/CoreVideoToMetalAlias.h"
#include "portable-core/frames/metal/MetalSpanModifiers.h"
#include "portable-core/frames/metal/MetalToMetalBlit.h"
#include "portable-core/frames/metal/MetalToMetalShaderBlit.h"
#include "portable-core/frames/metal/shaders/UMVShaderFunctions.h"

// Chooses by destination first. IOSurface to IOSurface gets the aliased Metal kind as a stop; a
// destination of that aliased kind gets both CoreVideo kinds, whatever the source; another Metal
// destination gets the aliased kind unless the source is Metal already. Other pairs, and a span
// without a conversion, are left unchanged.
void MetalSpanModifiers::Modify(CAbstractFrameConversionSpan& span)
{
    if (!span.mConversion)
        return;
    const CAbstractFrameSpec& source = span.mConversion->GetSource().mSpec;
    const CAbstractFrameSpec& dest = span.mConversion->GetDest().mSpec;
    if (dest.GetType() == kFrameTypeCoreVideo) {
        if (dest.GetSubtype() == kFrameSubtypeCVIOSurface && source.GetType() == kFrameTypeCoreVideo &&
            source.GetSubtype() == kFrameSubtypeCVIOSurface)
            CAbstractFrameConversionSpan::AddIntermediateKind(span, kFrameTypeMetal, kFrameSubtypeMetalCoreVideo);
    } else if (dest.GetType() == kFrameTypeMetal) {
        if (dest.GetSubtype() == kFrameSubtypeMetalCoreVideo) {
            CAbstractFrameConversionSpan::AddIntermediateKind(span, kFrameTypeCoreVideo, kFrameSubtypeDefault);
            CAbstractFrameConversionSpan::AddIntermediateKind(span, kFrameTypeCoreVideo, kFrameSubtypeCVIOSurface);
        } else if (source.GetType() != kFrameTypeMetal) {
            CAbstractFrameConversionSpan::AddIntermediateKind(span, kFrameTypeMetal, kFrameSubtypeMetalCoreVideo);
        }
    }
}

namespace {

using Key = CAbstractFrameConversionNodeFactoryKey;

// operations, aliasing, types, subtypes, formats, map-mode bits, scaling.
constinit const Key kToMetalAliasKey = {
    2, 1, kFrameTypeCoreVideo, kFrameTypeMetal, kFrameSubtypeCVIOSurface, kFrameSubtypeMetalCoreVideo, 20, 20, 0, 0,
    0x00010001};
// Has both bits of the 0x00010001 used by the alias and blit keys, and further ones.
constexpr uint32_t kShaderScaling = 0x00610033;
// One key for each pairing of Metal and IOSurface-backed CoreVideo as source and destination; each
// is handed to its own factory object below.
constinit const Key kShaderKeys[4] = {
    {1, 2, kFrameTypeMetal, kFrameTypeMetal, kFrameSubtypeAny, kFrameSubtypeAny, 0, 0, 0, 0, kShaderScaling},
    {1, 2, kFrameTypeCoreVideo, kFrameTypeMetal, kFrameSubtypeCVIOSurface, kFrameSubtypeAny, 0, 0, 0, 0, kShaderScaling},
    {1, 2, kFrameTypeMetal, kFrameTypeCoreVideo, kFrameSubtypeAny, kFrameSubtypeCVIOSurface, 0, 0, 0, 0, kShaderScaling},
    {1, 2, kFrameTypeCoreVideo, kFrameTypeCoreVideo, kFrameSubtypeCVIOSurface, kFrameSubtypeCVIOSurface, 0, 0, 0, 0,
     kShaderScaling},
};
constinit const Key kBlitKey = {1, 2, kFrameTypeMetal, kFrameTypeMetal, kFrameSubtypeAny, kFrameSubtypeAny, 20, 20, 0, 0,
                                0x00010001};

// In this order: the mappable kind, the span modifier, then the factories
// (a later one is found first within a bucket).
const CMappableFrameTypeRegistration gMappableAliasedFrames(kFrameTypeMetal, kFrameSubtypeMetalCoreVideo, 3);
const TRegisteredSpanModifier<MetalSpanModifiers> gSpanModifiers;
const CoreVideoToMetalAliasFactory gToMetalAlias("CoreVideoToMetalAlias", &kToMetalAliasKey, 10);
const MetalToMetalShaderBlitFactory gShaderBlit("MetalToMetalShaderBlit", &kShaderKeys[0], 50);
// Between the same Metal kinds the plain copy is registered at 35 and the shader blit at 50.
const MetalToMetalBlitFactory gBlit("MetalToMetalBlit", &kBlitKey, 35);
const MetalToMetalShaderBlitFactory gShaderBlitFromCoreVideo("MetalToMetalShaderBlit", &kShaderKeys[1], 60);
const MetalToMetalShaderBlitFactory gShaderBlitToCoreVideo("MetalToMetalShaderBlit", &kShaderKeys[2], 60);
const MetalToMetalShaderBlitFactory gShaderBlitCoreVideo("MetalToMetalShaderBlit", &kShaderKeys[3], 60);

// Constant-initialised, so it reads true even before the objects above are constructed.
constinit bool gRegistered = true;

} // namespace

bool AreMetalConversionNodesRegistered()
{
    // The nodes run the conversion shader functions: linking these links them.
    return gRegistered && AreUMVShaderFunctionsRegistered();
}
