#pragma once

#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/sockets/core/CDataPushSocket.h"

// Passes every write on to its inner socket, calling its own hooks on the
// way; a decorator overrides the hooks it needs.
class CDataForwardPushSocket : public CDataPushSocket {
public:
    // Throws kNoxResultInvalidPointer for a null inner socket.
    explicit CDataForwardPushSocket(const CCountedPtr<CDataPushSocket>& inner);
    ~CDataForwardPushSocket() override;

    virtual CCountedPtr<CDataPushSocket>& GetInner();

protected:
    Int64 DoWrite(const CSocketWriteRequest& request) override;
    // kSocketStateError without an inner socket, else 0 whatever it answers.
    int DoFlush(bool final) override;

    CCountedPtr<CDataPushSocket> mInner;
};
