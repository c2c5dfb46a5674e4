/*
 * Forwards writes to the inner socket with the position filled in from a running one.
 */
#include "portable-core/sockets/adapters/CDataReRandomizerPushSocket.h"

#include "portable-core/sockets/core/CSocketWriteRequest.h"

CDataReRandomizerPushSocket::CDataReRandomizerPushSocket(const CCountedPtr<CDataPushSocket>& inner)
    : CDataForwardPushSocket(inner)
{
}

CDataReRandomizerPushSocket::~CDataReRandomizerPushSocket() = default;

Int64 CDataReRandomizerPushSocket::DoWrite(const CSocketWriteRequest& request)
{
    CSocketWriteRequest part(request, request.mPosition, nullptr, request.mRequested, request.mBuffer);
    part.mPosition = TakePosition(part.mPosition, mPosition);
    CDataForwardPushSocket::DoWrite(part);
    // Only frames actually transferred move the position, so a write that transfers nothing adds
    // nothing to it.
    if (part.mTransferred > 0)
        mPosition += part.mTransferred;
    Int64 frames = -1;
    request.MergeResultFrom(part, frames, false);
    return request.Finish();
}
