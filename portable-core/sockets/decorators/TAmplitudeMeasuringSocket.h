#pragma once

#include "portable-core/base/NoxResult.h"
#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/sockets/buffers/CSoundConverterInputSocket.h"
#include "portable-core/sockets/buffers/CSoundConverterOutputSocket.h"
#include "portable-core/sockets/core/CSocketWriteRequest.h"
#include "portable-core/sockets/core/CSoundForwardPullSocket.h"
#include "portable-core/sockets/core/CSoundForwardPushSocket.h"
#include "portable-core/sockets/decorators/CAmplitudeMeterSet.h"

// The forward base of a measuring socket in one direction: the socket it
// forwards to (the inner one, or a float converter over it when the meter
// cannot read the inner format), and the replacement of that socket, which
// is refused when the meter would see other traits than it was built for.
template <class Base>
class TAmplitudeMeasuringBase;

template <>
class TAmplitudeMeasuringBase<CSoundForwardPullSocket> : public CSoundForwardPullSocket {
public:
    using Inner = CSoundPullSocket;

    explicit TAmplitudeMeasuringBase(const CCountedPtr<CSoundPullSocket>& inner)
        : CSoundForwardPullSocket(Forwarded(inner))
    {
    }

    bool SetUpstream(const CCountedPtr<CSoundPullSocket>& upstream) override
    {
        if (!upstream)
            return false;
        const CCountedPtr<CSoundPullSocket> forwarded = Forwarded(upstream);
        return KeepsMeterTraits(*forwarded) && CSoundForwardPullSocket::SetUpstream(forwarded);
    }

    static CCountedPtr<CSoundPullSocket> Forwarded(const CCountedPtr<CSoundPullSocket>& inner)
    {
        if (!inner)
            NoxThrowResult(kNoxResultInvalidPointer);
        if (NativelyHandled(inner->GetSampleType()))
            return inner;
        return CCountedPtr<CSoundPullSocket>(new CSoundConverterInputSocket(inner, 6, nullptr, 4096));
    }

protected:
    static bool NativelyHandled(const CSampleType& type) { return type == 2 || type == 6 || type == 14; }
    virtual bool KeepsMeterTraits(const CSoundTraits& traits) const = 0;
};

template <>
class TAmplitudeMeasuringBase<CSoundForwardPushSocket> : public CSoundForwardPushSocket {
public:
    using Inner = CSoundPushSocket;

    explicit TAmplitudeMeasuringBase(const CCountedPtr<CSoundPushSocket>& inner)
        : CSoundForwardPushSocket(Forwarded(inner))
    {
    }

    bool SetDownstream(const CCountedPtr<CSoundPushSocket>& downstream) override
    {
        if (!downstream)
            return false;
        const CCountedPtr<CSoundPushSocket> forwarded = Forwarded(downstream);
        return KeepsMeterTraits(*forwarded) && CSoundForwardPushSocket::SetDownstream(forwarded);
    }

    static CCountedPtr<CSoundPushSocket> Forwarded(const CCountedPtr<CSoundPushSocket>& inner)
    {
        if (!inner)
            NoxThrowResult(kNoxResultInvalidPointer);
        if (NativelyHandled(inner->GetSampleType()))
            return inner;
        return CCountedPtr<CSoundPushSocket>(new CSoundConverterOutputSocket(inner, 6, nullptr, 4096));
    }

protected:
    static bool NativelyHandled(const CSampleType& type) { return type == 2 || type == 6 || type == 14; }
    virtual bool KeepsMeterTraits(const CSoundTraits& traits) const = 0;
};

// A sound forward decorator that measures every block passing through it
// into its CAmplitudeMeterSet, then passes it on unchanged: after the inner
// read (pull), before the inner write (push). The records are read through
// the meter set base.
template <class Base>
class TAmplitudeMeasuringSocket : public TAmplitudeMeasuringBase<Base>, public CAmplitudeMeterSet {
public:
    using Inner = typename TAmplitudeMeasuringBase<Base>::Inner;

    // Throws kNoxResultInvalidPointer for a null inner socket and
    // kSocketParameterError for a group length the meter refuses.
    TAmplitudeMeasuringSocket(const CCountedPtr<Inner>& inner, int framesPerGroup)
        : TAmplitudeMeasuringBase<Base>(inner),
          CAmplitudeMeterSet(GetAdjustedTraits(static_cast<const CSoundTraits&>(static_cast<const Base&>(*this))),
                             framesPerGroup)
    {
    }
    ~TAmplitudeMeasuringSocket() override = default;

    Int64 ForwardPeek(const CSocketWriteRequest& request) override
    {
        Int64 count = request.mRequested;
        Measure(request.mBuffer, count);
        return Base::ForwardPeek(request);
    }

    // The traits themselves for formats 2, 6 and 14, else float.
    static CSoundTraits GetAdjustedTraits(const CSoundTraits& traits)
    {
        if (NativelyHandledSampleType(traits.GetSampleType()))
            return traits;
        return CSoundTraits(6, traits.GetChannelCount(), traits.GetSampleRate());
    }
    static bool NativelyHandledSampleType(const CSampleType& type) { return type == 2 || type == 6 || type == 14; }

    // The traits the meter works in (those of the forwarded socket).
    const CSoundTraits& GetMeterTraits() const { return static_cast<const CAmplitudeMeterSet&>(*this); }

protected:
    // The records are sized and laid out for the traits of construction: a
    // new socket of other traits would be measured past its frames or into
    // records it does not have, so it is refused.
    bool KeepsMeterTraits(const CSoundTraits& traits) const override
    {
        const CSoundTraits& own = GetMeterTraits();
        return traits.GetSampleType().GetID() == own.GetSampleType().GetID() &&
               traits.GetChannelCount() == own.GetChannelCount() && traits.GetSampleRate() == own.GetSampleRate();
    }
};

extern template class TAmplitudeMeasuringSocket<CSoundForwardPullSocket>;
extern template class TAmplitudeMeasuringSocket<CSoundForwardPushSocket>;
