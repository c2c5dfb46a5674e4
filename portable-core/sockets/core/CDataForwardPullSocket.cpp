#include "portable-core/sockets/core/CDataForwardPullSocket.h"

#include "portable-core/base/NoxResult.h"
#include "portable-core/sockets/core/ForwardTransfers.h"

namespace {

const CDataTraits& InnerTraits(const CCountedPtr<CDataPullSocket>& inner)
{
    if (!inner)
        NoxThrowResult(kNoxResultInvalidPointer);
    return *inner;
}

} // namespace

CDataForwardPullSocket::CDataForwardPullSocket(const CCountedPtr<CDataPullSocket>& inner)
{
    static_cast<CDataTraits&>(*this) = InnerTraits(inner);
    mInner = inner;
}

CDataForwardPullSocket::~CDataForwardPullSocket()
{
    mInner.reset();
}

Int64 CDataForwardPullSocket::DoRead(const CSocketReadRequest& request)
{
    // A socket of exactly this class has hooks that do nothing and the plain
    // way to its inner socket: the transfer goes straight through.
    if (GetPassKind() == PassKind::kBareDataForward && mInner && request.mResult >= 0)
        return mInner->Read(request);
    return ForwardRead(*this, GetInner().get(), request);
}

Int64 CDataForwardPullSocket::DoGetFrameCount() const
{
    // GetInner is the one way to the inner socket, also for this const query.
    const CCountedPtr<CDataPullSocket>& inner = const_cast<CDataForwardPullSocket*>(this)->GetInner();
    return inner ? inner->GetFrameCount() : kSequential;
}
