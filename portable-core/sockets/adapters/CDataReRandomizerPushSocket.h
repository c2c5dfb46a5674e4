#pragma once

#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/sockets/core/CDataForwardPushSocket.h"

// Gives every write an explicit position: a write without one goes to the
// inner socket at this socket's running position, which follows every transfer.
class CDataReRandomizerPushSocket : public CDataForwardPushSocket {
public:
    explicit CDataReRandomizerPushSocket(const CCountedPtr<CDataPushSocket>& inner);
    ~CDataReRandomizerPushSocket() override;

    const Int64& GetPosition() const { return mPosition; }

protected:
    Int64 DoWrite(const CSocketWriteRequest& request) override;

    Int64 mPosition = 0;
};
