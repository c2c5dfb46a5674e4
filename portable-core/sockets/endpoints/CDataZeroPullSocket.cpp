/*
 * Supplies silence: a read zeroes the buffer and reports the full request, whatever its position.
 * The frame count given at construction is only reported, not consulted by reads.
 */
#include "portable-core/sockets/endpoints/CDataZeroPullSocket.h"

#include "portable-core/sockets/core/CSocketReadRequest.h"
#include "portable-core/sound/CFrameOps.h"

CDataZeroPullSocket::CDataZeroPullSocket(const CDataTraits& traits, const Int64& frameCount) : mFrameCount(frameCount)
{
    static_cast<CDataTraits&>(*this) = traits;
}

Int64 CDataZeroPullSocket::DoRead(const CSocketReadRequest& request)
{
    // A null buffer is left alone, yet its frames still count as read.
    if (request.mBuffer.mData && request.mRequested > 0) {
        const CFrameOps* ops = request.mBuffer.mOps ? request.mBuffer.mOps : CFrameOps::GetDefault();
        ops->Zero(request.mBuffer, request.mRequested);
    }
    request.SetResult(0, request.mRequested >= 0 ? request.mRequested : -1, false);
    return request.Finish();
}

Int64 CDataZeroPullSocket::DoGetFrameCount() const
{
    return mFrameCount;
}
