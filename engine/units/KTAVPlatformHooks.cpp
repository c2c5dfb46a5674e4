/*
 * Connects the engine's factories to this platform. Sources, sinks, decoders and encoders are
 * looked up in the Platform tier of the unit type registry, while GPU objects come straight from
 * KTAVGPUMetal. The decoder choice returns only a type number and makes no unit. Nothing is kept
 * here between calls.
 */
#include "engine/units/KTAVPlatformHooks.h"

#include "engine/buffers/KTAVFourCC.h"
#include "engine/buffers/KTAVGPUMetal.h"
#include "engine/settings/KTAVVideoEncoderSelector.h"
#include "engine/units/KTAVFilter.h"
#include "engine/units/KTAVSink.h"
#include "engine/units/KTAVSource.h"
#include "engine/units/KTAVUnitTypeRegistry.h"
#include "engine/units/KTAVVideoFrameGeneratorInterface.h"
#include "platform/videotoolbox/VTCompressionProperties.h"
#include "portable-core/base/KTAVAssertionFailed.h"

namespace {

constexpr int32_t kVideoEncoderFilterType = 5;
constexpr int32_t kHardwareVideoDecoderFilterType = 20;
constexpr int32_t kPortableVideoDecoderFilterType = 13;

} // namespace

std::shared_ptr<KTAVSource> CreateSourcePlatformSpecific(const KTAVSourceCreationDescriptor& descriptor)
{
    return KTAVUnitTypeRegistry::GetInstance().MakeSource(KTAVUnitTypeRegistry::Tier::Platform, descriptor);
}

std::shared_ptr<KTAVSink> CreateSinkPlatformSpecific(const KTAVSinkCreationDescriptor& descriptor)
{
    return KTAVUnitTypeRegistry::GetInstance().MakeSink(KTAVUnitTypeRegistry::Tier::Platform, descriptor);
}

std::shared_ptr<KTAVFilter> CreateVideoDecoderPlatformSpecific(const KTAVFilterCreationDescriptor& descriptor)
{
    // Encoders have to go through CreateVideoEncoderPlatformSpecific, because the registry also
    // needs an encoder type and a flag for them, which this descriptor does not carry.
    if (descriptor.filterType == kVideoEncoderFilterType) {
        KTAVAssertionFailed();
        return nullptr;
    }
    return KTAVUnitTypeRegistry::GetInstance().MakeFilter(KTAVUnitTypeRegistry::Tier::Platform, descriptor);
}

std::shared_ptr<KTAVFilter> CreateVideoEncoderPlatformSpecific(const KTAVVideoEncoderSelector& selector,
                                                               uint8_t encoderFlag)
{
    const KTAVFilterCreationDescriptor descriptor{kVideoEncoderFilterType, false};
    // The filter type is the same 5 for every encoder; the selector's encoder type picks the
    // class.
    std::shared_ptr<KTAVFilter> encoder = KTAVUnitTypeRegistry::GetInstance().MakeVideoEncoder(
        KTAVUnitTypeRegistry::Tier::Platform, selector.mEncoderType, descriptor, encoderFlag);
    if (!encoder)
        KTAVAssertionFailed();
    return encoder;
}

int32_t GetVideoDecoderTypeForCodec(uint32_t fourCC, const int32_t& /*requestedDecoderType*/,
                                    const std::shared_ptr<KTAVGPUInterface>& /*gpu*/, int32_t /*sourceType*/)
{
    CMVideoCodecType codecType = 0;
    // Both spellings of HEVC lead to the same codec type; any other FourCC returns 13 before
    // VideoToolbox is asked.
    if (fourCC == KTAVMakeFourCC("H264"))
        codecType = kCMVideoCodecType_H264;
    else if (fourCC == KTAVMakeFourCC("H265") || fourCC == KTAVMakeFourCC("HEVC"))
        codecType = kCMVideoCodecType_HEVC;
    else
        return kPortableVideoDecoderFilterType;
    // The hardware decoder is used when the platform has a hardware encoder
    // of the codec for a 4K picture.
    CFStringRef encoderID = nullptr;
    // Only the status matters, but the call hands over ownership of both results, so they are
    // released below. CFRelease must not be given null, hence the checks.
    CFDictionaryRef properties = nullptr;
    const OSStatus status =
        VTCopySupportedPropertyDictionaryForEncoder(3840, 2160, codecType, nullptr, &encoderID, &properties);
    if (encoderID != nullptr)
        CFRelease(encoderID);
    if (properties != nullptr)
        CFRelease(properties);
    // Status 0 means an encoder was found: 'HEVC' then gives 20, and with any other status 13,
    // like an unknown codec.
    return status == 0 ? kHardwareVideoDecoderFilterType : kPortableVideoDecoderFilterType;
}

std::vector<KTAVGPUInfo> GetGPUListPlatformSpecific()
{
    return KTAVGPUMetal::EnumerateGPUs();
}

std::shared_ptr<KTAVGPUInterface> CreateGPUPlatformSpecific(const KTAVGPUInfo* info)
{
    // The description is passed on as it came, null included.
    return std::make_shared<KTAVGPUMetal>(info);
}

std::shared_ptr<KTAVVideoFrameGeneratorInterface> CreateVideoFrameGeneratorPlatformSpecific(int32_t /*videoType*/)
{
    // Empty for every video type, so the argument is not looked at.
    return nullptr;
}
