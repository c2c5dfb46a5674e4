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

    // The copy of an upstream's rate does nothing here, so a new upstream
    // brings its format and channels and the rate stays.
    void SetSampleRate(int rate) override;
    virtual void ChangeSampleRate(int rate);
    virtual void RateChanged();
};
