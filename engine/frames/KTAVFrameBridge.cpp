#include "engine/frames/KTAVFrameBridge.h"

#include <cmath>
#include <numeric>

#include "engine/buffers/KTAVBufferGPU.h"
#include "engine/buffers/KTAVGPUManager.h"
#include "engine/frames/CKTAVFrameDevice.h"
#include "engine/frames/CKTAVFrameLibrary.h"
#include "engine/frames/KTAVFrameGPUBufferType.h"
#include "portable-core/base/NoxResult.h"
#include "portable-core/frames/memory/CMemoryBufferAdapterID.h"
#include "portable-core/imageconversion/PixelFormatFourCC.h"

namespace {

// The statics' adapter named as the GPU; null when none is.
CCountedPtr<CAbstractAdapterID> FindAdapterByName(const CKTAVFrameLibrary& library, const std::string& name)
{
    if (name.empty() || !library.GetAdapterIDSet())
        return nullptr;
    return library.GetAdapterIDSet()->FindAdapterIDByName(CLogText(name.c_str()));
}

CCountedPtr<CAbstractAdapterID> FirstAdapter(const CKTAVFrameLibrary& library)
{
    if (!library.GetAdapterIDSet())
        return nullptr;
    return library.GetAdapterIDSet()->GetAdapterID(0);
}

CImageTraits DefaultTraits()
{
    CImageTraits traits;
    traits.mGeometry.mGeometryReserved = 1;
    traits.mPixelAspectRatio = 1.0;
    traits.mFlags = kImageFlagDecoderOverscan;
    traits.mAlignmentBits = 4 | (4u << 16);
    return traits;
}

}  // namespace

int64_t GetBufferGPUID(const KTAVVideoBufferPtr& buffer)
{
    if (!buffer)
        return -1;
    std::shared_ptr<KTAVBufferGPU> gpu;
    if (buffer->LockRead<KTAVBufferGPU>(&gpu).GetCode() != KTAVResult::Ok)
        return -1;
    const int64_t id = static_cast<int64_t>(gpu->mConfig.mGPUID);
    buffer->UnlockRead();
    return id;
}

CCountedPtr<CAbstractAdapterID> GetAdapterIDForGPU(const CKTAVFrameLibrary& library, int64_t gpuID)
{
    if (gpuID == -1)
        return GetCPUAdapterID();
    KTAVGPUManager* manager = gpuID != 0 ? KTAVGPUManager::GetInstance() : nullptr;
    if (manager) {
        for (const KTAVGPUInfo& info : manager->GetGPUList()) {
            if (info.gpuID != gpuID)
                continue;
            if (CCountedPtr<CAbstractAdapterID> adapter = FindAdapterByName(library, info.name))
                return adapter;
            break;
        }
    }
    return FirstAdapter(library);
}

int64_t GetGPUIDForAdapter(const CKTAVFrameLibrary& library, const CCountedPtr<CAbstractAdapterID>& adapter)
{
    if (!adapter)
        return 0;
    if (adapter->IsCPU())
        return -1;
    KTAVGPUManager* manager = KTAVGPUManager::GetInstance();
    if (!manager)
        return 0;
    for (const KTAVGPUInfo& info : manager->GetGPUList()) {
        const CCountedPtr<CAbstractAdapterID> named = FindAdapterByName(library, info.name);
        if (named && named.get() == adapter.get())
            return info.gpuID;
    }
    return 0;
}

CAbstractFrameSubtype SubtypeForGPUID(int64_t gpuID)
{
    return gpuID == -1 ? kFrameSubtypeDefault : kFrameSubtypeKTAVCV;
}

CAbstractFrameSpec MakeFrameSpecForBuffer(const CKTAVFrameLibrary& library, int64_t gpuID,
                                          const KTAVVideoFormatPtr& format)
{
    const bool ram = gpuID == -1;
    return CAbstractFrameSpec(kFrameTypeKTAV, GetAdapterIDForGPU(library, gpuID),
                              MakeImageTraitsForVideoFormat(format),
                              ram ? kFrameMapModeReadWrite : kFrameMapModeTarget, SubtypeForGPUID(gpuID));
}

double PixelAspectForSizeAndAspect(int32_t width, int32_t height, int32_t aspectWidth, int32_t aspectHeight)
{
    const double numerator = static_cast<double>(width) * static_cast<double>(aspectHeight);
    const double denominator = static_cast<double>(height) * static_cast<double>(aspectWidth);
    if (numerator == 0 || denominator == 0)
        return 1.0;
    return numerator / denominator;
}

void AspectForSizeAndPixelAspect(int32_t width, int32_t height, double pixelAspect, int32_t* aspectWidth,
                                 int32_t* aspectHeight)
{
    *aspectWidth = 16;
    *aspectHeight = 9;
    if (width <= 0 || height <= 0 || !(pixelAspect > 0) || !std::isfinite(pixelAspect))
        return;
    const double scaled = std::round(static_cast<double>(height) * pixelAspect);
    if (!(scaled >= 1) || scaled > 2147483647.0)
        return;
    const int64_t a = width;
    const int64_t b = static_cast<int64_t>(scaled);
    const int64_t divisor = std::gcd(a, b);
    *aspectWidth = static_cast<int32_t>(a / divisor);
    *aspectHeight = static_cast<int32_t>(b / divisor);
}

CImageTraits MakeImageTraitsForVideoFormat(const KTAVVideoFormatPtr& format)
{
    CImageTraits traits = DefaultTraits();
    if (!format)
        return traits;
    const CImageFormat pixelFormat = GetPixelFormatForFourCC(format->mFourCC, true);
    if (pixelFormat.mPixelFormat == 0)
        return traits;
    traits.mPixelAspectRatio = PixelAspectForSizeAndAspect(format->mWidth, format->mHeight, format->mAspectNumerator,
                                                           format->mAspectDenominator);
    traits.mFormat = pixelFormat;
    traits.mWidth = format->mWidth;
    traits.mHeight = format->mHeight;
    traits.mAlignmentBits = 0;
    for (int plane = 0; plane < 4; ++plane) {
        traits.mPlaneAllocWidth[plane] = format->mWidth;
        traits.mPlaneAllocHeight[plane] = format->mHeight;
    }
    return traits;
}

KTAVFourCC GetEngineFourCCForPixelFormat(const CImageFormat& format)
{
    if (format.mPixelFormat == 1 && format.mComponentOrder == 0x213)
        return KTAVMakeFourCC("YV12");
    if (format.mComponentOrder != kComponentOrderNormal)
        return 0;
    switch (format.mPixelFormat) {
    case 1:
        return KTAVMakeFourCC("I420");
    case 4:
        return KTAVMakeFourCC("UYVY");
    case 5:
        return KTAVMakeFourCC("RGB3");
    case 7:
        return KTAVMakeFourCC("BGRA");
    case 8:
        return KTAVMakeFourCC("RGBA");
    case 12:
        return KTAVMakeFourCC("NV12");
    case 16:
        return KTAVMakeFourCC("YUY2");
    case 17:
        return KTAVMakeFourCC("P010");
    case 18:
        return KTAVMakeFourCC("RGB6");
    default:
        return 0;
    }
}

KTAVVideoFormatPtr MakeVideoFormatForSpec(const CAbstractFrameSpec& spec, const CImageTraits* formatTraits,
                                          double frameRate)
{
    const CImageTraits& traits = spec.GetTraits();
    const int32_t width = traits.GetPlaneAllocWidth(0);
    const int32_t height = traits.GetPlaneAllocHeight(0);
    const KTAVFourCC fourCC = GetEngineFourCCForPixelFormat(traits.mFormat);
    if (fourCC == 0)
        return nullptr;
    auto format = std::make_shared<KTAVVideoFormat>(KTAVVideoFormat::MakeSize(width, height), fourCC, 0, frameRate);
    AspectForSizeAndPixelAspect(width, height, traits.mPixelAspectRatio, &format->mAspectNumerator,
                                &format->mAspectDenominator);
    if (formatTraits) {
        format->mInterlaced = (formatTraits->mFlags & (1u << 10)) == 0 ? 1 : 0;
        format->mFieldOrder = (formatTraits->mFlags >> 8) & 1;
    }
    return format;
}

KTAVVideoBufferPtr MakeVideoBufferForSpec(const CKTAVFrameDevice& device, const CAbstractFrameSpec& spec,
                                          const CImageTraits* formatTraits, double frameRate)
{
    if (spec.GetType() != kFrameTypeKTAV || !spec.HasTraits())
        return nullptr;
    const KTAVVideoFormatPtr format = MakeVideoFormatForSpec(spec, formatTraits, frameRate);
    if (!format)
        return nullptr;
    switch (spec.GetSubtype()) {
    case kFrameSubtypeKTAVD2D1:
    case kFrameSubtypeKTAVD3D11:
    case kFrameSubtypeKTAVCV: {
        const int64_t gpuID =
            device.GetLibrary() ? GetGPUIDForAdapter(*device.GetLibrary(), spec.GetAdapterID()) : 0;
        return KTAVVideoBuffer::GetVideoBuffer_GPU(
            "CKTAVFrameDevice", *format, static_cast<uint64_t>(gpuID),
            static_cast<KTAVBufferGPUConfig::GPUBufferType>(GetBridgeDefaultGPUBufferType()), nullptr, 0);
    }
    case kFrameSubtypeDefault:
        return KTAVVideoBuffer::GetVideoBuffer_RAM("CKTAVFrameDevice", *format, 0, false);
    default:
        return nullptr;
    }
}

CAbstractFrameSpec MakeFrameSpecForGPUConfig(const CKTAVFrameLibrary& library, const KTAVBufferGPUConfig& config,
                                             const KTAVVideoFormatPtr& format)
{
    if (config.mSourceBytes || config.mSourceSize != 0)
        NoxThrowResult(static_cast<int32_t>(0x80070057u));
    const int64_t gpuID = static_cast<int64_t>(config.mGPUID);
    CImageTraits traits;
    if (format) {
        traits = MakeImageTraitsForVideoFormat(format);
    } else {
        traits = DefaultTraits();
        traits.mFormat.mPixelFormat = 12;
        traits.mWidth = config.mWidth;
        traits.mHeight = config.mHeight;
        traits.mAlignmentBits = 0;
        for (int plane = 0; plane < 4; ++plane) {
            traits.mPlaneAllocWidth[plane] = config.mWidth;
            traits.mPlaneAllocHeight[plane] = config.mHeight;
        }
    }
    return CAbstractFrameSpec(kFrameTypeKTAV, GetAdapterIDForGPU(library, gpuID), traits,
                              gpuID == -1 ? kFrameMapModeReadWrite : kFrameMapModeTarget, SubtypeForGPUID(gpuID));
}

KTAVBufferGPUConfig MakeGPUConfigForSpec(const CKTAVFrameLibrary& library, const CAbstractFrameSpec& spec)
{
    KTAVBufferGPUConfig config;
    config.mBufferType = static_cast<KTAVBufferGPUConfig::GPUBufferType>(0);
    if (spec.GetType() != kFrameTypeKTAV)
        return config;
    config.mGPUID = static_cast<uint64_t>(GetGPUIDForAdapter(library, spec.GetAdapterID()));
    config.mWidth = spec.GetTraits().GetPlaneAllocWidth(0);
    config.mHeight = spec.GetTraits().GetPlaneAllocHeight(0);
    return config;
}
