// Applying changed engine settings to a pipeline: whether the change needs
// the running pipeline paused, and the order in which the pipeline takes
// the settings, hands the recording part to its subclass and reconfigures
// its renderers.

#include "engine/core/KTAVMakerVendorIDs.h"
#include "engine/manager/KTAVManager.h"
#include "engine/pipelines/KTAVPipeline.h"
#include "portable-core/threads/CNoxThreadMutexLocker.h"

namespace {

// The maker's capture devices that carry their own encoder.
constexpr int32_t kEncoderDeviceSourceType = 9;
constexpr int32_t kEncoderDeviceProductIDs[] = {104, 117};

bool RecordingRuns(int64_t timeshiftState)
{
    return timeshiftState == 1 || timeshiftState == 3;
}

} // namespace

bool KTAVPipeline::ConfigurationNeedsPause(const KTAVEngineSettings& settings) const
{
    if (GetUnitState() != KTAVUnitStateRunning)
        return false;

    // Values that change what the processor and its sources produce.
    if (settings.primarySource != mSettings.primarySource || settings.videoDecoderSource != mSettings.videoDecoderSource
        || !(settings.maxPreviewResolution == mSettings.maxPreviewResolution)
        || settings.sourceVideoScaler != mSettings.sourceVideoScaler
        || settings.maxPreviewFramerateFps != mSettings.maxPreviewFramerateFps
        || settings.processorAdditionalDelayMs != mSettings.processorAdditionalDelayMs
        || settings.processorJitterCompensation != mSettings.processorJitterCompensation)
        return true;

    if (GetPipelineType() == KTAVPipelineTypePreview
        && RecordingRuns(KTAVManager::GetInstance()->GetTimeshiftState())) {
        if (settings.recording != mSettings.recording || settings.videoEncoder != mSettings.videoEncoder
            || !settings.videoEncoderSettings.IsEqual(mSettings.videoEncoderSettings)
            || settings.encoderVideoScaler != mSettings.encoderVideoScaler)
            return true;
    }
    if (GetPipelineType() == KTAVPipelineTypePlayback && settings.videoDecoderPlayer != mSettings.videoDecoderPlayer)
        return true;
    return false;
}

void KTAVPipeline::ApplyConfiguration(const KTAVEngineSettings& settings)
{
    CNoxThreadMutexLocker locker(mConfigurationMutex);
    // Changes reach the pipeline on the settings' notification thread and on
    // callers' threads, so an older one may arrive after a newer one; applied,
    // it would set the pipeline back to settings that no longer hold.
    const uint64_t number = settings.GetChangeNumber();
    if (number != 0) {
        if (number < mAppliedChangeNumber)
            return;
        mAppliedChangeNumber = number;
    }
    const KTAVUnitState previous = GetUnitState();
    const bool pause = ConfigurationNeedsPause(settings);
    if (pause)
        SetUnitState(KTAVUnitStatePaused);

    const bool changed = mSettings != settings;
    const bool recordingChanged = mSettings.RecordingSettingsDiffer(settings);
    const bool onlyRecording = mSettings.OnlyRecordingSettingsDiffer(settings);

    if (recordingChanged)
        ApplyConfigurationRecording(KTAVEngineSettings(settings), false);

    if (changed) {
        mSettings = settings;
        const KTAVSourceDescriptor mainSource = KTAVManager::GetInstance()->GetMainSourceDescriptor(GetObjectID());
        if (mainSource.mSourceType == kEncoderDeviceSourceType) {
            for (int32_t productID : kEncoderDeviceProductIDs) {
                if (mainSource.HasUSBID(kKTAVMakerUSBVendorID, productID)) {
                    // These devices record with the encoder on board.
                    mSettings.videoEncoder.mEncoderType = static_cast<int32_t>(KTAVVideoEncoderType::LumicapOspreySPlus);
                    mSettings.videoEncoder.mAutomatic = false;
                    mSettings.videoEncoder.mGPUID = UINT64_MAX;
                    break;
                }
            }
        }
        if (!onlyRecording)
            ConfigureVideoRenderer(KTAVEngineSettings(settings));
    }

    if (pause)
        SetUnitState(previous);
}
