/*
 * Forwards reads to the inner socket with the position filled in from a running one.
 */
#include "portable-core/sockets/adapters/CDataReRandomizerPullSocket.h"

#include "portable-core/sockets/core/CSocketReadRequest.h"

CDataReRandomizerPullSocket::CDataReRandomizerPullSocket(const CCountedPtr<CDataPullSocket>& inner)
    : CDataForwardPullSocket(inner)
{
}

CDataReRandomizerPullSocket::~CDataReRandomizerPullSocket() = default;

Int64 CDataReRandomizerPullSocket::DoRead(const CSocketReadRequest& request)
{
    // The position is filled in on a copy, which leaves the caller's request unchanged until the
    // result is merged back.
    CSocketReadRequest part(request, request.mPosition, nullptr, request.mRequested, request.mBuffer);
    part.mPosition = TakePosition(part.mPosition, mPosition);
    CDataForwardPullSocket::DoRead(part);
    if (part.mTransferred > 0)
        mPosition += part.mTransferred;
    Int64 frames = -1;
    request.MergeResultFrom(part, frames, false);
    return request.Finish();
}
