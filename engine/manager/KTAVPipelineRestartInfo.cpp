#include "engine/manager/KTAVPipelineRestartInfo.h"

namespace {

// Every field zero, unlike the record's defaults (which add a preview sink).
KTAVPipelinePreviewParams ZeroParameters()
{
    KTAVPipelinePreviewParams parameters;
    parameters.createPreviewSink = false;
    return parameters;
}

} // namespace

KTAVPipelineRestartInfo::KTAVPipelineRestartInfo()
{
    Reset();
}

void KTAVPipelineRestartInfo::Reset()
{
    mPreviewStopped = false;
    mTimeshiftStopped = false;
    mParameters = std::make_unique<KTAVPipelinePreviewParams>(ZeroParameters());
}
