#pragma once

#include "portable-core/sockets/core/CDataPullSocket.h"

// Delivers zeroed frames for every read, at any position and in full.
class CDataZeroPullSocket : public CDataPullSocket {
public:
    // frameCount is what the socket reports (kSequential: not known).
    CDataZeroPullSocket(const CDataTraits& traits, const Int64& frameCount);
    ~CDataZeroPullSocket() override = default;

protected:
    Int64 DoRead(const CSocketReadRequest& request) override;
    Int64 DoGetFrameCount() const override;

private:
    Int64 mFrameCount;
};
