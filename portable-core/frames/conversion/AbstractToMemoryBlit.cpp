#include "portable-core/frames/conversion/AbstractToMemoryBlit.h"

#include "portable-core/frames/conversion/CPUConversionNodeSupport.h"
#include "portable-core/frames/core/FrameAliasAndMapLocks.h"

using namespace CPUConversionNodeSupport;

AbstractToMemoryBlit::AbstractToMemoryBlit(const CAbstractFrameConversionNodeArgs& args,
                                           const CAbstractFrameConversionNodeFactory* factory)
    : CAbstractFrameConversionNode(args, factory)
{
}

AFResult AbstractToMemoryBlit::Perform(CAbstractFrameConversionRunState& state, const CAbstractFramePtr& source,
                                       CAbstractFramePtr& destination, unsigned) const
{
    if (!source)
        return kInvalidPointer;
    if (!destination || GetConversion().GetDest().mOperation != kFrameOpModeAssign)
        return kAFResultIncongruentParameters;
    const CCountedPtr<CMemoryBufferFrame> d = AsMemoryFrame(destination);
    if (!d)
        return kInvalidPointer;
    if (!d->GetBufferSpec().mPlanes[0])
        return Fail(kInvalidPointer, state, 5123);

    AFResult hr = 0;
    CAbstractFrameMappedLock mapped = source->Map(kFrameMapModeRead, GetConversion().mAliasingTimeout, &hr);
    Fail(hr, state, 5128);
    if (hr < 0)
        return hr;
    if (!ArePlanesAligned(mapped.mBuffer))
        hr = Fail(kInvalidPointer, state, 5132);
    else if (!ConvertPixels(state, mapped.mBuffer, d->GetBufferSpec(), GetConversion().mOptions))
        hr = Fail(kAFResultBufferConversionFailed, state, 5137);
    else
        hr = 0;
    ReleaseMappedFrameHolds(mapped);
    return hr;
}
