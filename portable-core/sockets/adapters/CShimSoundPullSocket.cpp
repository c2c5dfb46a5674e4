/*
 * Lets a data socket stand in as a sound socket by forwarding the caller's own request, so the
 * source fills the buffer and sets the result. Both constructors fix the traits first and then
 * test the source against them in TakeSource. SetUpstream replaces the source alone; traits and
 * frame count stay.
 */
#include "portable-core/sockets/adapters/CShimSoundPullSocket.h"

#include "portable-core/base/NoxResult.h"
#include "portable-core/sockets/SocketResults.h"
#include "portable-core/sockets/core/CSocketReadRequest.h"

namespace {

CSoundTraits ChosenTraits(const CCountedPtr<CDataPullSocket>& source, const CSoundTraits& traits)
{
    // One nonzero field is enough to take the traits as given. With all three 0, a null source
    // fails the cast as well and throws before the base is built.
    if (traits.GetSampleType() != 0 || traits.GetChannelCount() != 0 || traits.GetSampleRate() != 0)
        return traits;
    const auto* sound = dynamic_cast<const CSoundPullSocket*>(source.get());
    if (!sound)
        NoxThrowIfFailed(kSocketParameterError);
    return CSoundTraits(*sound);
}

} // namespace

CShimSoundPullSocket::CShimSoundPullSocket(const CCountedPtr<CDataPullSocket>& source, const Int64& frameCount,
                                           const CSoundTraits& traits)
    : CSoundPullSocket(ChosenTraits(source, traits)), mFrameCount(frameCount)
{
    TakeSource(source);
}

CShimSoundPullSocket::CShimSoundPullSocket(const CSoundTraits& traits, const CCountedPtr<CDataPullSocket>& source,
                                           const Int64& frameCount)
    : CSoundPullSocket(traits), mFrameCount(frameCount)
{
    TakeSource(source);
}

void CShimSoundPullSocket::TakeSource(const CCountedPtr<CDataPullSocket>& source)
{
    if (!source || !IsCompatible(*source))
        NoxThrowIfFailed(kSocketParameterError);
    mSource = source;
}

CShimSoundPullSocket::~CShimSoundPullSocket()
{
    mSource.reset();
}

bool CShimSoundPullSocket::SetUpstream(const CCountedPtr<CDataPullSocket>& source)
{
    // The copy holds the new source while mSource releases the old one, which may own the pointer
    // that was passed in.
    CCountedPtr<CDataPullSocket> taken = source;
    mSource = taken;
    return true;
}

bool CShimSoundPullSocket::SetUpstream(const CCountedPtr<CSoundPullSocket>& source)
{
    // The conversion selects the other overload; passing source unchanged would call this one
    // again.
    return SetUpstream(CCountedPtr<CDataPullSocket>(source));
}

Int64 CShimSoundPullSocket::DoRead(const CSocketReadRequest& request)
{
    if (!mSource) {
        request.SetResult(kSocketStateError, 0, false);
        return request.Finish();
    }
    return mSource->Read(request);
}

Int64 CShimSoundPullSocket::DoGetFrameCount() const
{
    // Only -1 means no fixed count, so a fixed count of 0 is reported as 0.
    if (mFrameCount != -1)
        return mFrameCount;
    return mSource ? mSource->GetFrameCount() : kSequential;
}
