#pragma once

#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/sockets/core/CDataForwardPullSocket.h"

// Gives every read an explicit position: a read without one goes to the inner
// socket at this socket's running position, which follows every transfer.
class CDataReRandomizerPullSocket : public CDataForwardPullSocket {
public:
    explicit CDataReRandomizerPullSocket(const CCountedPtr<CDataPullSocket>& inner);
    ~CDataReRandomizerPullSocket() override;

    const Int64& GetPosition() const { return mPosition; }

protected:
    Int64 DoRead(const CSocketReadRequest& request) override;

    Int64 mPosition = 0;
};
