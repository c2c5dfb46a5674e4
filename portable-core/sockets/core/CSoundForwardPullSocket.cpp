#include "portable-core/sockets/core/CSoundForwardPullSocket.h"

#include "portable-core/base/NoxResult.h"
#include "portable-core/sockets/core/AdoptSoundTraits.h"
#include "portable-core/sockets/core/ForwardTransfers.h"

namespace {

const CSoundPullSocket& Inner(const CCountedPtr<CSoundPullSocket>& inner)
{
    if (!inner)
        NoxThrowResult(kNoxResultInvalidPointer);
    return *inner;
}

} // namespace

CSoundForwardPullSocket::CSoundForwardPullSocket(const CCountedPtr<CSoundPullSocket>& inner)
{
    const CSoundPullSocket& source = Inner(inner);
    static_cast<CDataTraits&>(*this) = source;
    static_cast<CSoundTraits&>(*this) = source;
    mInner = inner;
}

CSoundForwardPullSocket::~CSoundForwardPullSocket()
{
    mInner.reset();
}

bool CSoundForwardPullSocket::SetUpstream(const CCountedPtr<CSoundPullSocket>& upstream)
{
    if (!upstream)
        return false;
    mInner = upstream;
    AdoptSoundTraits(*this, *upstream);
    return true;
}

Int64 CSoundForwardPullSocket::DoRead(const CSocketReadRequest& request)
{
    // A socket of exactly this class has hooks that do nothing and the plain
    // way to its inner socket: the transfer goes straight through.
    if (GetPassKind() == PassKind::kBareSoundForward && mInner && request.mResult >= 0)
        return mInner->Read(request);
    return ForwardRead(*this, GetInner().get(), request);
}

Int64 CSoundForwardPullSocket::DoGetFrameCount() const
{
    // GetInner is the one way to the inner socket, also for this const query.
    const CCountedPtr<CSoundPullSocket>& inner = const_cast<CSoundForwardPullSocket*>(this)->GetInner();
    return inner ? inner->GetFrameCount() : kSequential;
}
