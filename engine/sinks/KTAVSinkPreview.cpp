/*
 * Feeds incoming buffers to two child renderers, picked by pin index. Init builds the pins, then
 * the video renderer, then the audio renderer, going on only while each step succeeds. Each
 * renderer's slot has its own lock, taken to fill it, to write to it and to empty it, so a
 * renderer is not released in the middle of a write. Choosing another renderer only stores a flag
 * and requests a re-initialisation; the flag takes effect when Init reads it.
 */
#include "engine/sinks/KTAVSinkPreview.h"

#include "engine/core/KVCMapBuilder.h"
#include "engine/manager/KTAVManager.h"
#include "portable-core/base/KTAVAssertionFailed.h"
#include "portable-core/threads/CNoxThreadMutexLocker.h"

namespace {

constexpr int32_t kMetalVideoRendererType = 3;
constexpr int32_t kAlternativeVideoRendererType = 4;
constexpr int32_t kAudioUnitRendererType = 5;
constexpr int32_t kAlternativeAudioRendererType = 6;
const std::string kAlternativeAudioRenderer = "Alternative Audio Renderer";
const std::string kAlternativeVideoRenderer = "Alternative Video Renderer";

} // namespace

KTAVSinkPreview::KTAVSinkPreview(const KTAVSinkCreationDescriptor& descriptor)
    : KTAVSink("KTAVSinkPreview", GetPropertyList(), descriptor, 2)
{
}

KTAVSinkPreview::~KTAVSinkPreview()
{
    if (IsInitialized()) {
        KTAVAssertionFailed();
        KTAVSinkPreview::Deinit();
    }
}

const KVCMap* KTAVSinkPreview::GetPropertyList()
{
    using S = KTAVSinkPreview;
    // Built on the first call and kept for the rest of the program; the language makes this
    // initialisation safe between threads. It extends the base sink's list.
    static const KVCMap* map = KVCMapBuilder<S>(KTAVSink::GetPropertyList())
                                   .Bool(kAlternativeAudioRenderer, KVCPropertyAccessReadWrite,
                                         &S::SelectAlternativeAudioRenderer, &S::IsAlternativeAudioRendererSelected)
                                   .Bool(kAlternativeVideoRenderer, KVCPropertyAccessReadWrite,
                                         &S::SelectAlternativeVideoRenderer, &S::IsAlternativeVideoRendererSelected)
                                   .Build();
    return map;
}

KTAVResult KTAVSinkPreview::CreateRenderer(int32_t sinkType, CNoxThreadMutex& lock, KTAVUnitPtr& slot)
{
    // The renderer gets this sink's descriptor, host layer included.
    KTAVSinkCreationDescriptor descriptor = GetDescriptor();
    descriptor.sinkType = sinkType;
    // Held until the slot is filled, so a buffer handed on meanwhile waits for the finished
    // renderer.
    CNoxThreadMutexLocker locker(lock);
    return KTAVManager::GetInstance()->CreateSink(descriptor, slot, GetSelf(), true);
}

KTAVResult KTAVSinkPreview::Init()
{
    KTAVResult result = CreateInputPins(KTAVPinQueueModePassthrough);
    if (result.Succeeded())
        result = CreateRenderer(mUseAlternativeVideoRenderer ? kAlternativeVideoRendererType : kMetalVideoRendererType,
                                mVideoRendererLock, mVideoRenderer);
    if (result.Succeeded())
        result = CreateRenderer(mUseAlternativeAudioRenderer ? kAlternativeAudioRendererType : kAudioUnitRendererType,
                                mAudioRendererLock, mAudioRenderer);
    // Deinit also serves a half-built sink: a slot that was never filled is skipped by
    // ReleaseRenderer.
    if (result.Succeeded())
        StoreUnitState(KTAVUnitStatePaused);
    else
        Deinit();
    return result;
}

void KTAVSinkPreview::ReleaseRenderer(CNoxThreadMutex& lock, KTAVUnitPtr& slot)
{
    CNoxThreadMutexLocker locker(lock);
    if (!slot)
        return;
    // The slot's own reference keeps the renderer alive after the manager has let go of it, so
    // Deinit can still be called before the reset drops it.
    if (slot->IsDirectlyOwnedBy(GetSelf()))
        KTAVManager::GetInstance()->ReleaseUnit(slot);
    slot->Deinit();
    slot.reset();
}

void KTAVSinkPreview::Deinit()
{
    // Arriving buffers are refused from here on.
    StoreUnitState(KTAVUnitStateUninitialized);
    // The two locks are never held together.
    ReleaseRenderer(mAudioRendererLock, mAudioRenderer);
    ReleaseRenderer(mVideoRendererLock, mVideoRenderer);
    KTAVSink::Deinit();
}

// The slot comes by reference so that it is first read under the lock; a copy made by the caller
// would be read outside it. The lock stays held during WriteBuffer, which makes ReleaseRenderer
// wait for a write in progress.
KTAVResult KTAVSinkPreview::HandOn(CNoxThreadMutex& lock, const KTAVUnitPtr& slot, KTAVMediaBufferPtr buffer)
{
    CNoxThreadMutexLocker locker(lock);
    if (!slot) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    return slot->WriteBuffer(std::move(buffer));
}

KTAVResult KTAVSinkPreview::InputMediaBufferReceived(std::shared_ptr<KTAVUnitInputPin>, int pinIndex,
                                                     KTAVMediaBufferPtr buffer)
{
    if (!IsInitialized())
        return KTAVResult::ErrNotInitialized;
    if (GetUnitState() != KTAVUnitStateRunning)
        return KTAVResult::ErrInvalidState;
    switch (pinIndex) {
    case 0:
        return HandOn(mVideoRendererLock, mVideoRenderer, std::move(buffer));
    case 1:
        return HandOn(mAudioRendererLock, mAudioRenderer, std::move(buffer));
    default:
        KTAVAssertionFailed();
        return KTAVResult::ErrInvalidState;
    }
}

void KTAVSinkPreview::SelectAlternativeAudioRenderer(bool select)
{
    // Stored first, so that the Init started by the next line sees it. There is no comparison with
    // the old value: selecting the current choice again re-initialises too.
    mUseAlternativeAudioRenderer = select;
    ReinitAsync();
}

bool KTAVSinkPreview::IsAlternativeAudioRendererSelected() const
{
    return mUseAlternativeAudioRenderer;
}

void KTAVSinkPreview::SelectAlternativeVideoRenderer(bool select)
{
    mUseAlternativeVideoRenderer = select;
    ReinitAsync();
}

bool KTAVSinkPreview::IsAlternativeVideoRendererSelected() const
{
    return mUseAlternativeVideoRenderer;
}
