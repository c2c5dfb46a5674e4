/*
 * Lets the inner socket fill the reader's buffer first, then reverses the bytes of each of the n
 * frames it returned.
 */
#include "portable-core/sockets/decorators/CEndianSwapperPullSocket.h"

#include "portable-core/sockets/core/CSocketReadRequest.h"
#include "portable-core/sockets/decorators/ReverseFrameBytes.h"

CEndianSwapperPullSocket::CEndianSwapperPullSocket(const CCountedPtr<CDataPullSocket>& inner)
    : CDataForwardPullSocket(inner)
{
}

CEndianSwapperPullSocket::~CEndianSwapperPullSocket() = default;

Int64 CEndianSwapperPullSocket::DoRead(const CSocketReadRequest& request)
{
    const Int64 n = CDataForwardPullSocket::DoRead(request);
    // Frames of one byte have nothing to reverse, and the buffer beyond n frames is left alone.
    if (n > 0 && request.mBuffer.mOpsInterchangeable && mFrameSize >= 2 && request.mBuffer.mData)
        ReverseFrameBytes(request.mBuffer.mData, request.mBuffer.mData, n, mFrameSize);
    return n;
}
