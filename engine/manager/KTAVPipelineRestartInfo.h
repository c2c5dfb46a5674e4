#pragma once

#include "engine/manager/KTAVPipelinePreviewParams.h"

#include <memory>

// What the last StopCurrentPipelines stopped, for RestartCurrentPipelines:
// whether a preview pipeline and the timeshift ran, and the preview
// pipeline's record (all zero until one was stopped).
class KTAVPipelineRestartInfo {
public:
    KTAVPipelineRestartInfo();

    // Both flags cleared and a fresh zero record.
    void Reset();

    bool mPreviewStopped = false;
    bool mTimeshiftStopped = false;
    std::unique_ptr<KTAVPipelinePreviewParams> mParameters;
};
