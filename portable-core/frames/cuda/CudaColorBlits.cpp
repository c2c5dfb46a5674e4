// The two colour nodes that keep the geometry: BGRA to NV12 and NV12 to BGRA.

#include <cstdint>

#include "portable-core/base/NoxResult.h"
#include "portable-core/frames/core/CAbstractFrameDeviceModulePars.h"
#include "portable-core/frames/cuda/CCudaFrame.h"
#include "portable-core/frames/cuda/CCudaFrameDevice.h"
#include "portable-core/frames/cuda/CCudaModule.h"
#include "portable-core/frames/cuda/CudaBGRAToCudaNV12PlainBlit.h"
#include "portable-core/frames/cuda/CudaBlitSupport.h"
#include "portable-core/frames/cuda/CudaNV12ToCudaBGRABlit.h"
#include "portable-core/imageconversion/ColorMatrixOperations.h"
#include "portable-core/imageconversion/ImagePixelFormat.h"
#include "portable-core/objects/CrossModuleDynCast.h"

namespace {

using cudablit::PassFitsFrame;
using cudablit::PassFitsPlane;
using cudablit::PlaneRowBytes;
using cudablit::Report;

struct F4 {
    float x, y, z, w;
};

template <class T>
T* As(const CAbstractFramePtr& frame)
{
    return frame ? CrossModuleDynCast<T>::_GetExeDynCast()(frame.get()) : nullptr;
}

F4 Column(const CColorSpec::Matrix& m, int k, double scale = 1.0)
{
    return {static_cast<float>(m.At(0, k) * scale), static_cast<float>(m.At(1, k) * scale),
            static_cast<float>(m.At(2, k) * scale), static_cast<float>(m.At(3, k) * scale)};
}

CColorSpec::Matrix ConversionMatrix(const CAbstractFrameConversion& conversion)
{
    const CImageTraits& source = conversion.GetSource().mSpec.GetTraits();
    const CImageTraits& dest = conversion.GetDest().mSpec.GetTraits();
    const CImageConversionOptions& options = conversion.mOptions;
    const CColorSpec::Matrix adjustment =
        MakeColorAdjustmentMatrix(options.mBrightness, options.mContrast, options.mSaturation);
    CColorSpec::Matrix matrix{};
    CColorSpec::ComputeConversionMatrix(matrix, source.mGeometry.mColorSpec, source.mFormat, dest.mFormat,
                                        dest.mGeometry.mColorSpec, adjustment);
    return matrix;
}

// The clamp range of the destination's first plane: full for RGB and for
// full-range YUV, video range otherwise.
void ClampRange(const CImageTraits& dest, float& lowest, float& highest)
{
    const int bits = GetBitsPerComponent(dest.mFormat.mPixelFormat, 0);
    // A format without components counts as 8-bit: a shift by 32 is undefined.
    const int shift = 32 - (bits > 0 && bits <= 32 ? bits : 8);
    if (GetFormatFamily(dest.mFormat.mPixelFormat) == 'r' || dest.mGeometry.mColorSpec.mFullRange) {
        lowest = 0.0f;
        highest = static_cast<float>(0xFFFFFFFFu >> shift);
    } else {
        lowest = static_cast<float>(0x10101010u >> shift);
        highest = static_cast<float>(0xEBEBEBEBu >> shift);
    }
}

// Source and destination CUDA frames of one device: 0, or the code.
AFResult TakeFrames(const CAbstractFrameConversion& conversion, const CAbstractFramePtr& source,
                    const CAbstractFramePtr& destination, CAbstractFrameConversionRunState& state, int line,
                    CCudaFrame*& from, CCudaFrame*& to, CCudaFrameDevicePtr& device)
{
    from = As<CCudaFrame>(source);
    if (!from)
        return kNoxResultInvalidPointer;
    if (!destination || conversion.GetDest().mOperation != kFrameOpModeAssign)
        return kAFResultIncongruentParameters;
    to = As<CCudaFrame>(destination);
    if (!to)
        return kNoxResultInvalidPointer;
    device = from->GetCudaDevice();
    CCudaFrameDevicePtr other = to->GetCudaDevice();
    if (!device || !other || device.get() != other.get())
        return Report(kNoxResultInvalidPointer, state, line);
    return 0;
}

CCudaModulePtr GetKernelModule(CCudaFrameDevice& device)
{
    CAbstractFrameDeviceModuleParsPtr pars;
    if (SafeNew(pars, kCudaKernelModuleName, uint64_t{0}) != 0)
        return nullptr;
    return CrossModuleCast<CCudaModule>(device.GetModule(pars, 0));
}

bool SameGeometry(const CAbstractFrameConversion& conversion, int32_t asFormat)
{
    CImageTraits dest = conversion.GetDest().mSpec.GetTraits();
    dest.mFormat.mPixelFormat = asFormat;
    dest.mFormat.mComponentOrder = 0x123;
    return dest.Matches(conversion.GetSource().mSpec.GetTraits(), CImageMatchRule{7, 7, 0});
}

int RowBytes(const CImageBufferSpec& spec, int plane)
{
    return static_cast<int>(PlaneRowBytes(spec, plane));
}

}  // namespace

CudaBGRAToCudaNV12PlainBlit::CudaBGRAToCudaNV12PlainBlit(const CAbstractFrameConversionNodeArgs& args,
                                                         const CAbstractFrameConversionNodeFactory* factory)
    : CAbstractFrameConversionNode(args, factory)
{
}

AFResult CudaBGRAToCudaNV12PlainBlit::Perform(CAbstractFrameConversionRunState& state,
                                              const CAbstractFramePtr& source, CAbstractFramePtr& destination,
                                              unsigned) const
{
    const CAbstractFrameConversion& conversion = GetConversion();
    CCudaFrame* from = nullptr;
    CCudaFrame* to = nullptr;
    CCudaFrameDevicePtr device;
    if (const AFResult hr = TakeFrames(conversion, source, destination, state, 2414, from, to, device); hr != 0)
        return hr;
    const CImageTraits& sourceTraits = conversion.GetSource().mSpec.GetTraits();
    const CImageTraits& destTraits = conversion.GetDest().mSpec.GetTraits();
    if (sourceTraits.mFormat.mPixelFormat != 7 || destTraits.mFormat.mPixelFormat != 12)
        return Report(kAFResultPixelFormatNotSupported, state, 2417);
    const CCudaOnDeviceSpec& src = from->GetOnDeviceSpec();
    const CCudaOnDeviceSpec& dst = to->GetOnDeviceSpec();
    if (src.mArray || dst.mArray)
        return Report(kAFResultIncongruentParameters, state, 2419);
    if (!SameGeometry(conversion, 7))
        return Report(kNoxResultInvalidArgument, state, 2421);
    CCudaModulePtr module = GetKernelModule(*device);
    if (!module)
        return Report(kNoxResultOutOfMemory, state, 2423);

    // The source's region is read from its origin; the destination is
    // written from its first sample.
    int width = 0;
    int height = 0;
    cudablit::GetRegion(src.mBufferSpec, width, height);
    const CImageBufferSpec region = cudablit::GetRegionView(src.mBufferSpec);
    // Frames whose planes do not hold the passes (damaged specs, or planes
    // past what a kernel addresses) are refused before anything runs.
    if (!PassFitsFrame(region, src.mBufferSpec, 0, width, height, 4) ||
        !PassFitsPlane(dst.mBufferSpec, 0, width, height, 1) ||
        !PassFitsPlane(dst.mBufferSpec, 1, width >> 1, height >> 1, 2))
        return Report(kAFResultIncongruentParameters, state, 2421);
    uint8_t* srcPlane = region.mPlanes[0];
    uint8_t* luma = dst.mBufferSpec.mPlanes[0];
    uint8_t* chroma = dst.mBufferSpec.mPlanes[1];
    const int srcPitch = RowBytes(src.mBufferSpec, 0);
    const int lumaPitch = RowBytes(dst.mBufferSpec, 0);
    const int chromaPitch = RowBytes(dst.mBufferSpec, 1);

    CCudaParList pars;
    if (destTraits.mGeometry.mColorSpec.GetWord() == CColorSpec::kColorSpecDefault) {
        pars.AddValue(luma);
        pars.AddValue(srcPlane);
        pars.AddValue(width);
        pars.AddValue(height);
        pars.AddValue(lumaPitch);
        pars.AddValue(srcPitch);
        if (const AFResult hr = module->Launch2DKernel("BGRAToNV12Luma", width, height, 16, 16, pars, nullptr, false, 0))
            return Report(hr, state, 2445);
        pars.Reset();
        pars.AddValue(chroma);
        pars.AddValue(srcPlane);
        pars.AddValue(width >> 1);
        pars.AddValue(height >> 1);
        pars.AddValue(chromaPitch);
        pars.AddValue(srcPitch);
        if (const AFResult hr =
                module->Launch2DKernel("BGRAToNV12Chroma", width >> 1, height >> 1, 8, 8, pars, nullptr, false, 0))
            return Report(hr, state, 2456);
        return 0;
    }
    const CColorSpec::Matrix matrix = ConversionMatrix(conversion);
    float lowest = 0;
    float highest = 0;
    ClampRange(destTraits, lowest, highest);
    pars.AddValue(Column(matrix, 0));
    pars.AddValue(luma);
    pars.AddValue(srcPlane);
    pars.AddValue(width);
    pars.AddValue(height);
    pars.AddValue(lumaPitch);
    pars.AddValue(srcPitch);
    pars.AddValue(lowest);
    pars.AddValue(highest);
    if (const AFResult hr = module->Launch2DKernel("Interleaved32To8", width, height, 16, 16, pars, nullptr, false, 0))
        return Report(hr, state, 2485);
    // The chroma kernel sums four pixels. Video-range chroma reaches 240,
    // not the luma's 235: clamping it there would clip the Cb and Cr of
    // saturated blue and red, which the fixed kernels above write as 240.
    if (GetFormatFamily(destTraits.mFormat.mPixelFormat) != 'r' && !destTraits.mGeometry.mColorSpec.mFullRange) {
        const int bits = GetBitsPerComponent(destTraits.mFormat.mPixelFormat, 1);
        highest = static_cast<float>(0xF0F0F0F0u >> (32 - (bits > 0 && bits <= 32 ? bits : 8)));
    }
    pars.Reset();
    pars.AddValue(Column(matrix, 1, 0.25));
    pars.AddValue(Column(matrix, 2, 0.25));
    pars.AddValue(chroma);
    pars.AddValue(srcPlane);
    pars.AddValue(width >> 1);
    pars.AddValue(height >> 1);
    pars.AddValue(chromaPitch);
    pars.AddValue(srcPitch);
    pars.AddValue(lowest);
    pars.AddValue(highest);
    if (const AFResult hr = module->Launch2DKernel("Interleaved32ToInterleaved16SubsampleXY", width >> 1, height >> 1, 8,
                                                   8, pars, nullptr, false, 0))
        return Report(hr, state, 2503);
    return 0;
}

CudaNV12ToCudaBGRABlit::CudaNV12ToCudaBGRABlit(const CAbstractFrameConversionNodeArgs& args,
                                               const CAbstractFrameConversionNodeFactory* factory)
    : CAbstractFrameConversionNode(args, factory)
{
}

AFResult CudaNV12ToCudaBGRABlit::Perform(CAbstractFrameConversionRunState& state, const CAbstractFramePtr& source,
                                         CAbstractFramePtr& destination, unsigned) const
{
    const CAbstractFrameConversion& conversion = GetConversion();
    CCudaFrame* from = nullptr;
    CCudaFrame* to = nullptr;
    CCudaFrameDevicePtr device;
    if (const AFResult hr = TakeFrames(conversion, source, destination, state, 2672, from, to, device); hr != 0)
        return hr;
    const CImageTraits& sourceTraits = conversion.GetSource().mSpec.GetTraits();
    const CImageTraits& destTraits = conversion.GetDest().mSpec.GetTraits();
    if (sourceTraits.mFormat.mPixelFormat != 12 || destTraits.mFormat.mPixelFormat != 7)
        return Report(kAFResultPixelFormatNotSupported, state, 2675);
    const CCudaOnDeviceSpec& src = from->GetOnDeviceSpec();
    const CCudaOnDeviceSpec& dst = to->GetOnDeviceSpec();
    // An array-backed frame has no planes the kernel could read or write.
    if (src.mArray || dst.mArray)
        return Report(kAFResultIncongruentParameters, state, 2683);
    if (!SameGeometry(conversion, 12))
        return Report(kNoxResultInvalidArgument, state, 2683);
    CCudaModulePtr module = GetKernelModule(*device);
    if (!module)
        return Report(kNoxResultOutOfMemory, state, 2685);

    int width = 0;
    int height = 0;
    cudablit::GetRegion(src.mBufferSpec, width, height);
    const CImageBufferSpec region = cudablit::GetRegionView(src.mBufferSpec);
    // An odd picture holds (size >> 1) chroma samples across and down: its
    // last column and row take the last ones held, in passes of their own,
    // so no read leaves the chroma plane.
    const int pairs = width >> 1;
    const int chromaRows = height >> 1;
    if (pairs <= 0 || chromaRows <= 0 || !PassFitsFrame(region, src.mBufferSpec, 0, width, height, 1) ||
        !PassFitsFrame(region, src.mBufferSpec, 1, pairs, chromaRows, 2) ||
        !PassFitsPlane(dst.mBufferSpec, 0, width, height, 4))
        return Report(kAFResultIncongruentParameters, state, 2683);
    const CColorSpec::Matrix matrix = ConversionMatrix(conversion);
    float lowest = 0;
    float highest = 0;
    ClampRange(destTraits, lowest, highest);
    const int64_t dstPitch = RowBytes(dst.mBufferSpec, 0);
    const int64_t lumaPitch = RowBytes(src.mBufferSpec, 0);
    const int64_t chromaPitch = RowBytes(src.mBufferSpec, 1);
    const auto pass = [&](int x, int y, int passWidth, int passHeight, int pair, int chromaRow) -> AFResult {
        CCudaParList pars;
        for (int k = 0; k < 4; ++k)
            pars.AddValue(Column(matrix, k));
        pars.AddValue(dst.mBufferSpec.mPlanes[0] + y * dstPitch + 4 * int64_t{x});
        pars.AddValue(region.mPlanes[0] + y * lumaPitch + x);
        pars.AddValue(region.mPlanes[1] + chromaRow * chromaPitch + 2 * int64_t{pair});
        pars.AddValue(passWidth);
        pars.AddValue(passHeight);
        pars.AddValue(static_cast<int>(dstPitch));
        pars.AddValue(static_cast<int>(lumaPitch));
        pars.AddValue(static_cast<int>(chromaPitch));
        pars.AddValue(lowest);
        pars.AddValue(highest);
        return module->Launch2DKernel("SemiPlanar420ToInterleaved32", passWidth, passHeight, 16, 16, pars, nullptr,
                                      false, 0);
    };
    const int evenWidth = 2 * pairs;
    const int evenHeight = 2 * chromaRows;
    AFResult hr = pass(0, 0, evenWidth, evenHeight, 0, 0);
    if (hr == 0 && width > evenWidth)
        hr = pass(evenWidth, 0, 1, evenHeight, pairs - 1, 0);
    if (hr == 0 && height > evenHeight)
        hr = pass(0, evenHeight, evenWidth, 1, 0, chromaRows - 1);
    if (hr == 0 && width > evenWidth && height > evenHeight)
        hr = pass(evenWidth, evenHeight, 1, 1, pairs - 1, chromaRows - 1);
    if (hr != 0)
        return Report(hr, state, 2715);
    return 0;
}
