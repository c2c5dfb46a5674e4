#include "portable-core/sockets/adapters/CSoundPushReplicatorSocket.h"

#include <algorithm>

#include "portable-core/base/NoxResult.h"
#include "portable-core/sockets/adapters/AdvanceFrames.h"
#include "portable-core/sockets/adapters/ReplicateFrames.h"
#include "portable-core/sockets/core/CSocketWriteRequest.h"

namespace {

const CSoundPushSocket& CheckedDownstream(const CCountedPtr<CSoundPushSocket>& downstream,
                                          const Int64& blockFrames)
{
    if (!downstream || downstream->GetChannelCount() < 1 || blockFrames < 1)
        NoxThrowIfFailed(kSocketParameterError);
    return *downstream;
}

} // namespace

CSoundPushReplicatorSocket::CSoundPushReplicatorSocket(const CCountedPtr<CSoundPushSocket>& downstream,
                                                       const Int64& blockFrames)
    : CSoundPushSocket(CSoundTraits(CheckedDownstream(downstream, blockFrames).GetSampleType(), 1,
                                    downstream->GetSampleRate())),
      mDownstream(downstream),
      mBlock(*downstream, blockFrames, false)
{
}

CSoundPushReplicatorSocket::~CSoundPushReplicatorSocket()
{
    mDownstream.reset();
}

Int64 CSoundPushReplicatorSocket::DoWrite(const CSocketWriteRequest& request)
{
    if (request.mPosition != kSequential)
        mPosition = request.mPosition;
    const Int64 requested = std::max<Int64>(request.mRequested, 0);
    Int64 done = 0;
    while (done < requested) {
        const Int64 n = std::min(requested - done, mBlock.mCount);
        const void* in = FrameData(AdvanceFrames(request.mBuffer, done));
        if (!in) {
            request.SetResult(kSocketParameterError, done, false);
            break;
        }
        ReplicateFrames(mBlock.mData, in, GetSampleType().GetBytesPerSample(), mDownstream->GetChannelCount(), n,
                        false);
        CSidebandList entries;
        if (request.mSidebandList)
            entries.AppendRange(*request.mSidebandList, mPosition, mPosition + n);
        CSocketWriteRequest part(request, mPosition, &entries, n, mBlock);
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

int CSoundPushReplicatorSocket::DoFlush(bool final)
{
    mDownstream->Flush(final);
    return 0;
}
