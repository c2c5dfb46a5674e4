#pragma once

#include "engine/core/KTAVResult.h"
#include "engine/core/KTAVUnitPtr.h"
#include "engine/manager/KTAVSourceDescriptor.h"

#include <cstdint>
#include <string>
#include <vector>

namespace KTAV_Recording {
class KTAVRecordingMetaData;
}

// The engine manager's recording control, carried out by the recording
// layer above it, which reaches the preview pipeline's recorders and the
// recording helper. The recording layer implements it and the engine's
// registration installs it; before that the starts answer ErrNotImplemented
// and the stops do nothing.
class KTAVRecordingControlInterface {
public:
    virtual ~KTAVRecordingControlInterface() = default;

    virtual KTAVResult StartRecordingInternal(const std::vector<KTAVSourceDescriptor>& sources, int32_t type,
                                              const std::string& name,
                                              const KTAV_Recording::KTAVRecordingMetaData& metadata,
                                              bool isRestart) = 0;
    virtual void StopRecordingInternal(const std::string& recordingID, bool timeshiftWasRunning,
                                       const KTAV_Recording::KTAVRecordingMetaData& metadata, bool isRestart) = 0;
    virtual KTAVResult AddLiveCommentarySource() = 0;
    virtual KTAVResult AddRecorderForSources(const std::vector<KTAVSourceDescriptor>& sources, int32_t type,
                                             int32_t clipContentType) = 0;
    virtual KTAVResult StopLiveCommentaryRecording(const KTAV_Recording::KTAVRecordingMetaData& metadata) = 0;
    virtual void ScheduleRecordingThumbnail(const KTAVUnitPtr& pipeline, int64_t delayMs) = 0;
    // The main recorder's path while it records; empty otherwise.
    virtual std::string GetCurrentRecordingFullPath() const = 0;
    // Seconds since 1970 of the running recording's start; 0 when none runs.
    virtual int64_t GetRecordingStartTime() const = 0;

    // A write to the recording at path failed with the error text; the
    // recording is to stop as a normal stop, not on the writer's thread.
    virtual void ReportRecordingWriteFailure(const std::string& path, const std::string& error) = 0;

    // The restart helper's part the timeshift start and stop take.
    virtual void SetTimeshiftStarting(bool starting) = 0;
    virtual bool HasTimeshiftEntry() = 0;
    virtual KTAVResult RegisterTimeshiftRecording(const KTAV_Recording::KTAVRecordingMetaData& metadata) = 0;
    // The timeshift's own recording (type 3, of the main source, with fresh
    // metadata) and its stop, for the manager, which cannot make the
    // metadata. The idle layer answers ErrNotImplemented and stops nothing.
    virtual KTAVResult StartTimeshiftRecording() { return KTAVResult::ErrNotImplemented; }
    virtual void StopTimeshiftRecording(bool /*timeshiftWasRunning*/, bool /*isRestart*/) {}
    // The manager's teardown: the restart helper stops observing.
    virtual void RemoveRestartObservers() = 0;

    // The installed recording layer, or the idle one while none is installed.
    static KTAVRecordingControlInterface& Get();
    // Must outlive every later call; null uninstalls. Returns the one replaced.
    static KTAVRecordingControlInterface* Install(KTAVRecordingControlInterface* control);
};
