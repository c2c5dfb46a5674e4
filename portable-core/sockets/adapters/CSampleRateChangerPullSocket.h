#pragma once

#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/sockets/core/CSoundForwardPullSocket.h"

// Passes its upstream's frames through untouched under another declared
// sample rate: it relabels the rate, it does not resample. The rate survives
// a replacement of the upstream.
class CSampleRateChangerPullSocket : public CSoundForwardPullSocket {
public:
    // Throws kNoxResultInvalidPointer for a null upstream.
    CSampleRateChangerPullSocket(const CCountedPtr<CSoundPullSocket>& upstream, int rate);
    ~CSampleRateChangerPullSocket() override;

    // The copy of an upstream's rate does nothing here.
    void SetSampleRate(int rate) override;
    // Takes the new upstream's format and channels; the rate stays.
    bool SetUpstream(const CCountedPtr<CSoundPullSocket>& upstream) override;
    virtual void ChangeSampleRate(int rate);
    virtual void RateChanged();
};
