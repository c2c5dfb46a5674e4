#pragma once

#include "engine/manager/KTAVRecordingControlInterface.h"
#include "engine/recording/KTAVRecordingRestartHelper.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

class KTAVManager;
class KTAVRecordingPipelineInterface;

// The steps of recording control that belong to other parts of the engine
// (the timeshift playback, the conversion worker) or that wait (the clock
// and the detached threads). The engine's own go through the manager; tests
// record them and run the detached work when they choose.
class KTAVRecordingControlOperations {
public:
    virtual ~KTAVRecordingControlOperations() = default;

    virtual KTAVResult StartRecordingFromTimeshiftBuffer(const std::string& path) = 0;
    virtual KTAVResult RestartTimeshiftAsync() = 0;
    // The timeshift playback back to live and stopped, the capture device
    // out of standby, and the output no longer taken for the buffer's.
    virtual void LeaveTimeshiftPlayback() = 0;
    // Rescan and, when it is not running, start of the conversion worker.
    virtual KTAVResult StartConversion(const std::string& folder) = 0;
    // Seconds since 1970 (the recording start time).
    virtual int64_t TimeOfDaySeconds() = 0;
    // Wall clock in milliseconds and a sleep, for the thumbnail's wait.
    virtual int64_t WallClockMilliseconds() = 0;
    virtual void SleepMilliseconds(int64_t milliseconds) = 0;
    // Runs the work on a detached thread of its own.
    virtual void RunDetached(std::function<void()> work) = 0;
};

// The engine manager's recording control: starts recordings (main recorder
// and sub-recorders) through the preview pipeline, moves the timeshift
// state, opens the recording log, schedules the thumbnail and registers the
// recording with the restart helper; at the stop writes the stop banner,
// removes the recorders, trims the files and hands them to the recording
// helper, which names them and writes their metadata.
class KTAVRecordingControl final : public KTAVRecordingControlInterface {
public:
    static constexpr int64_t kThumbnailDelayMs = 1000;
    // A main file this small holds no media: it is deleted at the stop.
    static constexpr int64_t kEmptyRecordingMaxBytes = 1023;

    explicit KTAVRecordingControl(KTAVManager* manager);
    ~KTAVRecordingControl() override;

    KTAVResult StartRecordingInternal(const std::vector<KTAVSourceDescriptor>& sources, int32_t type,
                                      const std::string& name, const KTAV_Recording::KTAVRecordingMetaData& metadata,
                                      bool isRestart) override;
    void StopRecordingInternal(const std::string& recordingID, bool timeshiftWasRunning,
                               const KTAV_Recording::KTAVRecordingMetaData& metadata, bool isRestart) override;
    KTAVResult AddLiveCommentarySource() override;
    KTAVResult AddRecorderForSources(const std::vector<KTAVSourceDescriptor>& sources, int32_t type,
                                     int32_t clipContentType) override;
    KTAVResult StopLiveCommentaryRecording(const KTAV_Recording::KTAVRecordingMetaData& metadata) override;
    void ScheduleRecordingThumbnail(const KTAVUnitPtr& pipeline, int64_t delayMs) override;
    std::string GetCurrentRecordingFullPath() const override;
    int64_t GetRecordingStartTime() const override { return mRecordingStartTime.load(); }
    void SetTimeshiftStarting(bool starting) override { mRestartHelper->SetTimeshiftStarting(starting); }
    bool HasTimeshiftEntry() override { return mRestartHelper->HasTimeshiftEntry(); }
    KTAVResult RegisterTimeshiftRecording(const KTAV_Recording::KTAVRecordingMetaData& metadata) override;
    void RemoveRestartObservers() override { mRestartHelper->RemoveObservers(); }
    KTAVResult StartTimeshiftRecording() override;
    void StopTimeshiftRecording(bool timeshiftWasRunning, bool isRestart) override;

    // A write to a recording failed (a full disk, a file grown past its
    // limit, an I/O error): the failure is logged at level 0 to the engine
    // log and the recording log, and the recording is stopped as a normal
    // stop on a thread of its own, so the writer's thread is not held.
    void ReportRecordingWriteFailure(const std::string& path, const std::string& error) override;

    // The thumbnail of a recording: "<temporary folder>/<file name>.png".
    static std::string GetRecordingThumbnailPath(const std::string& recordingPath);
    // Deletes that thumbnail when it exists.
    static void DeleteRecordingThumbnail(const std::string& recordingPath);

    const std::shared_ptr<KTAVRecordingRestartHelper>& GetRecordingRestartHelper() const { return mRestartHelper; }
    // Null restores the engine's own.
    void SetOperations(std::shared_ptr<KTAVRecordingControlOperations> operations);
    // The engine's own steps, through the manager and real clocks and threads.
    static std::shared_ptr<KTAVRecordingControlOperations> MakeEngineOperations();

    // Makes the process's one instance (never destroyed), installs it and
    // hands its restart helper the manager.
    static KTAVRecordingControl& Install();

private:
    std::shared_ptr<KTAVRecordingControlOperations> GetOperations() const;
    std::shared_ptr<KTAVUnit> GetPreviewPipeline(KTAVRecordingPipelineInterface** pipeline) const;
    void SetCurrentRecordingFullPath(const std::string& path);
    // Waits for the delay (giving up when the engine or the pipeline is no
    // longer initialised), then asks for the main recorder's thumbnail.
    static KTAVResult WriteRecordingThumbnailWhenReady(const std::shared_ptr<KTAVRecordingControlOperations>& operations,
                                                       const KTAVUnitPtr& pipeline, int64_t delayMs, int32_t width);

    KTAVManager* const mManager;
    const std::shared_ptr<KTAVRecordingRestartHelper> mRestartHelper;
    std::atomic<int64_t> mRecordingStartTime{0};
    mutable std::mutex mMutex;
    std::string mCurrentRecordingPath;
    std::shared_ptr<KTAVRecordingControlOperations> mOperations;
};
