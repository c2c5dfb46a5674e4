#pragma once

#include <atomic>

#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/sockets/adapters/CGainRampState.h"
#include "portable-core/sockets/core/CSoundForwardPushSocket.h"
#include "portable-core/sound/CFrameBlock.h"

// A push decorator that applies one smoothly changing gain to everything
// written through it. At unity the writes pass on untouched; otherwise each
// write is copied once into a scratch block and scaled there, so the caller's
// frames are never changed; at or below the floor silence is written.
//
// SetGain may run on any thread: the setting is guarded by its own spin lock
// and taken over at the start of the next write.
class CSoundFaderPushSocket : public CSoundForwardPushSocket {
public:
    // Throws kNoxResultInvalidPointer for a null downstream and
    // kSocketParameterError for a threshold at or above 0 dB, or channels
    // outside 1 to 8.
    CSoundFaderPushSocket(const CCountedPtr<CSoundPushSocket>& downstream, bool alwaysProcess, double initialGainDb,
                          double thresholdDb, double floorDb);
    ~CSoundFaderPushSocket() override;

    // A ramp from the current gain to gainDb at rateDb (see CGainRampState).
    virtual void SetGain(bool linear, double gainDb, double rateDb);

    // The ramp state as the last write left it; for the writing thread.
    const CGainRampState& GetGainState() const { return mGain; }
    // The gain floor as constructed, in dB.
    double GetFloorDb() const { return mFloorDb; }

protected:
    Int64 DoWrite(const CSocketWriteRequest& request) override;

private:
    void TakeGainSetting();

    CFrameBlock mScratch;
    CGainRampState mGain;
    bool mAlwaysProcess;
    double mThreshold;
    double mFloorDb;
    double mFloor;

    int mSettingLock = 0;
    CGainRampState mSetting;
    // Set under the lock; read first without it, so that a block without a
    // new setting takes no lock.
    std::atomic<bool> mSettingChanged{false};
};
