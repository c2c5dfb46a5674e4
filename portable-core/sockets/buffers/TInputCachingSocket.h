#pragma once

#include <algorithm>

#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/sockets/SocketResults.h"
#include "portable-core/sockets/buffers/CDataBuffer.h"
#include "portable-core/sockets/buffers/CDataCachingBuffer.h"
#include "portable-core/sockets/core/CDataForwardPullSocket.h"
#include "portable-core/sockets/core/CSocketReadRequest.h"
#include "portable-core/sockets/core/CSoundForwardPullSocket.h"
#include "portable-core/time/NoxWallClock.h"

// The socket type a forward pull base reads from.
template <class Base>
struct TInputCachingInner;
template <>
struct TInputCachingInner<CDataForwardPullSocket> {
    using Type = CDataPullSocket;
};
template <>
struct TInputCachingInner<CSoundForwardPullSocket> {
    using Type = CSoundPullSocket;
};

// A pull decorator that keeps the last `depth` frames it delivered, so that a
// reader going back over them is served from memory. Of every read, the frames
// more than `depth` before its end go straight from the inner socket into the
// reader's buffer; only the last ones pass through the cache.
template <class Base>
class TInputCachingSocket : public Base {
public:
    using Inner = typename TInputCachingInner<Base>::Type;

    TInputCachingSocket(const CCountedPtr<Inner>& inner, const Int64& depth)
        : Base(inner),
          mCache(CCountedPtr<CDataPullSocket>(inner.get()), 2 * depth, 0, 0, 0, 0),
          mDepth(depth)
    {
    }
    ~TInputCachingSocket() override = default;

protected:
    Int64 DoRead(const CSocketReadRequest& request) override
    {
        if (request.mPosition != kSequential)
            mPosition = request.mPosition;
        const Int64 requested = std::max<Int64>(request.mRequested, 0);
        // A buffer without frames or of another frame size would have frames
        // copied into the wrong memory.
        if (requested > 0 && !IsUsableBuffer(request.mBuffer, *this)) {
            request.SetResult(kSocketParameterError, 0, false);
            return request.Finish();
        }
        CFramePointer destination = request.mBuffer;
        Int64 delivered = 0;

        const Int64 direct = requested > mDepth ? requested - mDepth : 0;
        if (direct > 0) {
            CSocketReadRequest part(request, mPosition, nullptr, direct, request.mBuffer);
            delivered = std::clamp<Int64>(this->mInner->Read(part), 0, direct);
            mPosition += delivered;
            destination = Advanced(destination, delivered);
            Int64 none = 0;
            request.MergeResultFrom(part, none, false);
        }

        const Int64 rest = requested - delivered;
        if (request.mResult >= 0 && rest > 0)
            delivered += ReadCached(request, destination, rest);

        request.SetResult(0, delivered, false);
        return request.Finish();
    }

private:
    static CFramePointer Advanced(const CFramePointer& frames, const Int64& count)
    {
        CFramePointer out = frames;
        if (out.mData)
            out.mData = static_cast<unsigned char*>(out.mData) + count * out.mFrameSize;
        return out;
    }

    // Moves the window over [position, position + rest), fills the cache with
    // it and copies out what it holds of the read; returns the frames copied.
    Int64 ReadCached(const CSocketReadRequest& request, const CFramePointer& destination, const Int64& rest)
    {
        const Int64 end = mPosition + rest;
        if (mWindowEnd <= mWindowStart) {
            mWindowStart = mPosition;
            mWindowEnd = end;
        } else if (end > mWindowEnd) {
            mWindowStart = std::max(end - mDepth, std::min(mPosition, mWindowStart));
            mWindowEnd = end;
        } else if (mPosition < mWindowStart) {
            mWindowEnd = std::min(mPosition + mDepth, mWindowEnd);
            mWindowStart = mPosition;
        }

        Int64 start = mWindowStart;
        if (mCache.Seek(start) != mWindowStart) {
            request.SetResult(kSocketStateError, 0, false);
            return 0;
        }
        const Int64 wanted = mWindowEnd - mWindowStart;
        Int64 count = wanted;
        const Int64 filled = mCache.Fill(count, request.mDeadline, request.mControlAgent, true, true);
        if (filled < wanted) {
            // A short fill, the inner stream's end included, is an I/O error
            // until the deadline has passed.
            const int32_t code = request.mDeadline >= KTAVGetWallClockNs() ? kSocketIOError : kSocketTimeout;
            request.SetResult(code, 0, false);
            mWindowEnd = mWindowStart + filled;
        }

        const Int64 k = std::min(mWindowEnd - mPosition, rest);
        if (k <= 0)
            return 0;
        CSidebandList entries;
        Int64 at = mPosition;
        mCache.TakeSidebands(entries, k, at);
        request.mSidebandList->AppendAll(entries);
        request.mBuffer.mOps->Copy(destination, mCache.GetFrames(mPosition - mWindowStart), k);
        mPosition += k;
        return k;
    }

    CDataCachingBuffer mCache;
    Int64 mPosition = 0;
    Int64 mWindowStart = 0;
    Int64 mWindowEnd = 0;
    Int64 mDepth = 0;
};

extern template class TInputCachingSocket<CDataForwardPullSocket>;
extern template class TInputCachingSocket<CSoundForwardPullSocket>;
