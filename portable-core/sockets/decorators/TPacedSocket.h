#pragma once

#include <limits>

#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/sockets/core/CSocketWriteRequest.h"
#include "portable-core/sockets/core/WaitForDeadline.h"
#include "portable-core/sockets/decorators/TForwardSocketKind.h"
#include "portable-core/time/NoxWallClock.h"

// Holds a stream to a fixed frame rate on the wall clock: each block goes on
// no earlier than the moment at which the stream, at rate frames per second,
// reaches the block's end. The schedule starts one second before the first
// block and never lags the clock by more than three seconds. Changes no
// data; it only waits.
template <class Base>
class TPacedSocket : public Base {
public:
    using Inner = typename TForwardSocketKind<Base>::Inner;

    // Any rate is accepted. At a rate that is not above 0 (or NaN) the
    // blocks take no time: the stream passes without waiting.
    TPacedSocket(const CCountedPtr<Inner>& inner, double rate) : Base(inner), mRate(rate) {}
    ~TPacedSocket() override = default;

    Int64 ForwardPeek(const CSocketWriteRequest& request) override
    {
        const Int64 now = KTAVGetWallClockNs();
        if (mNextDue == kNotStarted)
            mNextDue = now - kBurst;
        else if (mNextDue < now - kLargestLag)
            mNextDue = now - kLargestLag;
        const Int64 frames = request.mBuffer.mOps
                                 ? request.mBuffer.mOps->SizeOf(request.mBuffer, request.mRequested, 2)
                                 : request.mRequested;
        const Int64 duration = mRate > 0 ? static_cast<Int64>(static_cast<double>(frames) / mRate * 1e9) : 0;
        const Int64 due = mNextDue + duration;
        // The outcome does not matter: a wait the agent ends early counts as done.
        WaitForDeadline(due, request.mControlAgent, kWaitUnbounded);
        mNextDue = due;
        request.SetResult(0, request.mRequested, false);
        return request.Finish();
    }

    double GetRate() const { return mRate; }

private:
    static constexpr Int64 kNotStarted = std::numeric_limits<int64_t>::min();
    static constexpr Int64 kBurst = 1'000'000'000;
    static constexpr Int64 kLargestLag = 3'000'000'000;

    double mRate;
    Int64 mNextDue = kNotStarted;
};

extern template class TPacedSocket<CDataForwardPullSocket>;
extern template class TPacedSocket<CDataForwardPushSocket>;
extern template class TPacedSocket<CDataForwardPumpSocket>;
extern template class TPacedSocket<CSoundForwardPullSocket>;
extern template class TPacedSocket<CSoundForwardPushSocket>;
extern template class TPacedSocket<CSoundForwardPumpSocket>;
