#pragma once

#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/sockets/core/CSoundPullSocket.h"

// Plays its source stretched in time by a factor at the same pitch (2: twice
// as long), through the system's time-pitch unit in an AudioUnit effect
// socket. When that unit is missing or refuses the rate the source plays
// unchanged and the speed in effect is 1.
class CTimeShifterPullSocket : public CSoundPullSocket {
public:
    // Sets itself up over the source when one is given.
    CTimeShifterPullSocket(const CSoundTraits& traits, const CCountedPtr<CSoundPullSocket>& source, double speed);
    ~CTimeShifterPullSocket() override;

    // Keeps the speed in effect.
    bool SetUpstream(const CCountedPtr<CSoundPullSocket>& source) override;
    void SetUpstreamWithSpeed(const CCountedPtr<CSoundPullSocket>& source, double speed);
    double GetSpeed() const { return mSpeed; }

protected:
    // Without a source reads fail with kSocketStateError.
    Int64 DoRead(const CSocketReadRequest& request) override;
    Int64 DoGetFrameCount() const override;

private:
    CCountedPtr<CSoundPullSocket> mSource;
    double mSpeed = 1.0;
};
