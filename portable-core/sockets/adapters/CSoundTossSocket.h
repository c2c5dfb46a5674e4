#pragma once

#include "portable-core/sockets/core/CSoundPushSocket.h"

// Accepts every write in full and drops the frames unread.
class CSoundTossSocket : public CSoundPushSocket {
public:
    explicit CSoundTossSocket(const CSoundTraits& traits);
    ~CSoundTossSocket() override;

protected:
    Int64 DoWrite(const CSocketWriteRequest& request) override;
    int DoFlush(bool final) override;
};
