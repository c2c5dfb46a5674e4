/*
 * Joins the sound socket interface to the re-randomizer's behaviour. Public calls are routed to
 * the sound base, while the protected hooks go to the re-randomizer, which holds the inner socket.
 */
#include "portable-core/sockets/adapters/CSoundReRandomizerPullSocket.h"

#include "portable-core/base/NoxResult.h"

namespace {

const CSoundPullSocket& Inner(const CCountedPtr<CSoundPullSocket>& inner)
{
    if (!inner)
        NoxThrowResult(kNoxResultInvalidPointer);
    return *inner;
}

} // namespace

CSoundReRandomizerPullSocket::CSoundReRandomizerPullSocket(const CCountedPtr<CSoundPullSocket>& inner)
    : CSoundPullSocket(static_cast<const CSoundTraits&>(Inner(inner))), CDataReRandomizerPullSocket(inner)
{
    // Runs after both bases are built, so the inner socket's values win in the sound side's
    // traits.
    static_cast<CSoundPullSocket&>(*this).CDataTraits::operator=(*inner);
}

CSoundReRandomizerPullSocket::~CSoundReRandomizerPullSocket() = default;

Int64 CSoundReRandomizerPullSocket::Read(const CSocketReadRequest& request)
{
    // The qualified name bypasses virtual dispatch; a plain Read would call this override again.
    return CSoundPullSocket::Read(request);
}

Int64 CSoundReRandomizerPullSocket::GetFrameCount() const
{
    return CSoundPullSocket::GetFrameCount();
}

Int64 CSoundReRandomizerPullSocket::DoRead(const CSocketReadRequest& request)
{
    return CDataReRandomizerPullSocket::DoRead(request);
}

Int64 CSoundReRandomizerPullSocket::DoGetFrameCount() const
{
    return CDataReRandomizerPullSocket::DoGetFrameCount();
}
