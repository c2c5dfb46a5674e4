#include "portable-core/sockets/core/CDataPushSocket.h"

#include "portable-core/base/NoxResult.h"
#include "portable-core/sockets/core/CSocketWriteRequest.h"

Int64 CDataPushSocket::Write(const CSocketWriteRequest& request)
{
    return DoWrite(request);
}

int CDataPushSocket::Flush(bool final)
{
    return DoFlush(final);
}

Int64 CDataPushSocket::DoWrite(const CSocketWriteRequest& request)
{
    request.SetResult(kNoxResultNotImplemented, 0, false);
    return request.Finish();
}

int CDataPushSocket::DoFlush(bool)
{
    return kNoxResultNotImplemented;
}
