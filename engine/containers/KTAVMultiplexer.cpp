/*
 * Drains the video and audio input queues of a container unit and hands the buffers to the write
 * calls a subclass provides. Init fills the pin array, lets the subclass choose the multiplex mode
 * and then starts a polling thread if the mode is 0; in mode 1 the writing is driven by arriving
 * key frames instead. The enabled flag gates both ways of writing. A master takes its partners,
 * which switches them off, and later trims their queues and starts them at a time it picks. Deinit
 * undoes Init in reverse: thread first, then pins, then the filter.
 */
#include "engine/containers/KTAVMultiplexer.h"
#include "engine/core/KTAVConstantsUnitTypes.h"

#include "engine/core/KTAVConstantsCommonObserver.h"
#include "engine/core/KTAVConstantsProperties.h"
#include "engine/core/KVCMapBuilder.h"
#include "engine/manager/KTAVManager.h"
#include "engine/queues/KTAVQueueInterface.h"
#include "engine/units/KTAVUnitInputPin.h"
#include "portable-core/base/KTAVAssertionFailed.h"
#include "portable-core/threads/CNoxThreadMutexLocker.h"
#include "portable-core/threads/NoxThreadFunctions.h"

#include <unistd.h>

namespace {

constexpr int kVideoPin = 0;
constexpr int kAudioPin = 1;
// In mode 1 a GOP is written one key frame after the one that closes it, so the video queue has to
// hold about two GOPs. At 30 pictures per second, 120 buffers are 4 seconds, which leaves room for
// GOPs of up to about 2 seconds.
constexpr int kVideoQueueLimit = 120;
constexpr int kAudioQueueLimit = 240;
constexpr const char* kMuxThreadName = "KTAVMultiplexer::MuxThread";

bool IsPullQueueMode(KTAVPinQueueMode mode)
{
    return mode == KTAVPinQueueModePull || mode == KTAVPinQueueModePullBlocking ||
           mode == KTAVPinQueueModePullRingBuffer;
}

} // namespace

KTAVMultiplexer::KTAVMultiplexer(const std::string& name, const KVCMap* properties,
                                 const KTAVFilterCreationDescriptor& descriptor, int numInputPins, int numOutputPins)
    : KTAVFilter(name, properties ? properties : KTAVMultiplexer::GetPropertyList(), descriptor, numInputPins,
                 numOutputPins)
{
}

KTAVMultiplexer::~KTAVMultiplexer()
{
    // The subclass part is already destroyed here, so virtual calls reach the versions of this
    // class. An exception leaving a destructor would end the program, hence the catch-all.
    if (IsInitialized()) {
        try {
            KTAVMultiplexer::Deinit();
        } catch (...) {
        }
    }
}

const KVCMap* KTAVMultiplexer::GetPropertyList()
{
    // Built once, on the first call, on top of the filter's own list. Track selection and audio
    // codec go through private forms that convert the 64-bit property value and then call the
    // virtual accessors, so a subclass's overrides are reached.
    static const KVCMap* map =
        KVCMapBuilder<KTAVMultiplexer>(KTAVFilter::GetPropertyList())
            .String(kKTAVPropRecordingThumbnailPath, KVCPropertyAccessReadWrite, &KTAVMultiplexer::SetThumbnailPath,
                    &KTAVMultiplexer::GetThumbnailPath)
            .Bool(kKTAVPropRecordingEnableGOPCache, KVCPropertyAccessReadWrite, &KTAVMultiplexer::SetEnableGOPCache,
                  &KTAVMultiplexer::GetEnableGOPCache)
            .Bool(kKTAVPropRecordingEnableMultiplexer, KVCPropertyAccessReadWrite,
                  &KTAVMultiplexer::SetEnableMultiplexer, &KTAVMultiplexer::GetEnableMultiplexer)
            .Int(kKTAVPropTrackSelection, KVCPropertyAccessReadWrite, &KTAVMultiplexer::SetTrackSelectionProperty,
                 &KTAVMultiplexer::GetTrackSelectionProperty)
            .String(kKTAVPropRecordingVideoCodec, KVCPropertyAccessReadWrite, &KTAVMultiplexer::SetVideoCodec,
                    &KTAVMultiplexer::GetVideoCodec)
            .Int(kKTAVPropRecordingAudioCodec, KVCPropertyAccessReadWrite, &KTAVMultiplexer::SetAudioCodecProperty,
                 &KTAVMultiplexer::GetAudioCodecProperty)
            .Int(kKTAVPropRecordingDroppedVideo, KVCPropertyAccessReadOnly, nullptr,
                 &KTAVMultiplexer::GetDroppedVideoFrames)
            .Int(kKTAVPropRecordingDroppedAudio, KVCPropertyAccessReadOnly, nullptr,
                 &KTAVMultiplexer::GetDroppedAudioFrames)
            .Observer(kKTAVPropCommonObserver)
            .Build();
    return map;
}

KTAVResult KTAVMultiplexer::Init()
{
    KTAVResult result = InitFilter(KTAVPinQueueModePull, KTAVPinQueueModePassthrough);
    if (result.Succeeded())
        StoreUnitState(KTAVUnitStatePaused);
    const int limits[2] = {kVideoQueueLimit, kAudioQueueLimit};
    for (int index = 0; index < 2; ++index) {
        auto pin = GetInputPin(index);
        mPins[index] = pin;
        if (!pin)
            return KTAVResult(KTAVResult::ErrNullPointer);
        if (auto queue = pin->GetQueue())
            queue->SetMaxBufferCount(limits[index]);
        else
            KTAVAssertionFailed();
    }
    // Set back by a full report interval (60 s), so the first GOP written is reported even if
    // nothing about it is notable.
    mLastReportTime = KTAVTimestamp(-60000000);
    mGOPCounter = 0;
    // A negative time means that nothing has been written yet; the first flushed GOP replaces it
    // and later reports count from there.
    mFirstWrittenTimestamp = KTAVTimestamp(-1);
    mFirstGOPWritten = false;
    mKeyFramesSeen = 0;
    mAudioSeen = false;
    mVideoAlone = false;
    if (result.Succeeded()) {
        // The mode comes first because StartMuxThread starts a thread in mode 0 only. The pins
        // must be filled by now, since mode 1 installs its strategy on the video pin's queue.
        ConfigureMultiplexMode();
        StartMuxThread();
    }
    return result;
}

void KTAVMultiplexer::Deinit()
{
    // Nothing queued is written from here on: WriteQueuedBuffers has to run earlier, while the
    // unit is initialized and the pins are held.
    mPendingKeyFrame.clear();
    // A negative length makes the next key frame measure the GOP from the oldest queued picture.
    mGOPLength = KTAVDuration(-1);
    // The mux thread reads the pin array without a lock, so it is stopped before the pins are
    // released.
    StopMuxThread();
    mPins[kVideoPin].reset();
    mPins[kAudioPin].reset();
    KTAVFilter::Deinit();
}

KTAVResult KTAVMultiplexer::SetUnitState(KTAVUnitState state)
{
    if (state == KTAVUnitStatePaused || state == KTAVUnitStateRunning)
        return KTAVFilter::SetUnitState(state);
    KTAVAssertionFailed();
    return KTAVResult(KTAVResult::Ok);
}

void KTAVMultiplexer::SetThumbnailPath(const std::string& path)
{
    CNoxThreadMutexLocker lock(mThumbnailMutex);
    mThumbnailPath = path;
}

std::string KTAVMultiplexer::GetThumbnailPath() const
{
    // The copy returned is made while the lock is held, so a concurrent SetThumbnailPath cannot
    // change the string halfway.
    CNoxThreadMutexLocker lock(mThumbnailMutex);
    return mThumbnailPath;
}

// Only a request: storing it does not change the multiplex mode, which SetMultiplexMode alone
// sets.
void KTAVMultiplexer::SetEnableGOPCache(bool enable) { mGOPCacheRequested.store(enable); }
bool KTAVMultiplexer::GetEnableGOPCache() const { return mGOPCacheRequested.load(); }

void KTAVMultiplexer::SetEnableMultiplexer(bool enable)
{
    // A follower nobody has taken records on its own: a video-only or
    // audio-only recording, or one without GOP cache, has no master to start
    // it and would stay empty. A taken one waits for its master's start.
    if (!IsTracksyncFollower() || !mTaken.load())
        mEnabled.store(enable);
}

bool KTAVMultiplexer::GetEnableMultiplexer() const { return mEnabled.load(); }

int64_t KTAVMultiplexer::GetDroppedVideoFrames() const { return mDroppedVideo; }
int64_t KTAVMultiplexer::GetDroppedAudioFrames() const { return mDroppedAudio; }

// The accessors of track selection and codecs assert in this class; a container subclass has to
// override them. The 0 returned here matches no case in DropBuffersBefore, which then drops
// nothing.
int KTAVMultiplexer::GetTrackSelection() const
{
    KTAVAssertionFailed();
    return 0;
}

void KTAVMultiplexer::SetTrackSelection(int) { KTAVAssertionFailed(); }

std::string KTAVMultiplexer::GetVideoCodec() const
{
    KTAVAssertionFailed();
    return "    ";
}

void KTAVMultiplexer::SetVideoCodec(const std::string&) { KTAVAssertionFailed(); }

int KTAVMultiplexer::GetAudioCodec() const
{
    KTAVAssertionFailed();
    return 0;
}

void KTAVMultiplexer::SetAudioCodec(int) { KTAVAssertionFailed(); }

void KTAVMultiplexer::DropBuffersBefore(const KTAVTimestamp& time)
{
    std::vector<int> pins;
    // Only the selected tracks are trimmed: selection 3 yields pin 1 alone and leaves the video
    // queue as it is.
    switch (GetTrackSelection()) {
    case 1:
        pins = {kVideoPin, kAudioPin};
        break;
    case 2:
        pins = {kVideoPin};
        break;
    case 3:
        pins = {kAudioPin};
        break;
    default:
        KTAVAssertionFailed();
        return;
    }
    for (int index : pins) {
        if (mPins[index])
            mPins[index]->DropBuffersBefore(time);
    }
}

void KTAVMultiplexer::ReservedTrackOperation(const KTAVTimestamp&, int64_t) {}

void KTAVMultiplexer::AddTracksyncPartner(const std::shared_ptr<KTAVTracksyncInterface>& partner)
{
    if (!partner)
        return;
    // Called before the lock is taken, so no partner code runs under the partner mutex. The list
    // holds weak pointers: a partner is not kept alive by its master, and one that has gone is
    // skipped when followers are started.
    partner->SetTracksyncTaken();
    CNoxThreadMutexLocker lock(mPartnerMutex);
    mPartners.push_back(partner);
}

void KTAVMultiplexer::StartAtTimestamp(const KTAVTimestamp& time)
{
    KTAVManager* manager = KTAVManager::GetInstance();
    KTAVUnitPtr sink;
    // The clip start time is set before the unit is enabled, because the mux thread may write as
    // soon as it sees the flag. Without a manager or a matching sink the unit is enabled all the
    // same.
    if (manager && manager->FindSink(kKTAVRecorderSinkType, sink, nullptr, GetLookupName()).Succeeded() && sink)
        sink->SetIntProperty(kKTAVPropClipStartTime, time.GetMicroseconds());
    mEnabled.store(true);
}

bool KTAVMultiplexer::IsTracksyncFollower() const { return mFollower.load(); }
bool KTAVMultiplexer::IsMultiplexerEnabled() const { return mEnabled.load(); }

void KTAVMultiplexer::SetTracksyncTaken()
{
    // Taken before the recording starts: the master's first GOP enables it.
    mTaken.store(true);
    // Cleared after the taken flag: a follower's enable call arriving between the two stores is
    // then ignored, whereas the other order could leave it enabled.
    mEnabled.store(false);
}

KTAVResult KTAVMultiplexer::MultiplexVideoBuffer(std::shared_ptr<KTAVCompressedData>)
{
    return KTAVResult(KTAVResult::ErrNotImplemented);
}

KTAVResult KTAVMultiplexer::MultiplexAudioBuffer(std::shared_ptr<KTAVCompressedData>)
{
    return KTAVResult(KTAVResult::ErrNotImplemented);
}

void KTAVMultiplexer::ConfigureMultiplexMode() {}

bool KTAVMultiplexer::IsMultiplexModeSupported(int) { return false; }

KTAVResult KTAVMultiplexer::GetWrittenTotals(KTAVMultiplexerTotals&)
{
    return KTAVResult(KTAVResult::ErrNotImplemented);
}

// When this fails, WriteGOP inserts no silence, and a first GOP that expects audio goes out
// without its extra key frame.
KTAVResult KTAVMultiplexer::CreateSilentAudioBuffer(KTAVDuration, KTAVMediaBufferPtr*)
{
    return KTAVResult(KTAVResult::ErrNotImplemented);
}

void KTAVMultiplexer::SetMultiplexMode(int mode, std::shared_ptr<KTAVMultiplexerStrategy> strategy)
{
    // Stored before the support check, so an unsupported mode still changes the number, while the
    // strategy is dropped and the follower flag keeps its value.
    mMultiplexMode = mode;
    mQueueStrategy.reset();
    if (!IsMultiplexModeSupported(mode))
        return;
    if (mode != 1) {
        mFollower.store(true);
        return;
    }
    mQueueStrategy = std::move(strategy);
    if (auto pin = mPins[kVideoPin]) {
        if (auto queue = pin->GetQueue())
            queue->SetQueueStrategy(mQueueStrategy);
    }
    mFollower.store(false);
}

KTAVResult KTAVMultiplexer::PullFromInputPin(int index, KTAVMediaBufferPtr* out, bool remove)
{
    // An index other than 0 or 1 becomes a null pin and ends as ErrNoData, the code
    // CollectGOPBuffers also takes for a drained queue. The local shared pointer keeps the pin
    // alive during the pull.
    const std::shared_ptr<KTAVUnitInputPin> pin = index == kVideoPin || index == kAudioPin ? mPins[index] : nullptr;
    if (!pin || !IsPullQueueMode(pin->GetQueueMode()))
        return KTAVResult(KTAVResult::ErrNoData);
    return pin->PullBuffer(KTAVTimestamp(-1), out, remove);
}

int64_t KTAVMultiplexer::MuxThreadEntry(void* user)
{
    SetCurrentThreadName(kMuxThreadName);
    // The thread gets a bare pointer to the unit, which must outlive it; the virtual call lets a
    // subclass supply its own loop.
    return static_cast<KTAVMultiplexer*>(user)->MuxThreadProc().GetCode();
}

void KTAVMultiplexer::StartMuxThread()
{
    if (mMultiplexMode == 0)
        mMuxThread.Start(&KTAVMultiplexer::MuxThreadEntry, this, kMuxThreadName);
}

void KTAVMultiplexer::StopMuxThread()
{
    // The mode has to stay 0 while the thread runs, since this test also decides whether it is
    // stopped. The started check allows repeated calls.
    if (mMultiplexMode == 0 && mMuxThread.IsStarted())
        mMuxThread.Stop(10000, true, false);
}

KTAVResult KTAVMultiplexer::MuxThreadProc()
{
    if (mMultiplexMode != 0)
        KTAVAssertionFailed();
    while (!mMuxThread.IsStopRequested() && IsInitialized()) {
        // While disabled, the thread leaves the queues untouched, so a waiting follower still has
        // buffers for its master to trim at the start.
        if (mEnabled.load()) {
            KTAVMediaBufferPtr buffer;
            if (PullFromInputPin(kVideoPin, &buffer, true).GetCode() == KTAVResult::Ok && buffer) {
                if (auto data = std::dynamic_pointer_cast<KTAVCompressedData>(buffer))
                    MultiplexVideoBuffer(data);
                else
                    KTAVAssertionFailed();
            }
            // Cleared so that the video buffer just handled cannot be mistaken for the result of
            // the audio pull.
            buffer.reset();
            if (PullFromInputPin(kAudioPin, &buffer, true).GetCode() == KTAVResult::Ok && buffer) {
                if (auto data = std::dynamic_pointer_cast<KTAVCompressedData>(buffer))
                    MultiplexAudioBuffer(data);
                else
                    KTAVAssertionFailed();
            }
        }
        // Each round takes at most one buffer per track, so this pause caps the rate at about 1000
        // per second and track, and keeps an idle or disabled unit from spinning.
        usleep(1000);
    }
    return KTAVResult(KTAVResult::Ok);
}
