/*
 * SetSampleRate is overridden to ignore its argument, so ChangeSampleRate reaches the stored rate
 * by naming the CSoundTraits version outright, and only a call to it relabels the stream.
 */
#include "portable-core/sockets/adapters/CSampleRateChangerPullSocket.h"

CSampleRateChangerPullSocket::CSampleRateChangerPullSocket(const CCountedPtr<CSoundPullSocket>& upstream, int rate)
    : CSoundForwardPullSocket(upstream)
{
    ChangeSampleRate(rate);
}

CSampleRateChangerPullSocket::~CSampleRateChangerPullSocket() = default;

void CSampleRateChangerPullSocket::SetSampleRate(int) {}

void CSampleRateChangerPullSocket::ChangeSampleRate(int rate)
{
    CSoundTraits::SetSampleRate(rate);
}

void CSampleRateChangerPullSocket::RateChanged() {}
