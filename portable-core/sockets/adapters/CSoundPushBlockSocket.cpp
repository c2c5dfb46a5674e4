/*
 * Splits each write into blocks, has the derived class convert each one and passes it downstream.
 * mPosition carries the stream position across writes, so sequential writes continue where the
 * last accepted frame ended.
 */
#include "portable-core/sockets/adapters/CSoundPushBlockSocket.h"

#include <algorithm>

#include "portable-core/sockets/adapters/AdvanceFrames.h"
#include "portable-core/sockets/core/CSocketWriteRequest.h"

CSoundPushBlockSocket::CSoundPushBlockSocket(const CSoundTraits& traits,
                                             const CCountedPtr<CSoundPushSocket>& downstream)
    : CSoundPushSocket(traits), mDownstream(downstream)
{
}

CSoundPushBlockSocket::~CSoundPushBlockSocket()
{
    mDownstream.reset();
}

Int64 CSoundPushBlockSocket::DoWrite(const CSocketWriteRequest& request)
{
    if (request.mPosition != kSequential)
        mPosition = request.mPosition;
    const CFrameBlock& block = GetConvertBlock();
    const Int64 requested = std::max<Int64>(request.mRequested, 0);
    Int64 done = 0;
    // Ten frames through a block of 4 go out as 4, 4 and 2. The loop relies on a block of at least
    // 1 frame to make progress.
    while (done < requested) {
        const Int64 n = std::min(requested - done, block.mCount);
        const void* in = FrameData(AdvanceFrames(request.mBuffer, done));
        if (!in || !ConvertFrames(in, n)) {
            request.SetResult(kSocketParameterError, done, false);
            break;
        }
        CSidebandList entries;
        if (request.mSidebandList)
            entries.AppendRange(*request.mSidebandList, mPosition, mPosition + n);
        CSocketWriteRequest part(request, mPosition, &entries, n, block);
        // The clamp keeps an odd return value from moving the position backwards or past this
        // block. Only accepted frames count, so a later sequential write resumes right after them.
        const Int64 written = std::clamp<Int64>(mDownstream->Write(part), 0, n);
        mPosition += written;
        done += written;
        Int64 none = 0;
        if (request.MergeResultFrom(part, none, false) != 0)
            break;
    }
    request.SetResult(0, done, false);
    return request.Finish();
}

int CSoundPushBlockSocket::DoFlush(bool final)
{
    mDownstream->Flush(final);
    return 0;
}
