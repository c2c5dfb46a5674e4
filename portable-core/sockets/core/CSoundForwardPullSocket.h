#pragma once

#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/sockets/core/CSoundPullSocket.h"

// The sound form of the forward pull socket: the same protocol, and the
// inner socket can be replaced.
class CSoundForwardPullSocket : public CSoundPullSocket {
public:
    // Throws kNoxResultInvalidPointer for a null inner socket.
    explicit CSoundForwardPullSocket(const CCountedPtr<CSoundPullSocket>& inner);
    ~CSoundForwardPullSocket() override;

    // False for null; else reads from the new socket from now on and takes
    // over its format.
    bool SetUpstream(const CCountedPtr<CSoundPullSocket>& upstream) override;
    virtual CCountedPtr<CSoundPullSocket>& GetInner() { return mInner; }

protected:
    Int64 DoRead(const CSocketReadRequest& request) override;
    Int64 DoGetFrameCount() const override;

    CCountedPtr<CSoundPullSocket> mInner;
};
