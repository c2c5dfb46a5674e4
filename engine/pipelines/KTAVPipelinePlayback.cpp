/*
 * Builds a pipeline that plays one file, routes its audio and applies settings to its renderers.
 * InitPipelineUnits adds the file player before the preview sink; ConfigureVideoRenderer updates
 * the renderers and ends in SelectDefaultAudio, which finds the source and sinks again through the
 * engine manager. Sink look-ups are scoped by the pointer from GetSelf, so they are skipped when
 * that pointer is empty.
 */
#include "engine/pipelines/KTAVPipelinePlayback.h"
#include "engine/core/KTAVConstantsUnitTypes.h"

#include "engine/core/KTAVConstantsProperties.h"
#include "engine/core/KVCMapBuilder.h"
#include "engine/manager/KTAVManager.h"
#include "engine/units/KTAVSource.h"
#include "portable-core/threads/CNoxThreadMutexLocker.h"

namespace {

// InitPipelineUnits gives the file player this usage and SelectDefaultAudio demands it, so both
// must go on using the same value.
constexpr int32_t kMainUsageType = 1;
constexpr int32_t kPreviewSinkType = 1;
constexpr int32_t kAudioRendererType = 5;

} // namespace

const KVCMap* KTAVPipelinePlayback::GetPropertyList()
{
    // A function-local static: built once, also when two pipelines are
    // constructed at the same time.
    static const KVCMap* map = KVCMapBuilder<KTAVPipelinePlayback>(KTAVPipeline::GetPropertyList())
                                   .Bool(kKTAVPropIsForTimeshift, KVCPropertyAccessReadOnly, nullptr,
                                         &KTAVPipelinePlayback::IsForTimeshift)
                                   .Build();
    return map;
}

KTAVPipelinePlayback::KTAVPipelinePlayback(const KTAVPipelinePlaybackParams& params)
    : KTAVPipeline(KTAVPipelineTypePlayback, KTAVPipelinePlayback::GetPropertyList()),
      mParams(params)
{
    SetFriendlyName(params.forTimeshift ? "Timeshift Pipeline" : "Playback Pipeline");
}

KTAVPipelinePlayback::~KTAVPipelinePlayback()
{
    // Has to run in this destructor: once the body ends, mParams is gone and virtual calls no
    // longer reach this class's overrides.
    Shutdown();
}

KTAVResult KTAVPipelinePlayback::InitPipelineUnits()
{
    KTAVSourceDescriptor descriptor;
    descriptor.mSourceType = kKTAVFilePlayerSourceType;
    descriptor.mUsageType = kMainUsageType;
    const std::shared_ptr<KTAVSource> player = AddSource(descriptor);
    KTAVResult result = player ? KTAVResult::Ok : KTAVResult::ErrUnknown;
    // The path needs an existing player; without one, this step and the preview sink are both
    // skipped.
    if (result.Succeeded())
        player->SetStringProperty(kKTAVPropFilePath, mParams.filePath, false);
    if (result.Succeeded() && mParams.createPreviewSink)
        result = AddPreviewSink(mParams.previewTarget, false);
    return result;
}

KTAVResult KTAVPipelinePlayback::SelectDefaultAudio()
{
    KTAVManager* manager = KTAVManager::GetInstance();
    const KTAVUnitPtr self = GetSelf();
    if (!self)
        return KTAVResult::ErrInvalidState;

    KTAVSourceDescriptor mainSource;
    KTAVResult result = manager->FindMainSourceDescriptor(GetObjectID(), mainSource);
    if (result.Succeeded() && mainSource.mUsageType != kMainUsageType)
        result = KTAVResult::ErrNotFound;
    KTAVUnitPtr previewSink;
    if (result.Succeeded())
        result = manager->FindSink(kPreviewSinkType, previewSink, self, std::string());
    if (result.Succeeded())
        result = ConfigureAudioMixerRouting({mainSource}, previewSink->GetObjectID());
    if (result.Succeeded()) {
        for (const KTAVSinkUnitDescriptor& sink : manager->GetSinkDescriptors(self)) {
            if (!sink.mOutputFlag)
                continue;
            // A failure does not stop the loop or change the result, which by now stands for the
            // preview sink's successful routing.
            ConfigureAudioMixerRoutingForSink(sink.mID).LogIfFailed("SelectDefaultAudio()");
        }
    }
    return result;
}

void KTAVPipelinePlayback::ConfigureVideoRenderer(const KTAVEngineSettings& settings)
{
    // Held to the end, so that no other holder of the mutex comes between the renderer update and
    // the audio routing.
    CNoxThreadMutexLocker locker(mConfigurationMutex);
    // A played-back file is always shown.
    UpdateVideoRendererSettings(settings, true).LogIfFailed("ConfigureVideoRenderer()");
    SelectDefaultAudio();
}

void KTAVPipelinePlayback::Deinit()
{
    StoreUnitState(KTAVUnitStateUninitialized);
    // During destruction the pipeline's Deinit alone takes its children down:
    // the look-up here would find no owner and reach another pipeline's
    // audio renderer.
    if (KTAVUnitPtr self = GetSelf()) {
        KTAVUnitPtr audioRenderer;
        if (KTAVManager::GetInstance()->FindSink(kAudioRendererType, audioRenderer, self, std::string()).Succeeded())
            audioRenderer->Deinit();
    }
    KTAVPipeline::Deinit();
}
