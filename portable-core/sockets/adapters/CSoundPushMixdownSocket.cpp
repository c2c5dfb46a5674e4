#include "portable-core/sockets/adapters/CSoundPushMixdownSocket.h"

#include <algorithm>

#include "portable-core/base/NoxResult.h"
#include "portable-core/sockets/adapters/AdvanceFrames.h"
#include "portable-core/sockets/adapters/MixdownFrames.h"
#include "portable-core/sockets/core/CSocketWriteRequest.h"

namespace {

const CSoundPushSocket& CheckedInner(const CCountedPtr<CSoundPushSocket>& inner, int channels,
                                     const Int64& scratchFrames)
{
    if (!inner || (inner->GetSampleType() != 2 && inner->GetSampleType() != 6) || inner->GetChannelCount() != 1 ||
        channels < 1 || scratchFrames < 1)
        NoxThrowIfFailed(kSocketParameterError);
    return *inner;
}

} // namespace

CSoundPushMixdownSocket::CSoundPushMixdownSocket(const CCountedPtr<CSoundPushSocket>& inner, int channels,
                                                 const Int64& scratchFrames)
    : CSoundPushSocket(CSoundTraits(CheckedInner(inner, channels, scratchFrames).GetSampleType(), channels,
                                    inner->GetSampleRate())),
      mInner(inner),
      mScratch(*inner, scratchFrames)
{
}

CSoundPushMixdownSocket::~CSoundPushMixdownSocket()
{
    mInner.reset();
}

Int64 CSoundPushMixdownSocket::DoWrite(const CSocketWriteRequest& request)
{
    if (request.mPosition != kSequential)
        mPosition = request.mPosition;
    const CFrameBlock& scratch = mScratch.GetBlock();
    const Int64 requested = std::max<Int64>(request.mRequested, 0);
    Int64 done = 0;
    while (done < requested) {
        const Int64 n = std::min(requested - done, scratch.mCount);
        const void* in = FrameData(AdvanceFrames(request.mBuffer, done));
        const Int64 mixed = in ? MixdownFrames(scratch.mData, in, GetSampleType(), GetChannelCount(), n) : 0;
        if (mixed < n) {
            request.SetResult(kSocketParameterError, done, false);
            break;
        }
        CSidebandList entries;
        if (request.mSidebandList)
            entries.AppendRange(*request.mSidebandList, mPosition, mPosition + n);
        CSocketWriteRequest part(request, mPosition, &entries, n, scratch);
        const Int64 written = std::clamp<Int64>(mInner->Write(part), 0, n);
        mPosition += written;
        done += written;
        Int64 none = 0;
        if (request.MergeResultFrom(part, none, false) != 0)
            break;
    }
    request.SetResult(0, done, false);
    return request.Finish();
}

int CSoundPushMixdownSocket::DoFlush(bool final)
{
    mInner->Flush(final);
    return 0;
}
