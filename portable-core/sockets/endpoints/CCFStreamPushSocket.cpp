/*
 * Pushes frames into a CFWriteStream strictly forward. DoWrite repeats partial writes until all
 * bytes are out, the stream fails or the deadline passes, then reports the frames moved and
 * advances mPosition by them.
 */
#include "portable-core/sockets/endpoints/CCFStreamPushSocket.h"

#include "portable-core/sockets/core/CSocketWriteRequest.h"
#include "portable-core/sockets/core/WaitForDeadline.h"
#include "portable-core/sockets/endpoints/FildesTransfers.h"

namespace {

// Pause between attempts while the stream accepts nothing.
constexpr Int64 kRetryWaitNs = 10'000'000;

}  // namespace

CCFStreamPushSocket::CCFStreamPushSocket(CFWriteStreamRef stream, int frameSize, bool closeStream)
    : mWriteStream(stream), mCloseStream(closeStream)
{
    static_cast<CDataTraits&>(*this) = fildes_transfers::PlainTraits(frameSize);
}

CCFStreamPushSocket::~CCFStreamPushSocket()
{
    if (mCloseStream)
        CFWriteStreamClose(mWriteStream);
}

Int64 CCFStreamPushSocket::DoWrite(const CSocketWriteRequest& request)
{
    // The stream cannot seek, so an explicit position is accepted only when it equals the current
    // one.
    if (request.mPosition != kSequential && request.mPosition != mPosition) {
        request.SetResult(kSocketParameterError, 0, false);
        return request.Finish();
    }
    const Int64 requested = request.mRequested > 0 ? request.mRequested : 0;
    const auto* data = static_cast<const UInt8*>(request.mBuffer.mData);
    Int64 left = requested * mFrameSize;
    Int64 done = 0;
    int32_t code = 0;
    while (left != 0) {
        const CFIndex r = CFWriteStreamWrite(mWriteStream, data ? data + done : nullptr, left);
        if (r < 0)
            break;
        if (r == 0) {
            // The stream takes nothing now: wait, but not past the deadline.
            if (!WaitForDeadline(request.mDeadline, request.mControlAgent, kRetryWaitNs)) {
                code = kSocketTimeout;
                break;
            }
            continue;
        }
        done += r;
        left -= r;
    }
    // Whole frames still left are subtracted, so a frame written in part counts as moved: of 3
    // frames of 4 bytes with 5 bytes left, 2 are reported.
    const Int64 frames = requested - (mFrameSize == 0 ? left : left / mFrameSize);
    mPosition += frames;
    request.SetResult(code, frames, false);
    return request.Finish();
}
