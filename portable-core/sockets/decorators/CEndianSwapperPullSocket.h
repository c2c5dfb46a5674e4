#pragma once

#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/sockets/core/CDataForwardPullSocket.h"

// Reverses the bytes of every frame read, in place in the reader's buffer.
class CEndianSwapperPullSocket : public CDataForwardPullSocket {
public:
    explicit CEndianSwapperPullSocket(const CCountedPtr<CDataPullSocket>& inner);
    ~CEndianSwapperPullSocket() override;

protected:
    Int64 DoRead(const CSocketReadRequest& request) override;
};
