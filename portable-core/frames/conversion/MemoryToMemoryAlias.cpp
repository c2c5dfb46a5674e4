/*
 * Makes a CPU destination frame show the source's memory instead of converting pixels into it.
 * Perform first settles the operation: Assign needs an existing frame without a store, Construct
 * needs a null pointer. A source with a store is then shown through a mapped block, while one
 * without is copied frame to frame. In both cases a new frame reaches the caller only after every
 * step has succeeded.
 */
#include "portable-core/frames/conversion/MemoryToMemoryAlias.h"

#include "portable-core/frames/conversion/CPUConversionNodeSupport.h"
#include "portable-core/frames/memory/CMappedFrameBlock.h"
#include "portable-core/objects/SafeNew.h"

using namespace CPUConversionNodeSupport;

MemoryToMemoryAlias::MemoryToMemoryAlias(const CAbstractFrameConversionNodeArgs& args,
                                         const CAbstractFrameConversionNodeFactory* factory)
    : CAbstractFrameConversionNode(args, factory)
{
}

AFResult MemoryToMemoryAlias::Perform(CAbstractFrameConversionRunState& state, const CAbstractFramePtr& source,
                                      CAbstractFramePtr& destination, unsigned) const
{
    const CCountedPtr<CMemoryBufferFrame> s = AsMemoryFrame(source);
    if (!s)
        return kInvalidPointer;
    const CAbstractFrameOpMode operation = GetConversion().GetDest().mOperation;
    CCountedPtr<CMemoryBufferFrame> d;
    if (destination) {
        if (operation != kFrameOpModeAssign)
            return kAFResultIncongruentParameters;
        d = AsMemoryFrame(destination);
        if (!d)
            return kInvalidPointer;
        if (d->GetStore())
            return Fail(kInvalidPointer, state, 4922);
        // Tests the frame actually passed in, whose spec may differ from the source spec the
        // conversion was planned with. It runs before any mapping, so a mismatch leaves the
        // destination unchanged.
        if (!s->GetSpec().GetTraits().Matches(GetConversion().GetDest().mSpec.GetTraits(), CImageMatchRule{7, 7, 7}))
            return Fail(kUnfitTraits, state, 4924);
    } else if (operation != kFrameOpModeConstruct) {
        return kAFResultIncongruentParameters;
    }

    CCountedPtr<CMemoryBufferFrame> made;
    if (s->GetStore()) {
        // A pooled source stays held while another frame shows its memory.
        CMappedFrameBlockPtr block;
        const AFResult mapped =
            SafeNew(block, source, s->GetSpec().GetMapMode(), GetConversion().mAliasingTimeout);
        // Any nonzero code stops here, so no frame is built over a block that could not be made.
        if (mapped != 0)
            return mapped;
        const CMemoryBufferDevicePtr device = GetCPUDevice(state);
        if (d) {
            // The view lives only until the end of this scope, so whatever keeps the block alive
            // must have passed to d by the assignment.
            CMemoryBufferFrame view(block, device);
            *d = view;
        } else if (const AFResult hr = SafeNew(made, block, device); hr != 0) {
            return Fail(hr, state, 4942);
        }
    } else if (d) {
        *d = *s;
    } else if (const AFResult hr = SafeNew(made, *s); hr != 0) {
        return Fail(hr, state, 4931);
    }
    // Needed only for Construct; with Assign, d is the caller's own frame and was changed in
    // place.
    if (!destination)
        destination = made;
    return 0;
}
