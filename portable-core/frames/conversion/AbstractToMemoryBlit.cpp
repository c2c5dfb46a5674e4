/*
 * Perform needs an existing CPU frame and the assign operation; it maps the source, converts into
 * the destination's planes and then releases the mapping's holds. CopiesUnchanged reads only the
 * conversion and the node's sub-trees, so it can be asked without any frames.
 */
#include "portable-core/frames/conversion/AbstractToMemoryBlit.h"

#include "portable-core/frames/conversion/CPUConversionNodeSupport.h"
#include "portable-core/frames/core/FrameAliasAndMapLocks.h"
#include "portable-core/imageconversion/CImageGeometry.h"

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
    // Tested before the mapping, so a destination without a first plane never causes the source to
    // be mapped.
    if (!d->GetBufferSpec().mPlanes[0])
        return Fail(kInvalidPointer, state, 5123);

    AFResult hr = 0;
    CAbstractFrameMappedLock mapped = source->Map(kFrameMapModeRead, GetConversion().mAliasingTimeout, &hr);
    // Fail is called whatever hr holds and its result is dropped. Only a negative hr ends the step
    // here; zero or a positive code goes on to the conversion.
    Fail(hr, state, 5128);
    if (hr < 0)
        return hr;
    if (!ArePlanesAligned(mapped.mBuffer))
        hr = Fail(kInvalidPointer, state, 5132);
    else if (!ConvertPixels(state, mapped.mBuffer, d->GetBufferSpec(), GetConversion().mOptions))
        hr = Fail(kAFResultBufferConversionFailed, state, 5137);
    else
        hr = 0;
    // The two failures above set hr instead of returning, so that the holds are released after
    // them as well as after success.
    ReleaseMappedFrameHolds(mapped);
    return hr;
}

bool AbstractToMemoryBlit::CopiesUnchanged() const
{
    if (GetSourceNode() || GetDestNode())
        return false;
    const CAbstractFrameConversion& conversion = GetConversion();
    const CAbstractFrameSpec& from = conversion.GetSource().mSpec;
    const CAbstractFrameSpec& to = conversion.GetDest().mSpec;
    if (!from.HasTraits() || !to.HasTraits())
        return false;
    const CImageTraits& traits = from.GetTraits();
    // Overscan margins, a geometry mode or a flip could let the converter
    // do more than a copy even between equal traits.
    const CImageGeometry& geometry = traits.mGeometry;
    const CImageRect& margins = geometry.mOverscan;
    // The format is compared besides the traits' own equality. Equal traits with a left margin of
    // 8, for example, still give false.
    return traits.IsEqual(to.GetTraits()) && traits.mFormat == to.GetTraits().mFormat &&
           geometry.mGeometryMode == kNormalGeometry && !geometry.mVerticallyFlipped && margins.mLeft == 0 &&
           margins.mTop == 0 && margins.mRight == 0 && margins.mBottom == 0 &&
           CImageConversionOptions::IsNoOp(conversion.mOptions, nullptr);
}
