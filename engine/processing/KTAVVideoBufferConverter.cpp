/*
 * Moves video frames between RAM and GPUs on their way from the input pin to the output pin. Each
 * frame is sent down one of two paths, to RAM or to the converter's GPU, and the GPU path may
 * download, tag with a colour value, upload and tone-map in that order. Both paths use
 * copy-resource handles that belong to one GPU object each, so a handle is given back before its
 * GPU is let go. One mutex covers GPUs, handles and settings, while the two switches that choose
 * the path are atomic and can be read without it.
 */
#include "engine/processing/KTAVVideoBufferConverter.h"

#include "engine/buffers/KTAVGPUInterface.h"
#include "engine/buffers/KTAVGPUManager.h"
#include "engine/buffers/KTAVVideoBuffer.h"
#include "engine/buffers/KTAVVideoFormat.h"
#include "engine/core/KTAVConstantsProperties.h"
#include "engine/core/KVCMapBuilder.h"
#include "engine/manager/KTAVManagerPlatformHooks.h"
#include "engine/processing/KTAVPipelineGPUFollower.h"
#include "engine/queues/KTAVQueueInterface.h"
#include "engine/units/KTAVDeinitAtDestruction.h"
#include "engine/units/KTAVUnitInputPin.h"
#include "portable-core/base/KTAVAssertionFailed.h"
#include "portable-core/threads/CNoxThreadMutexLocker.h"

namespace {

constexpr int kInputQueueLimit = 5;
// Defaults for frames that carry no colour value of their own; ConvertToGPU chooses between them.
constexpr int32_t kColorValueBT709 = 709;
constexpr int32_t kColorValueBT2020 = 2020;

// The tone-mapping settings are written and read under the converter's mutex,
// which a running conversion holds.
template <typename T>
void StoreLocked(CNoxThreadMutex& mutex, T& field, T value)
{
    CNoxThreadMutexLocker locker(mutex);
    field = value;
}

template <typename T>
T LoadLocked(CNoxThreadMutex& mutex, const T& field)
{
    // The return value is copied before the locker is destroyed, so the read is complete while the
    // mutex is still held.
    CNoxThreadMutexLocker locker(mutex);
    return field;
}

} // namespace

KTAVVideoBufferConverter::KTAVVideoBufferConverter(const KTAVFilterCreationDescriptor& descriptor)
    : KTAVFilter("KTAVVideoBufferConverter", KTAVVideoBufferConverter::GetPropertyList(), descriptor, 1, 1)
{
}

KTAVVideoBufferConverter::~KTAVVideoBufferConverter()
{
    // The qualified call runs this class's own Deinit, without virtual dispatch, while its members
    // still exist.
    KTAVDeinitAtDestruction(*this, [this] { KTAVVideoBufferConverter::Deinit(); });
}

const KVCMap* KTAVVideoBufferConverter::GetPropertyList()
{
    using C = KTAVVideoBufferConverter;
    // Built once, on the first call, on top of the base filter's list, and shared by all
    // converters. The GPU name has no setter, since it follows from the GPU in use.
    static const KVCMap* map =
        KVCMapBuilder<C>(KTAVFilter::GetPropertyList())
            .String(kKTAVPropGPUName, KVCPropertyAccessReadOnly, nullptr, &C::GetGPUName)
            .Int(kKTAVPropGPUID, KVCPropertyAccessReadWrite, &C::SetGPUID, &C::GetGPUID)
            .Bool(kKTAVPropOutputGPUBuffers, KVCPropertyAccessReadWrite, &C::SetOutputGPUBuffers,
                  &C::GetOutputGPUBuffers)
            .Int(kKTAVPropVideoColorPrimaries, KVCPropertyAccessReadWrite, &C::SetVideoColorPrimaries,
                 &C::GetVideoColorPrimaries)
            .Double(kKTAVPropVideoBrightness, KVCPropertyAccessReadWrite, &C::SetVideoBrightness,
                    &C::GetVideoBrightness)
            .Double(kKTAVPropVideoSaturation, KVCPropertyAccessReadWrite, &C::SetVideoSaturation,
                    &C::GetVideoSaturation)
            .Bool(kKTAVPropHDRToSDREnable, KVCPropertyAccessReadWrite, &C::SetConvertHDRToSDR,
                  &C::GetConvertHDRToSDR)
            .Int(kKTAVPropHDRToSDRSourceOETF, KVCPropertyAccessReadWrite, &C::SetHDRToSDRSourceGamma,
                 &C::GetHDRToSDRSourceGamma)
            .Int(kKTAVPropHDRToSDRAlgorithm, KVCPropertyAccessReadWrite, &C::SetHDRToSDRAlgorithm,
                 &C::GetHDRToSDRAlgorithm)
            .Int(kKTAVPropHDRToSDRDisplayEOTF, KVCPropertyAccessReadWrite, &C::SetHDRToSDRDisplayGamma,
                 &C::GetHDRToSDRDisplayGamma)
            .Double(kKTAVPropHDRToneMappingLuminanceRatio, KVCPropertyAccessReadWrite,
                    &C::SetToneMappingLuminanceRatio, &C::GetToneMappingLuminanceRatio)
            .Double(kKTAVPropHDRToneMappingExposure, KVCPropertyAccessReadWrite, &C::SetToneMappingExposure,
                    &C::GetToneMappingExposure)
            .Build();
    return map;
}

// The base class goes first because the input pin's queue is needed for the limit. A missing queue
// is only asserted and does not fail the call. Paused is stored last, once the GPU step has
// succeeded; a failure at any step runs Deinit, which also copes with a GPU that was never set.
KTAVResult KTAVVideoBufferConverter::InitFilter(KTAVPinQueueMode inputMode, KTAVPinQueueMode outputMode)
{
    KTAVResult result = KTAVFilter::InitFilter(inputMode, outputMode);
    if (result.Succeeded()) {
        const auto pin = GetInputPin(0);
        const auto queue = pin ? pin->GetQueue() : nullptr;
        if (queue)
            queue->SetMaxBufferCount(kInputQueueLimit);
        else
            KTAVAssertionFailed();
    }
    if (result.Succeeded())
        result = UpdateGPUFromPipeline();
    if (result.Succeeded())
        StoreUnitState(KTAVUnitStatePaused);
    else
        Deinit();
    return result;
}

void KTAVVideoBufferConverter::Deinit()
{
    // The state changes first, so InputMediaBufferReceived turns new frames away before the
    // handles go. Taking the mutex then waits for a conversion already under way.
    StoreUnitState(KTAVUnitStateUninitialized);
    {
        CNoxThreadMutexLocker locker(mMutex);
        // Handles go back before the GPU pointers are reset, because ReleaseCopyResources needs
        // the GPU object to return them to.
        ReleaseCopyResources(mGPU, &mCopyResourcesHandle);
        ReleaseCopyResources(mGPU, &mToneMappingResourcesHandle);
        ReleaseCopyResources(mSourceGPU, &mSourceCopyResourcesHandle);
        mGPU.reset();
        mSourceGPU.reset();
    }
    KTAVFilter::Deinit();
}

void KTAVVideoBufferConverter::ReleaseCopyResources(const std::shared_ptr<KTAVGPUInterface>& gpu, int64_t* handle)
{
    // A negative handle stands for none, so releasing twice does nothing the second time.
    if (handle == nullptr || *handle < 0)
        return;
    if (gpu)
        gpu->ReleaseCopyResources(*handle);
    *handle = -1;
}

KTAVResult KTAVVideoBufferConverter::UpdateGPUFromPipeline()
{
    return KTAVPipelineGPUFollower::Update(GetSelf(), mMutex, mGPU, [this](int64_t gpuID) { return SetGPU(gpuID); });
}

KTAVResult KTAVVideoBufferConverter::SetGPU(int64_t gpuID)
{
    CNoxThreadMutexLocker locker(mMutex);
    std::shared_ptr<KTAVGPUInterface> gpu;
    KTAVResult result = KTAVPipelineGPUFollower::FindNextGPU(gpuID, mGPU, &gpu);
    // An empty `gpu` covers both a failed lookup and a GPU already in use; the result tells them
    // apart, and either way the current GPU and its handles stay.
    if (!gpu)
        return result;
    // The source GPU's handle belongs to that GPU and stays.
    ReleaseCopyResources(mGPU, &mCopyResourcesHandle);
    // Not allocated again here: ConvertToGPU gets a new tone-mapping handle from the new GPU when
    // it first needs one.
    ReleaseCopyResources(mGPU, &mToneMappingResourcesHandle);
    mGPU = std::move(gpu);
    // The new GPU is kept even when this fails. The caller then sees the failure, and the handle
    // stays -1.
    result = mGPU->AllocateCopyResources(&mCopyResourcesHandle);
    if (!result.Succeeded())
        mCopyResourcesHandle = -1;
    return result;
}

KTAVResult KTAVVideoBufferConverter::InputMediaBufferReceived(std::shared_ptr<KTAVUnitInputPin>, int,
                                                              KTAVMediaBufferPtr buffer)
{
    if (!IsInitialized())
        return KTAVResult::ErrNotInitialized;
    if (GetUnitState() != KTAVUnitStateRunning)
        return KTAVResult::ErrInvalidState;
    // The cast also gives null for a null buffer, so one test covers a missing buffer, one that is
    // not video and a frame without a format.
    const auto frame = std::dynamic_pointer_cast<KTAVVideoBuffer>(buffer);
    if (!frame || !frame->GetVideoFormat()) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    KTAVMediaBufferPtr output;
    // Tone mapping runs on the GPU, so HDR-to-SDR forces the GPU path even with "Output GPU
    // Buffers" off.
    const bool toGPU = mOutputGPUBuffers.load() || mConvertHDRToSDR.load();
    KTAVResult result = toGPU ? ConvertToGPU(frame, &output) : ConvertToRAM(frame, &output);
    if (!result.Succeeded())
        return result;
    // A conversion can succeed without giving a buffer; nothing empty is passed on to the output
    // pin.
    if (!output)
        return KTAVResult::ErrNullPointer;
    return WriteBufferToOutputPin(0, std::move(output));
}

KTAVResult KTAVVideoBufferConverter::ConvertToRAM(const std::shared_ptr<KTAVVideoBuffer>& frame,
                                                  KTAVMediaBufferPtr* output)
{
    // A frame already in RAM goes out as the same object, without a copy and without waiting for
    // the mutex.
    if (!frame->IsGPUBuffer()) {
        *output = frame;
        return KTAVResult::Ok;
    }
    CNoxThreadMutexLocker locker(mMutex);
    return frame->CopyToRAM(mCopyResourcesHandle, output);
}

KTAVResult KTAVVideoBufferConverter::ConvertToGPU(const std::shared_ptr<KTAVVideoBuffer>& frame,
                                                  KTAVMediaBufferPtr* output)
{
    // -1 means no GPU ID was written, so the pipeline is asked again for each frame and a change
    // of its GPU is picked up here. The result is ignored: on failure the frame is tried with the
    // GPU already held. This comes before the lock because the update takes the mutex itself.
    if (mConfiguredGPUID.load() == -1)
        UpdateGPUFromPipeline();
    CNoxThreadMutexLocker locker(mMutex);
    // Without any GPU there is nowhere to put the frame.
    if (!mGPU)
        return KTAVResult::ErrNullPointer;

    KTAVMediaBufferPtr gpuFrame;
    // From here on, `ramFrame` is what still has to be uploaded and `gpuFrame` is what is already
    // on mGPU. A RAM frame starts as the former, a frame on mGPU becomes the latter and skips the
    // upload, and a frame on another GPU is replaced by its download.
    std::shared_ptr<KTAVVideoBuffer> ramFrame = frame;
    KTAVResult result = KTAVResult::Ok;
    if (frame->IsGPUBuffer()) {
        uint64_t storageGPUID = 0;
        result = frame->GetGPUStorageID(&storageGPUID);
        if (!result.Succeeded())
            return result;
        if (static_cast<int64_t>(storageGPUID) == mGPU->GetID()) {
            gpuFrame = frame;
            ramFrame.reset();
        } else {
            if (mSourceCopyResourcesHandle < 0) {
                std::shared_ptr<KTAVGPUInterface> sourceGPU;
                result = KTAVGPUManager::GetInstance()->GetGPU(static_cast<int64_t>(storageGPUID), &sourceGPU);
                if (result.Succeeded() && sourceGPU) {
                    // A handle of an earlier source GPU goes back to it.
                    ReleaseCopyResources(mSourceGPU, &mSourceCopyResourcesHandle);
                    mSourceGPU = std::move(sourceGPU);
                    if (!mSourceGPU->AllocateCopyResources(&mSourceCopyResourcesHandle).Succeeded())
                        mSourceCopyResourcesHandle = -1;
                }
            }
            KTAVMediaBufferPtr downloaded;
            // A failed lookup or allocation above does not end the conversion: the download is
            // still tried, with a negative handle, and its result decides.
            result = frame->CopyToRAM(mSourceCopyResourcesHandle, &downloaded);
            // No download, nothing to upload: the frame is refused.
            if (!result.Succeeded())
                return result;
            ramFrame = std::dynamic_pointer_cast<KTAVVideoBuffer>(downloaded);
            if (!ramFrame)
                return KTAVResult::ErrNullPointer;
        }
    }

    if (ramFrame) {
        // The colour goes on the RAM frame about to be uploaded; for a frame
        // that arrived in RAM its holders see it too.
        if (const KTAVVideoFormatPtr format = ramFrame->GetVideoFormat()) {
            // The written setting wins, then the frame's own value, then a default. With the
            // setting at 0 and HDR-to-SDR on, a frame with 0 becomes 2020, while one that says 709
            // keeps it. Frames already on mGPU do not come through here and keep their value.
            if (mVideoColorPrimaries != 0)
                format->mColorValue = mVideoColorPrimaries;
            else if (format->mColorValue == 0)
                format->mColorValue = mConvertHDRToSDR.load() ? kColorValueBT2020 : kColorValueBT709;
        }
        const auto type = static_cast<KTAVBufferGPUConfig::GPUBufferType>(GetDefaultGPUBufferType());
        result = ramFrame->CopyToGPU(mCopyResourcesHandle, static_cast<uint64_t>(mGPU->GetID()), type, &gpuFrame);
        if (!result.Succeeded())
            return result;
    }

    // SetConvertHDRToSDR changes this flag under the mutex held here, so it cannot change between
    // this test and the use of the tone-mapping handle.
    if (!mConvertHDRToSDR.load()) {
        *output = std::move(gpuFrame);
        return result;
    }
    // Allocated on first use and kept for later frames until the setting goes off, the GPU changes
    // or Deinit runs. After a failed allocation the conversion is still tried with -1, and the
    // next frame tries to allocate again.
    if (mToneMappingResourcesHandle < 0) {
        if (!mGPU->AllocateCopyResources(&mToneMappingResourcesHandle).Succeeded())
            mToneMappingResourcesHandle = -1;
    }
    // Also catches an upload that reported success but gave no video buffer.
    const auto source = std::dynamic_pointer_cast<KTAVVideoBuffer>(gpuFrame);
    if (!source)
        return KTAVResult::ErrNullPointer;
    return source->CopyToGPUConverted(mToneMappingResourcesHandle, output, &mToneMapping);
}

std::string KTAVVideoBufferConverter::GetGPUName() const
{
    CNoxThreadMutexLocker locker(mMutex);
    return mGPU ? mGPU->GetName() : std::string();
}

void KTAVVideoBufferConverter::SetGPUID(int64_t gpuID)
{
    // Compared with the last written ID, not with the GPU in use: writing the same ID twice looks
    // it up once. Writing -1 makes ConvertToGPU follow the pipeline again.
    if (mConfiguredGPUID.exchange(gpuID) == gpuID)
        return;
    SetGPU(gpuID);
}

// Reports the GPU in use, or -1 without one, so it can differ from the ID last written, for
// example when that ID was not found.
int64_t KTAVVideoBufferConverter::GetGPUID() const
{
    CNoxThreadMutexLocker locker(mMutex);
    return mGPU ? mGPU->GetID() : -1;
}

void KTAVVideoBufferConverter::SetOutputGPUBuffers(bool output)
{
    // Takes no mutex, so it does not wait for a running conversion; it counts from the next frame
    // that arrives.
    mOutputGPUBuffers.store(output);
}

bool KTAVVideoBufferConverter::GetOutputGPUBuffers() const
{
    return mOutputGPUBuffers.load();
}

void KTAVVideoBufferConverter::SetVideoColorPrimaries(int64_t colorValue)
{
    CNoxThreadMutexLocker locker(mMutex);
    // Narrowed to 32 bits; 0 leaves each frame its own colour value.
    mVideoColorPrimaries = static_cast<int32_t>(colorValue);
}

int64_t KTAVVideoBufferConverter::GetVideoColorPrimaries() const
{
    CNoxThreadMutexLocker locker(mMutex);
    return mVideoColorPrimaries;
}

void KTAVVideoBufferConverter::SetVideoBrightness(double brightness)
{
    CNoxThreadMutexLocker locker(mMutex);
    mVideoBrightness = brightness;
}

double KTAVVideoBufferConverter::GetVideoBrightness() const
{
    CNoxThreadMutexLocker locker(mMutex);
    return mVideoBrightness;
}

void KTAVVideoBufferConverter::SetVideoSaturation(double saturation)
{
    CNoxThreadMutexLocker locker(mMutex);
    mVideoSaturation = saturation;
}

double KTAVVideoBufferConverter::GetVideoSaturation() const
{
    CNoxThreadMutexLocker locker(mMutex);
    return mVideoSaturation;
}

void KTAVVideoBufferConverter::SetConvertHDRToSDR(bool convert)
{
    // Writing the current value returns without the mutex. Switching on allocates nothing here;
    // the first frame converted does that.
    if (mConvertHDRToSDR.load() == convert)
        return;
    CNoxThreadMutexLocker locker(mMutex);
    mConvertHDRToSDR.store(convert);
    // No handle goes while a conversion uses it: that holds the mutex.
    if (!convert)
        ReleaseCopyResources(mGPU, &mToneMappingResourcesHandle);
}

bool KTAVVideoBufferConverter::GetConvertHDRToSDR() const
{
    return mConvertHDRToSDR.load();
}

void KTAVVideoBufferConverter::SetHDRToSDRSourceGamma(int64_t code)
{
    // The codes and factors below are stored as given and reach the next conversion, which passes
    // the whole set to the GPU copy.
    StoreLocked(mMutex, mToneMapping.sourceGamma, code);
}

int64_t KTAVVideoBufferConverter::GetHDRToSDRSourceGamma() const
{
    return LoadLocked(mMutex, mToneMapping.sourceGamma);
}

void KTAVVideoBufferConverter::SetHDRToSDRAlgorithm(int64_t code)
{
    StoreLocked(mMutex, mToneMapping.algorithm, code);
}

int64_t KTAVVideoBufferConverter::GetHDRToSDRAlgorithm() const
{
    return LoadLocked(mMutex, mToneMapping.algorithm);
}

void KTAVVideoBufferConverter::SetHDRToSDRDisplayGamma(int64_t code)
{
    StoreLocked(mMutex, mToneMapping.displayGamma, code);
}

int64_t KTAVVideoBufferConverter::GetHDRToSDRDisplayGamma() const
{
    return LoadLocked(mMutex, mToneMapping.displayGamma);
}

void KTAVVideoBufferConverter::SetToneMappingLuminanceRatio(double ratio)
{
    StoreLocked(mMutex, mToneMapping.luminanceRatio, ratio);
}

double KTAVVideoBufferConverter::GetToneMappingLuminanceRatio() const
{
    return LoadLocked(mMutex, mToneMapping.luminanceRatio);
}

void KTAVVideoBufferConverter::SetToneMappingExposure(double exposure)
{
    StoreLocked(mMutex, mToneMapping.exposure, exposure);
}

double KTAVVideoBufferConverter::GetToneMappingExposure() const
{
    return LoadLocked(mMutex, mToneMapping.exposure);
}
