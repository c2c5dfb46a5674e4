#include "portable-core/sockets/core/CSoundForwardPushSocket.h"

#include <typeinfo>

#include "portable-core/base/NoxResult.h"
#include "portable-core/sockets/core/AdoptSoundTraits.h"
#include "portable-core/sockets/core/ForwardTransfers.h"

namespace {

const CSoundPushSocket& Inner(const CCountedPtr<CSoundPushSocket>& inner)
{
    if (!inner)
        NoxThrowResult(kNoxResultInvalidPointer);
    return *inner;
}

} // namespace

CSoundForwardPushSocket::CSoundForwardPushSocket(const CCountedPtr<CSoundPushSocket>& inner)
{
    const CSoundPushSocket& sink = Inner(inner);
    static_cast<CDataTraits&>(*this) = sink;
    static_cast<CSoundTraits&>(*this) = sink;
    mInner = inner;
}

CSoundForwardPushSocket::~CSoundForwardPushSocket()
{
    mInner.reset();
}

bool CSoundForwardPushSocket::SetDownstream(const CCountedPtr<CSoundPushSocket>& downstream)
{
    if (!downstream)
        return false;
    mInner = downstream;
    AdoptSoundTraits(*this, *downstream);
    return true;
}

CCountedPtr<CSoundPushSocket>& CSoundForwardPushSocket::GetInner()
{
    return mInner;
}

Int64 CSoundForwardPushSocket::DoWrite(const CSocketWriteRequest& request)
{
    // A socket of exactly this class has hooks that do nothing and the plain
    // way to its inner socket: the transfer goes straight through.
    if (typeid(*this) == typeid(CSoundForwardPushSocket) && mInner && request.mResult >= 0)
        return mInner->Write(request);
    return ForwardWrite(*this, GetInner().get(), request);
}

int CSoundForwardPushSocket::DoFlush(bool final)
{
    const CCountedPtr<CSoundPushSocket>& inner = GetInner();
    if (!inner)
        return kSocketStateError;
    inner->Flush(final);
    return 0;
}
