/*
 * Answers requests and pulls with results set by the test, and logs each call before answering.
 * All four calls take mMutex, go through Log and only then read their result, so a result changed
 * while a call is held applies to that same call. One condition variable serves both the waits for
 * logged calls and the hold, so every change is announced with notify_all and each waiter checks
 * its own condition.
 */
#include "tests/support/KTAVScriptedSource.h"

#include "engine/buffers/KTAVVideoBuffer.h"
#include "engine/buffers/KTAVVideoFormat.h"
#include "tests/support/KTAVTestSourceUnits.h"

// The base receives 2 when the source has both kinds and 1 otherwise, even if it has neither.
KTAVScriptedSource::KTAVScriptedSource(const std::string& name, bool hasVideo, bool hasAudio, int32_t sourceType,
                                       int32_t usageType)
    : KTAVTestUnitBase<KTAVSource>(name, nullptr, KTAVSourceCreationDescriptor{sourceType, usageType},
                                   hasVideo && hasAudio ? 2 : 1),
      mHasVideo(hasVideo), mHasAudio(hasAudio)
{
}

// Paused is stored only after the base made its pins; on failure the state is left alone and the
// base's result is returned.
KTAVResult KTAVScriptedSource::CreateOutputPins(KTAVPinQueueMode mode)
{
    KTAVResult result = KTAVSource::CreateOutputPins(mode);
    if (result.Succeeded())
        StoreUnitState(KTAVUnitStatePaused);
    return result;
}

// The caller must hold lock on mMutex. Waiting releases it, so the test can still read the log,
// change results and call ReleaseHold while the call is held.
void KTAVScriptedSource::Log(std::unique_lock<std::mutex>& lock, CallKind kind, const KTAVTimestamp& time,
                             int64_t durationUs, int pinIndex)
{
    mCalls.push_back(Call{kind, time.GetMicroseconds(), KTAVTimestamp::Now().GetMicroseconds(), durationUs, pinIndex});
    mChanged.notify_all();
    if (!mHoldActive || kind != mHoldKind)
        return;
    // The count runs over the whole log, including this call and those made before HoldCall. With
    // number 2, the first call passes, the second waits and the third passes; if two were already
    // logged, none waits.
    size_t seen = 0;
    for (const Call& call : mCalls)
        seen += call.kind == kind ? 1 : 0;
    if (seen != mHoldNumber)
        return;
    mHeld = true;
    // The notification above came before mHeld was set, so WaitUntilHeld needs this second one.
    mChanged.notify_all();
    mChanged.wait(lock, [this] { return !mHoldActive; });
    mHeld = false;
}

void KTAVScriptedSource::HoldCall(CallKind kind, size_t number)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mHoldActive = true;
    mHoldKind = kind;
    mHoldNumber = number;
}

bool KTAVScriptedSource::WaitUntilHeld(std::chrono::seconds timeout)
{
    std::unique_lock<std::mutex> lock(mMutex);
    return mChanged.wait_for(lock, timeout, [this] { return mHeld; });
}

// A held call stays blocked until this runs, so call it before joining the thread that made the
// call.
void KTAVScriptedSource::ReleaseHold()
{
    std::lock_guard<std::mutex> lock(mMutex);
    mHoldActive = false;
    mChanged.notify_all();
}

KTAVResult KTAVScriptedSource::RequestVideoFrame(const KTAVTimestamp& time, int pinIndex)
{
    std::unique_lock<std::mutex> lock(mMutex);
    Log(lock, CallKind::RequestVideo, time, 0, pinIndex);
    return mVideoRequestResult;
}

KTAVResult KTAVScriptedSource::PullVideoFrame(const KTAVTimestamp& time, std::shared_ptr<KTAVVideoBuffer>* buffer,
                                              int pinIndex)
{
    std::unique_lock<std::mutex> lock(mMutex);
    Log(lock, CallKind::PullVideo, time, 0, pinIndex);
    // A null buffer is allowed: nothing is made and the scripted result is still returned.
    if (mVideoPullResult.Succeeded() && buffer != nullptr) {
        if (mRealPictures) {
            const KTAVVideoFormat format(KTAVVideoFormat::MakeSize(1920, 1080), KTAVMakeFourCC("NV12"), 709, mRealPictureRate);
            *buffer = KTAVVideoBuffer::GetVideoBuffer_RAM("scripted picture", format, 0, true);
            // The duration stays 16667 whatever rate the format carries.
            if (*buffer) {
                (*buffer)->SetTimestamp(time);
                (*buffer)->SetDuration(KTAVDuration(16667));
            }
        } else {
            *buffer = KTAVTestVideoFrame::Make(mSerial++, time.GetMicroseconds(), 16667);
        }
    }
    return mVideoPullResult;
}

KTAVResult KTAVScriptedSource::RequestAudioFrame(const KTAVTimestamp& time, const KTAVDuration& duration,
                                                 int pinIndex)
{
    std::unique_lock<std::mutex> lock(mMutex);
    Log(lock, CallKind::RequestAudio, time, duration.GetMicroseconds(), pinIndex);
    return mAudioRequestResult;
}

KTAVResult KTAVScriptedSource::PullAudioBuffer(const KTAVTimestamp& time, std::shared_ptr<KTAVAudioBuffer>* buffer,
                                               const KTAVDuration& duration, int pinIndex)
{
    std::unique_lock<std::mutex> lock(mMutex);
    Log(lock, CallKind::PullAudio, time, duration.GetMicroseconds(), pinIndex);
    if (mAudioPullResult.Succeeded() && buffer != nullptr)
        *buffer = KTAVMakeTestAudioBlock(time.GetMicroseconds(), duration.GetMicroseconds());
    return mAudioPullResult;
}

// Counts notifications of either value; the counter is atomic, so no lock is taken.
void KTAVScriptedSource::NotifyAudioDropout(bool /*dropout*/)
{
    ++mDropouts;
}

void KTAVScriptedSource::SetVideoRequestResult(KTAVResult result)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mVideoRequestResult = result;
}

void KTAVScriptedSource::SetVideoPullResult(KTAVResult result)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mVideoPullResult = result;
}

void KTAVScriptedSource::SetAudioRequestResult(KTAVResult result)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mAudioRequestResult = result;
}

void KTAVScriptedSource::SetRealPictures(bool real)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mRealPictures = real;
}

void KTAVScriptedSource::SetRealPictureRate(double rate)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mRealPictureRate = rate;
}

void KTAVScriptedSource::SetAudioPullResult(KTAVResult result)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mAudioPullResult = result;
}

std::vector<KTAVScriptedSource::Call> KTAVScriptedSource::Calls()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mCalls;
}

// Filters a copy taken by Calls(), which locks mMutex itself; holding that mutex here as well
// would deadlock.
std::vector<KTAVScriptedSource::Call> KTAVScriptedSource::Calls(CallKind kind)
{
    std::vector<Call> selected;
    for (const Call& call : Calls()) {
        if (call.kind == kind)
            selected.push_back(call);
    }
    return selected;
}

// Counts from the start of the log, so earlier calls count too and a count of 0 succeeds at once.
// A held call is already logged and counts while it still waits.
bool KTAVScriptedSource::WaitForCalls(CallKind kind, size_t count, std::chrono::seconds timeout)
{
    std::unique_lock<std::mutex> lock(mMutex);
    return mChanged.wait_for(lock, timeout, [&] {
        size_t seen = 0;
        for (const Call& call : mCalls)
            seen += call.kind == kind ? 1 : 0;
        return seen >= count;
    });
}
