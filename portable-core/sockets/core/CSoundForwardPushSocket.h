#pragma once

#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/sockets/core/CSoundPushSocket.h"

// The sound form of the forward push socket: the same protocol, and the
// inner socket can be replaced.
class CSoundForwardPushSocket : public CSoundPushSocket {
public:
    // Throws kNoxResultInvalidPointer for a null inner socket.
    explicit CSoundForwardPushSocket(const CCountedPtr<CSoundPushSocket>& inner);
    ~CSoundForwardPushSocket() override;

    // False for null; else writes to the new socket from now on and takes
    // over its format.
    bool SetDownstream(const CCountedPtr<CSoundPushSocket>& downstream) override;
    virtual CCountedPtr<CSoundPushSocket>& GetInner();

protected:
    Int64 DoWrite(const CSocketWriteRequest& request) override;
    int DoFlush(bool final) override;

    CCountedPtr<CSoundPushSocket> mInner;
};
