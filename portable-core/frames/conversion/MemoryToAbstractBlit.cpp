#include "portable-core/frames/conversion/MemoryToAbstractBlit.h"

#include "portable-core/frames/conversion/CPUConversionNodeSupport.h"
#include "portable-core/frames/core/FrameAliasAndMapLocks.h"

using namespace CPUConversionNodeSupport;

MemoryToAbstractBlit::MemoryToAbstractBlit(const CAbstractFrameConversionNodeArgs& args,
                                           const CAbstractFrameConversionNodeFactory* factory)
    : CAbstractFrameConversionNode(args, factory)
{
}

AFResult MemoryToAbstractBlit::Perform(CAbstractFrameConversionRunState& state, const CAbstractFramePtr& source,
                                       CAbstractFramePtr& destination, unsigned) const
{
    const CCountedPtr<CMemoryBufferFrame> s = AsMemoryFrame(source);
    if (!s)
        return kInvalidPointer;
    if (!destination || GetConversion().GetDest().mOperation != kFrameOpModeAssign)
        return kAFResultIncongruentParameters;
    if (!s->GetBufferSpec().mPlanes[0])
        return Fail(kInvalidPointer, state, 5071);

    AFResult hr = 0;
    CAbstractFrameMappedLock mapped =
        destination->Map(kFrameMapModeWriteDiscard, GetConversion().mAliasingTimeout, &hr);
    Fail(hr, state, 5076);
    if (hr < 0)
        return hr;
    if (!ArePlanesAligned(mapped.mBuffer))
        hr = Fail(kInvalidPointer, state, 5080);
    else if (!ConvertPixels(state, s->GetBufferSpec(), mapped.mBuffer, GetConversion().mOptions))
        hr = Fail(kAFResultBufferConversionFailed, state, 5085);
    else
        hr = 0;
    ReleaseMappedFrameHolds(mapped);
    return hr;
}
