/*
 * Serves reads from a looped region of the source by splitting them at the loop end. Each round
 * folds the source position into the loop, reads up to the loop end and moves the source and
 * output positions on by the same count.
 */
#include "portable-core/sockets/adapters/CDataLoopingPullSocket.h"

#include <algorithm>

#include "portable-core/base/NoxResult.h"
#include "portable-core/sockets/adapters/AdvanceFrames.h"
#include "portable-core/sockets/core/CSocketReadRequest.h"

namespace {

const CDataPullSocket& Source(const CCountedPtr<CDataPullSocket>& source)
{
    if (!source)
        NoxThrowResult(kNoxResultInvalidPointer);
    return *source;
}

} // namespace

CDataLoopingPullSocket::CDataLoopingPullSocket(const CCountedPtr<CDataPullSocket>& source, const Int64& loopStart,
                                               const Int64& loopEnd, const Int64& totalFrames)
    : mSource(source), mLoopStart(loopStart), mLoopEnd(loopEnd), mTotalFrames(totalFrames)
{
    static_cast<CDataTraits&>(*this) = Source(source);
}

CDataLoopingPullSocket::~CDataLoopingPullSocket()
{
    mSource.reset();
}

Int64 CDataLoopingPullSocket::DoRead(const CSocketReadRequest& request)
{
    if (request.mPosition != kSequential && request.mPosition != mPosition) {
        // A seek shifts the source position by the same distance; folding it into the loop is left
        // to the read loop.
        mSourcePosition += request.mPosition - mPosition;
        mPosition = request.mPosition;
    }
    Int64 bound = std::max<Int64>(request.mRequested, 0);
    // With a total of 1000, a read of 512 at position 900 is cut to 100, and one past the total to
    // 0.
    if (mTotalFrames != kSequential)
        bound = std::clamp<Int64>(mTotalFrames - mPosition, 0, bound);

    Int64 done = 0;
    while (done < bound) {
        const Int64 end = mLoopEnd != kSequential ? mLoopEnd : mSource->GetFrameCount();
        Int64 step = bound - done;
        if (end != kSequential) {
            const Int64 length = end - mLoopStart;
            // An empty loop yields no frames; going on would divide by zero below.
            if (length <= 0)
                break;
            // In a loop from 100 to 300, source position 750 folds to 150.
            if (mSourcePosition >= end)
                mSourcePosition = mLoopStart + (mSourcePosition - mLoopStart) % length;
            // Positions before the loop count back from its end: in the same loop, 0 becomes 200.
            if (mSourcePosition < mLoopStart)
                mSourcePosition = end - 1 - (mLoopStart - 1 - mSourcePosition) % length;
            step = std::min(step, end - mSourcePosition);
        }
        CSidebandList entries;
        CSocketReadRequest part(request, mSourcePosition, &entries, step, AdvanceFrames(request.mBuffer, done));
        const Int64 got = std::clamp<Int64>(mSource->Read(part), 0, step);
        // Shifts the entries from source positions to output positions.
        entries.Rescale(mPosition - mSourcePosition, 1.0);
        request.mSidebandList->AppendAll(entries);
        mSourcePosition += got;
        mPosition += got;
        done += got;
        Int64 none = 0;
        if (request.MergeResultFrom(part, none, false) != 0)
            break;
    }
    request.SetResult(0, done, false);
    request.mTransferred = done;
    return request.Finish();
}

Int64 CDataLoopingPullSocket::DoGetFrameCount() const
{
    return mTotalFrames;
}
