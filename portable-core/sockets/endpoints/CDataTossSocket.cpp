/*
 * Reports each write as fully transferred without looking at its buffer or position; a negative
 * request is answered with -1.
 */
#include "portable-core/sockets/endpoints/CDataTossSocket.h"

#include "portable-core/sockets/core/CSocketWriteRequest.h"

CDataTossSocket::CDataTossSocket(const CDataTraits& traits)
{
    static_cast<CDataTraits&>(*this) = traits;
}

Int64 CDataTossSocket::DoWrite(const CSocketWriteRequest& request)
{
    request.SetResult(0, request.mRequested >= 0 ? request.mRequested : -1, false);
    return request.Finish();
}

int CDataTossSocket::DoFlush(bool)
{
    return 0;
}
