#include "portable-core/sockets/endpoints/CSoundFileInputSocket.h"

#include <algorithm>

#include "portable-core/sockets/core/CSocketReadRequest.h"

CSoundFileInputSocket::CSoundFileInputSocket(const CCountedPtr<CDataPullSocket>& source, const CSoundTraits& traits,
                                             const Int64& dataOffset, const Int64& frameCount)
    : CSoundPullSocket(traits), mSource(source), mFrameCount(frameCount), mDataOffset(dataOffset),
      mFrameLimit(frameCount > 0 ? frameCount : -1)
{
}

CSoundFileInputSocket::~CSoundFileInputSocket() = default;

Int64 CSoundFileInputSocket::FrameRatio() const
{
    if (!mSource || mSource->mFrameSize <= 0 || mFrameSize % mSource->mFrameSize != 0)
        return 0;
    return mFrameSize / mSource->mFrameSize;
}

Int64 CSoundFileInputSocket::DoRead(const CSocketReadRequest& request)
{
    if (!mSource) {
        request.SetResult(kSocketStateError, 0, false);
        return request.Finish();
    }
    const Int64 ratio = FrameRatio();
    if (ratio == 0) {
        request.SetResult(kSocketParameterError, 0, false);
        return request.Finish();
    }
    Int64 position = request.mPosition;
    if (position == kSequential)
        position = mPosition;
    else
        mPosition = position;
    if (position < 0) {
        // Before the first sample lies the header.
        request.SetResult(kSocketParameterError, 0, false);
        return request.Finish();
    }

    // The samples end at the limit; what follows them is not sound.
    Int64 wanted = std::max<Int64>(0, request.mRequested);
    if (mFrameLimit >= 0)
        wanted = std::clamp<Int64>(mFrameLimit - position, 0, wanted);

    CFramePointer into = request.mBuffer;
    if (into.mData)
        static_cast<CDataTraits&>(into) = static_cast<const CDataTraits&>(*mSource);
    CSocketReadRequest derived(request, ratio * position + mDataOffset, request.mSidebandList, ratio * wanted, into);
    Int64 frames = 0;
    if (wanted > 0) {
        mSource->Read(derived);
        frames = derived.mTransferred / ratio;
    } else {
        derived.SetResult(0, 0, false);
    }
    mPosition += frames;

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
    const Int64 frames = std::max<Int64>(0, (count - mDataOffset) / ratio);
    return mFrameLimit >= 0 ? std::min(frames, mFrameLimit) : frames;
}
