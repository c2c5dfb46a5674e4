#include "portable-core/sockets/core/CDataForwardPumpSocket.h"

#include "portable-core/base/NoxResult.h"
#include "portable-core/sockets/core/CSocketRequest.h"

namespace {

// Checked in every argument of the base's constructor, whichever runs first.
const CDataPumpSocket& InnerPump(const CCountedPtr<CDataPumpSocket>& inner)
{
    if (!inner)
        NoxThrowResult(kNoxResultInvalidPointer);
    return *inner;
}

} // namespace

CDataForwardPumpSocket::CDataForwardPumpSocket(const CCountedPtr<CDataPumpSocket>& inner)
    : CDataPumpSocket(InnerPump(inner).GetSource(), InnerPump(inner).GetSink(), InnerPump(inner).GetBlockFrames(),
                      InnerPump(inner).GetProgress(), InnerPump(inner).GetZeroAfterWrite(), nullptr),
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
