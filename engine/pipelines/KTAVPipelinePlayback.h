#pragma once

#include "engine/pipelines/KTAVPipeline.h"
#include "engine/pipelines/KTAVPipelinePlaybackParams.h"

#include <cstdint>
#include <string>

// The pipeline of type 2: one recorded file (or the timeshift buffer)
// played by the file-player source through the processor into a preview
// sink, whose renderers show and play it. It builds no encoders and no
// recorders; its renderer always renders, whatever the settings say.
class KTAVPipelinePlayback : public KTAVPipeline {
public:
    explicit KTAVPipelinePlayback(const KTAVPipelinePlaybackParams& params);
    // Shuts the pipeline down first: a running configuration task completes,
    // waiting ones never run.
    ~KTAVPipelinePlayback() override;

    // Uninitialized, the audio renderer deinitialised, then the pipeline's Deinit.
    void Deinit() override;
    // The file player (source type 12, usage 1) with the record's file,
    // then the preview sink when the record asks for one. ErrUnknown
    // without file player.
    KTAVResult InitPipelineUnits() override;
    // The main source to the preview sink, and alone to every output sink
    // (whose failures are only logged). ErrNotFound for a main source that
    // is not of usage 1 or without preview sink.
    KTAVResult SelectDefaultAudio() override;
    // Under the configuration mutex: the renderer settings with rendering
    // on, then the default audio.
    void ConfigureVideoRenderer(const KTAVEngineSettings& settings) override;

    virtual bool IsForTimeshift() const { return mParams.forTimeshift; }
    const std::string& GetFilePath() const { return mParams.filePath; }

    // The pipeline's properties plus the read-only "Is For Timeshift".
    static const KVCMap* GetPropertyList();

private:
    const KTAVPipelinePlaybackParams mParams;
};
