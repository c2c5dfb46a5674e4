#include "engine/pipelines/KTAVProcessor.h"

#include "engine/buffers/KTAVConstantsAudioFormats.h"
#include "engine/core/KTAVConstantsProperties.h"
#include "engine/core/KVCMapBuilder.h"
#include "engine/manager/KTAVManager.h"
#include "engine/pipelines/KTAVPipeline.h"
#include "engine/pipelines/KTAVPipelineEncoderSelection.h"
#include "engine/processing/KTAVAudioMixerRoutingInterface.h"
#include "engine/queues/KTAVQueueInterface.h"
#include "engine/units/KTAVSink.h"
#include "engine/units/KTAVSource.h"
#include "engine/units/KTAVUnitOutputPin.h"
#include "portable-core/base/KTAVAssertionFailed.h"
#include "portable-core/base/NoxSleep.h"
#include "portable-core/threads/CNoxThreadMutexLocker.h"
#include "portable-core/threads/NoxThreadFunctions.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const std::string kMaxSourceResolution = "Max. Source Resolution";
const std::string kMaxSourceFramerate = "Max. Source Framerate";
const std::string kCanvasSize = "Canvas Size";
const std::string kCanvasFramerate = "Canvas Framerate";
const std::string kRecordingSize = "Recording Size";
const std::string kRecordingFramerate = "Recording Framerate";
const std::string kDelayMs = "Delay (ms)";
const std::string kEnableAudioMixer = "Enable Audio Mixer";

const char* const kVideoThreadName = "KTAVProcessor::VideoThread";
const char* const kAudioThreadName = "KTAVProcessor::AudioThread";

constexpr int32_t kVideoMixerFilterType = 4;
constexpr int32_t kAudioMixerFilterType = 8;
constexpr int kThreadStopTimeoutMs = 10000;
constexpr double kFallbackFramerate = 60.0;
// Frame durations from 50 ms on mean a canvas of 20 fps or less.
constexpr int64_t kLongestFrameDurationUsec = 50000;
constexpr int64_t kLongestDelayMsec = 100;

bool IsUsableFramerate(double rate)
{
    return std::isfinite(rate) && rate > 0.0;
}

// A single field (720 x 288, 720 x 240, 1920 x 540) counts with its frame height.
KTCSizeInteger FrameSizeOf(const KTCSizeInteger& size)
{
    const bool field = (size.width == 720 && (size.height == 288 || size.height == 240))
                       || (size.width == 1920 && size.height == 540);
    return field ? KTCSizeInteger{size.width, size.height * 2} : size;
}

template <class List, class Pointer>
void RemoveAll(List& list, const Pointer& entry)
{
    list.erase(std::remove(list.begin(), list.end(), entry), list.end());
}

} // namespace

KTAVProcessor::KTAVProcessor(const KTAVFilterCreationDescriptor& descriptor)
    : KTAVFilter("KTAVProcessor", KTAVProcessor::GetPropertyList(), descriptor, 0, 0),
      mSourceLogThrottle(KTAVDuration(2 * KTAVDuration::OneMinute().GetMicroseconds()), 1),
      mMixerLogThrottle(KTAVDuration(2 * KTAVDuration::OneMinute().GetMicroseconds()), 1),
      mAudioFormat(kKTAVAudioFormatStereoFloat)
{
    mAudioBufferSizeUsec = mAudioBufferSizeMsec * 1000;
    // Bounded so that no rate, however small, makes the conversion overflow.
    const double duration = std::min(1000000.0 / GetUsableCanvasFramerate(), 1e15);
    mFrameDurationUsec = static_cast<int64_t>(duration);
    if (mFrameDurationUsec >= kLongestFrameDurationUsec)
        KTAVAssertionFailed();
    UpdateDelay();
}

KTAVProcessor::~KTAVProcessor()
{
    if (IsInitialized()) {
        KTAVAssertionFailed();
        try {
            KTAVProcessor::Deinit();
        } catch (...) {
        }
    }
    // Threads started without Init would otherwise outlive the members they use.
    StopThreads();
}

const KVCMap* KTAVProcessor::GetPropertyList()
{
    static const KVCMap* map =
        KVCMapBuilder<KTAVProcessor>(KTAVFilter::GetPropertyList())
            .Size(kMaxSourceResolution, KVCPropertyAccessReadOnly, nullptr, &KTAVProcessor::GetMaxSourceResolution)
            .Double(kMaxSourceFramerate, KVCPropertyAccessReadOnly, nullptr, &KTAVProcessor::GetMaxSourceFramerate)
            .Size(kCanvasSize, KVCPropertyAccessReadOnly, nullptr, &KTAVProcessor::GetCanvasSize)
            .Double(kCanvasFramerate, KVCPropertyAccessReadOnly, nullptr, &KTAVProcessor::GetCanvasFramerate)
            .Size(kRecordingSize, KVCPropertyAccessReadOnly, nullptr, &KTAVProcessor::GetRecordingSize)
            .Double(kRecordingFramerate, KVCPropertyAccessReadOnly, nullptr, &KTAVProcessor::GetRecordingFramerate)
            .Int(kKTAVPropAudioBufferSizeMs, KVCPropertyAccessReadWrite,
                 &KTAVProcessor::SetAudioBufferSizeMsecProperty, &KTAVProcessor::GetAudioBufferSizeMsec)
            .Int(kDelayMs, KVCPropertyAccessReadWrite, &KTAVProcessor::SetDelayMsec, &KTAVProcessor::GetDelayMsec)
            .Bool(kEnableAudioMixer, KVCPropertyAccessReadWrite, &KTAVProcessor::EnableAudioMixer,
                  &KTAVProcessor::IsAudioMixerEnabled)
            .Bool(kKTAVCmdResetTimeBase, KVCPropertyAccessWriteOnly, &KTAVProcessor::ResetTimeBaseCommand, nullptr)
            .Build();
    return map;
}

void KTAVProcessor::SetVerboseLogging(bool verbose)
{
    KTAVFilter::SetVerboseLogging(verbose);
    mSourceLogThrottle.SetForced(verbose);
    mMixerLogThrottle.SetForced(verbose);
}

void KTAVProcessor::SetIntProperty(const std::string& name, int64_t value, bool forceNotify)
{
    // A refused block size is neither stored nor announced.
    if (name == kKTAVPropAudioBufferSizeMs && value < 1) {
        SetAudioBufferSizeMsec(value).LogIfFailed("%s: \"%s\"", GetFriendlyName().c_str(), name.c_str());
        return;
    }
    KTAVFilter::SetIntProperty(name, value, forceNotify);
}

void KTAVProcessor::SetBoolProperty(const std::string& name, bool value, bool forceNotify)
{
    // A command runs on every write, whatever the value written.
    KTAVFilter::SetBoolProperty(name, value, forceNotify || name == kKTAVCmdResetTimeBase);
}

// Properties.

KTCSizeInteger KTAVProcessor::GetMaxSourceResolution() const
{
    KTCSizeInteger largest{0, 0};
    for (const auto& entry : GetVideoSources()) {
        auto* source = dynamic_cast<KTAVSource*>(entry.get());
        if (source == nullptr)
            continue;
        const KTCSizeInteger size = FrameSizeOf(source->GetSizeProperty(kKTAVPropVideoSize));
        if (size.width > largest.width)
            largest = size;
    }
    return largest;
}

double KTAVProcessor::GetMaxSourceFramerate() const
{
    double highest = 0.0;
    for (const auto& entry : GetVideoSources()) {
        auto* source = dynamic_cast<KTAVSource*>(entry.get());
        if (source != nullptr)
            highest = std::max(highest, source->GetDoubleProperty(kKTAVPropVideoFramerateFps));
    }
    return highest;
}

KTCSizeInteger KTAVProcessor::GetCanvasSize() const
{
    auto* self = const_cast<KTAVProcessor*>(this);
    return KTAVManager::GetInstance()->GetCanvasSize(self->GetSelf());
}

double KTAVProcessor::GetCanvasFramerate() const
{
    auto* self = const_cast<KTAVProcessor*>(this);
    return KTAVManager::GetInstance()->GetCanvasFramerate(self->GetSelf(), false);
}

KTCSizeInteger KTAVProcessor::GetRecordingSize() const
{
    auto pipeline = std::dynamic_pointer_cast<KTAVPipeline>(GetOwner());
    if (!pipeline) {
        KTAVAssertionFailed();
        return GetCanvasSize();
    }
    const KTAVVideoEncoderConfiguration configuration = GetActiveVideoEncoderConfiguration(pipeline);
    return {configuration.mWidth, configuration.mHeight};
}

double KTAVProcessor::GetRecordingFramerate() const
{
    auto pipeline = std::dynamic_pointer_cast<KTAVPipeline>(GetOwner());
    if (!pipeline) {
        KTAVAssertionFailed();
        return GetCanvasFramerate();
    }
    return GetActiveVideoEncoderConfiguration(pipeline).mFramerateFps;
}

KTAVResult KTAVProcessor::SetAudioBufferSizeMsec(int64_t milliseconds)
{
    // No block may be empty or run backwards.
    if (milliseconds < 1)
        return KTAVResult(KTAVResult::ErrInvalidParameter, "audio buffer size of %lld ms refused",
                          static_cast<long long>(milliseconds));
    mAudioBufferSizeMsec = milliseconds;
    UpdateDelay();
    return KTAVResult::Ok;
}

void KTAVProcessor::SetAudioBufferSizeMsecProperty(int64_t milliseconds)
{
    SetAudioBufferSizeMsec(milliseconds);
}

int64_t KTAVProcessor::GetAudioBufferSizeMsec() const
{
    return mAudioBufferSizeMsec;
}

void KTAVProcessor::SetDelayMsec(int64_t milliseconds)
{
    mDelayMsec = milliseconds;
}

int64_t KTAVProcessor::GetDelayMsec() const
{
    return mDelayMsec;
}

void KTAVProcessor::EnableAudioMixer(bool enable)
{
    mAudioMixerEnabled = enable;
}

bool KTAVProcessor::IsAudioMixerEnabled() const
{
    return mAudioMixerEnabled;
}

void KTAVProcessor::ResetTimeBaseCommand(bool /*ignored*/)
{
    ResetTimeBase();
}

double KTAVProcessor::GetUsableCanvasFramerate() const
{
    const double rate = KTAVManager::GetInstance()->GetCanvasFramerate(nullptr, false);
    if (IsUsableFramerate(rate))
        return rate;
    const double limit = KTAVManager::GetInstance()->GetEngineSettings().maxPreviewFramerateFps;
    return IsUsableFramerate(limit) ? limit : kFallbackFramerate;
}

void KTAVProcessor::UpdateDelay()
{
    mAudioBufferSizeUsec = mAudioBufferSizeMsec * 1000;
    const int64_t longer = std::max<int64_t>(mAudioBufferSizeUsec, mFrameDurationUsec);
    const int64_t delay = longer / 1000 + KTAVManager::GetInstance()->GetEngineSettings().processorAdditionalDelayMs;
    mDelayMsec = delay;
    if (delay >= kLongestDelayMsec)
        KTAVAssertionFailed();
}

// Registration.

void KTAVProcessor::AddSource(const std::shared_ptr<KTAVSourceInterface>& source)
{
    if (!source)
        return;
    if (source->HasAudio()) {
        CNoxThreadMutexLocker locker(mAudioSourcesMutex);
        mAudioSources.push_back(source);
    }
    if (source->HasVideo()) {
        CNoxThreadMutexLocker locker(mVideoSourcesMutex);
        mVideoSources.push_back(source);
    }
}

void KTAVProcessor::RemoveSource(const std::shared_ptr<KTAVSourceInterface>& source)
{
    if (!source)
        return;
    if (source->HasAudio()) {
        CNoxThreadMutexLocker locker(mAudioSourcesMutex);
        RemoveAll(mAudioSources, source);
    }
    if (source->HasVideo()) {
        CNoxThreadMutexLocker locker(mVideoSourcesMutex);
        RemoveAll(mVideoSources, source);
    }
}

void KTAVProcessor::AddSink(const std::shared_ptr<KTAVUnitPushInterface>& sink)
{
    if (!sink)
        return;
    if (sink->AcceptsAudio()) {
        CNoxThreadMutexLocker locker(mAudioSinksMutex);
        mAudioSinks.push_back(sink);
    }
    if (sink->AcceptsVideo()) {
        CNoxThreadMutexLocker locker(mVideoSinksMutex);
        mVideoSinks.push_back(sink);
    }
}

void KTAVProcessor::RemoveSink(const std::shared_ptr<KTAVUnitPushInterface>& sink)
{
    if (!sink)
        return;
    if (sink->AcceptsAudio()) {
        CNoxThreadMutexLocker locker(mAudioSinksMutex);
        RemoveAll(mAudioSinks, sink);
    }
    if (sink->AcceptsVideo()) {
        CNoxThreadMutexLocker locker(mVideoSinksMutex);
        RemoveAll(mVideoSinks, sink);
    }
}

KTAVProcessor::SourceList KTAVProcessor::GetVideoSources() const
{
    CNoxThreadMutexLocker locker(mVideoSourcesMutex);
    return mVideoSources;
}

KTAVProcessor::SourceList KTAVProcessor::GetAudioSources() const
{
    CNoxThreadMutexLocker locker(mAudioSourcesMutex);
    return mAudioSources;
}

KTAVProcessor::SinkList KTAVProcessor::GetVideoSinks() const
{
    CNoxThreadMutexLocker locker(mVideoSinksMutex);
    return mVideoSinks;
}

KTAVProcessor::SinkList KTAVProcessor::GetAudioSinks() const
{
    CNoxThreadMutexLocker locker(mAudioSinksMutex);
    return mAudioSinks;
}

bool KTAVProcessor::HasVideoSource() const
{
    CNoxThreadMutexLocker locker(mVideoSourcesMutex);
    return std::any_of(mVideoSources.begin(), mVideoSources.end(),
                       [](const auto& source) { return source && source->GetSourceType() != 0; });
}

// Mixers.

KTAVResult KTAVProcessor::CreateMixer(int32_t filterType, KTAVUnitPtr& mixer)
{
    KTAVUnitPtr made;
    const KTAVResult result =
        KTAVManager::GetInstance()->CreateFilter(KTAVFilterCreationDescriptor{filterType, false}, made, GetSelf(), true);
    if (result.Succeeded())
        mixer = made;
    return result;
}

void KTAVProcessor::ReleaseMixer(KTAVUnitPtr& mixer)
{
    if (!mixer)
        return;
    if (IsOwnerOf(*mixer))
        KTAVManager::GetInstance()->ReleaseUnit(mixer);
    mixer->Deinit();
    mixer.reset();
}

KTAVUnitPtr KTAVProcessor::GetVideoMixer() const
{
    CNoxThreadMutexLocker locker(mVideoMixerMutex);
    return mVideoMixer;
}

KTAVUnitPtr KTAVProcessor::GetAudioMixer() const
{
    CNoxThreadMutexLocker locker(mAudioMixerMutex);
    return mAudioMixer;
}

KTAVResult KTAVProcessor::RouteAudioSources(const std::vector<KTAVSourceDescriptor>& sources,
                                            const std::string& baseTrackID, const std::string& sinkID)
{
    CNoxThreadMutexLocker locker(mAudioMixerMutex);
    auto* mixer = dynamic_cast<KTAVAudioMixerRoutingInterface*>(mAudioMixer.get());
    if (mixer == nullptr)
        return KTAVResult::ErrNotInitialized;
    return mixer->RouteSourcesToSink(sources, baseTrackID, sinkID, true);
}

std::vector<KTAVSourceDescriptor> KTAVProcessor::GetRoutedSinks(const std::string& sinkID)
{
    CNoxThreadMutexLocker locker(mAudioMixerMutex);
    auto* mixer = dynamic_cast<KTAVAudioMixerRoutingInterface*>(mAudioMixer.get());
    if (mixer == nullptr)
        return {};
    return mixer->GetRoutedSources(sinkID);
}

void KTAVProcessor::RequestSnapshot(const std::string& path, int32_t maxWidth)
{
    std::lock_guard<std::mutex> lock(mSnapshotMutex);
    mSnapshotPath = path;
    mSnapshotMaxWidth = maxWidth;
}

// Life cycle.

KTAVResult KTAVProcessor::Init()
{
    KTAVResult result(KTAVResult::Ok);
    {
        CNoxThreadMutexLocker locker(mVideoMixerMutex);
        result = CreateMixer(kVideoMixerFilterType, mVideoMixer);
    }
    if (result.Succeeded()) {
        CNoxThreadMutexLocker locker(mAudioMixerMutex);
        result = CreateMixer(kAudioMixerFilterType, mAudioMixer);
        if (mAudioMixer)
            mAudioMixer->SetPreserveBuffer(true);
    }
    KTAVUnitPtr videoMixer = GetVideoMixer();
    if (result.Succeeded() && videoMixer) {
        // Outside the live preview the last canvas picture stays available to
        // the next pull when nothing newer came.
        if (GetOwnerID() != KTAVManager::GetInstance()->GetPreviewPipelineName()) {
            std::shared_ptr<KTAVUnitOutputPin> pin = videoMixer->GetOutputPin(0);
            if (pin && pin->GetQueue())
                pin->GetQueue()->SetPreserveBuffer(true);
            else
                KTAVAssertionFailed();
        }
    }
    if (!result.Succeeded())
        return result;
    mSourceSilenceCount = 0;
    StoreUnitState(KTAVUnitStatePaused);
    return result;
}

void KTAVProcessor::Deinit()
{
    StoreUnitState(KTAVUnitStateUninitialized);
    mVideoThread.RequestStop();
    mAudioThread.RequestStop();
    SourceList audioSources;
    SourceList videoSources;
    SinkList audioSinks;
    SinkList videoSinks;
    {
        CNoxThreadMutexLocker locker(mAudioSourcesMutex);
        audioSources.swap(mAudioSources);
    }
    {
        CNoxThreadMutexLocker locker(mVideoSourcesMutex);
        videoSources.swap(mVideoSources);
    }
    {
        CNoxThreadMutexLocker locker(mAudioSinksMutex);
        audioSinks.swap(mAudioSinks);
    }
    {
        CNoxThreadMutexLocker locker(mVideoSinksMutex);
        videoSinks.swap(mVideoSinks);
    }
    StopThreads();
    {
        CNoxThreadMutexLocker locker(mAudioMixerMutex);
        ReleaseMixer(mAudioMixer);
    }
    {
        CNoxThreadMutexLocker locker(mVideoMixerMutex);
        ReleaseMixer(mVideoMixer);
    }
    KTAVFilter::Deinit();
}

KTAVResult KTAVProcessor::SetUnitState(KTAVUnitState state)
{
    if (state == KTAVUnitStateRunning) {
        const KTAVResult result = KTAVFilter::SetUnitState(state);
        if (result.Succeeded()) {
            Wake(mVideoWake);
            Wake(mAudioWake);
            ResetTimeBase();
        }
        return result;
    }
    if (state == KTAVUnitStatePaused)
        return KTAVFilter::SetUnitState(state);
    KTAVAssertionFailed();
    return KTAVResult::ErrUnknown;
}

// Threads and clocks.

bool KTAVProcessor::StartThreads()
{
    ResetTimeBase();
    mAudioThread.Start(&KTAVProcessor::AudioThread, this, kAudioThreadName);
    return mVideoThread.Start(&KTAVProcessor::VideoThread, this, kVideoThreadName);
}

void KTAVProcessor::StopThreads()
{
    mVideoThread.RequestStop();
    mAudioThread.RequestStop();
    Wake(mVideoWake);
    Wake(mAudioWake);
    mVideoThread.Stop(kThreadStopTimeoutMs, true, false);
    mAudioThread.Stop(kThreadStopTimeoutMs, true, false);
}

void KTAVProcessor::ResetTimeBase()
{
    CNoxThreadMutexLocker locker(mClockMutex);
    const int64_t now = KTAVTimestamp::Now().GetMicroseconds();
    mStartTime = now;
    mVideoDueTime = now;
    mAudioDueTime = now;
}

void KTAVProcessor::Wake(CNoxThreadSafeObject& wake)
{
    // Under the wake mutex, so the signal cannot fall between a thread's
    // test of the state and its wait.
    wake.Lock();
    wake.Signal();
    wake.Unlock();
}

void KTAVProcessor::WaitForPartner(CNoxThread& self, CNoxThread& other)
{
    while (!self.IsStopRequested() && !other.IsRunning())
        SleepMilliseconds(1);
}

void KTAVProcessor::WaitWhilePaused(CNoxThreadSafeObject& wake, CNoxThread& thread)
{
    wake.Lock();
    while (GetUnitState() == KTAVUnitStatePaused && !thread.IsStopRequested()) {
        const int64_t withoutLimit = -1;
        wake.Wait(withoutLimit);
    }
    wake.Unlock();
}

int64_t KTAVProcessor::VideoThread(void* user)
{
    auto* processor = static_cast<KTAVProcessor*>(user);
    CNoxThread& thread = processor->mVideoThread;
    SetCurrentThreadName(kVideoThreadName);
    // The two clocks start together.
    WaitForPartner(thread, processor->mAudioThread);
    while (!thread.IsStopRequested()) {
        processor->WaitWhilePaused(processor->mVideoWake, thread);
        if (thread.IsStopRequested())
            break;
        // The canvas tick: nothing is pulled or pushed yet.
        SleepMilliseconds(1);
    }
    return 0;
}

int64_t KTAVProcessor::AudioThread(void* user)
{
    auto* processor = static_cast<KTAVProcessor*>(user);
    CNoxThread& thread = processor->mAudioThread;
    SetCurrentThreadName(kAudioThreadName);
    WaitForPartner(thread, processor->mVideoThread);
    while (!thread.IsStopRequested()) {
        processor->WaitWhilePaused(processor->mAudioWake, thread);
        if (thread.IsStopRequested())
            break;
        // The audio block tick: nothing is pulled or pushed yet.
        SleepMilliseconds(1);
    }
    return 0;
}
