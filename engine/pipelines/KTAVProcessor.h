#pragma once

#include "engine/buffers/KTAVAudioFormat.h"
#include "engine/core/KTAVDuration.h"
#include "engine/core/KTAVLogThrottle.h"
#include "engine/core/KTAVTimestamp.h"
#include "engine/manager/KTAVSourceDescriptor.h"
#include "engine/units/KTAVFilter.h"
#include "engine/units/KTAVSourceInterface.h"
#include "engine/units/KTAVUnitPushInterface.h"
#include "portable-core/threads/CNoxVideoStatistics.h"
#include "portable-core/geometry/KTCSizeInteger.h"
#include "portable-core/threads/CNoxThread.h"
#include "portable-core/threads/CNoxThreadMutex.h"
#include "portable-core/threads/CNoxThreadSafeObject.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The central filter of every pipeline (filter type 1). Sources and sinks
// register with it rather than being joined by pins: its video thread pulls
// one picture per canvas frame from every video source into its video mixer
// (filter type 4) and pushes the canvas picture to every video sink; its
// audio thread does the same with 20-millisecond blocks through its PCM
// audio mixer (filter type 8). Both threads start Paused and wait without
// time limit until the processor runs; each Running restarts their due
// times from now. The processor itself has no pins.
//
// Lock order: the owning pipeline's unit mutex, then one of the processor's
// list or mixer mutexes; the processor never holds two of those at once.
class KTAVAudioBuffer;
class KTAVVideoBuffer;

class KTAVProcessor : public KTAVFilter {
public:
    using SourceList = std::vector<std::shared_ptr<KTAVSourceInterface>>;
    using SinkList = std::vector<std::shared_ptr<KTAVUnitPushInterface>>;

    // Reads the canvas rate (a rate of 0 or less, or none, counts as
    // "maxPreviewFramerateFps", else 60) for the frame duration, then the delay.
    explicit KTAVProcessor(const KTAVFilterCreationDescriptor& descriptor);
    // Stops the threads; deinitialises a processor that is still initialised.
    ~KTAVProcessor() override;

    // Also forces (or releases) both log throttles.
    void SetVerboseLogging(bool verbose) override;
    // Makes the video mixer and the audio mixer as owned children, then
    // stores Paused; the first failing creation is the result.
    KTAVResult Init() override;
    // Stops and waits for both threads, empties the lists, releases the mixers.
    void Deinit() override;
    // Paused or Running only (else ErrUnknown); Running wakes both threads
    // and resets the time base.
    KTAVResult SetUnitState(KTAVUnitState state) override;

    // Refuses an "Audio Buffer Size (ms)" below 1, keeping the old one; makes
    // any write of "(Cmd) Reset Time Base" reset the time base.
    void SetIntProperty(const std::string& name, int64_t value, bool forceNotify = false) override;
    void SetBoolProperty(const std::string& name, bool value, bool forceNotify = false) override;

    // Properties.
    KTCSizeInteger GetMaxSourceResolution() const;
    double GetMaxSourceFramerate() const;
    KTCSizeInteger GetCanvasSize() const;
    double GetCanvasFramerate() const;
    KTCSizeInteger GetRecordingSize() const;
    double GetRecordingFramerate() const;
    // ErrInvalidParameter, with the old value kept, below 1 ms; recomputes the delay.
    // Refuses sizes below 1 ms and above GetLongestAudioBufferSizeMsec.
    KTAVResult SetAudioBufferSizeMsec(int64_t milliseconds);
    int64_t GetLongestAudioBufferSizeMsec() const;
    int64_t GetAudioBufferSizeMsec() const;
    // Stored as given; nothing is recomputed.
    void SetDelayMsec(int64_t milliseconds);
    int64_t GetDelayMsec() const;
    // Stored and reported only.
    void EnableAudioMixer(bool enable);
    bool IsAudioMixerEnabled() const;

    // Registration, while the threads run. A source goes into the audio list
    // when it has audio and into the video list when it has video; a sink
    // likewise by what it accepts. No duplicate check; a removal takes out
    // every entry of the object.
    void AddSource(const std::shared_ptr<KTAVSourceInterface>& source);
    void RemoveSource(const std::shared_ptr<KTAVSourceInterface>& source);
    void AddSink(const std::shared_ptr<KTAVUnitPushInterface>& sink);
    void RemoveSink(const std::shared_ptr<KTAVUnitPushInterface>& sink);
    // Copies, each taken under its list's mutex.
    SourceList GetVideoSources() const;
    SourceList GetAudioSources() const;
    SinkList GetVideoSinks() const;
    SinkList GetAudioSinks() const;
    // Whether a video source of a known source type (not 0) is registered.
    bool HasVideoSource() const;

    // Starts the audio thread, then the video thread, after resetting the
    // time base; whether the video thread started.
    bool StartThreads();
    // Asks both threads to stop, wakes them and waits up to 10 s for each.
    void StopThreads();
    // The start time and both due times become now (one reading).
    void ResetTimeBase();

    // Passed to the PCM audio mixer, keeping its other routes; ErrNotInitialized
    // without one.
    KTAVResult RouteAudioSources(const std::vector<KTAVSourceDescriptor>& sources, const std::string& baseTrackID,
                                 const std::string& sinkID);
    // The sources routed to a sink; empty without a PCM audio mixer.
    std::vector<KTAVSourceDescriptor> GetRoutedSinks(const std::string& sinkID);

    // The next pulled source picture is to be saved there, at most this wide
    // (0: full size).
    void RequestSnapshot(const std::string& path, int32_t maxWidth);

    KTAVUnitPtr GetVideoMixer() const;
    KTAVUnitPtr GetAudioMixer() const;
    KTAVTimestamp GetStartTime() const { return KTAVTimestamp(mStartTime.load()); }
    KTAVTimestamp GetVideoDueTime() const { return KTAVTimestamp(mVideoDueTime.load()); }
    KTAVTimestamp GetAudioDueTime() const { return KTAVTimestamp(mAudioDueTime.load()); }
    KTAVDuration GetFrameDuration() const { return KTAVDuration(mFrameDurationUsec.load()); }
    KTAVDuration GetAudioBufferSize() const { return KTAVDuration(mAudioBufferSizeUsec.load()); }
    const KTAVAudioFormat& GetAudioFormat() const { return mAudioFormat; }
    CNoxThread& GetVideoThread() { return mVideoThread; }
    CNoxThread& GetAudioThread() { return mAudioThread; }
    // The messages the audio thread offered: sources filled with silence,
    // mixer outputs filled with silence or unrouted, drift between sources.
    const KTAVLogThrottle& GetSourceLogThrottle() const { return mSourceLogThrottle; }
    const KTAVLogThrottle& GetMixerLogThrottle() const { return mMixerLogThrottle; }
    const KTAVLogThrottle& GetDriftLogThrottle() const { return mDriftLogThrottle; }

    // A block of silence for duration in format, in RAM from the engine's
    // pool, named "_GetSilentBuffer" (by which sinks know silence); empty
    // when no memory can be had. Its time stamp is left unset.
    static std::shared_ptr<KTAVAudioBuffer> GetSilentBuffer(KTAVDuration duration, const KTAVAudioFormat& format);
    // Saves picture as PNG at path on a thread of its own, scaled down to
    // maxWidth (keeping the aspect) when it is wider; maxWidth 0 or less
    // keeps the size.
    static void SaveSnapshot(const std::shared_ptr<KTAVVideoBuffer>& picture, const std::string& path,
                             int32_t maxWidth);

    // The filter's properties plus the processor's ten.
    static const KVCMap* GetPropertyList();

private:
    // What the audio thread keeps from one tick to the next.
    struct AudioThreadState;
    // Audio ticks at most this many blocks late are caught up, not skipped.
    static constexpr int64_t kAudioCatchUpBlocks = 5;
    // What the video thread keeps from one tick to the next.
    struct VideoThreadState {
        CNoxVideoStatistics pullStatistics;
        CNoxVideoStatistics pushStatistics;
        bool pullStarted = false;
        bool pushStarted = false;
        // Microseconds of the exact frame times not yet added to the due time.
        double dueFraction = 0.0;
    };

    static int64_t VideoThread(void* processor);
    static int64_t AudioThread(void* processor);
    // One canvas frame: request, wait for the deadline, pull into the video
    // mixer, push the canvas picture, advance the due time. self: the
    // thread's hold on this processor for the tick (null when unowned).
    void RunVideoTick(CNoxThread& thread, VideoThreadState& state, const KTAVUnitPtr& self);
    // One audio block: request, wait, pull into the mixer inputs, push each
    // sink's output (or silence), advance the due time, report drift.
    void RunAudioTick(CNoxThread& thread, AudioThreadState& state);
    // Sleeps until deadline has passed or a stop is asked, in 1-ms steps near it;
    // whether it slept at all.
    static bool WaitForDeadline(CNoxThread& thread, int64_t deadline);
    // The silence block for this tick's block size, made again when the size
    // changed; empty (reported through the mixer throttle) when none can be made.
    std::shared_ptr<KTAVAudioBuffer> GetSilenceFor(AudioThreadState& state, int64_t blockUsec);
    void ReportAudioDrift(SourceList sources, AudioThreadState& state);
    // Takes the snapshot request (path and width) as one; empty path: none.
    bool TakeSnapshotRequest(std::string& path, int32_t& maxWidth);

    // Sleeps in 1-ms steps until other runs or this thread is asked to stop.
    static void WaitForPartner(CNoxThread& self, CNoxThread& other);
    // Waits on wake while Paused, until woken by a resume or a stop.
    void WaitWhilePaused(CNoxThreadSafeObject& wake, CNoxThread& thread);
    static void Wake(CNoxThreadSafeObject& wake);
    // The canvas rate for self's pipeline (empty: the manager's general
    // rate), with the fallback for a rate that cannot be divided by.
    double GetUsableCanvasFramerate(const KTAVUnitPtr& self) const;
    // mDelayMsec = max(audio block, canvas frame) in ms + "processorAdditionalDelayMs".
    void UpdateDelay();
    void SetAudioBufferSizeMsecProperty(int64_t milliseconds);
    void ResetTimeBaseCommand(bool ignored);
    // Makes one mixer for filterType as an owned, initialised child.
    KTAVResult CreateMixer(int32_t filterType, KTAVUnitPtr& mixer);
    // Releases one mixer from the manager (when this processor owns it),
    // deinitialises and drops it.
    void ReleaseMixer(KTAVUnitPtr& mixer);

    std::atomic<int64_t> mAudioBufferSizeMsec{20};
    std::atomic<int64_t> mDelayMsec{0};
    std::atomic<bool> mAudioMixerEnabled{true};
    SourceList mAudioSources;
    mutable CNoxThreadMutex mAudioSourcesMutex{true};
    SourceList mVideoSources;
    mutable CNoxThreadMutex mVideoSourcesMutex{true};
    SinkList mAudioSinks;
    SinkList mVideoSinks;
    mutable CNoxThreadMutex mAudioSinksMutex{true};
    mutable CNoxThreadMutex mVideoSinksMutex{true};
    KTAVUnitPtr mAudioMixer;
    KTAVUnitPtr mVideoMixer;
    mutable CNoxThreadMutex mAudioMixerMutex{true};
    mutable CNoxThreadMutex mVideoMixerMutex{true};
    CNoxThreadSafeObject mAudioWake;
    CNoxThreadSafeObject mVideoWake;
    KTAVLogThrottle mSourceLogThrottle;
    KTAVLogThrottle mMixerLogThrottle;
    KTAVLogThrottle mDriftLogThrottle;
    CNoxThreadMutex mClockMutex{true};
    CNoxThread mAudioThread{false};
    CNoxThread mVideoThread{false};
    std::atomic<int64_t> mAudioBufferSizeUsec{20000};
    std::atomic<int64_t> mFrameDurationUsec{0};
    const KTAVAudioFormat mAudioFormat;
    std::atomic<int64_t> mStartTime{-1};
    std::atomic<int64_t> mAudioDueTime{-1};
    std::atomic<int64_t> mVideoDueTime{-1};
    std::atomic<int32_t> mSourceSilenceCount{0};
    // The snapshot request is written and taken as one.
    std::mutex mSnapshotMutex;
    std::string mSnapshotPath;
    int32_t mSnapshotMaxWidth = 0;
};
