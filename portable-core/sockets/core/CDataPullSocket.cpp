#include "portable-core/sockets/core/CDataPullSocket.h"

#include <new>

#include "portable-core/base/NoxResult.h"
#include "portable-core/sockets/core/CDataPumpSocket.h"
#include "portable-core/sockets/core/CDataPushSocket.h"
#include "portable-core/sockets/core/CSocketReadRequest.h"

Int64 CDataPullSocket::Read(const CSocketReadRequest& request)
{
    request.mSidebandList->Clear();
    return DoRead(request);
}

Int64 CDataPullSocket::GetFrameCount() const
{
    return DoGetFrameCount();
}

CCountedPtr<CDataPumpSocket> CDataPullSocket::CreatePump(const CCountedPtr<CDataPushSocket>& sink,
                                                         const Int64& blockSize, CDataSocket::Progress* progress,
                                                         bool zeroAfterWrite, const char* name)
{
    try {
        return CCountedPtr<CDataPumpSocket>(new (std::nothrow) CDataPumpSocket(
            CCountedPtr<CDataPullSocket>(this), sink, blockSize, progress, zeroAfterWrite, name));
    } catch (...) {
        return nullptr;
    }
}

Int64 CDataPullSocket::PumpTo(const CCountedPtr<CDataPushSocket>& sink, const CSocketRequest& request,
                              const Int64& sinkPosition, const Int64& blockSize, CDataSocket::Progress* progress,
                              bool zeroAfterWrite, const char* name)
{
    CCountedPtr<CDataPumpSocket> pump = CreatePump(sink, blockSize, progress, zeroAfterWrite, name);
    if (!pump) {
        request.SetResult(kSocketStateError, 0, false);
        return request.Finish();
    }
    return pump->Pump(request, sinkPosition);
}

Int64 CDataPullSocket::DoRead(const CSocketReadRequest& request)
{
    request.SetResult(kNoxResultNotImplemented, 0, false);
    return request.Finish();
}

Int64 CDataPullSocket::DoGetFrameCount() const
{
    return kSequential;
}
