/*
 * Pulls blocks of frames from the inner socket into a scratch buffer and folds each block into
 * mono samples in the caller's buffer. The position and the frame total advance by the frames
 * folded, not by those read. The loop runs until the request is filled, a block cannot be folded
 * in full, or the merged result is nonzero.
 */
#include "portable-core/sockets/adapters/CSoundMixdownSocket.h"

#include <algorithm>

#include "portable-core/base/NoxResult.h"
#include "portable-core/sockets/adapters/AdvanceFrames.h"
#include "portable-core/sockets/adapters/MixdownFrames.h"
#include "portable-core/sockets/core/CSocketReadRequest.h"

namespace {

const CSoundPullSocket& CheckedInner(const CCountedPtr<CSoundPullSocket>& inner, const Int64& scratchFrames)
{
    if (!inner || (inner->GetSampleType() != 2 && inner->GetSampleType() != 6) || inner->GetChannelCount() < 1 ||
        scratchFrames < 1)
        NoxThrowIfFailed(kSocketParameterError);
    return *inner;
}

} // namespace

// The scratch takes the inner socket's full channel layout, while this socket's own traits have
// one channel.
CSoundMixdownSocket::CSoundMixdownSocket(const CCountedPtr<CSoundPullSocket>& inner, const Int64& scratchFrames)
    : CSoundPullSocket(CSoundTraits(CheckedInner(inner, scratchFrames).GetSampleType(), 1, inner->GetSampleRate())),
      mInner(inner),
      mScratch(*inner, scratchFrames)
{
}

CSoundMixdownSocket::~CSoundMixdownSocket()
{
    mInner.reset();
}

Int64 CSoundMixdownSocket::DoRead(const CSocketReadRequest& request)
{
    const CFrameBlock& scratch = mScratch.GetBlock();
    const Int64 requested = std::max<Int64>(request.mRequested, 0);
    Int64 position = request.mPosition;
    Int64 done = 0;
    while (done < requested) {
        // The scratch bounds each pass: 1000 frames through a scratch of 480 take reads of 480,
        // 480 and 40.
        const Int64 n = std::min(requested - done, scratch.mCount);
        CSidebandList entries;
        CSocketReadRequest part(request, position, &entries, n, scratch);
        const Int64 got = std::clamp<Int64>(mInner->Read(part), 0, n);
        if (got > 0) {
            void* out = FrameData(AdvanceFrames(request.mBuffer, done));
            const Int64 mixed =
                out ? MixdownFrames(out, scratch.mData, GetSampleType(), mInner->GetChannelCount(), got) : 0;
            request.mSidebandList->AppendAll(entries);
            done += mixed;
            // kSequential is a marker, not a number to count from, so it is passed on unchanged.
            if (position != kSequential)
                position += mixed;
            // Without output memory mixed is 0, so this also stops a read whose frames would go
            // nowhere.
            if (mixed < got) {
                request.SetResult(kSocketStateError, done, false);
                break;
            }
        }
        Int64 none = 0;
        if (request.MergeResultFrom(part, none, false) != 0)
            break;
    }
    request.SetResult(0, done, false);
    return request.Finish();
}

Int64 CSoundMixdownSocket::DoGetFrameCount() const
{
    return mInner->GetFrameCount();
}
