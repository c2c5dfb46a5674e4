#pragma once

#include <cstdint>

// How a preview pipeline is to be built. The engine manager keeps a copy
// when it stops the preview, to start an equal one later.
struct KTAVPipelinePreviewParams {
    // Add a preview sink when the units are built.
    bool createPreviewSink = true;
    // Handed unchanged to the preview sink.
    uint64_t previewTarget = 0;
    // The caller's flag, kept for a restart; the pipeline does not read it.
    bool callerFlag = false;
    // The recording's encoders stay when its recorder is removed.
    bool keepRecordingEncoders = false;
    // Bit 0: the NDI sink; bit 1: the second Corvane output sink.
    int32_t outputSinks = 0;
    // "isLiveCommentaryActivated" and "liveCommentaryEnableMonitoring" as
    // last applied.
    bool liveCommentaryActivated = false;
    bool liveCommentaryMonitoring = false;
    // Source type of the main source to make; 0 makes none.
    int32_t mainSourceType = 0;
};
