/*
 * Mixes the registered sources and hands the result to the registered sinks, driven by two clock
 * threads, one for pictures and one for sound. Each tick requests data for its due time, waits
 * until that time plus a shared delay, pulls from the sources into a mixer, pulls the mix out and
 * pushes it to the sinks, then moves the due time on. Init makes both mixers and leaves the unit
 * paused, StartThreads starts the clocks, and SetUnitState lets them run. Source and sink lists,
 * mixers and snapshot requests each have their own mutex, and ticks work on copies taken under it.
 * Deinit stops the threads before it releases the mixers they use.
 */
#include "engine/pipelines/KTAVProcessor.h"

#include "engine/buffers/KTAVAudioBuffer.h"
#include "engine/buffers/KTAVBufferRAM.h"
#include "engine/buffers/KTAVConstantsAudioFormats.h"
#include "engine/buffers/KTAVMediaBufferWriteLock.h"
#include "engine/buffers/KTAVVideoBuffer.h"
#include "engine/buffers/KTAVVideoFormat.h"
#include "engine/queues/KTAVQueueStatistics.h"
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
#include "platform/foundation/NSLog.h"
#include "portable-core/base/KTAVAssertionFailed.h"
#include "portable-core/base/NoxSleep.h"
#include "portable-core/threads/CNoxThreadMutexLocker.h"
#include "portable-core/threads/NoxThreadFunctions.h"
#include "platform/posix/PosixThreadExtras.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <limits>
#include <memory>

namespace {

// Key of a property; GetPropertyList binds it, like the names that follow, to the getters and
// setters of this class.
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
// Timeout handed to Stop for a thread that StopThreads waits for, so a tick stuck in a source or
// sink is given up to 10 seconds to come back.
constexpr int kThreadStopTimeoutMs = 10000;
// Last resort of GetUsableCanvasFramerate, taken when neither the canvas nor the preview limit
// gives a rate that can be divided by.
constexpr double kFallbackFramerate = 60.0;
// Frame durations from 50 ms on mean a canvas of 20 fps or less.
constexpr int64_t kLongestFrameDurationUsec = 50000;
// From this value on UpdateDelay raises an assertion, but it has stored the delay by then, so the
// clocks go on with it.
constexpr int64_t kLongestDelayMsec = 100;
constexpr int kStatisticsIntervalMs = 60000;
constexpr int32_t kSourceSubTypeMain = 1;
// ReportAudioDrift compares before it counts up from 0, so the first report comes on the twelfth
// counted tick. The ticks before it give the queues time to settle.
constexpr int64_t kDriftReportAfterTicks = 11;
const char* const kSilentBufferName = "_GetSilentBuffer";

bool IsUsableFramerate(double rate)
{
    // Infinity must be refused along with zero and NaN: dividing by it gives a frame time of 0,
    // and a due time that does not move on.
    return std::isfinite(rate) && rate > 0.0;
}

// A single field (720 x 288, 720 x 240, 1920 x 540) counts with its frame height.
KTCSizeInteger FrameSizeOf(const KTCSizeInteger& size)
{
    // Only these exact sizes count as fields. For example 720 x 288 becomes 720 x 576 and 1920 x
    // 540 becomes 1920 x 1080, while 1280 x 540 is returned as it is.
    const bool field = (size.width == 720 && (size.height == 288 || size.height == 240))
                       || (size.width == 1920 && size.height == 540);
    return field ? KTCSizeInteger{size.width, size.height * 2} : size;
}

// Removes every copy of the entry, since a source or sink added twice stands in its list twice.
// The entry must not be a reference to an element of the same list: std::remove moves elements
// while it compares, and would change the value it is looking for.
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
      mDriftLogThrottle(KTAVDuration::OneMinute(), 2),
      mAudioFormat(KTAVDefaultAudioFormatFloat)
{
    mAudioBufferSizeUsec = mAudioBufferSizeMsec * 1000;
    // Bounded so that no rate, however small, makes the conversion overflow.
    // No pipeline owns the processor yet: the manager's general rate.
    const double duration = std::min(1000000.0 / GetUsableCanvasFramerate(nullptr), 1e15);
    // The fraction is cut off, so 60 fps gives 16666 us. This is only a starting value: each video
    // tick stores the frame time of the rate it finds then.
    mFrameDurationUsec = static_cast<int64_t>(duration);
    if (mFrameDurationUsec >= kLongestFrameDurationUsec)
        KTAVAssertionFailed();
    // Must come after the frame duration is set, because the delay is taken from the longer of a
    // frame and an audio block.
    UpdateDelay();
}

KTAVProcessor::~KTAVProcessor()
{
    // Deinit is expected to have run by now. If it has not, it is made up for here, with
    // exceptions swallowed, because one that leaves a destructor ends the program.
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
    // Built once, on the first call, and shared by all processors; the language makes this
    // initialisation safe between threads. It extends the map of KTAVFilter, so inherited
    // properties stay reachable. A read-only entry has no setter and the write-only command has no
    // getter.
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

// Forces the source and mixer messages through their throttles. The drift report keeps its limit
// even in verbose mode.
void KTAVProcessor::SetVerboseLogging(bool verbose)
{
    KTAVFilter::SetVerboseLogging(verbose);
    mSourceLogThrottle.SetForced(verbose);
    mMixerLogThrottle.SetForced(verbose);
}

void KTAVProcessor::SetIntProperty(const std::string& name, int64_t value, bool forceNotify)
{
    // A refused block size is neither stored nor announced.
    if (name == kKTAVPropAudioBufferSizeMs && (value < 1 || value > GetLongestAudioBufferSizeMsec())) {
        // The range tested above must stay the same as in SetAudioBufferSizeMsec. That call is
        // made here only for its error text, which goes to the log; the setter bound in the
        // property map returns nothing, so the base class could not learn of a refusal.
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
    // Stays 0 x 0 when there is no video source, or none that is a KTAVSource.
    KTCSizeInteger largest{0, 0};
    for (const auto& entry : GetVideoSources()) {
        auto* source = dynamic_cast<KTAVSource*>(entry.get());
        if (source == nullptr)
            continue;
        // Compared by frame size, so that an interlaced source that reports single fields is not
        // taken for one of half the height. Width alone decides, and of two equally wide sources
        // the one registered first stays.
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
    // The cast lets a const getter call GetSelf; nothing in the processor is changed.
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
    // The encoder settings belong to the owning pipeline. Without one the canvas size is returned
    // after the assertion, so that callers still get a size they can use.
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
    const int64_t longest = GetLongestAudioBufferSizeMsec();
    if (milliseconds > longest)
        return KTAVResult(KTAVResult::ErrInvalidParameter,
                          "audio buffer size of %lld ms refused: a block is at most %lld ms",
                          static_cast<long long>(milliseconds), static_cast<long long>(longest));
    // Order matters: UpdateDelay derives the block length in microseconds and the delay from this
    // field. The audio thread reads the new length at its next tick and makes new silence to
    // match.
    mAudioBufferSizeMsec = milliseconds;
    UpdateDelay();
    return KTAVResult::Ok;
}

int64_t KTAVProcessor::GetLongestAudioBufferSizeMsec() const
{
    // A block is one buffer: its microseconds, frames and bytes are counted
    // in 64 bits, a buffer's size in 32.
    const int64_t rate = std::max<int64_t>(1, mAudioFormat.GetSampleRate());
    const int64_t frameBytes = std::max<int64_t>(1, mAudioFormat.GetBytesPerFrame());
    // Dividing by the frame size first gives the most whole frames a 32-bit buffer size can hold.
    // With 8 bytes per frame that is 268435455 frames, and at 48000 Hz 268435455 * 1000 / 48000 =
    // 5592405 ms.
    return std::numeric_limits<int32_t>::max() / frameBytes * 1000 / rate;
}

// Gives the property map a setter without a return value. The refusal of a bad value is logged
// earlier, in SetIntProperty.
void KTAVProcessor::SetAudioBufferSizeMsecProperty(int64_t milliseconds)
{
    SetAudioBufferSizeMsec(milliseconds);
}

int64_t KTAVProcessor::GetAudioBufferSizeMsec() const
{
    return mAudioBufferSizeMsec;
}

// Replaces the computed delay for both clocks from their next deadline on. It holds until the
// block size is set again, as UpdateDelay then writes its own value over it.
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

// Tries the canvas rate, then the preview limit of the engine settings, then the constant, so the
// result is always finite and above zero. The unit is a parameter because the constructor has none
// to give yet and passes null.
double KTAVProcessor::GetUsableCanvasFramerate(const KTAVUnitPtr& self) const
{
    const double rate = KTAVManager::GetInstance()->GetCanvasFramerate(self, false);
    if (IsUsableFramerate(rate))
        return rate;
    const double limit = KTAVManager::GetInstance()->GetEngineSettings().maxPreviewFramerateFps;
    return IsUsableFramerate(limit) ? limit : kFallbackFramerate;
}

void KTAVProcessor::UpdateDelay()
{
    mAudioBufferSizeUsec = mAudioBufferSizeMsec * 1000;
    // The delay has to cover whichever clock has the longer step, as one value serves both
    // threads. With a 10 ms block and a 16666 us frame the frame wins: 16666 / 1000 = 16 ms, plus
    // the additional delay from the settings.
    const int64_t longer = std::max<int64_t>(mAudioBufferSizeUsec, mFrameDurationUsec);
    const int64_t delay = longer / 1000 + KTAVManager::GetInstance()->GetEngineSettings().processorAdditionalDelayMs;
    mDelayMsec = delay;
    if (delay >= kLongestDelayMsec)
        KTAVAssertionFailed();
}

// Registration.

void KTAVProcessor::AddSource(const std::shared_ptr<KTAVSourceInterface>& source)
{
    // A null source is ignored. One with both sound and pictures goes into both lists. Duplicates
    // are not looked for: a source added twice is requested and pulled twice in each tick. The two
    // locks are taken one after the other, never nested, so they need no fixed order between
    // threads.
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
    // Only the lists that match the source's present answers are searched, so HasAudio and
    // HasVideo must answer here as they did in AddSource.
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
    // Follows the same rules as AddSource: null is ignored, a sink that accepts both kinds stands
    // in both lists, and one added twice gets each buffer twice.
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

// Returns a copy, so a tick can call into the sources, which may block, without holding the mutex.
// The shared pointers keep a source alive if it is removed meanwhile; it is then still served
// until the end of that tick.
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
    // A source of type 0 does not count, so this can be false while the list is not empty.
    return std::any_of(mVideoSources.begin(), mVideoSources.end(),
                       [](const auto& source) { return source && source->GetSourceType() != 0; });
}

// Mixers.

KTAVResult KTAVProcessor::CreateMixer(int32_t filterType, KTAVUnitPtr& mixer)
{
    // Made in a local first, so that a failed creation leaves the caller's pointer as it was.
    KTAVUnitPtr made;
    const KTAVResult result =
        KTAVManager::GetInstance()->CreateFilter(KTAVFilterCreationDescriptor{filterType, false}, made, GetSelf(), true);
    if (result.Succeeded())
        mixer = made;
    return result;
}

void KTAVProcessor::ReleaseMixer(KTAVUnitPtr& mixer)
{
    // Nothing to do when Init did not get as far as this mixer, or when it was released before, so
    // Deinit may run more than once.
    if (!mixer)
        return;
    if (IsOwnerOf(*mixer))
        KTAVManager::GetInstance()->ReleaseUnit(mixer);
    mixer->Deinit();
    mixer.reset();
}

// Hands out a reference of its own. A tick that has taken it can finish with the mixer even if
// Deinit drops the member in the meantime.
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
    // Held during the whole routing call, so that Deinit cannot release the mixer in the middle of
    // it. Before Init and after Deinit there is no mixer, and the caller gets ErrNotInitialized.
    CNoxThreadMutexLocker locker(mAudioMixerMutex);
    auto* mixer = dynamic_cast<KTAVAudioMixerRoutingInterface*>(mAudioMixer.get());
    if (mixer == nullptr)
        return KTAVResult::ErrNotInitialized;
    return mixer->RouteSourcesToSink(sources, baseTrackID, sinkID, true);
}

std::vector<KTAVSourceDescriptor> KTAVProcessor::GetRoutedSinks(const std::string& sinkID)
{
    // Locked like RouteAudioSources. An empty list can mean that nothing is routed to this sink or
    // that there is no mixer.
    CNoxThreadMutexLocker locker(mAudioMixerMutex);
    auto* mixer = dynamic_cast<KTAVAudioMixerRoutingInterface*>(mAudioMixer.get());
    if (mixer == nullptr)
        return {};
    return mixer->GetRoutedSources(sinkID);
}

void KTAVProcessor::RequestSnapshot(const std::string& path, int32_t maxWidth)
{
    // One request is kept at a time: a newer one replaces one not yet taken, and an empty path
    // cancels it. The video thread takes it with the next source picture it pulls, so nothing is
    // saved while no picture arrives.
    std::lock_guard<std::mutex> lock(mSnapshotMutex);
    mSnapshotPath = path;
    mSnapshotMaxWidth = maxWidth;
}

// Life cycle.

KTAVResult KTAVProcessor::Init()
{
    KTAVResult result(KTAVResult::Ok);
    {
        // The mutex is held while the mixer is created, so other threads see either no mixer or a
        // complete one.
        CNoxThreadMutexLocker locker(mVideoMixerMutex);
        result = CreateMixer(kVideoMixerFilterType, mVideoMixer);
    }
    if (result.Succeeded()) {
        CNoxThreadMutexLocker locker(mAudioMixerMutex);
        result = CreateMixer(kAudioMixerFilterType, mAudioMixer);
        if (mAudioMixer)
            mAudioMixer->SetPreserveBuffer(true);
    }
    // Read again through the getter, as the lock of the creation block has been given up.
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
    // Threads that are running now wait in WaitWhilePaused until SetUnitState is called with the
    // running state. An Init that fails returns before this and leaves the state alone.
    StoreUnitState(KTAVUnitStatePaused);
    return result;
}

void KTAVProcessor::Deinit()
{
    // Written first: with the state no longer paused, WaitWhilePaused has no reason to go back to
    // sleep, and the stop requests that follow end the loops.
    StoreUnitState(KTAVUnitStateUninitialized);
    mVideoThread.RequestStop();
    mAudioThread.RequestStop();
    // The lists are swapped into locals, so each mutex is held only for the swap. The references
    // are dropped when this method returns, after the threads have been stopped and with no list
    // mutex held; the destructor of a source or sink may therefore call back into the processor's
    // lists.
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
    // Has to come before the mixers are released, as a tick still under way writes to them and
    // pulls from them.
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
        // The time base is reset before the state changes, so that no woken
        // thread starts its first tick from the old due time.
        ResetTimeBase();
        const KTAVResult result = KTAVFilter::SetUnitState(state);
        if (result.Succeeded()) {
            // The state is already stored at this point. A thread woken earlier would find it
            // still paused and go back to waiting.
            Wake(mVideoWake);
            Wake(mAudioWake);
        }
        return result;
    }
    // No wake is needed for a pause: each thread sees the new state at the start of its next tick,
    // and the video tick tests it once more before it pulls the canvas.
    if (state == KTAVUnitStatePaused)
        return KTAVFilter::SetUnitState(state);
    KTAVAssertionFailed();
    return KTAVResult::ErrUnknown;
}

// Threads and clocks.

bool KTAVProcessor::StartThreads()
{
    // Set before either thread exists, so that both read the same first due time.
    ResetTimeBase();
    mAudioThread.Start(&KTAVProcessor::AudioThread, this, kAudioThreadName);
    return mVideoThread.Start(&KTAVProcessor::VideoThread, this, kVideoThreadName);
}

void KTAVProcessor::StopThreads()
{
    // Both stop flags are set before the wakes, because a woken thread tests its flag at once and
    // would go back to waiting if it were not set.
    mVideoThread.RequestStop();
    mAudioThread.RequestStop();
    Wake(mVideoWake);
    Wake(mAudioWake);
    // On one of the processor's own threads (its last hold went with a
    // tick) that thread cannot be waited for: it is asked to stop and
    // forgotten, and ends as soon as this call returns.
    const int current = GetCurrentThreadID();
    for (CNoxThread* thread : {&mVideoThread, &mAudioThread}) {
        if (thread->GetThreadID() == current)
            thread->Stop(0, false, false);
        else
            thread->Stop(kThreadStopTimeoutMs, true, false);
    }
}

void KTAVProcessor::ResetTimeBase()
{
    CNoxThreadMutexLocker locker(mClockMutex);
    // One reading of the clock serves all three values, so picture and sound count from the same
    // moment. The mutex keeps two resets at the same time from mixing their values.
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
    // Polls every millisecond until the other thread runs. The test of its own stop flag lets
    // StopThreads end a thread whose partner never started.
    while (!self.IsStopRequested() && !other.IsRunning())
        SleepMilliseconds(1);
}

void KTAVProcessor::WaitWhilePaused(CNoxThreadSafeObject& wake, CNoxThread& thread)
{
    wake.Lock();
    // A loop rather than a single test: a wait can end without a change of state, and the thread
    // must then sleep again. The test runs under the mutex that Wake also takes.
    while (GetUnitState() == KTAVUnitStatePaused && !thread.IsStopRequested()) {
        const int64_t withoutLimit = -1;
        wake.Wait(withoutLimit);
    }
    wake.Unlock();
}

// The silent block and snapshots.

std::shared_ptr<KTAVAudioBuffer> KTAVProcessor::GetSilentBuffer(KTAVDuration duration, const KTAVAudioFormat& format)
{
    // Gives null when the block cannot be made or its memory cannot be locked for writing;
    // GetSilenceFor passes that null on to the audio tick.
    const int64_t bytes = format.GetByteCountForDuration(duration.GetMicroseconds());
    std::shared_ptr<KTAVAudioBuffer> block = KTAVAudioBuffer::GetAudioBuffer(kSilentBufferName, bytes, format, nullptr, 0);
    if (!block)
        return nullptr;
    std::shared_ptr<KTAVBufferRAM> storage;
    KTAVResult result(KTAVResult::Ok);
    {
        // The inner braces release the write lock before the block is returned, so that it is not
        // still locked when it is shared with sinks.
        KTAVMediaBufferWriteLock lock(block, &storage, &result);
        if (!result.Succeeded() || !storage || storage->GetData() == nullptr)
            return nullptr;
        storage->Clear();
        storage->SetSize(bytes);
    }
    block->SetDuration(duration);
    return block;
}

void KTAVProcessor::SaveSnapshot(const std::shared_ptr<KTAVVideoBuffer>& picture, const std::string& path,
                                 int32_t maxWidth)
{
    KTAVVideoFormatPtr source = picture ? picture->GetVideoFormat() : nullptr;
    if (!source)
        return;
    // A copy, because the scaled size below is meant for the file only; the picture keeps its own
    // format on the way to the mixer.
    auto format = std::make_shared<KTAVVideoFormat>(*source);
    // Only a positive width scales: a negative one would ask the writer for a
    // picture of negative size.
    if (maxWidth > 0 && maxWidth < format->mWidth) {
        // Keeps the aspect ratio, rounded down: 1920 x 1080 with a limit of 500 gives 500 * 1080 /
        // 1920 = 281 lines. A picture already narrow enough is never enlarged.
        const uint32_t height = static_cast<uint32_t>(maxWidth) * static_cast<uint32_t>(format->mHeight)
                                / static_cast<uint32_t>(format->mWidth);
        format->mWidth = maxWidth;
        format->mHeight = static_cast<int32_t>(height);
        format->SetFourCC(format->mFourCC);
    }
    // The writer thread gets a buffer object of its own over the same
    // picture: this one goes on to the mixer and may be re-stamped here
    // while the PNG is being written.
    const auto own = KTAVVideoBuffer::ShareStorage(picture);
    if (own)
        own->SaveAsPNGAsync(path, format);
}

bool KTAVProcessor::TakeSnapshotRequest(std::string& path, int32_t& maxWidth)
{
    std::lock_guard<std::mutex> lock(mSnapshotMutex);
    if (mSnapshotPath.empty())
        return false;
    // Swapping takes the path without copying it, but leaves the caller's old string in the
    // member. Without the clear below, that string could pass for a new request on the next
    // picture.
    path.swap(mSnapshotPath);
    mSnapshotPath.clear();
    maxWidth = mSnapshotMaxWidth;
    mSnapshotMaxWidth = 0;
    return true;
}

// Tells whether it slept at all. False means that the deadline had already passed on entry or a
// stop was requested; the ticks then give requests they have just made another millisecond before
// they pull. The caller must test the stop flag itself afterwards.
bool KTAVProcessor::WaitForDeadline(CNoxThread& thread, int64_t deadline)
{
    // Steps of 1 ms near the deadline, so that the pull comes within about
    // 1 ms after it; further away longer ones (at most 8 ms, for a stop to be
    // seen soon), as each wake-up of the two clock threads costs CPU.
    constexpr int64_t kStepUs = 1000;
    constexpr int64_t kLongestStepUs = 8000;
    bool waited = false;
    while (!thread.IsStopRequested()) {
        const int64_t remaining = deadline - KTAVTimestamp::Now().GetMicroseconds();
        if (remaining <= 0)
            break;
        waited = true;
        // With 12 ms left the first sleep is 8 ms, the next 4 - 1 = 3 ms, and the last millisecond
        // is a short step. Stopping one step early leaves room for a sleep that runs over.
        SleepMicroseconds(remaining > 2 * kStepUs ? std::min(remaining - kStepUs, kLongestStepUs) : kStepUs);
    }
    return waited;
}

// The video thread.

int64_t KTAVProcessor::VideoThread(void* user)
{
    auto* processor = static_cast<KTAVProcessor*>(user);
    CNoxThread& thread = processor->mVideoThread;
    SetCurrentThreadName(kVideoThreadName);
    PosixRequestRealTimeScheduling(kPosixStreamThreadPriority);
    // The two clocks start together.
    WaitForPartner(thread, processor->mAudioThread);
    VideoThreadState state;
    while (!thread.IsStopRequested()) {
        processor->WaitWhilePaused(processor->mVideoWake, thread);
        if (thread.IsStopRequested())
            break;
        // Holds the processor for the length of one tick, so that dropping the last outside
        // reference cannot destroy it in the middle of the work.
        KTAVUnitPtr self = processor->GetSelf();
        processor->RunVideoTick(thread, state, self);
        if (self) {
            // The tick's hold may be the processor's last: it is then
            // destroyed here, and this thread ends without touching it.
            const std::weak_ptr<KTAVUnit> watch = self;
            // If this was the last reference, the destructor runs here, on this very thread; that
            // is the case StopThreads recognises by the thread ID. The loop must then be left by
            // break, since its condition would read a thread object that is gone. The statistics
            // below are locals of this function and still exist.
            self.reset();
            if (watch.expired())
                break;
        }
    }
    state.pushStatistics.Stop();
    state.pullStatistics.Stop();
    return 0;
}

// One picture period: request from all sources, wait for the deadline, pull each picture into its
// mixer input, pull the canvas, push it to the sinks and move the due time on. The due time is the
// stamp that requests and pulls share; the delay only shifts when the pulls happen.
void KTAVProcessor::RunVideoTick(CNoxThread& thread, VideoThreadState& state, const KTAVUnitPtr& self)
{
    // A rate that cannot be divided by takes the fallback, so the due time
    // always moves on.
    // Asked for this processor on every tick, so the canvas follows the
    // sources' rate once they know it, not the limit taken at the start.
    double canvasRate = GetUsableCanvasFramerate(self);
    int64_t frameDuration = KTAVVideoFrameRateFpsExact(canvasRate).GetFrameDuration().GetMicroseconds();
    if (frameDuration <= 0) {
        KTAVAssertionFailed();
        canvasRate = kFallbackFramerate;
        frameDuration = KTAVVideoFrameRateFpsExact(kFallbackFramerate).GetFrameDuration().GetMicroseconds();
    }
    // Published for UpdateDelay, which may run on another thread when the block size is changed.
    mFrameDurationUsec = frameDuration;
    // Read once, so that a reset of the time base during the tick cannot make the pulls ask for
    // another time than the requests did.
    const KTAVTimestamp due(mVideoDueTime.load());

    // The same copy serves the requests and the pulls, so a source added in between is not pulled
    // without having been asked.
    const SourceList sources = GetVideoSources();
    bool anyAccepted = false;
    for (const auto& source : sources) {
        if (source->HasVideo() && source->RequestVideoFrame(due, -1).Succeeded())
            anyAccepted = true;
    }

    const bool waited = WaitForDeadline(thread, due.GetMicroseconds() + mDelayMsec.load() * 1000);
    // A stop ends the thread here: nothing is pulled before its deadline.
    if (thread.IsStopRequested())
        return;
    if (anyAccepted && !waited)
        SleepMicroseconds(1000);

    KTAVUnitPtr mixer = GetVideoMixer();
    // With no source ready the thread rests for one frame instead of spinning. The mixer is still
    // asked for a canvas afterwards, so the sinks can go on being served.
    if (!anyAccepted) {
        SleepMicroseconds(static_cast<uint64_t>(frameDuration));
    } else {
        // Numbers the sources that have video, in list order. It moves on even when a pull fails,
        // so that the others keep their inputs: if the second of three sources has no picture, the
        // third still writes to input 2.
        int mixerInput = 0;
        for (const auto& source : sources) {
            if (!source->HasVideo())
                continue;
            std::shared_ptr<KTAVVideoBuffer> picture;
            if (source->PullVideoFrame(due, &picture, -1).Succeeded() && picture) {
                std::string snapshotPath;
                int32_t snapshotWidth = 0;
                // The snapshot shows the picture of the first source that delivers one, before
                // mixing, and not the finished canvas. Taking the request clears it, so later
                // sources in this tick do not save it again.
                if (TakeSnapshotRequest(snapshotPath, snapshotWidth))
                    SaveSnapshot(picture, snapshotPath, snapshotWidth);
                if (mixer)
                    mixer->WriteBufferToInputPin(mixerInput, picture);
                // Started with the first picture that arrives, and tried again with later ones as
                // long as Start fails.
                if (!state.pullStarted)
                    state.pullStarted = state.pullStatistics.Start("KTAVProc VideoThread pull", kStatisticsIntervalMs, true);
                state.pullStatistics.AddSample(1, 0);
            }
            ++mixerInput;
        }
    }

    auto* pull = dynamic_cast<KTAVUnitPullInterface*>(mixer.get());
    // The state is tested again because a pause may have come during the wait for the deadline; no
    // canvas is pushed then. A mixer that is missing or cannot be pulled skips this part too.
    if (pull != nullptr && GetUnitState() != KTAVUnitStatePaused) {
        std::shared_ptr<KTAVVideoBuffer> canvas;
        KTAVResult result = pull->RequestVideoFrame(due, 0);
        if (result.Succeeded())
            result = pull->PullVideoFrame(due, &canvas, 0);
        if (result.Succeeded() && canvas) {
            // The canvas lasts one canvas frame, whatever the frame times of the sources mixed
            // into it.
            canvas->SetDuration(KTAVDuration(frameDuration));
            // Written only when it changes: the picture may be read by sinks
            // and writers on their own threads, and is sent again unchanged.
            const double rate = GetUsableCanvasFramerate(self);
            KTAVVideoFormatPtr format = canvas->GetVideoFormat();
            if (format && format->mFrameRate.GetRate() != rate)
                format->mFrameRate = rate;
            for (const auto& sink : GetVideoSinks()) {
                if (sink->AcceptsVideo())
                    sink->PushVideoBuffer(canvas);
            }
        }
    }

    // The due times keep the canvas rate exactly: the frame time's fraction
    // of a microsecond is carried from tick to tick, so that a 59.94 canvas
    // does not run 21 ppm fast and repeat a picture every 13 minutes.
    state.dueFraction += 1e6 / canvasRate - static_cast<double>(frameDuration);
    // Example with a rate of 59.94 and a frame duration of 16683 us: each tick adds 0.35 us. After
    // three ticks the sum is 1.05, so the third moves the due time by 16684 us and 0.05 is kept.
    // Only the whole part is taken out, so nothing is lost to rounding.
    const auto carried = static_cast<int64_t>(state.dueFraction);
    state.dueFraction -= static_cast<double>(carried);
    mVideoDueTime += frameDuration + carried;
    // After a stall the ticks it missed are skipped, not caught up in a
    // burst (caught up one a tick, a 5 s stall sent 211 pictures in the
    // next second): the next due time is the first tick after now. A tick
    // late by less than one more is still caught up.
    const double exactFrame = 1e6 / canvasRate;
    // Measured against the deadline of the next tick, as the due time has already moved on. A
    // negative value is the normal case and means there is time left.
    const int64_t behind = KTAVTimestamp::Now().GetMicroseconds() - (mVideoDueTime.load() + mDelayMsec.load() * 1000);
    if (behind > frameDuration) {
        // Example at 50 fps: 50 ms behind gives 50000 / 20000 = 2, plus 1 = 3 ticks. The deadline
        // moves on by 60 ms and lies 10 ms ahead of now.
        const auto missed = static_cast<int64_t>(static_cast<double>(behind) / exactFrame) + 1;
        // The skipped ticks go through the same fraction as normal ones, so the due times stay on
        // the grid of the exact rate after a stall.
        state.dueFraction += static_cast<double>(missed) * exactFrame;
        const auto skipped = static_cast<int64_t>(state.dueFraction);
        state.dueFraction -= static_cast<double>(skipped);
        mVideoDueTime += skipped;
        NSLog("KTAVProc: %lld video ticks missed after a stall of %lld ms", static_cast<long long>(missed),
              static_cast<long long>((behind + frameDuration) / 1000));
    }
    if (!state.pushStarted)
        state.pushStarted = state.pushStatistics.Start("KTAVProc VideoThread push", kStatisticsIntervalMs, true);
    // Counts ticks, not pictures: a tick that had no canvas to push is counted too.
    state.pushStatistics.AddSample(1, 0);
}

// The audio thread.

struct KTAVProcessor::AudioThreadState {
    // The samples every silence push shares, made for silenceUsec.
    std::shared_ptr<KTAVAudioBuffer> silence;
    // Block length that the silence was made for; 0 while there is none.
    int64_t silenceUsec = 0;
    int32_t framesPerBlock = 0;
    // The owning pipeline's type (0 without pipeline); it never changes.
    int32_t pipelineType = 0;
    // First difference measured between the main source and another, in microseconds. Real
    // differences are never negative, so -1 can stand for none yet.
    int64_t driftReference = -1;
    int64_t driftCount = 0;
    // Goes up with each silent block used in place of mixer output, for the log message.
    int64_t mixerSilenceCount = 0;
};

int64_t KTAVProcessor::AudioThread(void* user)
{
    auto* processor = static_cast<KTAVProcessor*>(user);
    CNoxThread& thread = processor->mAudioThread;
    SetCurrentThreadName(kAudioThreadName);
    PosixRequestRealTimeScheduling(kPosixStreamThreadPriority);
    WaitForPartner(thread, processor->mVideoThread);
    AudioThreadState state;
    // Made ahead of the first tick, so that a silent start does not have to build the block while
    // a deadline is running.
    processor->GetSilenceFor(state, processor->mAudioBufferSizeUsec.load());
    KTAVUnitPtr pipeline;
    // Looked up once, before the loop. When no pipeline is found the type stays 0, and the special
    // case for playback in RunAudioTick does not apply.
    if (KTAVManager::GetInstance()->FindPipelineForUnit(processor->GetSelf(), pipeline).Succeeded()) {
        if (auto* typed = dynamic_cast<KTAVPipeline*>(pipeline.get()))
            state.pipelineType = typed->GetPipelineType();
    }
    // Only the type is kept: a reference would keep the pipeline alive
    // for as long as this thread runs.
    pipeline.reset();
    while (!thread.IsStopRequested()) {
        processor->WaitWhilePaused(processor->mAudioWake, thread);
        if (thread.IsStopRequested())
            break;
        processor->RunAudioTick(thread, state);
    }
    return 0;
}

std::shared_ptr<KTAVAudioBuffer> KTAVProcessor::GetSilenceFor(AudioThreadState& state, int64_t blockUsec)
{
    // Made again for a new block size: silence of the old length would leave
    // a gap (or an overlap) in the sink's sound on every silent tick.
    if (state.silence && state.silenceUsec == blockUsec)
        return state.silence;
    // 48000 Hz and a 10 ms block give 48000 * 10000 / 1000000 = 480 frames. At 44100 Hz a 5 ms
    // block would be 220.5 frames: that raises the assertion, and the count is cut to 220. The
    // product is formed in 64 bits, as it soon exceeds 32.
    const int64_t product = static_cast<int64_t>(mAudioFormat.GetSampleRate()) * blockUsec;
    if (product % 1000000 != 0)
        KTAVAssertionFailed();
    state.framesPerBlock = static_cast<int32_t>(product / 1000000);
    // If this fails the state holds no block, so the next silent push tries again.
    state.silence = GetSilentBuffer(KTAVDuration(blockUsec), mAudioFormat);
    state.silenceUsec = state.silence ? blockUsec : 0;
    return state.silence;
}

// One sound block: request from all sources, wait for the deadline, pull into the routed mixer
// inputs, then give each sink its mixer output or silence. A sink is left without a block only
// when not even silence can be made, so its sound keeps running when sources fail.
void KTAVProcessor::RunAudioTick(CNoxThread& thread, AudioThreadState& state)
{
    const KTAVTimestamp due(mAudioDueTime.load());
    // Read once, so that requests, pulls, silence and the step of the due time all use the same
    // length even if the block size is changed during the tick.
    const int64_t blockUsec = mAudioBufferSizeUsec.load();
    const KTAVDuration block(blockUsec);

    SourceList sources = GetAudioSources();
    bool anyAccepted = false;
    for (const auto& entry : sources) {
        if (!entry->HasAudio())
            continue;
        const KTAVResult result = entry->RequestAudioFrame(due, block, -1);
        if (result.Succeeded()) {
            anyAccepted = true;
        } else if (result.GetCode() == KTAVResult::ErrInsufficientMemory) {
            // Only a request refused with ErrInsufficientMemory counts as a dropout here. Any
            // other refusal shows up when the pull below fails.
            if (auto* source = dynamic_cast<KTAVSource*>(entry.get()))
                source->CountAudioDropout();
        }
    }

    const bool waited = WaitForDeadline(thread, due.GetMicroseconds() + mDelayMsec.load() * 1000);
    // A stop ends the thread here: nothing is pulled before its deadline.
    if (thread.IsStopRequested())
        return;
    if (anyAccepted && !waited)
        SleepMicroseconds(1000);

    KTAVUnitPtr mixer = GetAudioMixer();
    auto* routing = dynamic_cast<KTAVAudioMixerRoutingInterface*>(mixer.get());
    auto* mixerPull = dynamic_cast<KTAVUnitPullInterface*>(mixer.get());
    // Playback with nothing ready rests for one block and pulls nothing, so no dropouts are
    // counted. Other pipelines pull even from sources that refused the request, and each failed
    // pull is then counted and logged as silence.
    if (!anyAccepted && state.pipelineType == KTAVPipelineTypePlayback) {
        SleepMicroseconds(static_cast<uint64_t>(blockUsec));
    } else {
        for (const auto& entry : sources) {
            if (!entry->HasAudio())
                continue;
            auto* source = dynamic_cast<KTAVSource*>(entry.get());
            std::shared_ptr<KTAVAudioBuffer> audio;
            const KTAVResult result = entry->PullAudioBuffer(due, &audio, block, -1);
            if (result.Succeeded()) {
                if (audio && routing != nullptr && mixer && source != nullptr) {
                    // Inputs are found by the source's ID and not by its place in the list, unlike
                    // the video inputs. A source without a route gets a negative index and its
                    // sound is dropped; it has still been pulled.
                    const int input = routing->FindInputBySourceID(source->GetObjectID());
                    if (input >= 0)
                        mixer->WriteBufferToInputPin(input, audio);
                }
            } else {
                ++mSourceSilenceCount;
                // The counter goes back to 0 only when Print returns true. Failures held back by
                // the throttle therefore add up and appear in the next message.
                if (mSourceLogThrottle.Print(__func__, "KTAVProc: <%s> filled %d audio frames with silence for source <%s>",
                                             due.ToString().c_str(), mSourceSilenceCount.load(),
                                             source != nullptr ? source->GetFriendlyName().c_str() : ""))
                    mSourceSilenceCount = 0;
                if (source != nullptr)
                    source->CountAudioDropout();
            }
            if (source != nullptr && source->CheckAudioDropoutCounter(true))
                source->NotifyAudioDropout(true);
        }
    }

    const std::string mixerName = mixer ? mixer->GetFriendlyName() : std::string();
    for (const auto& sink : GetAudioSinks()) {
        auto* sinkUnit = dynamic_cast<KTAVUnit*>(sink.get());
        const std::string sinkName = sinkUnit != nullptr ? sinkUnit->GetFriendlyName() : std::string();
        // A missing mixer or a sink that is not a KTAVUnit counts as an error and not as a reason
        // to skip the sink: it goes on to the silence branch below.
        KTAVResult result = routing != nullptr && mixerPull != nullptr && sinkUnit != nullptr
                                ? KTAVResult(KTAVResult::Ok)
                                : KTAVResult(KTAVResult::ErrNullPointer);
        std::shared_ptr<KTAVAudioBuffer> audio;
        if (result.Succeeded()) {
            // Each sink has a mixer output of its own, found by its ID, so different sinks can be
            // given different mixes. Without a route the sink gets silence.
            const int output = routing->FindOutputBySinkID(sinkUnit->GetObjectID());
            mixerPull->RequestAudioFrame(due, block, output);
            if (output < 0) {
                mMixerLogThrottle.Print(__func__, "KTAVProc: <%s> No mixer routing from <%s> to <%s>",
                                        due.ToString().c_str(), sinkName.c_str(), mixerName.c_str());
                result = KTAVResult::ErrNoData;
            } else {
                result = mixerPull->PullAudioBuffer(due, &audio, block, output);
                if (result.GetCode() == KTAVResult::ErrInsufficientMemory)
                    mMixerLogThrottle.Print(__func__, "KTAVProc: PullAudioFrame <%s> failed <%s>",
                                            due.ToString().c_str(), mixerName.c_str());
                else
                    state.mixerSilenceCount = 0;
            }
        }
        // A success without a block is no block for the sink either.
        if (!result.Succeeded() || !audio) {
            ++state.mixerSilenceCount;
            mMixerLogThrottle.Print(__func__, "KTAVProc: <%s> filled %d audio frames with silence for mixer output<%s>",
                                    due.ToString().c_str(), static_cast<int>(state.mixerSilenceCount),
                                    sinkName.c_str());
            // Each silence push is a block of its own with its own time
            // stamp; only the zeroed samples are shared.
            std::shared_ptr<KTAVAudioBuffer> silence = GetSilenceFor(state, blockUsec);
            audio = silence ? KTAVAudioBuffer::ShareStorage(silence) : nullptr;
            if (!audio) {
                mMixerLogThrottle.Print(__func__, "KTAVProc: <%s> no silent block for <%s>", due.ToString().c_str(),
                                        sinkName.c_str());
                continue;
            }
            // The stamp is the due time of this tick, so silence takes exactly the place of the
            // missing block and real sound can follow without a gap.
            audio->SetTimestamp(due);
        }
        sink->PushAudioBuffer(audio);
    }

    // Moves by exactly one block, with no fraction to carry as in the video tick, since block
    // lengths are whole microseconds.
    mAudioDueTime += blockUsec;
    // After a stall the blocks it missed are skipped (a few are caught up),
    // as the pictures' ticks are: caught up, they left in a burst.
    const int64_t behind = KTAVTimestamp::Now().GetMicroseconds() - (mAudioDueTime.load() + mDelayMsec.load() * 1000);
    if (blockUsec > 0 && behind > kAudioCatchUpBlocks * blockUsec) {
        // Once over the limit, all missed blocks are skipped together. With 10 ms blocks and 95 ms
        // behind, 95000 / 10000 + 1 = 10 blocks move the deadline 100 ms on, to 5 ms ahead of now.
        // The added 1 keeps it from lying in the past.
        const int64_t missed = behind / blockUsec + 1;
        mAudioDueTime += missed * blockUsec;
        NSLog("KTAVProc: %lld audio ticks missed after a stall of %lld ms", static_cast<long long>(missed),
              static_cast<long long>((behind + blockUsec) / 1000));
    }
    // The list is not needed after this, so it is moved; the callee takes it by value because it
    // removes an entry from it.
    ReportAudioDrift(std::move(sources), state);
}

void KTAVProcessor::ReportAudioDrift(SourceList sources, AudioThreadState& state)
{
    // The first source of the main subtype is the one the others are measured against. It is held
    // by a pointer of its own, which also keeps the search value apart from the list when
    // RemoveAll shifts the elements.
    std::shared_ptr<KTAVSourceInterface> reference;
    for (const auto& entry : sources) {
        if (entry->GetSourceSubType() == kSourceSubTypeMain) {
            reference = entry;
            break;
        }
    }
    if (reference)
        RemoveAll(sources, reference);
    // With no other source left the old difference means nothing. Measuring starts afresh, with a
    // new settling time, when one comes back.
    if (sources.empty() && state.driftReference >= 0) {
        state.driftReference = -1;
        state.driftCount = 0;
    }
    auto* referenceSource = dynamic_cast<KTAVSource*>(reference.get());
    KTAVQueueStatistics referenceStatistics;
    // Without statistics for the main source there is nothing to compare, and the tick is not
    // counted either.
    const bool haveReference =
        referenceSource != nullptr && referenceSource->GetConsumerInputStatistics(&referenceStatistics).Succeeded();
    if (sources.empty() || !haveReference)
        return;
    for (const auto& entry : sources) {
        auto* other = dynamic_cast<KTAVSource*>(entry.get());
        KTAVQueueStatistics otherStatistics;
        if (other == nullptr || !other->GetConsumerInputStatistics(&otherStatistics).Succeeded())
            continue;
        // In 64 bits, so that no difference of time stamps can overflow.
        const int64_t difference =
            std::llabs(referenceStatistics.lastTimestamp.GetMicroseconds() - otherStatistics.lastTimestamp.GetMicroseconds());
        // The first report has no reference yet and so shows the whole difference: 40000 us
        // against -1 gives 40001, printed as 40 ms. That difference is then kept, and later
        // reports show only the change since: 43000 us gives 3 ms. A constant offset between two
        // sources is thus not reported again as drift.
        const int64_t change = std::llabs(difference - state.driftReference);
        if (state.driftCount >= kDriftReportAfterTicks) {
            mDriftLogThrottle.Print(__func__, "Audio drift <%s>/<%s>: %lld ms", referenceSource->GetFriendlyName().c_str(),
                                    other->GetFriendlyName().c_str(),
                                    static_cast<long long>(change / 1000));
            if (state.driftReference < 0)
                state.driftReference = difference;
        }
    }
    ++state.driftCount;
}
