/*
 * Brings up the base sink, then has the engine manager make a video and an audio renderer that
 * share this sink's preview target and name it as their owner. If either renderer fails, the one
 * already made is released and the failure is returned.
 */
#include "tests/support/KTAVTestPreviewSink.h"

#include "engine/manager/KTAVManager.h"

namespace {

constexpr int32_t kVideoRendererType = 3;
constexpr int32_t kAudioRendererType = 5;

} // namespace

KTAVTestPreviewSink::KTAVTestPreviewSink(const KTAVSinkCreationDescriptor& descriptor)
    : KTAVPushLogSink("KTAVSinkPreview", true, true, nullptr, descriptor),
      mPreviewTarget(descriptor.context)
{
}

KTAVResult KTAVTestPreviewSink::Init()
{
    KTAVResult result = KTAVPushLogSink::Init();
    if (!result.Succeeded())
        return result;
    KTAVManager* manager = KTAVManager::GetInstance();
    KTAVUnitPtr self = GetSelf();
    KTAVUnitPtr videoRenderer;
    KTAVUnitPtr audioRenderer;
    result = manager->CreateSink(KTAVSinkCreationDescriptor{kVideoRendererType, mPreviewTarget, false, false},
                                 videoRenderer, self, true);
    if (result.Succeeded())
        result = manager->CreateSink(KTAVSinkCreationDescriptor{kAudioRendererType, mPreviewTarget, false, false},
                                     audioRenderer, self, true);
    if (!result.Succeeded()) {
        // Leave nothing behind that names this sink as its owner.
        for (const KTAVUnitPtr& renderer : {videoRenderer, audioRenderer}) {
            // Either pointer may be empty here: when the video renderer fails, the audio one is
            // never asked for.
            if (renderer) {
                manager->ReleaseUnit(renderer);
                renderer->Deinit();
            }
        }
        // The base Init had already succeeded, so the state is set back explicitly.
        StoreUnitState(KTAVUnitStateUninitialized);
    }
    return result;
}
