#include "portable-core/frames/conversion/MemoryToAbstractBlit.h"

#include "portable-core/frames/conversion/AbstractToMemoryBlit.h"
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

bool MemoryToAbstractBlit::PerformWithSourceNode(CAbstractFrameConversionRunState& state,
                                                 const CAbstractFramePtr& source,
                                                 const CAbstractFramePtr& destination) const
{
    const auto* copy = dynamic_cast<const AbstractToMemoryBlit*>(GetSourceNode().get());
    if (!copy || !copy->CopiesUnchanged() || GetConversion().GetDest().mOperation != kFrameOpModeAssign ||
        copy->GetConversion().GetDest().mOperation != kFrameOpModeAssign)
        return false;
    const CAbstractFrameSpec& read = GetConversion().GetSource().mSpec;
    if (!read.HasTraits() || source.get() == destination.get() || !source->CanMapWithoutWaiting() ||
        !destination->CanMapWithoutWaiting())
        return false;

    // Both frames are held at once, so neither map may wait: a busy frame
    // (or the same storage on both sides) is left to the ordinary run, which
    // waits as the conversion allows and never holds the two together.
    AFResult hr = 0;
    CAbstractFrameMappedLock from =
        source->Map(static_cast<CAbstractFrameMapMode>(kFrameMapModeRead | kFrameMapModeNoWait), 0, &hr);
    CAbstractFrameMappedLock to;
    if (hr >= 0 && from)
        to = destination->Map(static_cast<CAbstractFrameMapMode>(kFrameMapModeWriteDiscard | kFrameMapModeNoWait), 0,
                              &hr);
    // The mapped source must read as the copy would: the same traits, every
    // check of the two steps passed, and no byte shared with the destination,
    // which the copy would have kept apart.
    const bool done = hr >= 0 && from && to && from.mBuffer.mPlanes[0] && from.mBuffer.IsEqual(read.GetTraits()) &&
                      from.mBuffer.mFormat == read.GetTraits().mFormat && ArePlanesAligned(from.mBuffer) &&
                      ArePlanesAligned(to.mBuffer) && !PlanesOverlap(from.mBuffer, to.mBuffer) &&
                      ConvertPixels(state, from.mBuffer, to.mBuffer, GetConversion().mOptions);
    ReleaseMappedFrameHolds(to);
    ReleaseMappedFrameHolds(from);
    return done;
}
