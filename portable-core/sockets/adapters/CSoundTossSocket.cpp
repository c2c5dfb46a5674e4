/*
 * Reports each write as complete without touching its buffer, and has nothing to flush.
 */
#include "portable-core/sockets/adapters/CSoundTossSocket.h"

#include "portable-core/sockets/core/CSocketWriteRequest.h"

CSoundTossSocket::CSoundTossSocket(const CSoundTraits& traits) : CSoundPushSocket(traits) {}

CSoundTossSocket::~CSoundTossSocket() = default;

Int64 CSoundTossSocket::DoWrite(const CSocketWriteRequest& request)
{
    // A negative request counts as 0 frames, so the result is never below zero.
    request.SetResult(0, request.mRequested > 0 ? request.mRequested : 0, false);
    return request.Finish();
}

int CSoundTossSocket::DoFlush(bool)
{
    return 0;
}
