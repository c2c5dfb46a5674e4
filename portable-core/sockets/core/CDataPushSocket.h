#pragma once

#include "portable-core/sockets/core/CDataSocket.h"

class CSocketWriteRequest;

// A socket that takes frames when its producer writes.
class CDataPushSocket : public CDataSocket {
public:
    ~CDataPushSocket() override = default;

    virtual Int64 Write(const CSocketWriteRequest& request);
    // Completes what was written (a pump calls Flush(false) after its blocks).
    virtual int Flush(bool final);

protected:
    // Fails the request with kNoxResultNotImplemented.
    virtual Int64 DoWrite(const CSocketWriteRequest& request);
    // kNoxResultNotImplemented.
    virtual int DoFlush(bool final);
};
