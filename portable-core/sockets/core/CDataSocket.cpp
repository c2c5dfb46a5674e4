#include "portable-core/sockets/core/CDataSocket.h"

#include "portable-core/sockets/core/CSocketWriteRequest.h"

void CDataSocket::ForwardBegin(const CSocketRequest&) {}

void CDataSocket::ForwardAcquired(const CSocketRequest&) {}

Int64 CDataSocket::ForwardPeek(const CSocketWriteRequest& request)
{
    if (request.mResult == 1)
        request.mResult = 0;
    if (request.mRequested >= 0)
        request.mTransferred = request.mRequested;
    return request.Finish();
}

void CDataSocket::ForwardEnd(const CSocketRequest&, const Int64&) {}

void CDataSocket::ForwardAbort(const CSocketRequest&) {}
