/*
 * Wraps a real pipeline so that a test can steer and watch it. SetUnitState and ApplyConfiguration
 * note the call and then run the base version; the unit set-up, the default audio and the two
 * configuration hooks stop at the test's own code. One mutex, mLogMutex, guards both logs and the
 * preview record, while the counters are atomic and the hooks are read without a lock. The log
 * getters hand out copies, so a test can look at them while other threads go on logging.
 */
#include "tests/support/KTAVTestPipeline.h"

#include "portable-core/threads/CNoxThreadMutexLocker.h"

KTAVTestPipeline::KTAVTestPipeline(int32_t pipelineType) : KTAVPipeline(pipelineType, nullptr) {}

KTAVTestPipeline::~KTAVTestPipeline()
{
    if (mDestructionHook)
        mDestructionHook();
    // Called here, while the object is still a KTAVTestPipeline, so any virtual call made during
    // the shutdown still reaches the overrides in this class.
    Shutdown();
}

KTAVResult KTAVTestPipeline::InitPipelineUnits()
{
    ++mInitPipelineUnitsCount;
    return mUnitsHook ? mUnitsHook(*this) : KTAVResult(KTAVResult::Ok);
}

KTAVResult KTAVTestPipeline::SelectDefaultAudio()
{
    ++mSelectDefaultAudioCount;
    return KTAVResult::Ok;
}

KTAVResult KTAVTestPipeline::SetUnitState(KTAVUnitState state)
{
    {
        // The inner scope drops the lock before the base call: the mutex is not recursive, so
        // coming back into a logging override on this thread would deadlock. The entry is made
        // even when the base call then fails.
        std::lock_guard<std::mutex> lock(mLogMutex);
        mCallLog.push_back(std::string("SetUnitState:") + GetUnitStateName(state));
    }
    return KTAVPipeline::SetUnitState(state);
}

void KTAVTestPipeline::ConfigureVideoRenderer(const KTAVEngineSettings& settings)
{
    std::lock_guard<std::mutex> lock(mLogMutex);
    mCallLog.push_back("ConfigureVideoRenderer");
    mHookCalls.push_back(HookCall{"ConfigureVideoRenderer", settings, mSettings});
}

void KTAVTestPipeline::ApplyConfigurationRecording(const KTAVEngineSettings& settings, bool flag)
{
    const std::string name = std::string("ApplyConfigurationRecording:") + (flag ? "true" : "false");
    std::lock_guard<std::mutex> lock(mLogMutex);
    mCallLog.push_back(name);
    mHookCalls.push_back(HookCall{name, settings, mSettings});
}

std::vector<std::string> KTAVTestPipeline::GetCallLog() const
{
    std::lock_guard<std::mutex> lock(mLogMutex);
    return mCallLog;
}

std::vector<KTAVTestPipeline::HookCall> KTAVTestPipeline::GetHookCalls() const
{
    std::lock_guard<std::mutex> lock(mLogMutex);
    return mHookCalls;
}

void KTAVTestPipeline::ClearCallLog()
{
    std::lock_guard<std::mutex> lock(mLogMutex);
    mCallLog.clear();
    mHookCalls.clear();
}

void KTAVTestPipeline::ApplyConfiguration(const KTAVEngineSettings& settings)
{
    // Counted after the hook, so that a test that waits for the count sees
    // what the hook noted.
    if (mApplyHook)
        mApplyHook(settings);
    ++mApplyCount;
    // Runs after the count went up, so a test that saw the count change can't yet rely on the base
    // having finished.
    KTAVPipeline::ApplyConfiguration(settings);
}

void KTAVTestPipeline::AddRecording(const std::string& recordingID, int32_t clipNumber, int32_t contentType)
{
    KTAV_Recording::KTAVRecordingMetaData recording;
    recording.mMisc.mRecordingID = recordingID;
    recording.mFile.mClipNumber = clipNumber;
    recording.mFile.mClipContentType = contentType;
    CNoxThreadMutexLocker locker(mRecordingsMutex);
    mRecordings.push_back(recording);
}

void KTAVTestPipeline::SetPreviewParameters(const KTAVPipelinePreviewParams& parameters)
{
    std::lock_guard<std::mutex> lock(mLogMutex);
    mPreviewParameters = parameters;
}

bool KTAVTestPipeline::GetPreviewParameters(KTAVPipelinePreviewParams* parameters) const
{
    std::lock_guard<std::mutex> lock(mLogMutex);
    if (!mPreviewParameters)
        return false;
    // A null pointer only asks whether a record was set, and still gets true.
    if (parameters)
        *parameters = *mPreviewParameters;
    return true;
}
