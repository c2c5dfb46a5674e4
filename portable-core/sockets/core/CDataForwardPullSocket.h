#pragma once

#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/sockets/core/CDataPullSocket.h"

// Passes every read on to its inner socket, calling its own hooks on the
// way; a decorator overrides the hooks it needs.
class CDataForwardPullSocket : public CDataPullSocket {
public:
    // Throws kNoxResultInvalidPointer for a null inner socket.
    explicit CDataForwardPullSocket(const CCountedPtr<CDataPullSocket>& inner);
    ~CDataForwardPullSocket() override;

    // Every inner access of the forward operations goes through here.
    virtual CCountedPtr<CDataPullSocket>& GetInner() { return mInner; }

protected:
    Int64 DoRead(const CSocketReadRequest& request) override;
    Int64 DoGetFrameCount() const override;

    CCountedPtr<CDataPullSocket> mInner;
};
