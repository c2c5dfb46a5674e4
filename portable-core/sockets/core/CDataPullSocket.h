#pragma once

#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/sockets/core/CDataSocket.h"

class CDataPumpSocket;
class CDataPushSocket;
class CSocketReadRequest;

// A socket that delivers frames when its consumer reads. Callers use the
// public operations; a concrete socket implements the Do operations.
class CDataPullSocket : public CDataSocket {
public:
    ~CDataPullSocket() override = default;

    // Empties the request's list in use, then reads.
    virtual Int64 Read(const CSocketReadRequest& request);
    virtual Int64 GetFrameCount() const;
    // A pump from this socket into the sink (which may be null); null when the
    // pump cannot be made (an incompatible sink, no memory).
    virtual CCountedPtr<CDataPumpSocket> CreatePump(const CCountedPtr<CDataPushSocket>& sink,
                                                    const Int64& blockSize, CDataSocket::Progress* progress,
                                                    bool zeroAfterWrite, const char* name);
    // Pumps into the sink through a new pump; without one the request fails
    // with kSocketStateError.
    virtual Int64 PumpTo(const CCountedPtr<CDataPushSocket>& sink, const CSocketRequest& request,
                         const Int64& sinkPosition, const Int64& blockSize, CDataSocket::Progress* progress,
                         bool zeroAfterWrite, const char* name);

protected:
    // Fails the request with kNoxResultNotImplemented.
    virtual Int64 DoRead(const CSocketReadRequest& request);
    // kSequential: the count is not known.
    virtual Int64 DoGetFrameCount() const;
};
