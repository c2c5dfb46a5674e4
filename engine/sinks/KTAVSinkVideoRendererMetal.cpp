/*
 * Draws video pictures on a Metal layer. GPU pictures are rendered directly, while RAM pictures
 * pass through a child converter that returns them as GPU buffers to ReceiveMediaBuffer. Init
 * creates, connects and starts that converter before it obtains the GPU, then gives the converter
 * the GPU's ID. Arriving buffers also attach the layer to the pipeline's host layer, once, through
 * the main queue. mGPUMutex guards the GPU pointer and mConverterLock the converter's slot;
 * rendering happens with neither held.
 */
#include "engine/sinks/KTAVSinkVideoRendererMetal.h"

#include "engine/buffers/KTAVGPUMetal.h"
#include "engine/buffers/KTAVMediaBuffer.h"
#include "engine/core/KTAVConstantsProperties.h"
#include "engine/core/KVCMapBuilder.h"
#include "engine/manager/KTAVManager.h"
#include "engine/manager/KTAVPipelineInterface.h"
#include "engine/manager/KTAVPipelinePreviewParams.h"
#include "engine/queues/KTAVQueueInterface.h"
#include "engine/sinks/metallayer/KTAVMetalLayer.h"
#include "engine/units/KTAVUnitInputPin.h"
#include "platform/dispatch/Dispatch.h"
#include "platform/quartzcore/CALayer.h"
#include "portable-core/base/KTAVAssertionFailed.h"
#include "portable-core/threads/CNoxThreadMutexLocker.h"

namespace {

constexpr int32_t kVideoBufferConverterFilterType = 3;
// Pictures that may wait for the renderer; later ones thin them out.
constexpr int kInputQueueLimit = 3;
constexpr int32_t kPreviewPipelineType = 1;
constexpr int32_t kPlaybackPipelineType = 2;

} // namespace

KTAVSinkVideoRendererMetal::KTAVSinkVideoRendererMetal(const KTAVSinkCreationDescriptor& descriptor)
    : KTAVSink("KTAVSinkVideoRendererMetal", GetPropertyList(), descriptor, 1),
      mLayerState(std::make_unique<LayerState>())
{
}

KTAVSinkVideoRendererMetal::~KTAVSinkVideoRendererMetal()
{
    if (IsInitialized()) {
        KTAVAssertionFailed();
        KTAVSinkVideoRendererMetal::Deinit();
    }
}

const KVCMap* KTAVSinkVideoRendererMetal::GetPropertyList()
{
    using R = KTAVSinkVideoRendererMetal;
    static const KVCMap* map = KVCMapBuilder<R>(KTAVSink::GetPropertyList())
                                   .Size(kKTAVPropVideoRendererSize, KVCPropertyAccessReadOnly, nullptr,
                                         &R::GetRendererSize)
                                   .Build();
    return map;
}

KTCSizeInteger KTAVSinkVideoRendererMetal::GetRendererSize() const
{
    // Width and height are one atomic value, so they always match. Relaxed order is enough, since
    // no other data is read on the strength of this value.
    return mLayerState->mRendererSize.load(std::memory_order_relaxed);
}

std::shared_ptr<KTAVGPUMetal> KTAVSinkVideoRendererMetal::GetGPU() const
{
    // The lock covers only the copying of the pointer. The caller's copy then keeps the GPU object
    // alive while it renders without the mutex.
    std::lock_guard<std::mutex> lock(mGPUMutex);
    return mGPU;
}

KTAVResult KTAVSinkVideoRendererMetal::Init()
{
    KTAVManager* manager = KTAVManager::GetInstance();
    const KTAVUnitPtr self = GetSelf();
    KTAVResult result = KTAVSink::Init();
    if (result.Succeeded()) {
        // A missing pin or queue leaves the limit unset and does not fail Init.
        if (auto pin = GetInputPin(0); pin && pin->GetQueue())
            pin->GetQueue()->SetMaxBufferCount(kInputQueueLimit);
    }
    KTAVUnitPtr converter;
    if (result.Succeeded()) {
        result = manager->CreateFilter(KTAVFilterCreationDescriptor{kVideoBufferConverterFilterType, false}, converter,
                                       self, true);
        // The slot is filled even when creation failed, so that Deinit finds whatever was made.
        // The steps after this use the local pointer and call the converter without the lock.
        CNoxThreadMutexLocker locker(mConverterLock);
        mVideoBufferConverter = converter;
    }
    if (result.Succeeded()) {
        // Needed by ReceiveMediaBuffer, which passes the converter's pictures to RenderFrame
        // without checking where they are stored.
        converter->SetBoolProperty(kKTAVPropOutputGPUBuffers, true);
        // The converter's output pin holds the renderer only weakly.
        result = converter->ConnectOutputPin(0, std::shared_ptr<KTAVMediaBufferDelegate>(self, this));
    }
    if (result.Succeeded())
        result = converter->SetUnitState(KTAVUnitStateRunning);
    if (result.Succeeded()) {
        std::shared_ptr<KTAVGPUInterface> gpu;
        manager->GetGPUForUnit(self, &gpu);
        // The manager's own result is not looked at: a GPU that is absent or not a Metal one gives
        // a null pointer here, and that fails Init.
        if (auto metal = std::dynamic_pointer_cast<KTAVGPUMetal>(gpu)) {
            std::lock_guard<std::mutex> lock(mGPUMutex);
            mGPU = std::move(metal);
        } else
            result = KTAVResult::ErrNullPointer;
    }
    if (result.Succeeded()) {
        CNoxThreadMutexLocker locker(mConverterLock);
        // GetGPU cannot return null here, as the step before succeeds only after storing the GPU.
        if (mVideoBufferConverter)
            mVideoBufferConverter->SetIntProperty(kKTAVPropGPUID, GetGPU()->GetID(), true);
    }
    if (result.Succeeded())
        mStatistics.Start("Metal Renderer", 1000, false);
    if (result.Succeeded())
        StoreUnitState(KTAVUnitStatePaused);
    else
        Deinit();
    return result;
}

void KTAVSinkVideoRendererMetal::Deinit()
{
    // Set before the converter is taken down, so pictures that its worker still delivers are
    // turned away by ReceiveMediaBuffer.
    StoreUnitState(KTAVUnitStateUninitialized);
    // The converter is taken out under the lock and taken down outside it:
    // its worker, which a Deinit waits for, may be about to take the lock to
    // hand a picture back.
    KTAVUnitPtr converter;
    {
        CNoxThreadMutexLocker locker(mConverterLock);
        converter = std::move(mVideoBufferConverter);
        mVideoBufferConverter.reset();
    }
    if (converter) {
        // The local pointer keeps the converter alive through ReleaseUnit for the Deinit that
        // follows.
        if (converter->IsDirectlyOwnedBy(GetSelf()))
            KTAVManager::GetInstance()->ReleaseUnit(converter);
        converter->Deinit();
    }
    mStatistics.Stop();
    KTAVSink::Deinit();
}

KTAVResult KTAVSinkVideoRendererMetal::PushVideoBuffer(KTAVMediaBufferPtr buffer)
{
    return KTAVSink::PushVideoBuffer(std::move(buffer));
}

KTAVResult KTAVSinkVideoRendererMetal::PushAudioBuffer(KTAVMediaBufferPtr)
{
    return KTAVResult::ErrNoData;
}

// InputMediaBufferReceived goes on only when this returns exactly Ok. OkNoDataChanged, though a
// success code, means there is no host layer yet: the picture is dropped and the next one tries
// again.
KTAVResult KTAVSinkVideoRendererMetal::AttachLayer()
{
    const std::shared_ptr<KTAVGPUMetal> gpu = GetGPU();
    std::shared_ptr<KTAVMetalLayer> layer = gpu ? gpu->GetLayer() : nullptr;
    // Without a GPU there is nothing to attach; Ok is returned and the caller's own GPU check ends
    // the matter.
    if (!layer || mLayerState->mLayerAttached || layer->superlayer())
        return KTAVResult::Ok;

    KTAVUnitPtr pipeline;
    const KTAVResult found = KTAVManager::GetInstance()->FindPipelineForUnit(GetSelf(), pipeline);
    // Compared with Ok instead of asking Succeeded, so other success codes end here too and
    // pipeline is used only after a plain Ok.
    if (found.GetCode() != KTAVResult::Ok)
        return found;
    auto* parameters = dynamic_cast<KTAVPipelineInterface*>(pipeline.get());
    KTAVPipelinePreviewParams record;
    if (!parameters ||
        (parameters->GetPipelineType() != kPreviewPipelineType &&
         parameters->GetPipelineType() != kPlaybackPipelineType) ||
        !parameters->GetPreviewParameters(&record) || record.previewTarget == 0)
        return KTAVResult::OkNoDataChanged;
    // The preview target is the host layer; the task holds it and the
    // Metal layer until it has run.
    auto* hostPointer = reinterpret_cast<CALayer*>(static_cast<uintptr_t>(record.previewTarget));
    // The preview target is a bare number and keeps nothing alive. This turns it into an owning
    // reference, or null when no shared pointer owns the layer.
    std::shared_ptr<CALayer> host = hostPointer->weak_from_this().lock();
    if (!host)
        return KTAVResult::OkNoDataChanged;
    // The layer tree belongs to the main thread, and this runs on the thread that brings pictures.
    // Nothing waits for the task, so rendering may begin before the layer is visible.
    dispatch_async(dispatch_get_main_queue(), [host, layer] {
        layer->setFrame(host->bounds());
        layer->setContentsScale(host->contentsScale());
        host->addSublayer(layer);
    });
    // Set when the task is queued, not when it has run: until then superlayer is still empty, and
    // the next picture would queue a second attachment.
    mLayerState->mLayerAttached = true;
    return KTAVResult::Ok;
}

KTAVResult KTAVSinkVideoRendererMetal::InputMediaBufferReceived(std::shared_ptr<KTAVUnitInputPin>, int,
                                                                KTAVMediaBufferPtr buffer)
{
    const KTAVResult attached = AttachLayer();
    if (attached.GetCode() != KTAVResult::Ok)
        return attached;

    if (!buffer) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    if (!IsInitialized())
        return KTAVResult::ErrNotInitialized;
    if (GetUnitState() != KTAVUnitStateRunning)
        return KTAVResult::ErrInvalidState;
    const std::shared_ptr<KTAVGPUMetal> gpu = GetGPU();
    if (!gpu)
        return KTAVResult::OkNoDataChanged;

    if (buffer->IsGPUBuffer()) {
        mStatistics.AddSample(1, 0);
        const int64_t size = gpu->GetDrawableSize();
        // The width sits in the low 32 bits and the height in the high ones: 4638564681600 is 1080
        // times 2 to the 32nd plus 1920, and unpacks to 1920x1080.
        mLayerState->mRendererSize.store(
            KTCSizeInteger{static_cast<int32_t>(size & 0xFFFFFFFF), static_cast<int32_t>(size >> 32)},
            std::memory_order_relaxed);
        return gpu->RenderFrame(buffer);
    }
    // Held during the write, so a Deinit on another thread cannot take the converter out until
    // WriteBuffer has returned.
    CNoxThreadMutexLocker locker(mConverterLock);
    if (!mVideoBufferConverter) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    return mVideoBufferConverter->WriteBuffer(buffer);
}

KTAVResult KTAVSinkVideoRendererMetal::ReceiveMediaBuffer(const KTAVUnitPtr& sender, const KTAVMediaBufferPtr& buffer)
{
    if (!IsInitialized())
        return KTAVResult::ErrNotInitialized;
    KTAVUnitPtr converter;
    {
        CNoxThreadMutexLocker locker(mConverterLock);
        // Copied so that the lock is free again before rendering, which would otherwise hold up
        // writers and Deinit.
        converter = mVideoBufferConverter;
    }
    // The null check matters: after Deinit has emptied the slot, a null sender would equal it and
    // pass as the converter.
    if (!sender || sender != converter)
        return KTAVResult::ErrUnknown;
    const std::shared_ptr<KTAVGPUMetal> gpu = GetGPU();
    if (!gpu)
        return KTAVResult::OkNoDataChanged;
    return gpu->RenderFrame(buffer);
}
