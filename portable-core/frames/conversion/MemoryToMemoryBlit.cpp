/*
 * Converts pixels from one CPU frame into another that already exists. Perform checks the frames,
 * the operation and the plane alignment first, and only then lets ConvertPixels write, so a
 * refused run leaves the destination's pixels unchanged.
 */
#include "portable-core/frames/conversion/MemoryToMemoryBlit.h"

#include "portable-core/frames/conversion/CPUConversionNodeSupport.h"

using namespace CPUConversionNodeSupport;

MemoryToMemoryBlit::MemoryToMemoryBlit(const CAbstractFrameConversionNodeArgs& args,
                                       const CAbstractFrameConversionNodeFactory* factory)
    : CAbstractFrameConversionNode(args, factory)
{
}

AFResult MemoryToMemoryBlit::Perform(CAbstractFrameConversionRunState& state, const CAbstractFramePtr& source,
                                     CAbstractFramePtr& destination, unsigned) const
{
    const CCountedPtr<CMemoryBufferFrame> s = AsMemoryFrame(source);
    if (!s)
        return kInvalidPointer;
    const CAbstractFrameOpMode operation = GetConversion().GetDest().mOperation;
    // Construct without a frame succeeds with nothing converted and the pointer still null, so
    // success alone does not prove that a frame exists. Assign without a frame is refused.
    if (!destination)
        return operation == kFrameOpModeConstruct ? 0 : kAFResultIncongruentParameters;
    if (operation != kFrameOpModeAssign)
        return kAFResultIncongruentParameters;
    const CCountedPtr<CMemoryBufferFrame> d = AsMemoryFrame(destination);
    if (!d)
        return kInvalidPointer;
    // Either frame can cause this failure, and both give the same code and number, so the report
    // does not tell which one was misaligned.
    if (!ArePlanesAligned(d->GetBufferSpec()) || !ArePlanesAligned(s->GetBufferSpec()))
        return Fail(kInvalidPointer, state, 4982);
    if (!ConvertPixels(state, s->GetBufferSpec(), d->GetBufferSpec(), GetConversion().mOptions))
        return Fail(kAFResultBufferConversionFailed, state, 4987);
    return 0;
}
