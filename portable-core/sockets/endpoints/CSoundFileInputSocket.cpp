/*
 * Serves sound frames by reading a data socket whose frames are smaller or equal in size. DoRead
 * places the request in a window, reads the matching source range and converts the outcome back to
 * sound frames. Both DoRead and DoGetFrameCount rest on the frame ratio and the data offset;
 * mPosition carries the place between reads.
 */
#include "portable-core/sockets/endpoints/CSoundFileInputSocket.h"

#include <algorithm>

#include "portable-core/sockets/core/CSocketReadRequest.h"
#include "portable-core/sockets/endpoints/SoundFileTransfers.h"

CSoundFileInputSocket::CSoundFileInputSocket(const CCountedPtr<CDataPullSocket>& source, const CSoundTraits& traits,
                                             const Int64& dataOffset, const Int64& frameCount)
    : CSoundPullSocket(traits), mSource(source), mFrameCount(frameCount), mDataOffset(dataOffset),
      mFrameLimit(frameCount > 0 ? frameCount : -1)
{
}

CSoundFileInputSocket::~CSoundFileInputSocket() = default;

Int64 CSoundFileInputSocket::FrameRatio() const
{
    return sound_file_transfers::FrameRatio(mFrameSize, mSource.get());
}

Int64 CSoundFileInputSocket::DoRead(const CSocketReadRequest& request)
{
    sound_file_transfers::Window window;
    if (!sound_file_transfers::PlaceRequest(request, mSource.get(), mFrameSize, mPosition, mFrameLimit, window))
        return request.Finish();
    const Int64 ratio = window.ratio;
    const CFramePointer into = sound_file_transfers::AsDataFrames(request.mBuffer, *mSource);
    // With 4-byte sound frames, a byte source and offset 44, frame 10 is read from byte 4 * 10 +
    // 44 = 84.
    CSocketReadRequest derived(request, ratio * window.position + mDataOffset, request.mSidebandList,
                               ratio * window.frames, into);
    Int64 frames = 0;
    if (window.frames > 0) {
        mSource->Read(derived);
        // Only whole frames count: 10 bytes at ratio 4 give 2 frames.
        frames = derived.mTransferred / ratio;
    } else {
        derived.SetResult(0, 0, false);
    }
    mPosition += frames;

    // Sideband positions come back in source units, so the offset goes first and the ratio second:
    // 84 becomes 40, then 10.
    request.mSidebandList->Rescale(-mDataOffset, 1.0);
    request.mSidebandList->Rescale(Int64{0}, 1.0 / static_cast<double>(ratio));
    request.MergeResultFrom(derived, frames, false);
    return request.Finish();
}

Int64 CSoundFileInputSocket::DoGetFrameCount() const
{
    if (mFrameCount != 0)
        return mFrameCount;
    if (!mSource)
        return kSequential;
    const Int64 count = mSource->GetFrameCount();
    const Int64 ratio = FrameRatio();
    if (count == kSequential || ratio == 0)
        return kSequential;
    // A source of 1044 bytes with offset 44 and ratio 4 holds 250 frames; one shorter than the
    // offset counts as 0, not negative.
    const Int64 frames = std::max<Int64>(0, (count - mDataOffset) / ratio);
    return mFrameLimit >= 0 ? std::min(frames, mFrameLimit) : frames;
}
