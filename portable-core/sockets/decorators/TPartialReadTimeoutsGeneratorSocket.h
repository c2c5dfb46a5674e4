#pragma once

#include <algorithm>

#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/sockets/core/CSocketReadRequest.h"
#include "portable-core/sockets/decorators/CPartialTimeoutDecision.h"
#include "portable-core/sockets/decorators/TForwardSocketKind.h"

// Makes some reads of a pull socket time out after moving only part of the
// frames: a request with a deadline is cut short with the probability, to
// a fraction spread around the mean fraction, and then reports
// kSocketTimeout (after its deadline, when asked to wait for it).
template <class Base>
class TPartialReadTimeoutsGeneratorSocket : public Base, public CPartialTimeoutDecision {
public:
    using Inner = typename TForwardSocketKind<Base>::Inner;

    TPartialReadTimeoutsGeneratorSocket(const CCountedPtr<Inner>& inner, double probability, double meanFraction,
                                        bool waitForDeadline)
        : Base(inner), CPartialTimeoutDecision(probability, meanFraction, waitForDeadline)
    {
    }
    ~TPartialReadTimeoutsGeneratorSocket() override = default;

protected:
    Int64 DoRead(const CSocketReadRequest& request) override
    {
        Int64 chosen = 0;
        const bool cut = Decide(request, chosen);
        Int64 moved = 0;
        if (!cut || chosen > 0) {
            // The inner transfer never throws; the caller's flags decide below.
            CSocketReadRequest part(request, request.mPosition, nullptr, chosen, CFramePointer{});
            part.mFlags &= ~CSocketRequest::kRaiseBits;
            moved = std::max<Int64>(Base::DoRead(part), 0);
            Int64 none = 0;
            request.MergeResultFrom(part, none, false);
        }
        if (cut)
            ApplyTimeout(request);
        request.SetResult(0, moved, false);
        return request.Finish();
    }
};

extern template class TPartialReadTimeoutsGeneratorSocket<CDataForwardPullSocket>;
extern template class TPartialReadTimeoutsGeneratorSocket<CSoundForwardPullSocket>;
