#pragma once

#include "portable-core/sockets/core/CDataPullSocket.h"

// Reads frames from a descriptor, which it does not close. A positioned read
// on a descriptor that cannot seek is refused.
class CDataFildesPullSocket : public CDataPullSocket {
public:
    CDataFildesPullSocket(int descriptor, int frameSize);
    ~CDataFildesPullSocket() override = default;

protected:
    Int64 DoRead(const CSocketReadRequest& request) override;
    // kSequential for a descriptor that cannot seek.
    Int64 DoGetFrameCount() const override;

    int mFd;
};
