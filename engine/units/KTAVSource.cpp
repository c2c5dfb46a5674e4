/*
 * Buffers media on a source's output pins and hands it out when a consumer asks for a given time.
 * Buffers enter through ReceiveMediaBuffer or directly on the pins; the request methods drop what
 * is too old and the pull methods take what is due, with audio going through the audio converter
 * when there is one. CreateOutputPins must run before any of this, and the source must be Running.
 * Deinit ends HDR detection and releases the auxiliary units before the base unit is taken down.
 * Most settings are independent atomics, while the picture drift bookkeeping has its own mutex.
 */
#include "engine/units/KTAVSource.h"

#include "platform/foundation/NSLog.h"

#include "engine/buffers/KTAVAudioBuffer.h"
#include "engine/buffers/KTAVMediaBuffer.h"
#include "engine/buffers/KTAVVideoBuffer.h"
#include "engine/core/KTAVConstantsFileNames.h"
#include "engine/core/KTAVConstantsProperties.h"
#include "engine/core/KVCMapBuilder.h"
#include "engine/queues/KTAVQueueInterface.h"
#include "engine/queues/KTAVRingBuffer.h"
#include "engine/units/KTAVUnitOutputPin.h"
#include "portable-core/base/KTAVAssertionFailed.h"
#include "portable-core/threads/CNoxThreadMutexLocker.h"

namespace {

// A source of this type keeps the audio queue that the requested mode gave it; CreateOutputPins
// does not turn it into a ring buffer.
constexpr int32_t kSourceTypeWithoutAudioRing = 5;

// CreateOutputPins uses this to check that the audio pin was made for pulling, before it switches
// the pin to the ring buffer.
bool IsPullMode(KTAVPinQueueMode mode)
{
    return mode == KTAVPinQueueModePull || mode == KTAVPinQueueModePullBlocking
        || mode == KTAVPinQueueModePullRingBuffer;
}

} // namespace

// Passes 0 input pins to the unit, since a source only has outputs. GetPropertyList is static, so
// it can be called here before the object is built.
KTAVSource::KTAVSource(const std::string& friendlyName, const KVCMap* properties,
                       KTAVSourceCreationDescriptor descriptor, int numOutputPins)
    : KTAVUnit(friendlyName, properties != nullptr ? properties : KTAVSource::GetPropertyList(), 0, numOutputPins),
      mDescriptor(descriptor)
{
}

KTAVSource::~KTAVSource()
{
    // Deinit is expected to have run by now. If it has not, the assertion reports it and the code
    // below still cleans up.
    if (GetUnitState() != KTAVUnitStateUninitialized)
        KTAVAssertionFailed();
    // IsInitialized alone is not enough for the decision below, so every slot is looked at as
    // well; one filled slot is enough to make Deinit run.
    bool holdsUnits = false;
    for (auto slot : {KTAVSourceAuxiliarySlot::VideoDecoder, KTAVSourceAuxiliarySlot::VideoScaler,
                      KTAVSourceAuxiliarySlot::VideoBufferConverter, KTAVSourceAuxiliarySlot::AudioConverter,
                      KTAVSourceAuxiliarySlot::AudioDelay, KTAVSourceAuxiliarySlot::AudioLevelmeter,
                      KTAVSourceAuxiliarySlot::AudioEncoder, KTAVSourceAuxiliarySlot::SourceCopyRecorder})
        holdsUnits = holdsUnits || !Slot(slot).IsEmpty();
    // Auxiliary units made before the pins would otherwise stay in the
    // engine manager's lists.
    if (IsInitialized() || holdsUnits) {
        // An exception that leaves a destructor ends the process through std::terminate, so
        // whatever Deinit throws is swallowed here.
        try {
            KTAVSource::Deinit();
        } catch (...) {
        }
    }
}

const KVCMap* KTAVSource::GetPropertyList()
{
    // The map is built once and shared. The accessors are member pointers, and calling one that
    // names a virtual method reaches the override, so a concrete source can answer GetVideoSize or
    // GetIsHDR differently without a map of its own. Read-only entries pass nullptr as their
    // setter.
    static const KVCMap* map =
        KVCMapBuilder<KTAVSource>(KTAVUnit::GetPropertyList())
            .Double(kKTAVPropVideoFramerateFps, KVCPropertyAccessReadOnly, nullptr, &KTAVSource::GetVideoFramerate)
            .Size(kKTAVPropVideoSize, KVCPropertyAccessReadOnly, nullptr, &KTAVSource::GetVideoSize)
            .Bool(kKTAVPropSourceSupportsInterlacedFormats, KVCPropertyAccessReadWrite,
                  &KTAVSource::SetSupportsInterlacedFormats, &KTAVSource::GetSupportsInterlacedFormats)
            .Bool(kKTAVPropSourceSupportsPictureSettings, KVCPropertyAccessReadOnly, nullptr,
                  &KTAVSource::GetSupportsPictureSettings)
            .Bool(kKTAVPropSourceSupportsHDRAsInput, KVCPropertyAccessReadOnly, nullptr,
                  &KTAVSource::GetSupportsHDRAsInput)
            .Bool(kKTAVPropSourceSupportsHDRRecording, KVCPropertyAccessReadOnly, nullptr,
                  &KTAVSource::GetSupportsHDRRecording)
            .Bool(kKTAVPropSourceSupportsHDRTonemapping, KVCPropertyAccessReadOnly, nullptr,
                  &KTAVSource::GetSupportsHDRTonemapping)
            .Bool(kKTAVPropSourceAllowHDRModeChange, KVCPropertyAccessReadOnly, nullptr,
                  &KTAVSource::GetAllowHDRModeChange)
            .Bool(kKTAVPropSourceRequiresFirmwareUpdateForHDR, KVCPropertyAccessReadOnly, nullptr,
                  &KTAVSource::GetRequiresFirmwareUpdateForHDR)
            .Bool(kKTAVPropSourceIsFirmwareUpdatePossible, KVCPropertyAccessReadOnly, nullptr,
                  &KTAVSource::GetIsFirmwareUpdatePossible)
            .Bool(kKTAVPropSourceExistsAnyHiddenFirmwareUpdate, KVCPropertyAccessReadOnly, nullptr,
                  &KTAVSource::GetExistsHiddenFirmwareUpdate)
            .Bool(kKTAVPropVideoIsHDR, KVCPropertyAccessReadOnly, nullptr, &KTAVSource::GetIsHDR)
            .Int(kKTAVPropSourceIntervalHDRHysteresisMsec, KVCPropertyAccessReadOnly, nullptr,
                 &KTAVSource::GetHDRHysteresisIntervalMsec)
            .Bool(kKTAVPropSourceIsSupportedResolution, KVCPropertyAccessReadOnly, nullptr,
                  &KTAVSource::GetIsSupportedResolution)
            .Int(kKTAVPropVideoDecoderH264, KVCPropertyAccessReadWrite, &KTAVSource::SetVideoDecoderH264,
                 &KTAVSource::GetVideoDecoderH264)
            .Int(kKTAVPropVideoDecoderHEVC, KVCPropertyAccessReadWrite, &KTAVSource::SetVideoDecoderHEVC,
                 &KTAVSource::GetVideoDecoderHEVC)
            .String(kKTAVPropVideoDecoderInfo, KVCPropertyAccessReadOnly, nullptr, &KTAVSource::GetVideoDecoderInfo)
            .Bool(kKTAVPropScalerEnabled, KVCPropertyAccessReadWrite, &KTAVSource::SetVideoScalerEnabled,
                  &KTAVSource::GetVideoScalerEnabled)
            .Size(kKTAVPropScalerResolution, KVCPropertyAccessReadWrite, &KTAVSource::SetVideoScalerResolution,
                  &KTAVSource::GetVideoScalerResolution)
            .Bool(kKTAVPropScalerHighQuality, KVCPropertyAccessReadWrite, &KTAVSource::SetVideoScalerHighQuality,
                  &KTAVSource::GetVideoScalerHighQuality)
            .Bool(kKTAVPropSourceMuteAudio, KVCPropertyAccessReadWrite, &KTAVSource::SetMuteAudio,
                  &KTAVSource::GetMuteAudio)
            .Bool(kKTAVPropSourceMuteVideo, KVCPropertyAccessReadWrite, &KTAVSource::SetMuteVideo,
                  &KTAVSource::GetMuteVideo)
            .Double(kKTAVPropSourceAudioGain, KVCPropertyAccessReadWrite, &KTAVSource::SetAudioGain,
                    &KTAVSource::GetAudioGain)
            .Int(kKTAVPropSourceAudioDelayMs, KVCPropertyAccessReadWrite, &KTAVSource::SetAudioDelayMsec,
                 &KTAVSource::GetAudioDelayMsec)
            .Int(kKTAVPropAudioBufferSizeMs, KVCPropertyAccessReadWrite, &KTAVSource::SetAudioBufferSizeMsec,
                 &KTAVSource::GetAudioBufferSizeMsec)
            .Int(kKTAVPropSourceStartTimeUsec, KVCPropertyAccessReadWrite, &KTAVSource::SetSourceStartTimeUsec,
                 &KTAVSource::GetSourceStartTimeUsec)
            .Bool(kKTAVPropTimestampWatchdog, KVCPropertyAccessReadWrite, &KTAVSource::SetTimestampWatchdog,
                  &KTAVSource::GetTimestampWatchdog)
            .Bool(kKTAVPropSourceEnableSourceCopy, KVCPropertyAccessReadWrite, &KTAVSource::SetEnableSourceCopy,
                  &KTAVSource::GetEnableSourceCopy)
            .Build();
    return map;
}

KTAVResult KTAVSource::Init()
{
    // Sources are made ready by CreateOutputPins; Init only re-initialises.
    KTAVAssertionFailed();
    // Uses the mode stored by the last CreateOutputPins, or Pull if there was none. The call is
    // virtual, so a concrete source's override does its own part of the work again.
    return CreateOutputPins(GetOutputQueueMode());
}

void KTAVSource::Deinit()
{
    // The handler is ended outside the slot's lock: its detection pass may
    // still be reading this source, and ending it waits for that pass.
    std::shared_ptr<HDRHandler> handler;
    {
        // The HDR handler shares the mutex of the video buffer converter's slot. The lock is held
        // just long enough to move the pointer out, after which other threads find no handler.
        CNoxThreadMutexLocker locker(mVideoBufferConverterSlot.GetMutex());
        handler = std::move(mHDRHandler);
    }
    // The source holds the only reference, so this reset destroys the handler. It happens before
    // the units are released, so detection is over by the time they go.
    handler.reset();
    KTAVUnitPtr self = GetSelf();
    // Keep this list equal to KTAVSourceAuxiliarySlot and to the list in the destructor: a slot
    // left out here would keep its unit after Deinit. Releasing an auxiliary unit needs the source
    // as owner, hence self.
    for (auto slot : {KTAVSourceAuxiliarySlot::VideoDecoder, KTAVSourceAuxiliarySlot::VideoScaler,
                      KTAVSourceAuxiliarySlot::VideoBufferConverter, KTAVSourceAuxiliarySlot::AudioConverter,
                      KTAVSourceAuxiliarySlot::AudioDelay, KTAVSourceAuxiliarySlot::AudioLevelmeter,
                      KTAVSourceAuxiliarySlot::AudioEncoder, KTAVSourceAuxiliarySlot::SourceCopyRecorder})
        ReleaseAuxiliaryUnit(&Slot(slot), self);
    KTAVUnit::Deinit();
}

// -1 asks for the default pin. For example, -1 gives 0 and 1 stays 1; the index is not checked
// here, so callers test the pin they get back.
int KTAVSource::ResolveVideoPinIndex(int pinIndex) const
{
    return pinIndex == -1 ? 0 : pinIndex;
}

int KTAVSource::ResolveAudioPinIndex(int pinIndex) const
{
    if (pinIndex != -1)
        return pinIndex;
    // The choice goes by the number of pins, not by HasVideo: with two output pins -1 gives 1,
    // with a single pin it gives 0.
    return GetNumOutputPins() >= 2 ? 1 : 0;
}

KTAVResult KTAVSource::RequestVideoFrame(const KTAVTimestamp& time, int pinIndex)
{
    // Asked before the state, so a source without pins reports ErrNotInitialized and one that is
    // merely paused reports ErrInvalidState.
    if (!IsInitialized())
        return KTAVResult::ErrNotInitialized;
    if (GetUnitState() != KTAVUnitStateRunning)
        return KTAVResult::ErrInvalidState;
    std::shared_ptr<KTAVUnitOutputPin> pin = GetOutputPin(ResolveVideoPinIndex(pinIndex));
    if (!pin) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    // The converter's own output queue ages with the source's.
    if (KTAVUnitPtr converter = mVideoBufferConverterSlot.GetUnit()) {
        // The result of this drop is ignored. The caller learns only how the drop on the source's
        // own pin went.
        if (std::shared_ptr<KTAVUnitOutputPin> converterPin = converter->GetOutputPin(0))
            converterPin->DropBuffersBefore(time);
    }
    return pin->DropBuffersBefore(time);
}

KTAVResult KTAVSource::PullVideoFrame(const KTAVTimestamp& time, std::shared_ptr<KTAVVideoBuffer>* buffer,
                                      int pinIndex)
{
    if (!IsInitialized())
        return KTAVResult::ErrNotInitialized;
    if (GetUnitState() != KTAVUnitStateRunning)
        return KTAVResult::ErrInvalidState;
    std::shared_ptr<KTAVUnitOutputPin> pin = GetOutputPin(ResolveVideoPinIndex(pinIndex));
    if (!pin) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    KTAVResult result = pin->PullVideoBuffer(time, buffer);
    // Counting needs the picture itself, so a call with a null buffer pointer is left out. Failed
    // pulls are passed on as well, because they are what counts as a repeated picture.
    if (mFollowsConsumerClock.load() && buffer != nullptr)
        CountPictureDrift(result, *buffer);
    if (result.Succeeded() && buffer != nullptr && *buffer) {
        if (KTAVVideoFormatPtr format = (*buffer)->GetVideoFormat()) {
            // A picture's format must leave the source with mFirstFlag at 0. A set flag trips the
            // assertion and is cleared before the caller sees the buffer.
            if (format->mFirstFlag != 0) {
                KTAVAssertionFailed();
                format->mFirstFlag = 0;
            }
        }
    }
    return result;
}

KTAVResult KTAVSource::RequestAudioFrame(const KTAVTimestamp& time, const KTAVDuration& duration, int pinIndex)
{
    if (!IsInitialized())
        return KTAVResult::ErrNotInitialized;
    if (GetUnitState() != KTAVUnitStateRunning)
        return KTAVResult::ErrInvalidState;
    // The local reference keeps the converter alive during the call even if another thread empties
    // the slot. A converter without the pull interface trips the assertion, and the source's own
    // pin is used instead.
    if (KTAVUnitPtr converter = mAudioConverterSlot.GetUnit()) {
        if (auto* pull = dynamic_cast<KTAVUnitPullInterface*>(converter.get()))
            return pull->RequestAudioFrame(time, duration, pinIndex);
        KTAVAssertionFailed();
    }
    std::shared_ptr<KTAVUnitOutputPin> pin = GetOutputPin(ResolveAudioPinIndex(pinIndex));
    if (!pin) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    // The block due at time begins one duration earlier, so that much must stay in the queue. With
    // time 1000000 and duration 20000 microseconds, only audio before 980000 is dropped.
    return pin->DropBuffersBefore(time - duration);
}

KTAVResult KTAVSource::PullAudioBuffer(const KTAVTimestamp& time, std::shared_ptr<KTAVAudioBuffer>* buffer,
                                       const KTAVDuration& duration, int pinIndex)
{
    if (!IsInitialized())
        return KTAVResult::ErrNotInitialized;
    if (GetUnitState() != KTAVUnitStateRunning)
        return KTAVResult::ErrInvalidState;
    // With a converter in place the consumer gets converted audio from it, and the source's own
    // audio pin is not read by this call.
    if (KTAVUnitPtr converter = mAudioConverterSlot.GetUnit()) {
        if (auto* pull = dynamic_cast<KTAVUnitPullInterface*>(converter.get()))
            return pull->PullAudioBuffer(time, buffer, duration, -1);
        KTAVAssertionFailed();
    }
    std::shared_ptr<KTAVUnitOutputPin> pin = GetOutputPin(ResolveAudioPinIndex(pinIndex));
    if (!pin) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    return pin->PullAudioBufferForDuration(time, buffer, duration);
}

KTAVResult KTAVSource::PullAudioFrame(const KTAVTimestamp& /*time*/, std::shared_ptr<KTAVAudioBuffer>* /*buffer*/,
                                      int64_t /*frameCount*/, int /*pinIndex*/)
{
    // The buffer pointer is left untouched, so a caller must go by the result and not by what the
    // pointer holds.
    return KTAVResult::ErrNoData;
}

KTAVResult KTAVSource::CreateOutputPins(KTAVPinQueueMode mode)
{
    // Stored before the pins are made, so that a later Init can repeat the same choice.
    mOutputQueueMode.store(mode, std::memory_order_relaxed);
    KTAVResult result = KTAVUnit::CreatePins(KTAVPinQueueModeNone, mode);
    if (HasAudio() && GetSourceType() != kSourceTypeWithoutAudioRing) {
        // The audio pin follows the video pin when the source has both. HasVideo and HasAudio must
        // therefore agree with the number of output pins given to the constructor.
        std::shared_ptr<KTAVUnitOutputPin> pin = GetOutputPin(HasVideo() ? 1 : 0);
        if (!pin) {
            KTAVAssertionFailed();
            return result;
        }
        const KTAVPinQueueMode current = pin->GetQueueMode();
        if (!IsPullMode(current))
            KTAVAssertionFailed();
        // Audio is pulled by duration, which only the ring buffer serves.
        if (current != KTAVPinQueueModePullRingBuffer) {
            result = pin->SetQueueMode(KTAVPinQueueModePullRingBuffer);
            if (!result.Succeeded())
                KTAVAssertionFailed();
        }
    }
    return result;
}

void KTAVSource::CountPictureDrift(KTAVResult pulled, const std::shared_ptr<KTAVVideoBuffer>& picture)
{
    // Guards the last stamp and the last log time, which are plain integers. The two counters are
    // atomics because their getters read them without this lock.
    std::lock_guard<std::mutex> lock(mPictureDriftMutex);
    const char* what = nullptr;
    if (!pulled.Succeeded() || !picture) {
        // The consumer's tick found no new picture: the one before shows twice.
        if (mLastPictureStamp < 0 || GetUnitState() != KTAVUnitStateRunning)
            return;
        ++mPicturesRepeated;
        what = "runs slow: a picture went out twice";
    } else {
        const int64_t stamp = picture->GetTimestamp().GetMicroseconds();
        const int64_t duration = picture->GetDuration().GetMicroseconds();
        const int64_t last = mLastPictureStamp;
        // Stored before the early return below, so the next gap is measured from this picture even
        // when this one counts nothing.
        mLastPictureStamp = stamp;
        // Half a duration of jitter is tolerated. At 40000 microseconds a picture, a step of 50000
        // is normal and one of 60000 or more counts. A missing duration returns here too, which
        // keeps the division below from dividing by zero.
        if (last < 0 || duration <= 0 || stamp - last < duration + duration / 2)
            return;
        // Pictures between the last and this one were left out for the clock.
        mPicturesLeftOut += (stamp - last + duration / 2) / duration - 1;
        what = "runs fast: a picture was left out";
    }
    const int64_t now = KTAVTimestamp::Now().GetMicroseconds();
    // At most one line every 10 seconds, in microseconds here. The counters keep growing in
    // between, so the next line reports the full totals.
    if (mPictureDriftLoggedAt >= 0 && now - mPictureDriftLoggedAt < 10000000)
        return;
    mPictureDriftLoggedAt = now;
    NSLog("video of <%s> %s (%lld pictures left out and %lld repeated in all)", GetFriendlyName().c_str(), what,
          static_cast<long long>(mPicturesLeftOut.load()), static_cast<long long>(mPicturesRepeated.load()));
}

void KTAVSource::LetAudioRingAbsorbClockDrift()
{
    // Set before the audio check, so a source with video alone still gets its picture drift
    // counted by PullVideoFrame.
    mFollowsConsumerClock.store(true);
    if (!HasAudio())
        return;
    // Works on the queue the pin has at this moment, so CreateOutputPins must come first. A queue
    // that is not a ring buffer is passed over without an error.
    if (std::shared_ptr<KTAVUnitOutputPin> pin = GetOutputPin(HasVideo() ? 1 : 0))
        if (auto ring = std::dynamic_pointer_cast<KTAVRingBuffer>(pin->GetQueue()))
            ring->SetAbsorbsClockDrift(true);
}

int32_t KTAVSource::GetSourceType() const
{
    return mDescriptor.sourceType;
}

int32_t KTAVSource::GetSourceSubType() const
{
    return mDescriptor.usageType;
}

double KTAVSource::GetVideoFramerate() const
{
    // Answers only for a source without video. One with video must override this, or each read of
    // the property trips the assertion and returns 0.0.
    if (HasVideo())
        KTAVAssertionFailed();
    return 0.0;
}

KTCSizeInteger KTAVSource::GetVideoSize() const
{
    if (HasVideo())
        KTAVAssertionFailed();
    return KTCSizeInteger{0, 0};
}

void KTAVSource::SetSupportsInterlacedFormats(bool supported)
{
    mSupportsInterlacedFormats.store(supported, std::memory_order_relaxed);
}

bool KTAVSource::GetSupportsInterlacedFormats() const
{
    return mSupportsInterlacedFormats.load(std::memory_order_relaxed);
}

int64_t KTAVSource::GetVideoDecoderH264() const
{
    return mVideoDecoderH264.load(std::memory_order_relaxed);
}

int64_t KTAVSource::GetVideoDecoderHEVC() const
{
    return mVideoDecoderHEVC.load(std::memory_order_relaxed);
}

std::string KTAVSource::GetVideoDecoderInfo() const
{
    // The text is the same for every source and does not depend on the decoder chosen.
    return kKTAVVideoDecoderTypeDescription;
}

void KTAVSource::SetEnableSourceCopy(bool enable)
{
    mSourceCopyEnabled.store(enable, std::memory_order_relaxed);
}

bool KTAVSource::GetEnableSourceCopy() const
{
    return mSourceCopyEnabled.load(std::memory_order_relaxed);
}

void KTAVSource::SetMuteAudio(bool mute)
{
    // Only the wish is stored. The pull methods here do not look at it and go on handing out
    // audio.
    mMuteAudio.store(mute, std::memory_order_relaxed);
}

bool KTAVSource::GetMuteAudio() const
{
    return mMuteAudio.load(std::memory_order_relaxed);
}

void KTAVSource::SetMuteVideo(bool mute)
{
    mMuteVideo.store(mute, std::memory_order_relaxed);
}

bool KTAVSource::GetMuteVideo() const
{
    return mMuteVideo.load(std::memory_order_relaxed);
}

void KTAVSource::SetAudioGain(double /*gain*/) {}

double KTAVSource::GetAudioGain() const
{
    return 0.0;
}

void KTAVSource::SetAudioDelayMsec(int64_t milliseconds)
{
    // Kept even when there is no delay unit, so the getter returns the value last set in either
    // case.
    mAudioDelayMsec.store(milliseconds, std::memory_order_relaxed);
    if (KTAVUnitPtr delay = mAudioDelaySlot.GetUnit())
        delay->SetIntProperty(kKTAVPropSourceAudioDelayMs, milliseconds);
    SetSourceStartTime(KTAVTimestamp::Now());
    // On a source with video, pin 0 is the video pin; on one with audio alone it is the audio pin.
    // Before the pins exist there is nothing to flush and the step is skipped.
    if (std::shared_ptr<KTAVUnitOutputPin> pin = GetOutputPin(0)) {
        if (std::shared_ptr<KTAVQueueInterface> queue = pin->GetQueue())
            queue->Flush();
        else
            KTAVAssertionFailed();
    }
}

int64_t KTAVSource::GetAudioDelayMsec() const
{
    return mAudioDelayMsec.load(std::memory_order_relaxed);
}

void KTAVSource::SetAudioBufferSizeMsec(int64_t milliseconds)
{
    mAudioBufferSizeMsec.store(milliseconds, std::memory_order_relaxed);
}

int64_t KTAVSource::GetAudioBufferSizeMsec() const
{
    return mAudioBufferSizeMsec.load(std::memory_order_relaxed);
}

void KTAVSource::SetTimestampWatchdog(bool enable)
{
    mTimestampWatchdog.store(enable, std::memory_order_relaxed);
}

bool KTAVSource::GetTimestampWatchdog() const
{
    return mTimestampWatchdog.load(std::memory_order_relaxed);
}

bool KTAVSource::GetIsSupportedResolution() const
{
    return true;
}

// An empty hook: a concrete source overrides it to react to drop-outs.
void KTAVSource::NotifyAudioDropout(bool /*dropout*/) {}

void KTAVSource::SetSourceStartTime(KTAVTimestamp time)
{
    // The figures collected so far belong to the old start time, so they are cleared before the
    // new one is stored.
    ResetPinStatistics(true);
    mSourceStartTime.store(time.GetMicroseconds(), std::memory_order_relaxed);
}

KTAVTimestamp KTAVSource::GetSourceStartTime() const
{
    return KTAVTimestamp(mSourceStartTime.load(std::memory_order_relaxed));
}

void KTAVSource::SetSourceStartTimeUsec(int64_t microseconds)
{
    // Goes through the virtual setter, so writing the property resets the statistics just as a
    // direct call does.
    SetSourceStartTime(KTAVTimestamp(microseconds));
}

int64_t KTAVSource::GetSourceStartTimeUsec() const
{
    return GetSourceStartTime().GetMicroseconds();
}

KTAVResult KTAVSource::ReceiveMediaBuffer(const KTAVUnitPtr& /*sender*/, const KTAVMediaBufferPtr& buffer)
{
    if (GetUnitState() != KTAVUnitStateRunning)
        return KTAVResult::ErrInvalidState;
    // Audio from an audio auxiliary unit (the delay) goes to the audio pin:
    // on pin 0 it would land in the video queue, where the video pull refuses
    // it (ErrInvalidCast), and the sound would never reach the audio ring.
    const bool audio = buffer && buffer->GetMediaType() == KTAVMediaTypeAudio;
    return WriteBufferToOutputPin(audio ? ResolveAudioPinIndex(-1) : 0, buffer);
}

std::string KTAVSource::GetDelegateName()
{
    return GetFriendlyName();
}

bool KTAVSource::CheckAudioDropoutCounter(bool rearm)
{
    // The counter starts at 25 and CountAudioDropout takes one off each time, so the 25th drop-out
    // makes this true. Without rearm it stays true on later calls; with rearm another 25 are
    // needed.
    if (mAudioDropoutCounter.load(std::memory_order_relaxed) != 0)
        return false;
    if (rearm)
        mAudioDropoutCounter.store(mAudioDropoutPreset, std::memory_order_relaxed);
    return true;
}

void KTAVSource::CountAudioDropout()
{
    int64_t count = mAudioDropoutCounter.load(std::memory_order_relaxed);
    // On failure compare_exchange_weak loads the current value into count, so the loop tests it
    // again. A plain decrement could go from 0 to -1, and CheckAudioDropoutCounter, which looks
    // for exactly 0, would then miss it.
    while (count > 0 && !mAudioDropoutCounter.compare_exchange_weak(count, count - 1, std::memory_order_relaxed)) {
    }
}

int64_t KTAVSource::GetAudioDropoutCounter() const
{
    return mAudioDropoutCounter.load(std::memory_order_relaxed);
}

KTAVPinQueueMode KTAVSource::GetOutputQueueMode() const
{
    return static_cast<KTAVPinQueueMode>(mOutputQueueMode.load(std::memory_order_relaxed));
}

int32_t KTAVSource::GetDecoderUnitType() const
{
    return mDecoderUnitType.load(std::memory_order_relaxed);
}

std::shared_ptr<KTAVMediaBufferDelegate> KTAVSource::GetSelfAsDelegate()
{
    KTAVUnitPtr self = GetSelf();
    if (!self)
        return nullptr;
    // The result shares ownership with the unit but points to its delegate base. A unit that holds
    // it as receiver thus keeps the whole source alive, not just that part.
    return std::shared_ptr<KTAVMediaBufferDelegate>(self, static_cast<KTAVMediaBufferDelegate*>(this));
}

KTAVAuxiliaryUnitSlot& KTAVSource::Slot(KTAVSourceAuxiliarySlot slot)
{
    // Removing const is allowed because this overload runs only on a source that is not const. The
    // switch then exists once, in the const overload.
    return const_cast<KTAVAuxiliaryUnitSlot&>(static_cast<const KTAVSource*>(this)->Slot(slot));
}

const KTAVAuxiliaryUnitSlot& KTAVSource::Slot(KTAVSourceAuxiliarySlot slot) const
{
    switch (slot) {
    case KTAVSourceAuxiliarySlot::VideoDecoder:
        return mVideoDecoderSlot;
    case KTAVSourceAuxiliarySlot::VideoScaler:
        return mVideoScalerSlot;
    case KTAVSourceAuxiliarySlot::VideoBufferConverter:
        return mVideoBufferConverterSlot;
    case KTAVSourceAuxiliarySlot::AudioConverter:
        return mAudioConverterSlot;
    case KTAVSourceAuxiliarySlot::AudioDelay:
        return mAudioDelaySlot;
    case KTAVSourceAuxiliarySlot::AudioLevelmeter:
        return mAudioLevelmeterSlot;
    case KTAVSourceAuxiliarySlot::AudioEncoder:
        return mAudioEncoderSlot;
    case KTAVSourceAuxiliarySlot::SourceCopyRecorder:
        // The recorder leaves the switch for the return below, so every path returns a slot. A new
        // enumerator needs its own case, or it would land on the recorder's slot.
        break;
    }
    return mSourceCopyRecorderSlot;
}

KTAVUnitPtr KTAVSource::GetAuxiliaryUnit(KTAVSourceAuxiliarySlot slot) const
{
    // Hands out a reference of its own, so the caller can go on using the unit after the slot is
    // emptied, though it may be deinitialised by then.
    return Slot(slot).GetUnit();
}
