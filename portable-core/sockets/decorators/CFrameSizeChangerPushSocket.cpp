/*
 * Turns a write in frames of F bytes into one in the downstream's frames of G bytes over the same
 * memory, then converts the written count back. The traits are taken from the downstream once, at
 * construction, with the frame size replaced.
 */
#include "portable-core/sockets/decorators/CFrameSizeChangerPushSocket.h"

#include "portable-core/base/NoxResult.h"
#include "portable-core/sockets/SocketResults.h"
#include "portable-core/sockets/core/CSocketWriteRequest.h"
#include "portable-core/sockets/decorators/FrameSizeConversion.h"

CFrameSizeChangerPushSocket::CFrameSizeChangerPushSocket(const CCountedPtr<CDataPushSocket>& downstream,
                                                         int32_t frameSize)
    : mDownstream(downstream)
{
    if (!mDownstream)
        NoxThrowResult(kNoxResultInvalidPointer);
    // Both sizes serve as divisors in DoWrite, so neither may be 0.
    if (frameSize < 1 || mDownstream->mFrameSize < 1)
        NoxThrowResult(kSocketParameterError);
    static_cast<CDataTraits&>(*this) = *mDownstream;
    mFrameSize = frameSize;
}

CFrameSizeChangerPushSocket::~CFrameSizeChangerPushSocket() { mDownstream.reset(); }

Int64 CFrameSizeChangerPushSocket::DoWrite(const CSocketWriteRequest& request)
{
    const int32_t F = mFrameSize;
    const int32_t G = mDownstream->mFrameSize;
    Int64 count = 0;
    Int64 position = kSequential;
    // With F = 2 and G = 4, 6 frames are 12 bytes and become 3; 5 frames are 10 bytes and fail
    // before the downstream is called.
    if (!ConvertFrames(request.mRequested, F, G, count) || !ConvertFrames(request.mPosition, F, G, position)) {
        request.mResult = kSocketParameterError;
        return request.Finish();
    }

    // Entry positions are rescaled in a local list, by F / G, which is 0.5 for the sizes above.
    CSidebandList sidebands;
    if (request.mSidebandList)
        sidebands = *request.mSidebandList;
    sidebands.Rescale(0.0, static_cast<double>(F) / G);
    CFramePointer buffer;
    static_cast<CDataTraits&>(buffer) = *mDownstream;
    buffer.mData = request.mBuffer.mData;
    CSocketWriteRequest outer(request, position, &sidebands, count, buffer);
    const Int64 n = mDownstream->Write(outer);
    Int64 none = 0;
    request.MergeResultFrom(outer, none, false);

    const Int64 presented = n * G / F;
    if (request.mResult == 1)
        request.mResult = 0;
    // A negative count leaves mTransferred as it was.
    if (presented >= 0)
        request.mTransferred = presented;
    return request.Finish();
}

int CFrameSizeChangerPushSocket::DoFlush(bool final)
{
    mDownstream->Flush(final);
    return 0;
}
