/*
 * Perform checks the destination against the operation, maps the source into a counted block, then
 * builds a CPU frame over that block. Assign needs an existing CPU frame, which takes the view by
 * assignment; construct needs a null destination, which receives a new frame. The destination is
 * written only after the checks have passed, so a failure leaves it as it came.
 */
#include "portable-core/frames/conversion/AbstractToMemoryAlias.h"

#include "portable-core/frames/conversion/CPUConversionNodeSupport.h"
#include "portable-core/frames/memory/CMappedFrameBlock.h"
#include "portable-core/objects/SafeNew.h"

using namespace CPUConversionNodeSupport;

AbstractToMemoryAlias::AbstractToMemoryAlias(const CAbstractFrameConversionNodeArgs& args,
                                             const CAbstractFrameConversionNodeFactory* factory)
    : CAbstractFrameConversionNode(args, factory)
{
}

AFResult AbstractToMemoryAlias::Perform(CAbstractFrameConversionRunState& state, const CAbstractFramePtr& source,
                                        CAbstractFramePtr& destination, unsigned) const
{
    if (!source)
        return kInvalidPointer;
    const CAbstractFrameOpMode operation = GetConversion().GetDest().mOperation;
    CCountedPtr<CMemoryBufferFrame> d;
    if (destination) {
        if (operation != kFrameOpModeAssign)
            return kAFResultIncongruentParameters;
        d = AsMemoryFrame(destination);
        if (!d)
            return kInvalidPointer;
    } else if (operation != kFrameOpModeConstruct) {
        return kAFResultIncongruentParameters;
    }

    // The source is mapped only when it can be at once.
    CMappedFrameBlockPtr block;
    const NoxRelativeTimeout now = 0;
    // A failed mapping returns its own code directly, without passing through Fail as the later
    // failures do.
    if (const AFResult hr = SafeNew(block, source, GetConversion().GetSource().mSpec.GetMapMode(), now); hr != 0)
        return hr;
    const CMemoryBufferDevicePtr device = GetCPUDevice(state);
    CCountedPtr<CMemoryBufferFrame> made;
    if (d) {
        if (d->GetStore())
            return Fail(kInvalidPointer, state, 5030);
        // Nothing on this path converts pixels, so both specs' traits must match before the mapped
        // memory can stand in for the destination's.
        if (!GetConversion().GetSource().mSpec.GetTraits().Matches(GetConversion().GetDest().mSpec.GetTraits(),
                                                                   CImageMatchRule{7, 7, 7}))
            return Fail(kUnfitTraits, state, 5032);
        CMemoryBufferFrame view(block, device);
        *d = view;
    } else if (const AFResult hr = SafeNew(made, block, device); hr != 0) {
        return Fail(hr, state, 5038);
    }
    // Null only on the construct path; on assign the caller's frame was already filled through d.
    if (!destination)
        destination = made;
    return 0;
}
