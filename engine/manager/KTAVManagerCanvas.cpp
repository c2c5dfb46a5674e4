// The manager's canvas (the size and rate into which the preview pipeline
// mixes), its list of usable video encoders, the GPU a pipeline works on and
// the way from a unit to its pipeline.

#include "engine/buffers/KTAVGPUKind.h"
#include "engine/core/KTAVConstantsUnitTypes.h"
#include "engine/buffers/KTAVGPUManager.h"
#include "engine/buffers/KTAVVideoFrameRateFps100.h"
#include "engine/core/KTAVConstantsProperties.h"
#include "engine/manager/KTAVManager.h"
#include "engine/manager/KTAVManagerPlatformHooks.h"
#include "engine/manager/KTAVPipelineInterface.h"
#include "engine/units/KTAVUnit.h"
#include "portable-core/base/KTAVAssertionFailed.h"
#include "portable-core/threads/CNoxThreadMutexLocker.h"

#include <algorithm>
#include <iterator>

namespace {

// These values are compared with GetPipelineType() and, for the preview, passed to GetPipeline().
constexpr int32_t kPreviewPipelineType = 1;
constexpr int32_t kPlaybackPipelineType = 2;
constexpr int32_t kFilePlayerSubType = 1;

// The preferred GPU kind of encoder types 1 to 6; kind 0 is carried by no
// GPU, so the fallback order alone decides.
constexpr int32_t kPreferredGPUKind[] = {0, KTAVGPUKindIntel, KTAVGPUKindAMD, KTAVGPUKindNVIDIA, 0, 0};
// Tried after the preferred kind.
constexpr int32_t kFallbackGPUKinds[] = {KTAVGPUKindNVIDIA, KTAVGPUKindAMD, KTAVGPUKindIntel};

} // namespace

// Bytes in one row without padding; for the planar formats, one row of the luma plane. A width of
// 1920 gives 1920 for NV12, 3840 for YUY2 or P010 and 7680 for BGRA.
int32_t KTAVManager::GetCanvasStride(KTAVFourCC fourCC, int32_t width)
{
    // Unsigned products: a huge width wraps instead of overflowing.
    const uint32_t w = static_cast<uint32_t>(width);
    switch (fourCC) {
    case KTAVMakeFourCC("P010"):
    case KTAVMakeFourCC("YUY2"):
    case KTAVMakeFourCC("UYVY"):
        return static_cast<int32_t>(2 * w);
    case KTAVMakeFourCC("I420"):
    case KTAVMakeFourCC("NV12"):
    case KTAVMakeFourCC("YV12"):
    case KTAVMakeFourCC("IYUV"):
        return static_cast<int32_t>(w);
    case KTAVMakeFourCC("RGB3"):
    case KTAVMakeFourCC("BGR3"):
        return static_cast<int32_t>(3 * w);
    case KTAVMakeFourCC("RGB6"):
        return static_cast<int32_t>(8 * w);
    case KTAVMakeFourCC("RGBA"):
    case KTAVMakeFourCC("BGRA"):
        return static_cast<int32_t>(4 * w);
    // An unset code and the compressed formats have no rows of pixels, so 0 is an expected answer
    // here; an unknown code also yields 0 but is reported.
    case 0:
    case KTAVMakeFourCC("H264"):
    case KTAVMakeFourCC("H265"):
    case KTAVMakeFourCC("HEVC"):
        return 0;
    default:
        KTAVAssertionFailed();
        return 0;
    }
}

// Hands out a copy of what GetCanvasSize and GetCanvasFramerate last stored; nothing is recomputed
// here.
KTAVVideoFormat KTAVManager::GetCanvasFormat() const
{
    std::lock_guard<std::mutex> lock(mCanvasMutex);
    return mCanvasFormat;
}

// More than a getter: outside a recording it also stores the computed size in mCanvasFormat. A
// size set for testing wins over everything, then the file player of a non-preview pipeline, then
// the preview's limits and sources.
KTCSizeInteger KTAVManager::GetCanvasSize(const KTAVUnitPtr& unit)
{
    {
        std::lock_guard<std::mutex> lock(mTestingMutex);
        if (mCanvasSizeForTesting)
            return *mCanvasSizeForTesting;
    }
    KTAVUnitPtr pipeline;
    if (unit)
        FindPipelineForUnit(unit, pipeline);
    KTAVPipelineInterface* pipelineInterface = AsPipeline(pipeline);
    if (pipelineInterface != nullptr && pipelineInterface->GetPipelineType() != kPreviewPipelineType) {
        // A played file sets the canvas of its own pipeline.
        KTAVUnitPtr player;
        if (FindSource(kKTAVFilePlayerSourceType, kFilePlayerSubType, player, pipeline).Succeeded() && player)
            return player->GetSizeProperty(kKTAVPropVideoSize);
    }

    // Read once, so that the limit chosen and the later decision to store the size rest on the
    // same answer.
    const bool recording = IsPreviewPipelineRecording();
    KTCSizeInteger limit;
    KTCSizeInteger recordingSize;
    {
        // The settings are copied out so that their mutex is not held during the call into the
        // preview pipeline below.
        CNoxThreadMutexLocker locker(mEngineSettings.GetMutex());
        limit = recording ? mEngineSettings.maxPreviewDuringRecordingResolution : mEngineSettings.maxPreviewResolution;
        recordingSize = {mEngineSettings.videoEncoderSettings.mWidth, mEngineSettings.videoEncoderSettings.mHeight};
    }
    // Widths alone are compared, and the size is then taken whole: a limit of 1280x720 with a
    // recording of 1920x1080 becomes 1920x1080.
    if (recording && recordingSize.width > limit.width)
        limit = recordingSize;

    KTCSizeInteger result = limit;
    if (KTAVPipelineInterface* preview = AsPipeline(GetPipeline(kPreviewPipelineType))) {
        const KTCSizeInteger source = preview->GetMaxSourceResolution();
        // 0x0 counts as no known source size. A narrower source shrinks the canvas instead of
        // being scaled up: 1280x720 under a limit of 1920x1080 gives 1280x720.
        if (!(source.width == 0 && source.height == 0) && source.width < limit.width)
            result = source;
    }

    // During a recording the caller still gets the computed size, but the stored format and the
    // encoder list stay as they are.
    if (!recording) {
        std::lock_guard<std::mutex> lock(mCanvasMutex);
        if (result.width != mCanvasFormat.mWidth || result.height != mCanvasFormat.mHeight) {
            mCanvasFormat.mWidth = result.width;
            mCanvasFormat.mHeight = result.height;
            // The stride depends on the width, so both change under the same lock and
            // GetCanvasFormat cannot return a mismatched pair.
            mCanvasFormat.mStride = GetCanvasStride(mCanvasFormat.mFourCC, result.width);
            // Makes the next GetAvailableVideoEncoders call query the platform again.
            mVideoEncodersDirty.store(true);
        }
    }
    return result;
}

KTAVVideoFrameRateFps_t KTAVManager::GetCanvasFramerate(const KTAVUnitPtr& unit, bool useRecordingRate)
{
    // The atomic flag spares ordinary calls the testing mutex; the value itself is checked again
    // under the lock.
    if (mCanvasFramerateOverridden.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> lock(mTestingMutex);
        if (mCanvasFramerateForTesting)
            return *mCanvasFramerateForTesting;
    }
    KTAVUnitPtr pipeline;
    if (unit)
        FindPipelineForUnit(unit, pipeline);
    KTAVPipelineInterface* pipelineInterface = AsPipeline(pipeline);
    // 0 stands for no pipeline found; the rate is then limited as for a preview but not stored.
    const int32_t pipelineType = pipelineInterface != nullptr ? pipelineInterface->GetPipelineType() : 0;
    const bool isPreview = pipelineType == kPreviewPipelineType;
    const bool isPlayback = pipelineType == kPlaybackPipelineType;

    const bool recording = IsPreviewPipelineRecording();
    double maxPreviewRate;
    double maxRecordingPreviewRate;
    double recordingRate;
    {
        CNoxThreadMutexLocker locker(mEngineSettings.GetMutex());
        maxPreviewRate = mEngineSettings.maxPreviewFramerateFps;
        maxRecordingPreviewRate = mEngineSettings.maxPreviewDuringRecordingFrameRateFps;
        recordingRate = mEngineSettings.videoEncoderSettings.mFramerateFps;
    }
    KTAVVideoFrameRateFps100 limit(maxPreviewRate);
    double result = maxPreviewRate;
    const KTAVVideoFrameRateFps100 sourceRate(pipelineInterface != nullptr ? pipelineInterface->GetMaxSourceFramerate()
                                                                           : 0.0);

    // One warning per manager about a source without a usable rate.
    if (!mFrameRateWarningShown.exchange(true)) {
        if (sourceRate.IsValid())
            mFrameRateWarningShown.store(false);
        else
            mLogThrottle.Print("KTAVVideoFrameRateFps_t KTAVManager::GetCanvasFramerate(const KTAVUnitPtr, bool)",
                               "Could not read frame rate from source(s).");
    }

    const bool recordingMode = (recording && isPreview) || useRecordingRate;
    // Playback follows its source without a cap: a 120 fps file stays at 120 even when the preview
    // maximum is 60.
    if (isPlayback) {
        result = sourceRate.IsValid() ? sourceRate.GetRate() : maxPreviewRate;
    } else {
        // The higher rate wins: recording at 60 with a preview limit of 30 gives a limit of 60.
        if (recordingMode)
            limit = std::max(recordingRate, maxRecordingPreviewRate);
        // With a limit of 60, a source of 30 gives 30 and a source of 120 gives 60; without a
        // valid source rate the limit itself is used.
        if (sourceRate.IsValid())
            result = sourceRate < limit.GetRate() ? sourceRate.GetRate() : limit.GetRate();
        else
            result = limit.GetRate();
    }

    // Only the preview's rate goes into the shared format. Unlike the size, it is stored during a
    // recording too, but then without marking the encoder list as outdated.
    if (isPreview) {
        std::lock_guard<std::mutex> lock(mCanvasMutex);
        if (mCanvasFormat.mFrameRate != result) {
            mCanvasFormat.mFrameRate = result;
            if (!recordingMode)
                mVideoEncodersDirty.store(true);
        }
    }
    return result;
}

std::vector<KTAVVideoEncoderDescriptor> KTAVManager::GetAvailableVideoEncoders()
{
    // Held throughout the rebuild, so concurrent callers wait for one query and then share its
    // list.
    CNoxThreadMutexLocker locker(mVideoEncoderListMutex);
    if (mVideoEncodersDirty.load()) {
        KTAVResult result = KTAVResult::Ok;
        KTAVGPUManager* gpus = KTAVGPUManager::GetInstance();
        if (!gpus->IsInitialized()) {
            result = gpus->Init();
            if (result.Succeeded() && gpus->GetGPUList().empty())
                result = KTAVResult::ErrNotFound;
        }
        // After a failure the flag stays set: this call returns the previous list, empty if there
        // was none, and the next call tries again.
        if (result.Succeeded()) {
            mVideoEncoders = GetAvailableVideoEncodersPlatformSpecific();
            mVideoEncodersDirty.exchange(false);
        }
    }
    return mVideoEncoders;
}

// Climbs the owner chain starting with the unit itself, so a pipeline finds itself. On failure the
// output is left untouched, which is why callers pass in an empty pointer.
KTAVResult KTAVManager::FindPipelineForUnit(const KTAVUnitPtr& unit, KTAVUnitPtr& pipeline)
{
    if (!unit) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    for (KTAVUnitPtr current = unit; current; current = current->GetOwner()) {
        if (AsPipeline(current) != nullptr) {
            pipeline = current;
            return KTAVResult::Ok;
        }
    }
    return KTAVResult::ErrNotFound;
}

KTAVResult KTAVManager::ChooseGPU(std::shared_ptr<KTAVGPUInterface>* gpu)
{
    KTAVResult result = KTAVResult::ErrNotFound;
    int32_t encoderType;
    {
        CNoxThreadMutexLocker locker(mEngineSettings.GetMutex());
        encoderType = mEngineSettings.videoEncoder.mEncoderType;
    }
    int32_t preferred = 0;
    // Encoder types count from 1, so type 4 reads index 3, NVIDIA. A type out of range is reported
    // and the fallback order decides.
    if (encoderType >= 1 && encoderType <= static_cast<int32_t>(std::size(kPreferredGPUKind)))
        preferred = kPreferredGPUKind[encoderType - 1];
    else
        KTAVAssertionFailed();

    std::shared_ptr<KTAVGPUInterface> chosen;
    KTAVGPUManager* gpus = KTAVGPUManager::GetInstance();
    // Encoder type 2 gives Intel, NVIDIA, AMD, Intel; the repeated kind only matters once the
    // others have failed.
    int32_t kinds[1 + std::size(kFallbackGPUKinds)] = {preferred};
    std::copy(std::begin(kFallbackGPUKinds), std::end(kFallbackGPUKinds), kinds + 1);
    for (int32_t kind : kinds) {
        if (kind == KTAVGPUKindOther)
            continue;
        // Takes the first GPU of the kind; the first success ends the search, otherwise the last
        // error is returned.
        result = gpus->GetGPUByIndex(kind, 0, &chosen);
        if (result.Succeeded())
            break;
    }
    // The caller's pointer is written only on success, and may be null when just the result is
    // wanted.
    if (result.Succeeded() && gpu != nullptr)
        *gpu = chosen;
    return result;
}

// A null pipeline means the preview. The GPU is chosen first, so a failed choice leaves the
// pipeline's current GPU in place.
KTAVResult KTAVManager::AssignPipelineGPU(const KTAVUnitPtr& pipeline)
{
    std::shared_ptr<KTAVGPUInterface> gpu;
    const KTAVResult result = ChooseGPU(&gpu);
    if (!result.Succeeded())
        return result;
    KTAVUnitPtr target = pipeline ? pipeline : GetPipeline(kPreviewPipelineType);
    if (KTAVPipelineInterface* pipelineInterface = AsPipeline(target))
        pipelineInterface->SetGPU(gpu);
    return result;
}
