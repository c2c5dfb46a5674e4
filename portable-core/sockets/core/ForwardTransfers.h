#pragma once

#include "portable-core/sockets/core/CDataPullSocket.h"
#include "portable-core/sockets/core/CDataPushSocket.h"
#include "portable-core/sockets/core/CSocketReadRequest.h"
#include "portable-core/sockets/core/CSocketWriteRequest.h"

// The forward protocol, shared by the data and sound forward sockets: the
// hooks of `self` around a transfer through `inner` (which may be null).

// Begin; the inner read; acquired; a peek over the frames read; end.
// ForwardAbort runs when an exception leaves the read or the peek.
Int64 ForwardRead(CDataSocket& self, CDataPullSocket* inner, const CSocketReadRequest& request);

// Begin; acquired; a peek over the frames to be written; the inner write
// unless the peek failed; end. ForwardAbort as for the read.
Int64 ForwardWrite(CDataSocket& self, CDataPushSocket* inner, const CSocketWriteRequest& request);

// The socket a live read of `socket` (a request not failed yet) reaches past
// the bare forward pull sockets in front of it: those of exactly the data or
// sound forward class, with an inner socket, add nothing to such a read.
CDataPullSocket* SkipBareForwardSockets(CDataPullSocket* socket);
