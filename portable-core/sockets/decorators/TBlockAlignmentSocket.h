#pragma once

#include <algorithm>

#include "portable-core/base/NoxResult.h"
#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/sockets/SocketResults.h"
#include "portable-core/sockets/core/CSocketReadRequest.h"
#include "portable-core/sockets/decorators/FrameAddress.h"
#include "portable-core/sockets/decorators/TForwardSocketKind.h"
#include "portable-core/sound/CFrameBlock.h"

// A pull decorator over an inner socket that must be read in whole blocks
// at multiples of the block size. Whole aligned blocks go straight into the
// reader's buffer; a partial block is read whole into a one-block cache and
// served from there, also to the reads that follow.
template <class Base>
class TBlockAlignmentSocket : public Base {
public:
    using Inner = typename TForwardSocketKind<Base>::Inner;

    // Throws kSocketParameterError for a block size below 1 and
    // kNoxResultOutOfMemory when the block cannot be had.
    TBlockAlignmentSocket(const CCountedPtr<Inner>& inner, const Int64& blockSize)
        : Base(inner), mBlock(Checked(inner, blockSize), blockSize, false), mBlockSize(blockSize)
    {
    }
    ~TBlockAlignmentSocket() override { mCachedSidebands.Clear(); }

protected:
    Int64 DoGetFrameCount() const override { return Base::DoGetFrameCount(); }

    Int64 DoRead(const CSocketReadRequest& request) override
    {
        const Int64 B = mBlockSize;
        const Int64 start = TakePosition(request.mPosition, mNextPosition);
        const Int64 R = request.mRequested;
        if (R > 0) {
            const Int64 end = start + R;
            CSidebandList* caller = request.mSidebandList;
            const CFramePointer& buffer = request.mBuffer;
            auto destination = [&](const Int64& p) { return FramesAfter(buffer, p - start); };
            bool lastBlockRead = false;
            do {
                if (mCachedStart <= mNextPosition && mNextPosition < mCachedEnd) {
                    const Int64 k = std::min(mCachedEnd - mNextPosition, end - mNextPosition);
                    if (buffer.mOps && buffer.mData)
                        buffer.mOps->Copy(destination(mNextPosition), FramesAfter(mBlock, mNextPosition - mCachedStart), k);
                    CSidebandList taken;
                    mCachedSidebands.TakeRangeAtCursor(taken, k, mNextPosition);
                    if (caller)
                        caller->AppendAll(taken);
                    mNextPosition += k;
                }
                if (lastBlockRead)
                    break;
                if (mNextPosition % B == 0) {
                    const Int64 m = (end - mNextPosition) / B;
                    if (m > 0) {
                        CSidebandList own;
                        CSocketReadRequest whole(request, mNextPosition, &own, m * B, destination(mNextPosition));
                        const Int64 n = std::max<Int64>(Base::DoRead(whole), 0);
                        if (caller)
                            caller->AppendAll(own);
                        mNextPosition += n;
                        Int64 none = 0;
                        if (request.MergeResultFrom(whole, none, false) != 0 || n < m * B)
                            break;
                    }
                }
                if (mNextPosition < end) {
                    const Int64 blockStart = mNextPosition - Modulo(mNextPosition, B);
                    mCachedSidebands.Clear();
                    CSocketReadRequest part(request, blockStart, &mCachedSidebands, B, mBlock);
                    const Int64 n = std::max<Int64>(Base::DoRead(part), 0);
                    mCachedStart = blockStart;
                    mCachedEnd = blockStart + n;
                    Int64 none = 0;
                    if (request.MergeResultFrom(part, none, false) != 0 || n < B)
                        lastBlockRead = true;
                }
            } while (mNextPosition < end);
        }
        request.SetResult(0, mNextPosition - start, false);
        return request.Finish();
    }

private:
    static const CDataTraits& Checked(const CCountedPtr<Inner>& inner, const Int64& blockSize)
    {
        if (!inner)
            NoxThrowResult(kNoxResultInvalidPointer);
        if (blockSize < 1)
            NoxThrowResult(kSocketParameterError);
        return *inner;
    }
    // The remainder in [0, b), also for positions below 0.
    static Int64 Modulo(const Int64& p, const Int64& b) { return ((p % b) + b) % b; }

    CFrameBlock mBlock;
    Int64 mBlockSize;
    Int64 mCachedStart = 0;
    Int64 mCachedEnd = 0;
    Int64 mNextPosition = 0;
    CSidebandList mCachedSidebands;
};

extern template class TBlockAlignmentSocket<CDataForwardPullSocket>;
extern template class TBlockAlignmentSocket<CSoundForwardPullSocket>;
