/*
 * Forwards reads to a source with another frame size, over the reader's own memory. Count and
 * position are converted from presented frames (F bytes) to source frames (G bytes), and the
 * frames read are converted back. Both must come out whole, or the source is not asked at all.
 */
#include "portable-core/sockets/decorators/CFrameSizeChangerPullSocket.h"

#include "portable-core/base/NoxResult.h"
#include "portable-core/sockets/SocketResults.h"
#include "portable-core/sockets/core/CSocketReadRequest.h"
#include "portable-core/sockets/decorators/FrameSizeConversion.h"

CFrameSizeChangerPullSocket::CFrameSizeChangerPullSocket(const CCountedPtr<CDataPullSocket>& source,
                                                         int32_t frameSize)
    : mSource(source)
{
    if (!mSource)
        NoxThrowResult(kNoxResultInvalidPointer);
    if (frameSize < 1 || mSource->mFrameSize < 1)
        NoxThrowResult(kSocketParameterError);
    // The copy brings the source's frame size with it, so the presented size has to be set
    // afterwards.
    static_cast<CDataTraits&>(*this) = *mSource;
    mFrameSize = frameSize;
}

CFrameSizeChangerPullSocket::~CFrameSizeChangerPullSocket() { mSource.reset(); }

Int64 CFrameSizeChangerPullSocket::DoRead(const CSocketReadRequest& request)
{
    const int32_t F = mFrameSize;
    const int32_t G = mSource->mFrameSize;
    Int64 count = 0;
    Int64 position = kSequential;
    // With F = 4 and G = 6, 3 frames are 12 bytes and become 2 source frames; 4 frames are 16
    // bytes and are refused.
    const bool whole = ConvertFrames(request.mRequested, F, G, count) && ConvertFrames(request.mPosition, F, G, position);
    if (request.SetResult(whole ? 0 : kSocketParameterError, -1, false) < 0) {
        request.mTransferred = 0;
        return request.Finish();
    }

    CFramePointer buffer;
    static_cast<CDataTraits&>(buffer) = *mSource;
    buffer.mData = request.mBuffer.mData;
    CSocketReadRequest inner(request, position, nullptr, count, buffer);
    const Int64 n = mSource->Read(inner);
    if (request.mSidebandList)
        request.mSidebandList->Rescale(0.0, static_cast<double>(G) / F);
    Int64 none = 0;
    request.MergeResultFrom(inner, none, false);

    Int64 presented = kSequential;
    // One source frame of 6 bytes is one and a half frames of 4: the result becomes an error,
    // while mTransferred still gets the whole part, 1.
    if (n != kSequential && !ConvertFrames(n, G, F, presented))
        request.mResult = kSocketParameterError;
    if (request.mResult == 1)
        request.mResult = 0;
    request.mTransferred = presented >= 0 ? presented : 0;
    return request.Finish();
}

Int64 CFrameSizeChangerPullSocket::DoGetFrameCount() const
{
    const Int64 count = mSource->GetFrameCount();
    Int64 presented = 0;
    if (!ConvertFrames(count, mSource->mFrameSize, mFrameSize, presented))
        return 0;
    return presented;
}
