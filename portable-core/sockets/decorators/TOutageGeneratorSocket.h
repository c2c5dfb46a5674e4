#pragma once

#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/sockets/SocketResults.h"
#include "portable-core/sockets/core/CSocketReadRequest.h"
#include "portable-core/sockets/core/WaitForDeadline.h"
#include "portable-core/sockets/decorators/TForwardSocketKind.h"
#include "portable-core/time/NoxWallClock.h"

// Makes a pull socket go dead for stretches of wall-clock time: up time of
// normal service, then an outage in which a read waits until the outage is
// over, or fails with kSocketTimeout at its deadline when that comes first.
// Phases start at the reads that notice them. One reader at a time.
template <class Base>
class TOutageGeneratorSocket : public Base {
public:
    using Inner = typename TForwardSocketKind<Base>::Inner;

    // Seconds; the first outage starts at the first read firstDelay after
    // construction.
    TOutageGeneratorSocket(const CCountedPtr<Inner>& inner, double upTime, double outageTime, double firstDelay)
        : Base(inner), mUpTime(upTime), mOutageTime(outageTime),
          mNextSwitch(KTAVGetWallClockNs() + static_cast<Int64>(firstDelay * 1e9))
    {
    }
    ~TOutageGeneratorSocket() override = default;

    bool IsInOutage() const { return mInOutage; }

protected:
    Int64 DoRead(const CSocketReadRequest& request) override
    {
        const Int64 now = KTAVGetWallClockNs();
        if (!mInOutage) {
            if (now < mNextSwitch)
                return Base::DoRead(request);
            mNextSwitch = now + static_cast<Int64>(mOutageTime * 1e9);
            mInOutage = true;
        } else if (now >= mNextSwitch) {
            mNextSwitch = now + static_cast<Int64>(mUpTime * 1e9);
            mInOutage = false;
            return Base::DoRead(request);
        }
        if (mNextSwitch < request.mDeadline) {
            WaitForDeadline(mNextSwitch, request.mControlAgent, kWaitUnbounded);
            return Base::DoRead(request);
        }
        WaitForDeadline(request.mDeadline, request.mControlAgent, kWaitUnbounded);
        request.SetResult(kSocketTimeout, 0, false);
        return request.Finish();
    }

private:
    double mUpTime;
    double mOutageTime;
    Int64 mNextSwitch;
    bool mInOutage = false;
};

extern template class TOutageGeneratorSocket<CDataForwardPullSocket>;
extern template class TOutageGeneratorSocket<CSoundForwardPullSocket>;
