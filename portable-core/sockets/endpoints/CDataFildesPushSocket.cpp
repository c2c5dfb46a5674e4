/*
 * Writes frames straight to a descriptor: the request's position is applied first, then one write
 * call is made, and the bytes it took, not those asked for, give the frame count.
 */
#include "portable-core/sockets/endpoints/CDataFildesPushSocket.h"

#include <unistd.h>

#include "portable-core/sockets/core/CSocketWriteRequest.h"
#include "portable-core/sockets/endpoints/FildesTransfers.h"

using namespace fildes_transfers;

CDataFildesPushSocket::CDataFildesPushSocket(int descriptor, int frameSize) : mFd(descriptor)
{
    static_cast<CDataTraits&>(*this) = PlainTraits(frameSize);
}

CDataFildesPushSocket::~CDataFildesPushSocket()
{
    // Derived parts are already destroyed here, so the flush can only reach this class's DoFlush,
    // not an override further down.
    CDataFildesPushSocket::Flush(true);
}

Int64 CDataFildesPushSocket::DoWrite(const CSocketWriteRequest& request)
{
    SeekToRequest(mFd, request, mFrameSize);
    long bytes = 0;
    const Int64 wanted = static_cast<Int64>(mFrameSize) * request.mRequested;
    if (wanted > 0)
        bytes = static_cast<long>(::write(mFd, request.mBuffer.mData, static_cast<size_t>(wanted)));
    request.SetResult(0, FramesOf(bytes, mFrameSize), false);
    return request.Finish();
}

int CDataFildesPushSocket::DoFlush(bool)
{
    return 0;
}
