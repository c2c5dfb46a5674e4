/*
 * Hands out canvas pictures on demand: input pin 0 writes them to a pull-mode output pin, and
 * PullVideoFrame takes the one for a given time. When the pin has none, the pull is answered with
 * a stamped repeat of a remembered picture, which is either the last one delivered or a plain
 * fallback made by ResetLastFrame. The mutex guards the GPU, its copy handle and the remembered
 * picture. Changing the GPU or the coloured-frame switch rebuilds the fallback, and that has to
 * happen with the mutex free.
 */
#include "engine/processing/KTAVVideoMixer.h"

#include "engine/buffers/KTAVGPUInterface.h"
#include "engine/buffers/KTAVVideoBuffer.h"
#include "engine/buffers/KTAVVideoFormat.h"
#include "engine/core/KTAVConstantsProperties.h"
#include "engine/core/KVCMapBuilder.h"
#include "engine/manager/KTAVManager.h"
#include "engine/manager/KTAVManagerPlatformHooks.h"
#include "engine/processing/KTAVPipelineGPUFollower.h"
#include "engine/units/KTAVDeinitAtDestruction.h"
#include "engine/units/KTAVUnitOutputPin.h"
#include "portable-core/base/KTAVAssertionFailed.h"
#include "portable-core/threads/CNoxThreadMutexLocker.h"

namespace {

constexpr int kInputPins = 3;

} // namespace

KTAVVideoMixer::KTAVVideoMixer(const KTAVFilterCreationDescriptor& descriptor)
    : KTAVFilter("KTAVVideoMixer", KTAVVideoMixer::GetPropertyList(), descriptor, kInputPins, 1)
{
}

KTAVVideoMixer::~KTAVVideoMixer()
{
    KTAVDeinitAtDestruction(*this, [this] { KTAVVideoMixer::Deinit(); });
}

const KVCMap* KTAVVideoMixer::GetPropertyList()
{
    static const KVCMap* map =
        KVCMapBuilder<KTAVVideoMixer>(KTAVFilter::GetPropertyList())
            .Bool(kKTAVPropDbgShowColoredFrameForFailure, KVCPropertyAccessReadWrite,
                  &KTAVVideoMixer::SetShowColoredFrame, &KTAVVideoMixer::GetShowColoredFrame)
            .Int(kKTAVPropGPUID, KVCPropertyAccessReadWrite, &KTAVVideoMixer::SetGPUID, &KTAVVideoMixer::GetGPUID)
            .Build();
    return map;
}

KTAVResult KTAVVideoMixer::Init()
{
    // Passthrough input writes straight to the output pin, where pictures wait until they are
    // pulled. No GPU is chosen here; without a written ID, the first PullVideoFrame asks the
    // pipeline.
    KTAVResult result = InitFilter(KTAVPinQueueModePassthrough, KTAVPinQueueModePull);
    if (result.Succeeded()) {
        {
            CNoxThreadMutexLocker locker(mMutex);
            mLastFrame.reset();
        }
        ResetLastFrame();
    }
    if (result.Succeeded())
        StoreUnitState(KTAVUnitStatePaused);
    else
        Deinit();
    return result;
}

void KTAVVideoMixer::Deinit()
{
    StoreUnitState(KTAVUnitStateUninitialized);
    {
        CNoxThreadMutexLocker locker(mMutex);
        // The handle goes back while the GPU object is still held, then both are cleared along
        // with the remembered picture, so a later pull has nothing to repeat.
        if (mGPU)
            mGPU->ReleaseCopyResources(mCopyResourcesHandle);
        mCopyResourcesHandle = -1;
        mGPU.reset();
        mLastFrame.reset();
    }
    KTAVFilter::Deinit();
}

void KTAVVideoMixer::ResetLastFrame()
{
    // Outside a canvas the default-constructed format is used. The picture is made before the
    // mixer's mutex is taken.
    KTAVVideoFormat format;
    if (const auto canvas = KTAVManager::GetInstance()->GetCanvasVideoFormat(GetSelf()))
        format = *canvas;
    const bool colored = mShowColoredFrame.load();
    std::shared_ptr<KTAVVideoBuffer> frame = KTAVVideoBuffer::GetVideoBuffer_RAM(GetFriendlyName(), format, 0, !colored);
    if (frame && colored)
        frame->FillWithCyan();

    CNoxThreadMutexLocker locker(mMutex);
    // Replaces the remembered picture even when no new one could be made; pulls then have no
    // fallback until a fresh picture arrives.
    mLastFrame = frame;
    if (!mLastFrame || !mGPU)
        return;
    KTAVMediaBufferPtr onGPU;
    const auto type = static_cast<KTAVBufferGPUConfig::GPUBufferType>(GetDefaultGPUBufferType());
    // A failed copy leaves the RAM picture in place.
    if (mLastFrame->CopyToGPU(mCopyResourcesHandle, static_cast<uint64_t>(mGPU->GetID()), type, &onGPU).Succeeded()) {
        if (auto video = std::dynamic_pointer_cast<KTAVVideoBuffer>(onGPU))
            mLastFrame = std::move(video);
    }
}

KTAVResult KTAVVideoMixer::InputMediaBufferReceived(std::shared_ptr<KTAVUnitInputPin>, int pinIndex,
                                                    KTAVMediaBufferPtr buffer)
{
    if (!IsInitialized())
        return KTAVResult::ErrNotInitialized;
    if (GetUnitState() != KTAVUnitStateRunning)
        return KTAVResult::ErrInvalidState;
    // Only the first input reaches the canvas.
    if (pinIndex != 0)
        return KTAVResult::ErrNotImplemented;
    return WriteBufferToOutputPin(0, std::move(buffer));
}

// Delivers nothing itself: it only discards what the output pin holds from before `time`, ahead of
// a pull.
KTAVResult KTAVVideoMixer::RequestVideoFrame(const KTAVTimestamp& time, int pinIndex)
{
    if (!IsInitialized())
        return KTAVResult::ErrNotInitialized;
    if (GetUnitState() != KTAVUnitStateRunning)
        return KTAVResult::ErrInvalidState;
    const std::shared_ptr<KTAVUnitOutputPin> pin = GetOutputPin(pinIndex);
    if (!pin) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    return pin->DropBuffersBefore(time);
}

KTAVResult KTAVVideoMixer::PullVideoFrame(const KTAVTimestamp& time, std::shared_ptr<KTAVVideoBuffer>* buffer,
                                          int pinIndex)
{
    if (!IsInitialized())
        return KTAVResult::ErrNotInitialized;
    if (GetUnitState() != KTAVUnitStateRunning)
        return KTAVResult::ErrInvalidState;
    const std::shared_ptr<KTAVUnitOutputPin> pin = GetOutputPin(pinIndex);
    if (!pin || buffer == nullptr) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    // Done on each pull while no GPU ID is written, and before the mutex is taken, since a GPU
    // change ends in ResetLastFrame.
    if (mConfiguredGPUID.load() == -1)
        UpdateGPUFromPipeline();

    std::shared_ptr<KTAVVideoBuffer> picture;
    KTAVResult result = pin->PullVideoBuffer(time, &picture);
    CNoxThreadMutexLocker locker(mMutex);
    if (result.Succeeded() && picture) {
        // With the coloured frame on, fresh pictures are not remembered, so each gap shows the
        // coloured picture instead of a repeat.
        if (!mShowColoredFrame.load()) {
            picture->SetRepeated(false);
            mLastFrame = picture;
        }
        *buffer = std::move(picture);
        return result;
    }
    // With nothing to repeat, the caller gets the pin's own result and `*buffer` is left
    // untouched.
    if (!mLastFrame)
        return result;
    // A new object over the same picture: holders of earlier pulls keep
    // their own stamp and flag.
    std::shared_ptr<KTAVVideoBuffer> repeat = KTAVVideoBuffer::ShareStorage(mLastFrame);
    if (!repeat)
        return result;
    repeat->SetTimestamp(time);
    repeat->SetRepeated(true);
    *buffer = std::move(repeat);
    // Tells the caller this is a repeat. If a pull at 40 ms finds a picture and one at 80 ms finds
    // none, the second returns the same picture stamped 80 ms, flagged as repeated, with this
    // code.
    result.SetCode(KTAVResult::OkNoDataChanged);
    return result;
}

KTAVResult KTAVVideoMixer::RequestAudioFrame(const KTAVTimestamp&, const KTAVDuration&, int)
{
    // The mixer has no audio; this and the two pulls below answer so in any state and leave the
    // output pointer alone.
    return KTAVResult::ErrNoData;
}

KTAVResult KTAVVideoMixer::PullAudioBuffer(const KTAVTimestamp&, std::shared_ptr<KTAVAudioBuffer>*,
                                           const KTAVDuration&, int)
{
    return KTAVResult::ErrNoData;
}

KTAVResult KTAVVideoMixer::PullAudioFrame(const KTAVTimestamp&, std::shared_ptr<KTAVAudioBuffer>*, int64_t, int)
{
    return KTAVResult::ErrNoData;
}

KTAVResult KTAVVideoMixer::ScaleVideoBuffer(std::shared_ptr<KTAVVideoBuffer>*, const KTCRect&,
                                            const KTAVVideoFormat&)
{
    return KTAVResult::ErrNotImplemented;
}

KTAVResult KTAVVideoMixer::ConvertToNV12(std::shared_ptr<KTAVVideoBuffer>*)
{
    // Unlike ScaleVideoBuffer, a call here also raises an assertion.
    KTAVAssertionFailed();
    return KTAVResult::ErrNotImplemented;
}

KTAVResult KTAVVideoMixer::SetGPU(int64_t gpuID)
{
    KTAVResult result(KTAVResult::Ok);
    {
        CNoxThreadMutexLocker locker(mMutex);
        std::shared_ptr<KTAVGPUInterface> gpu;
        result = KTAVPipelineGPUFollower::FindNextGPU(gpuID, mGPU, &gpu);
        // Empty for a failed lookup and for the GPU already in use; both keep the handle and the
        // remembered picture.
        if (!gpu)
            return result;
        if (mGPU)
            mGPU->ReleaseCopyResources(mCopyResourcesHandle);
        mCopyResourcesHandle = -1;
        mGPU = std::move(gpu);
        // A failure here is returned, but the new GPU stays and the fallback is still rebuilt
        // below.
        result = mGPU->AllocateCopyResources(&mCopyResourcesHandle);
        if (!result.Succeeded())
            mCopyResourcesHandle = -1;
    }
    // Outside the mixer's lock: the canvas format is read under the
    // pipeline's, which the pipeline holds while it makes and ends the
    // processor that makes this mixer.
    ResetLastFrame();
    return result;
}

KTAVResult KTAVVideoMixer::UpdateGPUFromPipeline()
{
    return KTAVPipelineGPUFollower::Update(GetSelf(), mMutex, mGPU, [this](int64_t gpuID) { return SetGPU(gpuID); });
}

void KTAVVideoMixer::SetShowColoredFrame(bool show)
{
    // Stored first, because ResetLastFrame reads it to choose the picture.
    mShowColoredFrame.store(show);
    ResetLastFrame();
}

bool KTAVVideoMixer::GetShowColoredFrame() const
{
    return mShowColoredFrame.load();
}

void KTAVVideoMixer::SetGPUID(int64_t gpuID)
{
    // Recorded even when the lookup fails, which stops the pipeline from being followed; writing
    // -1 starts it again.
    mConfiguredGPUID.store(gpuID);
    SetGPU(gpuID);
}

int64_t KTAVVideoMixer::GetGPUID() const
{
    CNoxThreadMutexLocker locker(mMutex);
    return mGPU ? mGPU->GetID() : -1;
}
