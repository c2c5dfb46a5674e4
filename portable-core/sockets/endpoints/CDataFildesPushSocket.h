#pragma once

#include "portable-core/sockets/core/CDataPushSocket.h"

// Writes frames to a descriptor, which it does not close. A positioned write
// on a descriptor that cannot seek is refused.
class CDataFildesPushSocket : public CDataPushSocket {
public:
    CDataFildesPushSocket(int descriptor, int frameSize);
    // Flushes (final) first.
    ~CDataFildesPushSocket() override;

protected:
    Int64 DoWrite(const CSocketWriteRequest& request) override;
    // Nothing to do: writes go straight to the descriptor.
    int DoFlush(bool final) override;

    int mFd;
};
