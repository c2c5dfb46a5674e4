/*
 * Sends reversed copies of the caller's frames downstream in chunks that fit the scratch block,
 * each at the position held in mPosition. After each chunk, source pointer, position and total
 * move on by what the downstream took, so a partly written chunk is resumed at its first unwritten
 * frame. Buffers whose bytes are not interchangeable, and one-byte frames, are forwarded as they
 * are but still move the position.
 */
#include "portable-core/sockets/decorators/CEndianSwapperPushSocket.h"

#include <algorithm>

#include "portable-core/base/NoxResult.h"
#include "portable-core/sockets/SocketResults.h"
#include "portable-core/sockets/core/CSocketWriteRequest.h"
#include "portable-core/sockets/decorators/FrameAddress.h"
#include "portable-core/sockets/decorators/ReverseFrameBytes.h"

CEndianSwapperPushSocket::CEndianSwapperPushSocket(const CCountedPtr<CDataPushSocket>& inner,
                                                   const Int64& chunkSize, const Int64& position)
    : CDataForwardPushSocket(inner), mScratch(ScratchTraits(*this, chunkSize), chunkSize, false), mPosition(position)
{
}

CEndianSwapperPushSocket::~CEndianSwapperPushSocket() = default;

CDataTraits CEndianSwapperPushSocket::ScratchTraits(const CDataTraits& own, const Int64& chunkSize)
{
    // Evaluated as an argument of mScratch's constructor, so a bad chunk size throws before the
    // block is built.
    if (chunkSize < 1)
        NoxThrowResult(kSocketParameterError);
    CDataTraits traits = own;
    traits.mOpsInterchangeable = 1;
    if (!traits.mOps)
        traits.mOps = CFrameOps::GetDefault();
    return traits;
}

Int64 CEndianSwapperPushSocket::DoWrite(const CSocketWriteRequest& request)
{
    const void* source = request.mBuffer.mOpsInterchangeable ? request.mBuffer.mData : nullptr;
    if (request.mPosition != kSequential)
        mPosition = request.mPosition;
    const int32_t S = mFrameSize;
    if (!source || S == 1) {
        const Int64 n = CDataForwardPushSocket::DoWrite(request);
        mPosition += std::max<Int64>(n, 0);
        return n;
    }

    CFramePointer from = request.mBuffer;
    Int64 done = 0;
    while (done < request.mRequested) {
        // With a scratch block of 256 frames, a fully accepted request for 600 goes out as 256,
        // 256 and 88.
        const Int64 c = std::min(mScratch.mCount, request.mRequested - done);
        ReverseFrameBytes(mScratch.mData, from.mData, c, S);
        CSidebandList entries;
        if (request.mSidebandList)
            entries = CSidebandList(*request.mSidebandList, mPosition, mPosition + c);
        CSocketWriteRequest chunk(request, mPosition, &entries, c, mScratch);
        const Int64 w = std::max<Int64>(CDataForwardPushSocket::DoWrite(chunk), 0);
        mPosition += w;
        Int64 none = 0;
        const int32_t merged = request.MergeResultFrom(chunk, none, false);
        done += w;
        from = FramesAfter(from, w);
        // A downstream that takes nothing must end the loop: done would not grow, and the same
        // chunk would be offered forever.
        if (merged != 0 || w == 0)
            break;
    }
    if (request.mResult == 1)
        request.mResult = 0;
    request.mTransferred = done;
    return request.Finish();
}
