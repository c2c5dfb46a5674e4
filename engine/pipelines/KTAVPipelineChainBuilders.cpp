/*
 * Builds and takes down the encoders of a recording and works out the video configuration they run
 * with. Adding a video encoder goes through selection, creation, configuration, initialisation and
 * registration as a processor sink, in that order; the configuration step first checks the request
 * against what the pipeline's encoder state remembers. That state also holds the active encoder
 * type, which later lookups combine with the recording ID to find the unit again. Sinks are
 * attached and detached under the pipeline's unit mutex, while units are created and configured
 * outside it.
 */
#include "engine/pipelines/KTAVPipelineChainBuilders.h"

#include "engine/core/KTAVConstantsProperties.h"
#include "engine/manager/KTAVManager.h"
#include "engine/pipelines/KTAVPipeline.h"
#include "engine/pipelines/KTAVPipelineEncoderSelection.h"
#include "engine/pipelines/KTAVProcessor.h"
#include "engine/codecs/KTAVVideoEncoder.h"
#include "engine/units/KTAVFilterCreationDescriptor.h"
#include "engine/units/KTAVUnitPushInterface.h"
#include "portable-core/threads/CNoxThreadMutexLocker.h"
#include "engine/settings/KTAVVideoEncoderSelector.h"
#include "engine/units/KTAVSource.h"

namespace {

constexpr int32_t kDeviceEncoderType = static_cast<int32_t>(KTAVVideoEncoderType::LumicapOspreySPlus);
// Used both to create the AAC encoder and to find it again for removal.
// KTAVPipelineEncoderSelection.cpp keeps its own copy for FindRecordingEncoders, so the two values
// have to change together.
constexpr int32_t kAACEncoderFilterType = 7;
constexpr int32_t kCompressionH264 = static_cast<int32_t>(KTAVVideoCompression::H264);
// A signal slower than this is taken as not yet locked.
constexpr double kMinimumSignalFrameRate = 10.0;
constexpr int32_t kHighResolutionLines = 2160;
constexpr double kHighResolutionFrameRate = 49.0;
constexpr int64_t kHighResolutionGOPLength = 3;
constexpr double kHighResolutionQualityFactor = 1.2;

// Quality is compared exactly, without a tolerance, so 0.5 and 0.5001 count as different requests
// and lead to a new computation.
bool SameRequest(const KTAVPipelineEncoderState& state, const KTAVVideoEncoderSelector& selector,
                 const KTAVVideoEncoderConfiguration& configuration, const KTAVVideoEncoderBitRateLimits& limits,
                 double quality)
{
    return state.mRequestSelector == selector && state.mRequestConfiguration.IsEqual(configuration)
           && state.mRequestLimits.IsEqual(limits) && state.mRequestQuality == quality;
}

} // namespace

KTAVSourceSignalInfo GetSourceSignalInfo(const std::shared_ptr<KTAVSource>& source)
{
    KTAVSourceSignalInfo signal;
    if (!source)
        return signal;
    signal.mSourceID = source->GetObjectID();
    // Each property is read only if the source has it; a missing one leaves its field at the
    // default. A source may thus give a resolution without a frame rate, and
    // ComputeVideoEncoderConfiguration checks both before it uses them.
    if (source->HasProperty(kKTAVPropDeviceSignalResolution)) {
        const KTCSizeInteger size = source->GetSizeProperty(kKTAVPropDeviceSignalResolution);
        signal.mWidth = size.width;
        signal.mHeight = size.height;
    }
    if (source->HasProperty(kKTAVPropDeviceSignalFrameRate))
        signal.mFrameRate = source->GetDoubleProperty(kKTAVPropDeviceSignalFrameRate);
    if (source->HasProperty(kKTAVPropVideoIsHDR))
        signal.mIsHDR = source->GetBoolProperty(kKTAVPropVideoIsHDR);
    return signal;
}

KTAVResult UpdateVideoEncoderConfiguration(KTAVPipeline& pipeline, const KTAVVideoEncoderConfiguration& requested,
                                           const KTAVVideoEncoderBitRateLimits& limits, int32_t encoderType,
                                           double quality)
{
    if (!pipeline.IsInitialized() && encoderType != kDeviceEncoderType)
        return KTAVResult::ErrInvalidState;

    const std::shared_ptr<KTAVPipeline> self = std::static_pointer_cast<KTAVPipeline>(pipeline.shared_from_this());
    std::shared_ptr<KTAVSource> mainSource;
    pipeline.GetMainSource(mainSource);
    const KTAVSourceSignalInfo signal = GetSourceSignalInfo(mainSource);
    // Without a canvas format a default one stands in, because the pointer is dereferenced below
    // when the format is stored for the next comparison.
    std::shared_ptr<KTAVVideoFormat> canvas = KTAVManager::GetInstance()->GetCanvasVideoFormat(self);
    if (!canvas)
        canvas = std::make_shared<KTAVVideoFormat>();

    KTAVVideoEncoderSelector selector;
    selector.mEncoderType = encoderType;
    selector.mAutomatic = false;
    selector.mGPUID = UINT64_MAX;

    KTAVPipelineEncoderState& state = pipeline.GetEncoderState();
    // The encoder type takes part through the selector, so a switch of type recomputes even when
    // configuration, limits, quality, signal and canvas are the same. On an early return the
    // active configuration stays as last committed.
    if (!state.mDirty && SameRequest(state, selector, requested, limits, quality) && state.mLastSourceSignal == signal
        && state.mLastCanvasFormat.IsEqual(canvas))
        return KTAVResult::OkNoDataChanged;

    state.mRequestSelector = selector;
    state.mRequestConfiguration = requested;
    state.mRequestLimits = limits;
    state.mRequestQuality = quality;
    state.mLastSourceSignal = signal;
    state.mLastCanvasFormat = *canvas;

    // Computed on a copy, because the state must remember the request as it came in. If the
    // adjusted values were remembered instead, a 3840-wide request cut to a 1920-wide canvas would
    // look new on the next call and be computed again.
    KTAVVideoEncoderConfiguration computed = requested;
    const KTAVResult result =
        ComputeVideoEncoderConfiguration(self, mainSource, signal, computed, quality, limits, encoderType);
    // Committed whatever the computation gave, so that the same request is
    // not recomputed on every notification.
    state.mActiveEncoderType = encoderType;
    state.mActiveConfiguration = computed;
    state.mDirty = false;
    return result;
}

KTAVResult ComputeVideoEncoderConfiguration(const std::shared_ptr<KTAVPipeline>& pipeline,
                                            const std::shared_ptr<KTAVSource>& mainSource,
                                            const KTAVSourceSignalInfo& signal,
                                            KTAVVideoEncoderConfiguration& configuration, double quality,
                                            const KTAVVideoEncoderBitRateLimits& limits, int32_t encoderType)
{
    if (!pipeline)
        return KTAVResult::ErrNullPointer;
    KTAVManager* manager = KTAVManager::GetInstance();
    // The high-resolution rule looks at the request, before the canvas limits it.
    const int32_t requestedHeight = configuration.mHeight;
    const double requestedRate = configuration.mFramerateFps;

    configuration.mCompression = kCompressionH264;
    if (encoderType == kDeviceEncoderType) {
        // The signal is taken as a whole or not at all. With 1920x1080 at 59.94 fps all three
        // values replace the request; with 1920x1080 at 5 fps, or with both dimensions zero, the
        // requested size and rate stay.
        if (mainSource && !(signal.mWidth == 0 && signal.mHeight == 0)
            && !(signal.mFrameRate < kMinimumSignalFrameRate)) {
            configuration.mWidth = signal.mWidth;
            configuration.mHeight = signal.mHeight;
            configuration.mFramerateFps = signal.mFrameRate;
        }
    } else {
        // Width decides, and both dimensions are then replaced together so that they come from the
        // same canvas. A 3840x2160 request on a 1920x1080 canvas becomes 1920x1080, while a
        // 1280x720 request is kept.
        const KTCSizeInteger canvasSize = manager->GetCanvasSize(pipeline);
        if (configuration.mWidth > canvasSize.width) {
            configuration.mWidth = canvasSize.width;
            configuration.mHeight = canvasSize.height;
        }
        // The lower of the two rates wins: 60 fps requested on a 30 fps canvas gives 30, and 30
        // requested on a 60 fps canvas stays 30.
        const double canvasRate = manager->GetCanvasFramerate(pipeline, false);
        if (!(canvasRate > configuration.mFramerateFps))
            configuration.mFramerateFps = canvasRate;
    }
    configuration.mAspectWidth = 16;
    configuration.mAspectHeight = 9;

    if (mainSource && mainSource->HasProperty(kKTAVPropVideoIsHDR)) {
        configuration.mColorPrimaries = 709;
        configuration.mVideoRange = 0;
    }

    const bool highResolutionType = encoderType == static_cast<int32_t>(KTAVVideoEncoderType::x264)
                                    || encoderType == static_cast<int32_t>(KTAVVideoEncoderType::Intel);
    // Tests the values saved before the canvas was applied, so a 2160-line request at 60 fps gets
    // the short GOP even if the canvas has cut it to 1080 lines. Rates of 50 and 59.94 pass the
    // limit of 49, 30 does not. A quality of 0.5 becomes 0.6; zero or negative values go to the
    // limits unscaled. The parameter is a local copy, so the quality remembered in the encoder
    // state is not affected.
    if (highResolutionType && requestedHeight >= kHighResolutionLines && requestedRate >= kHighResolutionFrameRate) {
        configuration.mGOPLength = kHighResolutionGOPLength;
        if (quality > 0.0)
            quality *= kHighResolutionQualityFactor;
    }

    // Has to follow the size, rate and compression steps, because the limits are asked with the
    // format taken from the finished configuration.
    const double mbps = limits.GetBitRateMbps(configuration.GetVideoFormat(), encoderType, quality).mbps;
    // A megabit counts as 1024 x 1024 bits here, so 20 Mbps is stored as 20971520.
    configuration.mMaxBitrateBps = static_cast<int64_t>(mbps * 1024.0 * 1024.0);
    configuration.SetBitRateMbps(true, mbps);
    return KTAVResult::Ok;
}

// The video step runs whatever the audio step returned, and its result replaces the audio one.
// Nothing is undone here when one of the two fails; RemoveRecordingEncoders removes whichever of
// them exists.
KTAVResult AddRecordingEncoders(KTAVPipeline& pipeline, const std::string& recordingID, bool addVideo, bool addAudio)
{
    KTAVResult result = KTAVResult::ErrEncoder;
    if (addAudio)
        result = AddAudioEncoder(pipeline, recordingID);
    if (addVideo)
        result = AddVideoEncoder(pipeline, recordingID);
    return result;
}

KTAVResult AddAudioEncoder(KTAVPipeline& pipeline, const std::string& recordingID)
{
    KTAVFilterCreationDescriptor descriptor;
    descriptor.filterType = kAACEncoderFilterType;
    KTAVUnitPtr unit;
    const KTAVUnitPtr owner = std::static_pointer_cast<KTAVUnit>(pipeline.shared_from_this());
    const KTAVResult result = KTAVManager::GetInstance()->CreateFilter(descriptor, unit, owner, true);
    if (!result.Succeeded() || !unit)
        return result;
    // Taken only once the filter exists, and held while it is named and attached.
    // RemoveEncoderUnit detaches under the same mutex. The name set here is the key by which
    // RemoveAudioEncoder finds the filter.
    CNoxThreadMutexLocker locker(pipeline.GetUnitMutex());
    unit->SetLookupName(recordingID);
    if (auto push = std::dynamic_pointer_cast<KTAVUnitPushInterface>(unit)) {
        if (auto processor = pipeline.GetProcessor())
            processor->AddSink(push);
    }
    return result;
}

KTAVResult AddVideoEncoder(KTAVPipeline& pipeline, const std::string& recordingID)
{
    KTAVManager* manager = KTAVManager::GetInstance();
    const auto self = std::static_pointer_cast<KTAVPipeline>(pipeline.shared_from_this());

    manager->MarkVideoEncodersDirty();
    KTAVResult result = SelectVideoEncoder(self);

    // The type the settings now name, whatever the choice gave.
    KTAVPipelineEncoderState& state = pipeline.GetEncoderState();
    // SelectVideoEncoder passes its choice on through the manager's settings, not through a return
    // value, so the type is read back from there. If the selection failed, this is the type that
    // was set before.
    state.mActiveEncoderType = manager->GetEngineSettings().videoEncoder.mEncoderType;
    state.mDirty = false;
    if (!result.Succeeded())
        return result;

    KTAVVideoEncoderSelector selector;
    selector.mEncoderType = state.mActiveEncoderType;
    selector.mAutomatic = false;
    selector.mGPUID = UINT64_MAX;
    KTAVUnitPtr encoder;
    result = manager->CreateVideoEncoder(selector, encoder, self, false, 0);
    if (!result.Succeeded())
        return result;
    if (!encoder)
        return KTAVResult::ErrNullPointer;

    // From here on an encoder exists, so failures are collected in the result instead of returned
    // at once. Each later step is skipped after a failure, and control still reaches the removal
    // at the end.
    const KTAVEngineSettings settings = pipeline.GetSettings();
    result = UpdateVideoEncoderConfiguration(pipeline, settings.videoEncoderSettings,
                                             settings.videoEncoderBitRateLimits, state.mActiveEncoderType,
                                             settings.recording.mRecordingQuality);
    if (result.Succeeded())
        result = ApplyVideoEncoderConfiguration(encoder, state.mActiveConfiguration,
                                                KTAVVideoFrameRateFps100(manager->GetCanvasFramerate(self, true)));
    if (result.Succeeded())
        result = encoder->Init();
    if (result.Succeeded()) {
        // The lock lives only in this block and is released before RemoveEncoderUnit takes the
        // same mutex. The name is set only after the encoder has become a sink, so an encoder
        // without a processor never carries the recording ID.
        CNoxThreadMutexLocker locker(pipeline.GetUnitMutex());
        auto push = std::dynamic_pointer_cast<KTAVUnitPushInterface>(encoder);
        auto processor = pipeline.GetProcessor();
        if (!push || !processor) {
            result = push ? KTAVResult::ErrNotInitialized : KTAVResult::ErrEncoder;
        } else {
            processor->AddSink(push);
            encoder->SetLookupName(recordingID);
        }
    }
    // An encoder that cannot serve the recording does not stay behind
    // unnamed in the manager's lists.
    if (!result.Succeeded())
        RemoveEncoderUnit(pipeline, encoder);
    return result;
}

void RemoveRecordingEncoders(KTAVPipeline& pipeline, const std::string& recordingID)
{
    RemoveVideoEncoder(pipeline, recordingID);
    RemoveAudioEncoder(pipeline, recordingID);
}

// Searches with the active type that AddVideoEncoder left in the encoder state, plus the recording
// ID as name. Changing that type while a recording's encoder exists changes what this lookup asks
// for.
void RemoveVideoEncoder(KTAVPipeline& pipeline, const std::string& recordingID)
{
    KTAVUnitPtr encoder;
    const auto self = std::static_pointer_cast<KTAVPipeline>(pipeline.shared_from_this());
    if (KTAVManager::GetInstance()
            ->FindVideoEncoder(pipeline.GetEncoderState().mActiveEncoderType, encoder, self, recordingID)
            .Succeeded()
        && encoder)
        RemoveEncoderUnit(pipeline, encoder);
}

void RemoveAudioEncoder(KTAVPipeline& pipeline, const std::string& recordingID)
{
    KTAVUnitPtr encoder;
    const auto self = std::static_pointer_cast<KTAVPipeline>(pipeline.shared_from_this());
    if (KTAVManager::GetInstance()->FindFilter(kAACEncoderFilterType, encoder, self, recordingID).Succeeded()
        && encoder)
        RemoveEncoderUnit(pipeline, encoder);
}

// The order matters: the processor lets go of the sink before the unit is deinitialised, so it
// does not hold a sink that has already been shut down. The unit is still needed for Deinit after
// the manager's release, which is why the pointer is reset last.
void RemoveEncoderUnit(KTAVPipeline& pipeline, KTAVUnitPtr& unit)
{
    if (!unit)
        return;
    CNoxThreadMutexLocker locker(pipeline.GetUnitMutex());
    if (auto processor = pipeline.GetProcessor()) {
        if (auto push = std::dynamic_pointer_cast<KTAVUnitPushInterface>(unit))
            processor->RemoveSink(push);
    }
    if (unit->GetOwner().get() == &pipeline)
        KTAVManager::GetInstance()->ReleaseUnit(unit);
    unit->Deinit();
    unit.reset();
}
