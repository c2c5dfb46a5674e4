#include "tests/support/KTAVTestPipeline.h"

#include "portable-core/threads/CNoxThreadMutexLocker.h"

KTAVTestPipeline::KTAVTestPipeline(int32_t pipelineType) : KTAVPipeline(pipelineType, nullptr) {}

KTAVTestPipeline::~KTAVTestPipeline()
{
    if (mDestructionHook)
        mDestructionHook();
    Shutdown();
}

KTAVResult KTAVTestPipeline::InitPipelineUnits()
{
    ++mInitPipelineUnitsCount;
    return mUnitsHook ? mUnitsHook(*this) : KTAVResult(KTAVResult::Ok);
}

KTAVResult KTAVTestPipeline::SelectDefaultAudio()
{
    return KTAVResult::Ok;
}

void KTAVTestPipeline::ApplyConfiguration(const KTAVEngineSettings& settings)
{
    ++mApplyCount;
    if (mApplyHook)
        mApplyHook(settings);
    KTAVPipeline::ApplyConfiguration(settings);
}

void KTAVTestPipeline::AddRecording(const std::string& recordingID)
{
    KTAV_Recording::KTAVRecordingMetaData recording;
    recording.mMisc.mRecordingID = recordingID;
    CNoxThreadMutexLocker locker(mRecordingsMutex);
    mRecordings.push_back(recording);
}
