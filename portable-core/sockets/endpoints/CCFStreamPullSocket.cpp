/*
 * Pulls frames out of a CFReadStream strictly forward. DoRead loops until the request is filled or
 * the stream gives no more, and advances mPosition, the only place from which the next read may
 * start.
 */
#include "portable-core/sockets/endpoints/CCFStreamPullSocket.h"

#include "portable-core/sockets/core/CSocketReadRequest.h"
#include "portable-core/sockets/endpoints/FildesTransfers.h"

CCFStreamPullSocket::CCFStreamPullSocket(CFReadStreamRef stream, int frameSize, bool closeStream,
                                         const Int64& frameCount)
    : mFrameCount(frameCount), mReadStream(stream), mCloseStream(closeStream)
{
    static_cast<CDataTraits&>(*this) = fildes_transfers::PlainTraits(frameSize);
}

CCFStreamPullSocket::~CCFStreamPullSocket()
{
    if (mCloseStream)
        CFReadStreamClose(mReadStream);
}

Int64 CCFStreamPullSocket::DoRead(const CSocketReadRequest& request)
{
    if (request.mPosition != kSequential && request.mPosition != mPosition) {
        request.SetResult(kSocketParameterError, 0, false);
        return request.Finish();
    }
    Int64 frames = 0;
    if (request.mRequested > 0) {
        const Int64 wanted = request.mRequested * mFrameSize;
        auto* data = static_cast<UInt8*>(request.mBuffer.mData);
        Int64 got = 0;
        // One call may return fewer bytes than asked for, hence the loop. End of stream and a read
        // error both end it, and the frames read so far are delivered.
        while (got < wanted) {
            const CFIndex n = CFReadStreamRead(mReadStream, data ? data + got : nullptr, wanted - got);
            if (n <= 0)
                break;
            got += n;
        }
        // Only whole frames count: 10 bytes at 4 per frame make 2.
        frames = mFrameSize == 0 ? got : got / mFrameSize;
        mPosition += frames;
    }
    request.SetResult(0, frames, false);
    return request.Finish();
}

Int64 CCFStreamPullSocket::DoGetFrameCount() const
{
    return mFrameCount;
}
