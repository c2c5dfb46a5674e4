#include "portable-core/sockets/endpoints/CSoundFileOutputSocket.h"

#include <algorithm>

#include "portable-core/sockets/core/CSocketWriteRequest.h"

CSoundFileOutputSocket::CSoundFileOutputSocket(const CCountedPtr<CDataPushSocket>& sink, const CSoundTraits& traits,
                                               const Int64& dataOffset)
    : CSoundPushSocket(traits), mSink(sink), mDataOffset(dataOffset)
{
}

CSoundFileOutputSocket::~CSoundFileOutputSocket()
{
    FlushQuietly();
}

void CSoundFileOutputSocket::FlushQuietly()
{
    try {
        Flush(true);
    } catch (...) {
        // A destructor cannot report; the file keeps its last good header.
    }
}

Int64 CSoundFileOutputSocket::FrameRatio() const
{
    if (!mSink || mSink->mFrameSize <= 0 || mFrameSize % mSink->mFrameSize != 0)
        return 0;
    return mFrameSize / mSink->mFrameSize;
}

Int64 CSoundFileOutputSocket::DoWrite(const CSocketWriteRequest& request)
{
    if (!mSink) {
        request.SetResult(kSocketStateError, 0, false);
        return request.Finish();
    }
    const Int64 ratio = FrameRatio();
    if (ratio == 0) {
        request.SetResult(kSocketParameterError, 0, false);
        return request.Finish();
    }
    CSidebandList sidebands;
    sidebands.AppendAll(*request.mSidebandList);
    sidebands.Rescale(mDataOffset, static_cast<double>(ratio));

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
    Int64 wanted = std::max<Int64>(0, request.mRequested);
    if (mFrameLimit >= 0)
        wanted = std::clamp<Int64>(mFrameLimit - position, 0, wanted);

    CFramePointer from = request.mBuffer;
    if (from.mData)
        static_cast<CDataTraits&>(from) = static_cast<const CDataTraits&>(*mSink);
    CSocketWriteRequest derived(request, ratio * position + mDataOffset, &sidebands, ratio * wanted, from);
    Int64 frames = 0;
    if (wanted > 0) {
        mSink->Write(derived);
        frames = derived.mTransferred / ratio;
    } else {
        derived.SetResult(0, 0, false);
    }
    mPosition += frames;
    request.MergeResultFrom(derived, frames, false);
    return request.Finish();
}

int CSoundFileOutputSocket::DoFlush(bool final)
{
    if (!mSink)
        return kSocketStateError;
    mSink->Flush(final);
    return 0;
}
