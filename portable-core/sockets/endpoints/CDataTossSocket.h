#pragma once

#include "portable-core/sockets/core/CDataPushSocket.h"

// Takes every write in full and keeps nothing.
class CDataTossSocket : public CDataPushSocket {
public:
    explicit CDataTossSocket(const CDataTraits& traits);
    ~CDataTossSocket() override = default;

protected:
    Int64 DoWrite(const CSocketWriteRequest& request) override;
    int DoFlush(bool final) override;
};
