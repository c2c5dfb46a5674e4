#pragma once

#include "portable-core/base/NoxResult.h"
#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/sockets/SocketResults.h"
#include "portable-core/sockets/core/CSocketWriteRequest.h"
#include "portable-core/sockets/decorators/TForwardSocketKind.h"

// A forward decorator that writes every block passing through it, with its
// sideband entries, into a second push socket: the tee of a socket chain. The
// copy is part of the transfer, so a failing diversion socket fails it.
template <class Base>
class TDiverterSocket : public Base {
public:
    using Inner = typename TForwardSocketKind<Base>::Inner;
    using Diversion = typename TForwardSocketKind<Base>::Push;

    // Throws kNoxResultInvalidPointer for a null inner or diversion socket and
    // kSocketParameterError when the diversion socket cannot take the frames.
    TDiverterSocket(const CCountedPtr<Inner>& inner, const CCountedPtr<Diversion>& diversion)
        : Base(inner), mDiversion(diversion)
    {
        if (!mDiversion)
            NoxThrowResult(kNoxResultInvalidPointer);
        if (!Fits(*mDiversion)) {
            mDiversion.reset();
            NoxThrowResult(kSocketParameterError);
        }
    }
    ~TDiverterSocket() override { mDiversion.reset(); }

    Int64 ForwardPeek(const CSocketWriteRequest& request) override { return mDiversion->Write(request); }

    const CCountedPtr<Diversion>& GetDiversion() const { return mDiversion; }

private:
    bool Fits(const Diversion& diversion) const
    {
        if constexpr (TForwardSocketKind<Base>::kSound) {
            const CSoundTraits& own = *this;
            return diversion.GetSampleType().GetID() == own.GetSampleType().GetID() &&
                   diversion.GetChannelCount() == own.GetChannelCount() &&
                   diversion.GetSampleRate() == own.GetSampleRate();
        } else {
            return static_cast<const CDataTraits&>(diversion).IsCompatible(static_cast<const CDataTraits&>(*this));
        }
    }

    CCountedPtr<Diversion> mDiversion;
};

extern template class TDiverterSocket<CDataForwardPullSocket>;
extern template class TDiverterSocket<CDataForwardPushSocket>;
extern template class TDiverterSocket<CDataForwardPumpSocket>;
extern template class TDiverterSocket<CSoundForwardPullSocket>;
extern template class TDiverterSocket<CSoundForwardPushSocket>;
extern template class TDiverterSocket<CSoundForwardPumpSocket>;
