/*
 * Adapts one input to the mixer's format and reads it on its own timeline, shifted by a start. The
 * setters change mSetting or mStart; the mixing thread picks the setting up in TakeGainSetting and
 * the start in Read. A ramp under way in mGain is therefore out of a setter's reach.
 */
#include "portable-core/sockets/adapters/CSoundMixerSource.h"

#include <algorithm>

#include "portable-core/base/NoxResult.h"
#include "portable-core/sockets/SocketResults.h"
#include "portable-core/sound/CFrameOps.h"
#include "portable-core/threads/CBarebonesSpinLocker.h"
#include "portable-core/threads/NoxSpinLock.h"

namespace {

constexpr Int64 kAdapterStep = 4096;

bool SameFormat(const CSoundTraits& a, const CSoundTraits& b)
{
    return a.GetSampleType().GetID() == b.GetSampleType().GetID() && a.GetChannelCount() == b.GetChannelCount() &&
           a.GetSampleRate() == b.GetSampleRate();
}

CCountedPtr<CSoundPullSocket> Adapt(const CSoundTraits& traits, const CCountedPtr<CSoundPullSocket>& input)
{
    if (!input)
        NoxThrowResult(kNoxResultInvalidPointer);
    CCountedPtr<CSoundPullSocket> adapted = input->CreateAdapter(traits, CResamplingQuality{}, kAdapterStep);
    // Without an adapter the input serves directly, but only if sample type, channels and rate
    // already match.
    if (!adapted && SameFormat(*input, traits))
        adapted = input;
    if (!adapted)
        NoxThrowResult(kSocketParameterError);
    return adapted;
}

}  // namespace

// Both ramp states start at the same gain, so the change flag can start clear.
CSoundMixerSource::CSoundMixerSource(const CSoundTraits& mixerTraits, const CCountedPtr<CSoundPullSocket>& input,
                                     const Int64& start, int skipMode, bool forceLimiter, double gainDb)
    : mSocket(input),
      mAdapted(Adapt(mixerTraits, input)),
      mGain(gainDb),
      mStart(start),
      mSkipMode(skipMode),
      mForceLimiter(forceLimiter),
      mSetting(gainDb)
{
    NoxSpinLockInit(&mSettingLock);
}

CSoundMixerSource::~CSoundMixerSource()
{
    NoxSpinLockDestroy(&mSettingLock);
    mAdapted.reset();
    mSocket.reset();
}

void CSoundMixerSource::SetGain(bool linear, double gainDb, double rateDb)
{
    CBarebonesSpinLocker hold(&mSettingLock, true);
    mSetting.SetTargetGain(linear, gainDb, rateDb);
    // Raised while the lock is held, so TakeGainSetting cannot clear it for a setting it has not
    // copied.
    mSettingChanged.store(true, std::memory_order_release);
}

void CSoundMixerSource::SetGains(const double* gainsDb, bool linear, double rateDb)
{
    CBarebonesSpinLocker hold(&mSettingLock, true);
    mSetting.SetTargetGains(mAdapted->GetChannelCount(), gainsDb, linear, rateDb);
    mSettingChanged.store(true, std::memory_order_release);
}

void CSoundMixerSource::SetStart(const Int64& start)
{
    mStart.store(start, std::memory_order_release);
}

void CSoundMixerSource::TakeGainSetting()
{
    // A setter that finishes just after this test is picked up by the next call.
    if (!mSettingChanged.load(std::memory_order_acquire))
        return;
    CBarebonesSpinLocker hold(&mSettingLock, true);
    mGain.TakeTargets(mSetting);
    mSettingChanged.store(false, std::memory_order_relaxed);
}

CGainRampState CSoundMixerSource::GetGainSetting() const
{
    CBarebonesSpinLocker hold(&mSettingLock, true);
    return mSetting;
}

Int64 CSoundMixerSource::Read(const CSocketReadRequest& request, const Int64& mixerPosition, bool audible,
                              bool noMerger)
{
    Int64 start = mStart.load(std::memory_order_acquire);
    if (start == kSequential) {
        // The first read fixes the start: 0 if sequential, otherwise the mixer's position. With
        // both positions at 1,000 the start becomes 1,000 and the source is read from its frame 0.
        const Int64 fixed = request.mPosition == kSequential ? 0 : mixerPosition;
        // A concurrent SetStart wins over the first read's choice.
        if (mStart.compare_exchange_strong(start, fixed, std::memory_order_acq_rel))
            start = fixed;
    }
    // The caller's own request is changed and not shifted back here. A read at 500 with a start of
    // 1,000 asks for -500.
    if (request.mPosition != kSequential)
        request.mPosition -= start;

    // Modes of 2 and up skip any inaudible read, mode 1 only without a merger. The adapted socket
    // is not called, so a sequential source does not advance meanwhile.
    if (!audible && (mSkipMode >= 2 || (mSkipMode == 1 && noMerger))) {
        const Int64 n = std::max<Int64>(request.mRequested, 0);
        if (request.mSidebandList)
            request.mSidebandList->Clear();
        if (n > 0 && request.mBuffer.mData && request.mBuffer.mOps)
            request.mBuffer.mOps->Zero(request.mBuffer, n);
        request.SetResult(0, n, false);
        request.Finish();
        return n;
    }

    const Int64 got = mAdapted->Read(request);
    // Entries come back on the source's timeline and must be moved to the mixer's; with a start of
    // 0 the two agree.
    if (start != 0 && request.mSidebandList)
        request.mSidebandList->Rescale(start, 1.0);
    return got;
}
