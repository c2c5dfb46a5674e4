#pragma once

#include <algorithm>

#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/sockets/SocketResults.h"
#include "portable-core/sockets/core/CSocketReadRequest.h"
#include "portable-core/sockets/decorators/TForwardSocketKind.h"

// A pull decorator that lets a reader ask for explicit positions of an inner
// socket that only moves forward: a read ahead first reads and drops the
// frames in between, a read behind fails. Its reads bypass the forward hooks.
template <class Base>
class TInputSequentializerSocket : public Base {
public:
    using Inner = typename TForwardSocketKind<Base>::Inner;

    // positioned false: the inner socket is read sequentially and the
    // entries' positions are made stream positions here.
    TInputSequentializerSocket(const CCountedPtr<Inner>& inner, const Int64& start, bool positioned)
        : Base(inner), mPosition(start), mPositioned(positioned)
    {
    }
    ~TInputSequentializerSocket() override = default;

    const Int64& GetPosition() const { return mPosition; }

protected:
    Int64 DoRead(const CSocketReadRequest& request) override
    {
        if (request.mRequested < 1) {
            request.SetResult(0, 0, false);
            return request.Finish();
        }
        if (request.mPosition != kSequential) {
            const Int64 target = request.mPosition;
            if (target < mPosition) {
                request.SetResult(kSocketIOError, 0, false);
                return request.Finish();
            }
            if (target > mPosition && !Skip(request, target)) {
                request.SetResult(0, 0, false);
                return request.Finish();
            }
        }
        const Int64 before = mPosition;
        CSocketReadRequest main(request, InnerPosition(), nullptr, request.mRequested, request.mBuffer);
        const Int64 n = std::max<Int64>(this->mInner->Read(main), 0);
        if (!mPositioned && request.mSidebandList)
            request.mSidebandList->Rescale(before, 1.0);
        mPosition += n;
        Int64 none = 0;
        request.MergeResultFrom(main, none, false);
        request.SetResult(0, n, false);
        return request.Finish();
    }

private:
    Int64 InnerPosition() const { return mPositioned ? mPosition : kSequential; }

    // Reads and drops frames up to target through the caller's buffer, then
    // zeroes what they left there; false at once when a skip read failed.
    bool Skip(const CSocketReadRequest& request, const Int64& target)
    {
        Int64 largest = 0;
        while (mPosition < target) {
            const Int64 c = std::min(request.mRequested, target - mPosition);
            largest = std::max(largest, c);
            CSidebandList dropped;
            CSocketReadRequest skip(request, InnerPosition(), &dropped, c, request.mBuffer);
            mPosition += std::max<Int64>(this->mInner->Read(skip), 0);
            Int64 none = 0;
            if (request.MergeResultFrom(skip, none, false) < 0)
                return false;
        }
        if (largest > 0 && request.mBuffer.mOps && request.mBuffer.mData)
            request.mBuffer.mOps->Zero(request.mBuffer, largest);
        return true;
    }

    Int64 mPosition;
    bool mPositioned;
};

extern template class TInputSequentializerSocket<CDataForwardPullSocket>;
extern template class TInputSequentializerSocket<CSoundForwardPullSocket>;
