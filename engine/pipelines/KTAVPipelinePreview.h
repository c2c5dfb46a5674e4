#pragma once

#include "engine/pipelines/KTAVPipeline.h"
#include "engine/manager/KTAVPipelinePreviewParams.h"
#include "engine/recording/KTAVRecordingPipelineInterface.h"
#include "engine/recording/metadata/KTAVRecordingMetaData.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

// The live pipeline (type 1): the selected capture device through the
// processor to the preview sink, the NDI sink and, while the engine records,
// the recording chains. It builds its units from its record, routes the main
// source (and a monitored live-commentary source) to the preview sink and the
// main source alone to the output sinks, brings its renderers, sinks and the
// live-commentary source in line with every settings change, and links its
// MP4 multiplexers for track sync. Recording control drives its recordings
// through the recording-pipeline interface.
class KTAVPipelinePreview : public KTAVPipeline, public KTAVRecordingPipelineInterface {
public:
    explicit KTAVPipelinePreview(const KTAVPipelinePreviewParams& params);
    // Shuts the pipeline down first: a running configuration task completes,
    // waiting ones never run.
    ~KTAVPipelinePreview() override;

    // The property-change handler does nothing.
    void UpdateObserver(const std::string& key, KTAVPropertyKVPair pair, KVCProperty* property) override;
    // Uninitialized, the audio renderer deinitialised, the NDI sink removed,
    // then the pipeline's Deinit.
    void Deinit() override;
    // The main source (unless its type is 0), the preview sink, then the
    // output sinks of the record's bits (whose failures are not reported).
    KTAVResult InitPipelineUnits() override;
    // The preview sink hears the main source and, while live commentary is
    // activated and monitored, the live-commentary source; every output sink
    // hears the main source alone. OkButIncomplete when a part failed.
    KTAVResult SelectDefaultAudio() override;
    // Under the configuration mutex: source frame rates, renderer settings,
    // device standby, mute, recorders, NDI limits and live commentary.
    void ConfigureVideoRenderer(const KTAVEngineSettings& settings) override;

    // The live-commentary audio source (type 2, usage 2): OkNoDataChanged
    // when already added (or not added), else the default audio's result.
    KTAVResult AddExtraSource() override;
    KTAVResult RemoveExtraSource() override;

    void SetIsLibraryDirty(bool dirty) { mIsLibraryDirty = dirty; }
    bool GetIsLibraryDirty() const { return mIsLibraryDirty; }
    void SetPreviewIsLive(bool live) { mPreviewIsLive = live; }
    bool GetPreviewIsLive() const { return mPreviewIsLive; }
    // Hands every secondary MP4 multiplexer of the pipeline to the primary
    // one as a track-sync partner. Ok.
    virtual KTAVResult UpdateTracksync();

    // Recordings. A recording is a recorder sink (type 2) fed by its own
    // video encoder and AAC encoder, all three named after the recording's
    // ID, plus an entry in the recordings list. Types: 1 main recording, 2
    // sub-track, 3 main recording into the replay buffer, 4 its sub-track.
    //
    // AddRecorder takes what the listed sources carry (the main source for
    // an empty list; sub-tracks carry no video), hands out the new ID (also
    // on failure), starts the recording log for types 1 and 3, builds,
    // names, configures and connects the chain and sets it to the
    // pipeline's state. On failure every unit it made is taken down again,
    // no entry stays and a recording log it opened is closed.
    KTAVResult AddRecorder(const std::vector<KTAVSourceDescriptor>& sources, int32_t recordingType,
                           int32_t clipContentType, std::string& recordingID, int64_t clipStartTime);
    // The same for recording control. The pipeline names the files itself
    // (by type, date and ID), so the name only tells the recording log and
    // the restart helper, which recording control serves; a start time of -1
    // sets no "Clip Start Time".
    KTAVResult AddRecorder(const std::vector<KTAVSourceDescriptor>& sources, int32_t recordingType,
                           int32_t clipContentType, const std::string& name, KTAVTimestamp startTime) override;
    // Erases every entry of the ID, takes down its recorder and (unless the
    // record keeps them) its encoders, then applies the pipeline's own
    // settings again.
    void RemoveRecorder(const std::string& recordingID) override;
    // Joins (or parts) the recording's video encoder to the recorder's input
    // pin 0 and its AAC encoder to pin 1. OkNoDataChanged without recorder.
    virtual KTAVResult ConnectRecordingEncoders(const std::string& recordingID, bool connect);
    // Carries changed recording settings into the running recordings: each
    // video encoder reconfigured in place, or replaced (and joined to its
    // recorder) when the encoder selection changed.
    void ApplyConfigurationRecording(const KTAVEngineSettings& settings, bool flag) override;
    // The local time that dates main recordings' file names; the system
    // clock unless a test sets its own (null restores it).
    void SetRecordingClock(std::function<std::time_t()> clock);

    // A copy of the record, with the live-commentary values last applied.
    KTAVPipelinePreviewParams GetParams() const;
    // The record, as a preview pipeline tells the engine manager.
    bool GetPreviewParameters(KTAVPipelinePreviewParams* parameters) const override;
    bool GetExtraSourceAdded() const;

    // The pipeline's properties plus "Is Library Dirty" and "Preview Is Live".
    static const KVCMap* GetPropertyList();

    // The sub-track recordings the engine manager has stopped, kept for its
    // post-processing. No lock: the manager's recording start and stop call
    // these one at a time.
    void AddFinishedSubRecording(const KTAV_Recording::KTAVRecordingMetaData& recording)
    {
        mFinishedSubRecordings.push_back(recording);
    }
    void ClearFinishedSubRecordings() { mFinishedSubRecordings.clear(); }
    const std::vector<KTAV_Recording::KTAVRecordingMetaData>& GetFinishedSubRecordings() const
    {
        return mFinishedSubRecordings;
    }

    // The rest of the recording-pipeline interface, served by what the
    // pipeline already has.
    std::vector<KTAV_Recording::KTAVRecordingMetaData> GetRecordings() const override
    {
        return KTAVPipeline::GetRecordings();
    }
    std::string GetMainRecordingID() const override { return KTAVPipeline::GetMainRecordingID(); }
    std::string GetContentType2RecordingID() const override { return KTAVPipeline::GetContentType2RecordingID(); }
    bool GetMainRecordingFullPath(std::string* path = nullptr) const override
    {
        return KTAVPipeline::GetMainRecordingFullPath(path);
    }
    void AddStoppedRecording(const KTAV_Recording::KTAVRecordingMetaData& metadata) override
    {
        AddFinishedSubRecording(metadata);
    }
    void ClearStoppedRecordings() override { ClearFinishedSubRecordings(); }
    std::vector<KTAV_Recording::KTAVRecordingMetaData> GetStoppedRecordings() const override
    {
        return GetFinishedSubRecordings();
    }
    KTAVResult RequestSnapshot(const std::string& path, int32_t width) override { return SetSnapshotPath(path, width); }
    KTAVResult ConfigureAudioMixerRouting(const std::vector<KTAVSourceDescriptor>& sources,
                                          const std::string& targetID) override
    {
        return KTAVPipeline::ConfigureAudioMixerRouting(sources, targetID);
    }
    bool FindRecordingEncoders(const std::string& recordingID, KTAVUnitPtr* videoEncoder,
                               KTAVUnitPtr* audioEncoder) override;
    bool IsPipelineInitialized() const override { return IsInitialized(); }

private:
    // Written by the property setters on the caller's thread.
    std::atomic<bool> mIsLibraryDirty{false};
    std::atomic<bool> mPreviewIsLive{false};
    // Read and written under mConfigurationMutex.
    bool mExtraSourceAdded = false;
    KTAVPipelinePreviewParams mParams;
    int32_t mSubtrackClipCounter = 0;
    std::function<std::time_t()> mRecordingClock;
    std::vector<KTAV_Recording::KTAVRecordingMetaData> mFinishedSubRecordings;
};
