#pragma once

#include <atomic>

#include "portable-core/objects/CCountedObject.h"
#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/sockets/adapters/CGainRampState.h"
#include "portable-core/sockets/core/CSocketReadRequest.h"
#include "portable-core/sockets/core/CSoundPullSocket.h"

// One input of the sound mixer: the input adapted to the mixer's format, its
// gain, its start on the mixer's timeline and when it may be skipped.
//
// The gain setters may run on any thread: they change a setting guarded by
// the source's own spin lock, which the mixer takes over into the ramp state
// at the start of each block (TakeGainSetting). The ramp state itself belongs
// to the mixing thread.
class CSoundMixerSource : public virtual CCountedObject {
public:
    // Throws kNoxResultInvalidPointer for a null input and
    // kSocketParameterError when the input cannot be adapted to the traits.
    CSoundMixerSource(const CSoundTraits& mixerTraits, const CCountedPtr<CSoundPullSocket>& input,
                      const Int64& start, int skipMode, bool forceLimiter, double gainDb);
    ~CSoundMixerSource() override;

    // Gains in dB, ramped at rateDb (see CGainRampState); from the next block on.
    virtual void SetGain(bool linear, double gainDb, double rateDb);
    // One gain per channel of the adapted input.
    virtual void SetGains(const double* gainsDb, bool linear, double rateDb);
    virtual void SetStart(const Int64& start);

    // Reads the source for the mixer: on its own timeline from its start
    // (fixed by the first read), skipped as silence when inaudible and the
    // skip mode allows it.
    Int64 Read(const CSocketReadRequest& request, const Int64& mixerPosition, bool audible, bool noMerger);

    // Mixing thread: adopts the targets, rates and kind last set.
    void TakeGainSetting();
    // Mixing thread: the ramp state the runner moves.
    CGainRampState& GetGainState() { return mGain; }
    // The targets, rates and kind as last set, from any thread.
    CGainRampState GetGainSetting() const;

    const CCountedPtr<CSoundPullSocket>& GetSocket() const { return mSocket; }
    const CCountedPtr<CSoundPullSocket>& GetAdapted() const { return mAdapted; }
    Int64 GetStart() const { return mStart.load(std::memory_order_acquire); }
    int GetSkipMode() const { return mSkipMode; }
    bool ForcesLimiter() const { return mForceLimiter; }

private:
    CCountedPtr<CSoundPullSocket> mSocket;
    CCountedPtr<CSoundPullSocket> mAdapted;
    CGainRampState mGain;
    std::atomic<Int64> mStart;
    int32_t mSkipMode;
    bool mForceLimiter;

    mutable int mSettingLock = 0;
    CGainRampState mSetting;
    // Set under the lock; read first without it, so that a block without a
    // new setting takes no lock.
    std::atomic<bool> mSettingChanged{false};
};
