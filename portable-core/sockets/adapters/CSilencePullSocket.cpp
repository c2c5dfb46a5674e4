/*
 * Zeroes the frames asked for and reports them all as delivered, with no position kept and no look
 * at mLength.
 */
#include "portable-core/sockets/adapters/CSilencePullSocket.h"

#include "portable-core/sockets/core/CSocketReadRequest.h"
#include "portable-core/sound/CFrameOps.h"

CSilencePullSocket::CSilencePullSocket(const CSoundTraits& traits, const Int64& length)
    : CSoundPullSocket(traits), mLength(length)
{
}

CSilencePullSocket::~CSilencePullSocket() = default;

Int64 CSilencePullSocket::DoRead(const CSocketReadRequest& request)
{
    const Int64 n = request.mRequested > 0 ? request.mRequested : 0;
    // Without a buffer nothing is cleared, yet n frames are still reported; a negative request
    // counts as 0.
    if (request.mBuffer.mData && n > 0) {
        const CFrameOps* ops = request.mBuffer.mOps ? request.mBuffer.mOps : CFrameOps::GetDefault();
        ops->Zero(request.mBuffer, n);
    }
    request.SetResult(0, n, false);
    return request.Finish();
}

Int64 CSilencePullSocket::DoGetFrameCount() const
{
    return mLength;
}
