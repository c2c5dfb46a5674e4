// How a video encoder meets a requested configuration: the check against
// its capabilities, the comparison with what a codec opened with, the
// capability flags of the encoder list, the GPU of a GPU-vendor encoder and
// the pipelines' configuration of an encoder.

#include "engine/codecs/KTAVVideoEncoder.h"

#include "engine/core/KTAVConstantsProperties.h"
#include "engine/manager/KTAVGPUVendorEncoderTypes.h"
#include "engine/units/KTAVPlatformHooks.h"
#include "engine/units/KTAVUnitOutputPin.h"
#include "portable-core/base/KTAVAssertionFailed.h"

#include <vector>

namespace {

// The system's GPUs, listed once on first use.
const std::vector<KTAVGPUInfo>& GPUList()
{
    // Filled once and kept until the process ends, so a GPU attached later is not found and the
    // reference handed out stays valid.
    static const std::vector<KTAVGPUInfo> list = GetGPUListPlatformSpecific();
    return list;
}

// The frame rate to the nearest ten frames per second.
int64_t RoundToTens(double rate)
{
    // 29.97 gives 3.497, cut to 3, so 30; 59.94 gives 60 and 24 gives 20.
    return static_cast<int64_t>(rate / 10.0 + 0.5) * 10;
}

int32_t ReceiverCount(const KTAVUnitPtr& unit)
{
    const auto pin = unit->GetOutputPin(0);
    return pin ? pin->GetReceiverCount() : 0;
}

} // namespace

KTAVResult KTAVVideoEncoder::CheckConfiguration(const KTAVVideoEncoderConfiguration& requested,
                                                KTAVVideoEncoderConfiguration& out, int64_t& grantedFields)
{
    KTAVResult result = KTAVResult::Ok;
    // Starting from the request means that fields no check below touches come back as asked, also
    // on ErrEncoder.
    out = requested;
    const int32_t compression = requested.mCompression;
    if (compression == 0 || compression == 3)
        KTAVAssertionFailed();
    // For a GPU-vendor type this call also looks up the GPU and stores its ID and name in the
    // encoder.
    if (!SupportsCodec(compression)) {
        grantedFields = 0;
        return KTAVResult::ErrEncoder;
    }

    // The large sizes: the lower rate when only that is served, else 1080 lines.
    const auto checkLargeSize = [&](bool at60, bool at30) {
        // A 3840x2160 request at 60 fps on an encoder serving only the 30 fps rate comes back as
        // 30 fps with bit 0x010 cleared. With neither rate served it comes back as 1920x1080 with
        // bit 0x001 cleared.
        if (!at60) {
            if (at30) {
                out.mFramerateFps = 30.0;
                if (requested.mFramerateFps > 30.0)
                    grantedFields &= ~kGrantedFramerate;
            } else {
                out.mWidth = 1920;
                out.mHeight = 1080;
                grantedFields &= ~kGrantedSize;
            }
        }
        result = KTAVResult::OkButIncomplete;
    };
    if (requested.mWidth == 2560 && requested.mHeight == 1440)
        checkLargeSize(Supports1440p60(compression), Supports1440p30(compression));
    else if (requested.mHeight >= 2160)
        checkLargeSize(Supports2160p60(compression), Supports2160p30(compression));

    // The fall back to H.264 clears no bit of the mask, so a caller sees it only in
    // out.mCompression.
    if (compression == 2 && !SupportsHEVC())
        out.mCompression = 1;
    if (!SupportsH264())
        KTAVAssertionFailed();
    if (requested.mGOPStructure == 2 && !SupportsBFrames(compression)) {
        out.mGOPStructure = 1;
        grantedFields &= ~kGrantedGOPStructure;
        result = KTAVResult::OkButIncomplete;
    }
    return result;
}

void KTAVVideoEncoder::ReportConfigurationDifferences(const KTAVVideoEncoderConfiguration& requested,
                                                      KTAVVideoEncoderConfiguration& actual, int64_t& grantedFields)
{
    // Where the codec opened with enough, the requested value is written over the actual one, so
    // small deviations do not show as differences later.
    if (requested.mHeight > actual.mHeight) {
        grantedFields &= ~kGrantedSize;
    } else {
        actual.mWidth = requested.mWidth;
        actual.mHeight = requested.mHeight;
    }
    // Compared in units of 1024 with a slack of 10: for a request of 5000000 (4882) an actual
    // 4990000 (4873) passes, while 4980000 (4863) clears the bit.
    if (requested.mBitrateBps / 1024 > actual.mBitrateBps / 1024 + 10)
        grantedFields &= ~kGrantedBitrate;
    else
        actual.mBitrateBps = requested.mBitrateBps;
    if (requested.mCBR != actual.mCBR)
        grantedFields &= ~kGrantedCBR;
    if (RoundToTens(requested.mFramerateFps) > RoundToTens(actual.mFramerateFps))
        grantedFields &= ~kGrantedFramerate;
    else
        actual.mFramerateFps = requested.mFramerateFps;
    if (requested.mLevel > actual.mLevel)
        grantedFields &= ~kGrantedLevel;
    if (requested.mProfile != actual.mProfile)
        grantedFields &= ~kGrantedProfile;
}

KTAVResult KTAVVideoEncoder::FindGPUForEncoderType()
{
    const int32_t vendor = GPUVendorForEncoderType(mEncoderType);
    for (const KTAVGPUInfo& gpu : GPUList()) {
        if (gpu.kind != vendor)
            continue;
        // The name and the registry ID are plain members and need the lock; the first GPU of the
        // vendor wins.
        std::lock_guard<std::mutex> lock(mGPUMutex);
        mGPUID.store(gpu.gpuID);
        mGPUName = gpu.name;
        mGPUVendor.store(gpu.kind);
        mGPURegistryID = gpu.registryID;
        return KTAVResult::Ok;
    }
    return KTAVResult::ErrNotFound;
}

bool KTAVVideoEncoder::SupportsCodec(int32_t codec)
{
    // Types without a GPU vendor pass here, before the GPU lookup and the test for disabled
    // codecs.
    if (GPUVendorForEncoderType(mEncoderType) == 0)
        return true;
    if (!FindGPUForEncoderType().Succeeded())
        return false;
    // -1 is the mark for no GPU, so a listed GPU carrying that ID cannot be used.
    if (mGPUID.load() == -1) {
        KTAVAssertionFailed();
        return false;
    }
    return !IsCodecDisabled(codec);
}

int64_t KTAVVideoEncoder::GetCapabilityFlags(int32_t codec)
{
    if (codec == 0 || codec == 3)
        KTAVAssertionFailed();
    if (!SupportsCodec(codec))
        return 0;
    // These two bits go with every supported codec, so a result of 0 means that the codec is not
    // supported.
    int64_t flags = 0x10 | 0x20;
    if (Supports1440p30(codec))
        flags |= 0x100;
    if (Supports1440p60(codec))
        flags |= 0x200;
    if (Supports2160p30(codec))
        flags |= 0x1000;
    if (Supports2160p60(codec))
        flags |= 0x2000;
    if (SupportsH264())
        flags |= 0x10000000;
    if (SupportsHEVC())
        flags |= 0x20000000;
    return flags;
}

KTAVResult ApplyVideoEncoderConfiguration(const KTAVUnitPtr& unit, const KTAVVideoEncoderConfiguration& requested,
                                          const KTAVVideoFrameRateFps100& sourceFrameRate)
{
    auto* encoder = dynamic_cast<KTAVVideoEncoder*>(unit.get());
    if (encoder == nullptr) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    KTAVVideoEncoderConfiguration configuration = requested;
    KTAVVideoEncoderConfiguration checked;
    int64_t grantedFields = 0;
    // With any other result the request is applied unchanged. The mask is not read here.
    if (encoder->CheckConfiguration(configuration, checked, grantedFields).GetCode() > 0)
        configuration = checked;

    // Setting a property can re-initialise the encoder, so the count is compared after each one to
    // see that the output pin kept its receivers.
    const int32_t receivers = ReceiverCount(unit);
    encoder->SetJsonProperty(kKTAVPropVideoEncoderConfiguration, configuration.ToJSON());
    if (ReceiverCount(unit) != receivers)
        KTAVAssertionFailed();
    const int64_t target = static_cast<int64_t>(configuration.mFramerateFps + 0.5);
    const int64_t source = static_cast<int64_t>(sourceFrameRate.GetRate() + 0.5);
    // A 29.97 target rounds to 30 and a 59.94 source to 60: 60 <= 60 turns skipping on. A 50 fps
    // source gives 60 <= 50 and leaves it off.
    encoder->SetBoolProperty(kKTAVPropSkipFramesEncoder, 2 * target <= source);
    if (ReceiverCount(unit) != receivers)
        KTAVAssertionFailed();
    return KTAVResult::Ok;
}
