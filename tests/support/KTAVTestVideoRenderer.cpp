/*
 * Publishes the renderer's settings as named properties on top of the sink's own list. The
 * constructor hands that list to the recorder base, and each entry ties a property name to a
 * setter and getter of this class.
 */
#include "tests/support/KTAVTestVideoRenderer.h"

#include "engine/core/KTAVConstantsProperties.h"
#include "engine/core/KVCMapBuilder.h"

KTAVTestVideoRenderer::KTAVTestVideoRenderer(const KTAVSinkCreationDescriptor& descriptor)
    : KTAVPropertyRecorder<KTAVTestSink>("KTAVSinkVideoRendererMetal", GetPropertyList(), descriptor)
{
}

const KVCMap* KTAVTestVideoRenderer::GetPropertyList()
{
    using R = KTAVTestVideoRenderer;
    // Built once, on the first call, and shared by all renderers; it holds member function
    // pointers, not values, so each instance keeps its own settings.
    static const KVCMap* map =
        KVCMapBuilder<R>(KTAVSink::GetPropertyList())
            .Bool(kKTAVPropAutoSelectGPU, KVCPropertyAccessReadWrite, &R::SetAutoSelectGPU, &R::GetAutoSelectGPU)
            .Size(kKTAVPropVideoRendererMaximumResolution, KVCPropertyAccessReadWrite, &R::SetMaximumResolution,
                  &R::GetMaximumResolution)
            .Bool(kKTAVPropSkipFramesRenderer, KVCPropertyAccessReadWrite, &R::SetSkipFrames, &R::GetSkipFrames)
            .Bool(kKTAVPropShowFrameRateOverlay, KVCPropertyAccessReadWrite, &R::SetShowFrameRateOverlay,
                  &R::GetShowFrameRateOverlay)
            .Bool(kKTAVPropEnableRendering, KVCPropertyAccessReadWrite, &R::SetEnableRendering,
                  &R::GetEnableRendering)
            .Build();
    return map;
}

void KTAVTestVideoRenderer::SetMaximumResolution(const KTCSizeInteger& size)
{
    // The size is copied under a mutex, unlike the atomic flags, so a reader never gets a
    // half-written value.
    std::lock_guard<std::mutex> lock(mSizeMutex);
    mMaximumResolution = size;
}

KTCSizeInteger KTAVTestVideoRenderer::GetMaximumResolution() const
{
    std::lock_guard<std::mutex> lock(mSizeMutex);
    return mMaximumResolution;
}
