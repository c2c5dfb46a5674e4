/*
 * Presents a CoreVideo frame as a memory buffer frame over its mapped memory, without copying
 * pixels. The factory's GetCost accepts only conversions that need no pixel work, and MakeNode
 * then builds the node. Perform wraps the CoreVideo frame in a CMappedFrameBlock and puts a
 * CMemoryBufferFrame over that block, either as a new frame or assigned into the one given. The
 * objects at the end of the file register the frame type and the factory during static
 * initialisation.
 */
#include "portable-core/frames/corevideo/CoreVideoToMemoryAlias.h"

#include "portable-core/frames/conversion/CAbstractFrameConversion.h"
#include "portable-core/frames/conversion/CAbstractFrameConversionRunState.h"
#include "portable-core/frames/conversion/CPUConversionNodeSupport.h"
#include "portable-core/frames/core/CMappableFrameTypeRegistration.h"
#include "portable-core/frames/corevideo/CCoreVideoFrame.h"
#include "portable-core/frames/memory/CMappedFrameBlock.h"
#include "portable-core/objects/CrossModuleDynCast.h"
#include "portable-core/objects/SafeNew.h"
#include "portable-core/objects/TRegisteredConstructor.h"

using namespace CPUConversionNodeSupport;

namespace {

// Returned when the destination and the operation disagree: a frame is given but the mode is not
// assign, or none is given and the mode is not construct.
constexpr AFResult kIncongruent = static_cast<AFResult>(0x8BF5000F);

// The CPU frame classes as this node builds them.
const TRegisteredConstructor<CMappedFrameBlock, CCountedPtr<CCoreVideoFrame>&, CAbstractFrameMapMode, NoxRelativeTimeout>
    sMappedBlockConstructor;
const TRegisteredConstructor<CMemoryBufferFrame, CCountedPtr<CMappedFrameBlock>&, CCountedPtr<CMemoryBufferDevice>>
    sMemoryFrameConstructor;

} // namespace

CoreVideoToMemoryAlias::CoreVideoToMemoryAlias(const CAbstractFrameConversionNodeArgs& args,
                                               const CAbstractFrameConversionNodeFactory* factory)
    : CAbstractFrameConversionNode(args, factory)
{
}

AFResult CoreVideoToMemoryAlias::Perform(CAbstractFrameConversionRunState& state, const CAbstractFramePtr& source,
                                         CAbstractFramePtr& destination, unsigned) const
{
    const CAbstractFrameConversion& conversion = GetConversion();
    // A plain type test: CoreVideo frames are not cast across modules.
    CCountedPtr<CCoreVideoFrame> coreVideo(dynamic_cast<CCoreVideoFrame*>(source.get()));
    const CAbstractFrameOpMode operation = conversion.GetDest().mOperation;
    CCountedPtr<CMemoryBufferFrame> assignee;
    if (destination) {
        if (operation != kFrameOpModeAssign)
            return kIncongruent;
        assignee = AsMemoryFrame(destination);
        if (!assignee)
            return kInvalidPointer;
    } else if (operation != kFrameOpModeConstruct) {
        return kIncongruent;
    }

    // In alias mode a source that is not a CoreVideo frame is replaced by one made from the source
    // description; in other modes it is an error.
    if (!coreVideo && conversion.GetSource().mAliasMode == kFrameAliasModeAlias) {
        const CAbstractFramePtr made = state.MakeFrame(conversion.GetSource().mSpec);
        coreVideo = CCountedPtr<CCoreVideoFrame>(dynamic_cast<CCoreVideoFrame*>(made.get()));
    }
    if (!coreVideo)
        return kInvalidPointer;

    // The block logs its own failure.
    CMappedFrameBlockPtr block;
    // The map mode comes from the source description and the wait is bounded by the conversion's
    // aliasing timeout.
    if (const AFResult hr = SafeNew(block, coreVideo, conversion.GetSource().mSpec.GetMapMode(),
                                    NoxRelativeTimeout(conversion.mAliasingTimeout));
        hr != 0)
        return hr;

    CCountedPtr<CMemoryBufferFrame> made;
    if (assignee) {
        // Only a frame that belongs to no store may be pointed at other memory.
        if (assignee->GetStore())
            return Fail(kInvalidPointer, state, 1172);
        // The same rule as in GetCost; the two should be changed together.
        if (!conversion.GetSource().mSpec.GetTraits().Matches(conversion.GetDest().mSpec.GetTraits(),
                                                              CImageMatchRule{7, 7, 7}))
            return Fail(kUnfitTraits, state, 1174);
        CMemoryBufferFrame view(block, GetCPUDevice(state));
        *assignee = view;
        return 0;
    }
    if (const AFResult hr = SafeNew(made, block, GetCPUDevice(state)); hr != 0)
        return Fail(hr, state, 1180);
    // Set only on success, so a failed construction leaves the destination null.
    destination = made;
    return 0;
}

int32_t CoreVideoToMemoryAliasFactory::GetCost(const CAbstractFrameConversion& conversion,
                                               const CAbstractFrameConverter*) const
{
    const CAbstractFrameSpec& source = conversion.GetSource().mSpec;
    const CAbstractFrameSpec& dest = conversion.GetDest().mSpec;
    // The traits must be known to exist before they are compared below. A result of -1 means that
    // this node cannot do the conversion.
    if (!source.HasTraits() || !dest.HasTraits())
        return -1;
    if (!source.GetTraits().Matches(dest.GetTraits(), CImageMatchRule{7, 7, 7}))
        return -1;
    // Options that would change pixels rule the node out, because it only gives the same memory
    // another frame type.
    if (!CImageConversionOptions::IsNoOp(conversion.mOptions, nullptr))
        return -1;
    return IsMappableFrameType(source.GetType(), source.GetSubtype(), 1) ? GetRegisteredCost() : -1;
}

CCountedPtr<CAbstractFrameConversionNode> CoreVideoToMemoryAliasFactory::MakeNode(
    const CAbstractFrameConversionNodeArgs& args) const
{
    return MakeNodeOf<CoreVideoToMemoryAlias>(args);
}

namespace {

// operations, aliasing, types, subtypes, formats, map-mode bits, scaling.
constinit const CAbstractFrameConversionNodeFactoryKey kToMemoryKey = {
    3, 1, kFrameTypeCoreVideo, kFrameTypeMemoryBuffer, kFrameSubtypeDefault, kFrameSubtypeDefault, 20, 20, 1, 3,
    0x00010001};

// The mappable kind first, then the factory.
const CMappableFrameTypeRegistration gMappableCoreVideoFrames(kFrameTypeCoreVideo, kFrameSubtypeAny, 3);
// Objects in one file are initialised in the order of their definitions, so this must stay below
// the mappable registration. The key is constant-initialised and therefore ready before either of
// them.
const CoreVideoToMemoryAliasFactory gToMemory("CoreVideoToMemoryAlias", &kToMemoryKey, 20);

// Constant-initialised, so the answer does not depend on which file's initialisers have run.
constinit bool gRegistered = true;

} // namespace

bool AreCoreVideoConversionNodesRegistered()
{
    return gRegistered;
}
