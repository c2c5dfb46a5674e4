/*
 * Decides which video encoder a pipeline uses and finds the encoders that belong to a recording.
 * The choice starts from the engine settings, gives way to a capture device's own encoder, is
 * checked against the available encoders and GPUs, and is written back to the manager's settings,
 * where AddVideoEncoder picks it up. The lookups read the pipeline's encoder state without taking
 * a lock.
 */
#include "engine/pipelines/KTAVPipelineEncoderSelection.h"

#include "engine/buffers/KTAVGPUInterface.h"
#include "engine/buffers/KTAVGPUManager.h"
#include "engine/core/KTAVMakerVendorIDs.h"
#include "engine/manager/KTAVGPUVendorEncoderTypes.h"
#include "engine/manager/KTAVManager.h"
#include "engine/pipelines/KTAVPipeline.h"

#include <algorithm>
#include <cstdint>

namespace {

// KTAVPipelineConfiguration.cpp keeps the same source type and product list, and
// ApplyConfiguration uses them to force the same encoder. A further device has to be entered in
// both places, or the two would disagree about it.
constexpr int32_t kDirectShowSourceType = 9;
// The maker's capture devices that carry an encoder of their own.
constexpr int32_t kDeviceEncoderProductIDs[] = {104, 117};
constexpr int32_t kDeviceEncoderType = static_cast<int32_t>(KTAVVideoEncoderType::LumicapOspreySPlus);
constexpr int32_t kAACEncoderFilterType = 7;

bool HasOwnEncoder(const KTAVSourceDescriptor& source)
{
    if (source.mSourceType != kDirectShowSourceType)
        return false;
    return std::any_of(std::begin(kDeviceEncoderProductIDs), std::end(kDeviceEncoderProductIDs),
                       [&source](int32_t product) { return source.HasUSBID(kKTAVMakerUSBVendorID, product); });
}

} // namespace

KTAVResult SelectVideoEncoder(const std::shared_ptr<KTAVPipeline>& pipeline)
{
    if (!pipeline)
        return KTAVResult::ErrNullPointer;
    KTAVManager* manager = KTAVManager::GetInstance();
    KTAVEngineSettings settings = manager->GetEngineSettings();

    KTAVVideoEncoderSelector selector = settings.videoEncoder;
    // The device's encoder overrides the type in the settings, but it still passes through the
    // check below and is replaced if it is not among the available encoders.
    if (HasOwnEncoder(manager->GetMainSourceDescriptor(pipeline->GetObjectID()))) {
        selector.mEncoderType = kDeviceEncoderType;
        selector.mAutomatic = false;
        selector.mGPUID = UINT64_MAX;
    }

    std::shared_ptr<KTAVGPUInterface> gpu;
    pipeline->GetGPU(&gpu);
    // A pipeline without a GPU ends here with ErrNullPointer, before the settings are written, so
    // the earlier choice stays in force.
    const KTAVResult resolved = ResolveVideoEncoderSelection(selector, gpu);
    if (!resolved.Succeeded())
        return resolved;
    settings.videoEncoder.mEncoderType = selector.mEncoderType;
    settings.videoEncoder.mAutomatic = selector.mAutomatic;
    settings.videoEncoder.mGPUID = selector.mGPUID;
    return manager->SetEngineSettings(settings, true, true);
}

KTAVResult ResolveVideoEncoderSelection(KTAVVideoEncoderSelector& selector,
                                        const std::shared_ptr<KTAVGPUInterface>& gpu)
{
    if (!gpu)
        return KTAVResult::ErrNullPointer;
    const std::vector<KTAVVideoEncoderDescriptor> encoders = KTAVManager::GetInstance()->GetAvailableVideoEncoders();

    int32_t type = selector.mEncoderType;
    bool automatic = selector.mAutomatic;
    uint64_t gpuID = selector.mGPUID;
    // A type that is not on offer is turned into 0, which the test below treats as no choice.
    if (std::none_of(encoders.begin(), encoders.end(),
                     [type](const KTAVVideoEncoderDescriptor& encoder) { return encoder.mEncoderType == type; }))
        type = 0;

    // Being listed is not enough for a type tied to a GPU vendor: a GPU of that vendor must also
    // be present. Any other listed type stands unless it is 0.
    const bool stands = IsGPUVendorEncoderType(type)
                            ? KTAVGPUManager::GetInstance()->HasGPUOfKind(GPUVendorForEncoderType(type))
                            : type != 0;
    if (!stands) {
        if (!encoders.empty()) {
            type = encoders.front().mEncoderType;
            gpuID = static_cast<uint64_t>(encoders.front().mGPUID);
            automatic = true;
        }
        // Second fallback, for when the list is empty or its first entry has type 0: the encoder
        // type then follows from the vendor of the pipeline's own GPU. This also overwrites the
        // type and GPU ID just taken from such a first entry.
        if (encoders.empty() || encoders.front().mEncoderType == 0) {
            gpuID = static_cast<uint64_t>(gpu->GetID());
            type = EncoderTypeForGPUVendor(gpu->GetKind());
        }
    }
    selector.mEncoderType = type;
    selector.mAutomatic = automatic;
    selector.mGPUID = gpuID;
    return KTAVResult::OkNoDataChanged;
}

KTAVVideoEncoderConfiguration GetActiveVideoEncoderConfiguration(const std::shared_ptr<KTAVPipeline>& pipeline)
{
    if (!pipeline)
        return KTAVVideoEncoderConfiguration();
    return pipeline->GetEncoderState().mActiveConfiguration;
}

// True if at least one of the two was found, so a caller that needs both has to look at each
// pointer. Either output may be null if it is not wanted, and an output whose encoder was not
// found keeps its previous value.
bool FindRecordingEncoders(const std::shared_ptr<KTAVPipeline>& pipeline, const std::string& recordingID,
                           KTAVUnitPtr* videoEncoder, KTAVUnitPtr* aacEncoder)
{
    if (!pipeline)
        return false;
    KTAVManager* manager = KTAVManager::GetInstance();
    const KTAVUnitPtr owner = pipeline;

    KTAVUnitPtr video;
    const bool foundVideo =
        manager->FindVideoEncoder(pipeline->GetEncoderState().mActiveEncoderType, video, owner, recordingID)
            .Succeeded()
        && video;
    if (foundVideo && videoEncoder)
        *videoEncoder = video;

    KTAVUnitPtr aac;
    const bool foundAAC = manager->FindFilter(kAACEncoderFilterType, aac, owner, recordingID).Succeeded() && aac;
    if (foundAAC && aacEncoder)
        *aacEncoder = aac;
    return foundVideo || foundAAC;
}
