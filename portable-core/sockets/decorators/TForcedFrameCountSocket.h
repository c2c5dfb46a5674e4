#pragma once

#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/sockets/core/CSocketReadRequest.h"
#include "portable-core/sockets/decorators/TForwardSocketKind.h"

// A pull decorator that shows the inner stream shifted by a position offset
// and reports a fixed length of its own, whatever the inner socket says.
template <class Base>
class TForcedFrameCountSocket : public Base {
public:
    using Inner = typename TForwardSocketKind<Base>::Inner;

    TForcedFrameCountSocket(const CCountedPtr<Inner>& inner, const Int64& frameCount, const Int64& positionOffset)
        : Base(inner), mFrameCount(frameCount), mPositionOffset(positionOffset)
    {
    }
    ~TForcedFrameCountSocket() override = default;

protected:
    Int64 DoGetFrameCount() const override { return mFrameCount; }

    // Reads at position + offset (sequential stays sequential) and moves the
    // entries back by the offset. Reads past the length are not cut.
    Int64 DoRead(const CSocketReadRequest& request) override
    {
        const Int64 position = request.mPosition == kSequential ? kSequential : request.mPosition + mPositionOffset;
        CSocketReadRequest inner(request, position, nullptr, request.mRequested, request.mBuffer);
        const Int64 n = Base::DoRead(inner);
        if (request.mSidebandList)
            request.mSidebandList->Rescale(-mPositionOffset, 1.0);
        Int64 none = 0;
        request.MergeResultFrom(inner, none, false);
        request.SetResult(0, n, false);
        return request.Finish();
    }

private:
    Int64 mFrameCount;
    Int64 mPositionOffset;
};

extern template class TForcedFrameCountSocket<CDataForwardPullSocket>;
extern template class TForcedFrameCountSocket<CSoundForwardPullSocket>;
