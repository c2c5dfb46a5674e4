#include "portable-core/sockets/core/CDataForwardPushSocket.h"

#include <typeinfo>

#include "portable-core/base/NoxResult.h"
#include "portable-core/sockets/core/ForwardTransfers.h"

namespace {

const CDataTraits& InnerTraits(const CCountedPtr<CDataPushSocket>& inner)
{
    if (!inner)
        NoxThrowResult(kNoxResultInvalidPointer);
    return *inner;
}

} // namespace

CDataForwardPushSocket::CDataForwardPushSocket(const CCountedPtr<CDataPushSocket>& inner)
{
    static_cast<CDataTraits&>(*this) = InnerTraits(inner);
    mInner = inner;
}

CDataForwardPushSocket::~CDataForwardPushSocket()
{
    mInner.reset();
}

CCountedPtr<CDataPushSocket>& CDataForwardPushSocket::GetInner()
{
    return mInner;
}

Int64 CDataForwardPushSocket::DoWrite(const CSocketWriteRequest& request)
{
    // A socket of exactly this class has hooks that do nothing and the plain
    // way to its inner socket: the transfer goes straight through.
    if (typeid(*this) == typeid(CDataForwardPushSocket) && mInner && request.mResult >= 0)
        return mInner->Write(request);
    return ForwardWrite(*this, GetInner().get(), request);
}

int CDataForwardPushSocket::DoFlush(bool final)
{
    const CCountedPtr<CDataPushSocket>& inner = GetInner();
    if (!inner)
        return kSocketStateError;
    inner->Flush(final);
    return 0;
}
