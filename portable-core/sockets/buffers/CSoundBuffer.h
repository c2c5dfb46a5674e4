#pragma once

#include "portable-core/sockets/buffers/CDataBuffer.h"
#include "portable-core/sockets/core/CSoundPullSocket.h"
#include "portable-core/sockets/core/CSoundPushSocket.h"

// A data buffer of interleaved samples that also stands as a sound pull and a
// sound push socket; every face reads and writes the one buffer.
class CSoundBuffer : public CDataBuffer, public CSoundPullSocket, public CSoundPushSocket {
public:
    // Zeroed storage for capacity frames in the format, without margins.
    CSoundBuffer(const CSoundTraits& format, const Int64& capacity);
    ~CSoundBuffer() override;

protected:
    Int64 DoRead(const CSocketReadRequest& request) override;
    Int64 DoGetFrameCount() const override;
    Int64 DoWrite(const CSocketWriteRequest& request) override;
    int DoFlush(bool final) override;
};
