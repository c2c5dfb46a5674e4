#include "portable-core/sockets/adapters/CSampleRateChangerPullSocket.h"

CSampleRateChangerPullSocket::CSampleRateChangerPullSocket(const CCountedPtr<CSoundPullSocket>& upstream, int rate)
    : CSoundForwardPullSocket(upstream)
{
    ChangeSampleRate(rate);
}

CSampleRateChangerPullSocket::~CSampleRateChangerPullSocket() = default;

void CSampleRateChangerPullSocket::SetSampleRate(int) {}

bool CSampleRateChangerPullSocket::SetUpstream(const CCountedPtr<CSoundPullSocket>& upstream)
{
    // The forward base copies the rate past the setter; put ours back.
    const int rate = GetSampleRate();
    const bool taken = CSoundForwardPullSocket::SetUpstream(upstream);
    CSoundTraits::SetSampleRate(rate);
    return taken;
}

void CSampleRateChangerPullSocket::ChangeSampleRate(int rate)
{
    CSoundTraits::SetSampleRate(rate);
}

void CSampleRateChangerPullSocket::RateChanged() {}
