#include "portable-core/sockets/core/CDataForwardPushSocket.h"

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
