#pragma once

#include "portable-core/objects/CCountedObject.h"
#include "portable-core/sockets/CDataTraits.h"
#include "portable-core/sockets/SocketResults.h"
#include "portable-core/sockets/core/SocketPositions.h"

class CSocketRequest;
class CSocketWriteRequest;

// Base of every socket: a counted object with frame traits and the five hooks
// through which forward sockets and pumps let a decorator watch or change a
// transfer. A plain socket never calls its own hooks.
class CDataSocket : public virtual CCountedObject, public CDataTraits {
public:
    // Told by a pump about each block it moves; never owned by the pump.
    class Progress {
    public:
        virtual ~Progress() = default;
        // Before each block is read.
        virtual void BeginBlock() {}
        // After each block is written, with the frames written.
        virtual void BlockDone(const Int64& frames) = 0;
        // Not called by the pump.
        virtual void Reserved() {}
    };

    ~CDataSocket() override = default;

    virtual void ForwardBegin(const CSocketRequest& request);
    virtual void ForwardAcquired(const CSocketRequest& request);
    // Sees the frames that pass as a write request. Must finish the request and
    // return its transferred count; the default takes the whole block.
    virtual Int64 ForwardPeek(const CSocketWriteRequest& request);
    virtual void ForwardEnd(const CSocketRequest& request, const Int64& frames);
    // An exception is leaving the transfer: release what ForwardBegin set up.
    virtual void ForwardAbort(const CSocketRequest& request);
};
