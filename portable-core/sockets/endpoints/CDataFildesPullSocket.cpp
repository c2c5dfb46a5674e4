/*
 * Reads frames straight from a descriptor: the request's position is applied first, then one read
 * call is made and its byte count is turned into frames.
 */
#include "portable-core/sockets/endpoints/CDataFildesPullSocket.h"

#include <unistd.h>

#include "portable-core/files/PlatformFilePrimitives.h"
#include "portable-core/sockets/core/CSocketReadRequest.h"
#include "portable-core/sockets/endpoints/FildesTransfers.h"

using namespace fildes_transfers;

CDataFildesPullSocket::CDataFildesPullSocket(int descriptor, int frameSize) : mFd(descriptor)
{
    static_cast<CDataTraits&>(*this) = PlainTraits(frameSize);
}

Int64 CDataFildesPullSocket::DoRead(const CSocketReadRequest& request)
{
    SeekToRequest(mFd, request, mFrameSize);
    long bytes = 0;
    const Int64 wanted = static_cast<Int64>(mFrameSize) * request.mRequested;
    // A frame size or a request of 0 makes no system call and leaves the byte count at 0.
    if (wanted > 0)
        bytes = static_cast<long>(::read(mFd, request.mBuffer.mData, static_cast<size_t>(wanted)));
    request.SetResult(0, FramesOf(bytes, mFrameSize), false);
    return request.Finish();
}

Int64 CDataFildesPullSocket::DoGetFrameCount() const
{
    // Asking for the current offset doubles as the test for a descriptor that can seek.
    const int64_t current = PlatformLSeek(mFd, 0, SEEK_CUR);
    if (current < 0)
        return kSequential;
    const int64_t end = PlatformLSeek(mFd, 0, SEEK_END);
    // Measuring moved the shared offset to the end, so it is put back or the next sequential read
    // would start there. 1003 bytes of 4-byte frames count as 250.
    PlatformLSeek(mFd, current, SEEK_SET);
    return mFrameSize == 0 ? end : end / mFrameSize;
}
