/*
 * Wraps another sound pump and borrows its source, sink, block size and progress for its own base,
 * then hands each pump call to that inner pump with itself as the hooks.
 */
#include "portable-core/sockets/adapters/CSoundForwardPumpSocket.h"

#include "portable-core/base/NoxResult.h"
#include "portable-core/sockets/core/CSocketRequest.h"

namespace {

const CSoundPumpSocket& InnerPump(const CCountedPtr<CSoundPumpSocket>& inner)
{
    // The base class is built from the inner pump before mInner is set, so null has to be caught
    // here.
    if (!inner)
        NoxThrowResult(kNoxResultInvalidPointer);
    return *inner;
}

CCountedPtr<CSoundPullSocket> SoundSource(const CSoundPumpSocket& pump)
{
    // The cast gives null when the pump's source is not a sound pull socket.
    return CCountedPtr<CSoundPullSocket>(dynamic_cast<CSoundPullSocket*>(pump.GetSource().get()));
}

CCountedPtr<CSoundPushSocket> SoundSink(const CSoundPumpSocket& pump)
{
    return CCountedPtr<CSoundPushSocket>(dynamic_cast<CSoundPushSocket*>(pump.GetSink().get()));
}

} // namespace

CSoundForwardPumpSocket::CSoundForwardPumpSocket(const CCountedPtr<CSoundPumpSocket>& inner)
    : CSoundPumpSocket(SoundSource(InnerPump(inner)), SoundSink(InnerPump(inner)), CResamplingQuality{},
                       InnerPump(inner).GetBlockFrames(), InnerPump(inner).GetProgress(), nullptr),
      mInner(inner)
{
}

CSoundForwardPumpSocket::~CSoundForwardPumpSocket()
{
    mInner.reset();
}

CCountedPtr<CSoundPumpSocket>& CSoundForwardPumpSocket::GetInner()
{
    return mInner;
}

Int64 CSoundForwardPumpSocket::Pump(const CSocketRequest& request, const Int64& sinkPosition)
{
    const CCountedPtr<CSoundPumpSocket>& inner = GetInner();
    // GetInner returns a changeable reference, so the pointer can be null by now despite the
    // constructor's check.
    if (!inner) {
        request.SetResult(kSocketStateError, 0, false);
        return request.Finish();
    }
    Int64 position = sinkPosition;
    return inner->DoPump(request, &position, this);
}
