#include "portable-core/sockets/decorators/CSoundFaderPushSocket.h"

#include "portable-core/base/NoxResult.h"
#include "portable-core/sockets/SocketResults.h"
#include "portable-core/sockets/adapters/AdvanceFrames.h"
#include "portable-core/sockets/adapters/RunGainRamps.h"
#include "portable-core/sockets/core/CSocketWriteRequest.h"
#include "portable-core/sound/CFrameOps.h"
#include "portable-core/threads/CBarebonesSpinLocker.h"
#include "portable-core/threads/NoxSpinLock.h"

namespace {

enum { kSilent = 0, kNeedsGain = 1, kUnity = 2 };

double Checked(double thresholdDb, int channels)
{
    // At 0 dB or more the limiter's slope 1 / (1 - threshold) is infinite or
    // negative: it would amplify or write NaN. Outside 1 to 8 channels the
    // gain kernels refuse the frames, which would pass at the wrong gain.
    if (!(thresholdDb < 0.0) || channels < 1 || channels > 8)
        NoxThrowResult(kSocketParameterError);
    return CGainRampState::GainFromDecibels(thresholdDb);
}

}  // namespace

CSoundFaderPushSocket::CSoundFaderPushSocket(const CCountedPtr<CSoundPushSocket>& downstream, bool alwaysProcess,
                                             double initialGainDb, double thresholdDb, double floorDb)
    : CSoundForwardPushSocket(downstream),
      mScratch(*this, 0, false),
      mGain(initialGainDb),
      mAlwaysProcess(alwaysProcess),
      mThreshold(Checked(thresholdDb, mChannelCount)),
      mFloorDb(floorDb),
      mFloor(CGainRampState::GainFromDecibels(floorDb)),
      mSetting(initialGainDb)
{
    NoxSpinLockInit(&mSettingLock);
}

CSoundFaderPushSocket::~CSoundFaderPushSocket()
{
    NoxSpinLockDestroy(&mSettingLock);
}

void CSoundFaderPushSocket::SetGain(bool linear, double gainDb, double rateDb)
{
    CBarebonesSpinLocker hold(&mSettingLock, true);
    mSetting.SetTargetGain(linear, gainDb, rateDb);
    mSettingChanged.store(true, std::memory_order_release);
}

void CSoundFaderPushSocket::TakeGainSetting()
{
    if (!mSettingChanged.load(std::memory_order_acquire))
        return;
    CBarebonesSpinLocker hold(&mSettingLock, true);
    mGain.TakeTargets(mSetting);
    mSettingChanged.store(false, std::memory_order_relaxed);
}

Int64 CSoundFaderPushSocket::DoWrite(const CSocketWriteRequest& request)
{
    TakeGainSetting();
    // Every channel carries the same gain: channels 0 and 1 tell the class.
    int gainClass = kSilent;
    for (int k = 0; k < 2; ++k) {
        const double g = mGain.mCurrentGain[k];
        const double t = mGain.mTargetGain[k];
        if (g > mFloor || t > mFloor) {
            if (g != 1.0 || t != 1.0) {
                gainClass = kNeedsGain;
                break;
            }
            gainClass = kUnity;
        }
    }
    if (gainClass == kUnity && !mAlwaysProcess)
        return CSoundForwardPushSocket::DoWrite(request);

    const Int64 requested = request.mRequested;
    // A negative count would zero or copy out of bounds, and frames without
    // memory cannot be read into the scratch (a copy through a null pointer):
    // both go on as they are.
    if (requested < 0 || (gainClass != kSilent && !FrameData(request.mBuffer)))
        return CSoundForwardPushSocket::DoWrite(request);

    if (mScratch.mCount < requested) {
        const int code = mScratch.Resize(requested, false, nullptr, false);
        if (code != 0) {
            request.SetResult(code, 0, false);
            return request.Finish();
        }
    }
    if (gainClass == kSilent) {
        mOps->Zero(mScratch, requested);
    } else {
        mOps->Copy(mScratch, request.mBuffer, requested);
        CGainRampState* states[] = {&mGain};
        RunGainRamps(mScratch.mData, nullptr, gainClass == kNeedsGain || mAlwaysProcess, static_cast<int>(requested),
                     *this, states, mThreshold, mFloor, 1);
    }

    CSocketWriteRequest part(request, request.mPosition, nullptr, requested, mScratch);
    const Int64 written = CSoundForwardPushSocket::DoWrite(part);
    Int64 none = 0;
    request.MergeResultFrom(part, none, false);
    request.SetResult(0, written, false);
    return request.Finish();
}
