#include "portable-core/sockets/core/CDataForwardPumpSocket.h"

#include "portable-core/base/NoxResult.h"
#include "portable-core/sockets/core/CSocketRequest.h"

namespace {

const CDataPumpSocket& InnerPump(const CCountedPtr<CDataPumpSocket>& inner)
{
    if (!inner)
        NoxThrowResult(kNoxResultInvalidPointer);
    return *inner;
}

} // namespace

CDataForwardPumpSocket::CDataForwardPumpSocket(const CCountedPtr<CDataPumpSocket>& inner)
    : CDataPumpSocket(InnerPump(inner).GetSource(), inner->GetSink(), inner->GetBlockFrames(), inner->GetProgress(),
                      inner->GetZeroAfterWrite(), nullptr),
      mInner(inner)
{
}

CDataForwardPumpSocket::~CDataForwardPumpSocket()
{
    mInner.reset();
}

CCountedPtr<CDataPumpSocket>& CDataForwardPumpSocket::GetInner()
{
    return mInner;
}

Int64 CDataForwardPumpSocket::Pump(const CSocketRequest& request, const Int64& sinkPosition)
{
    const CCountedPtr<CDataPumpSocket>& inner = GetInner();
    if (!inner) {
        request.SetResult(kSocketStateError, 0, false);
        return request.Finish();
    }
    Int64 position = sinkPosition;
    return inner->DoPump(request, &position, this);
}
