// The two nodes that scale through a texture reference of the kernel module.

#include <algorithm>
#include <cstdint>
#include <string>

#include "portable-core/base/NoxResult.h"
#include "portable-core/frames/core/CAbstractFrameDeviceModulePars.h"
#include "portable-core/frames/cuda/CCudaFrame.h"
#include "portable-core/frames/cuda/CCudaModule.h"
#include "portable-core/frames/cuda/CCudaTexRef.h"
#include "portable-core/frames/cuda/CCudaTexSlot.h"
#include "portable-core/frames/cuda/CCudaTransformPars.h"
#include "portable-core/frames/cuda/CudaBlitSupport.h"
#include "portable-core/frames/cuda/CudaRGB32ToCudaRGB32Blit.h"
#include "portable-core/frames/cuda/CudaRGB32ToCudaSemiPlanarTexBlit.h"
#include "portable-core/frames/cuda/CudaResultName.h"
#include "portable-core/frames/conversion/CAbstractFrameConverter.h"
#include "portable-core/objects/CrossModuleDynCast.h"

namespace {

using cudablit::PassFitsPlane;
using cudablit::PlaneRowBytes;
using cudablit::Report;

// Four packed floats, passed by value to the kernels for both the texture transform and the matrix
// columns.
struct F4 {
    float x, y, z, w;
};

// Gives null both for an empty frame pointer and for a frame of another type. The result is a
// borrowed pointer, valid while the caller's frame pointer keeps the frame alive.
template <class T>
T* As(const CAbstractFramePtr& frame)
{
    return frame ? CrossModuleDynCast<T>::_GetExeDynCast()(frame.get()) : nullptr;
}

// Holds the second index at k and runs the first from 0 to 3, so k = 1 gives At(0,1), At(1,1),
// At(2,1) and At(3,1), narrowed to the floats the kernels take.
F4 Column(const CColorSpec::Matrix& m, int k)
{
    return {static_cast<float>(m.At(0, k)), static_cast<float>(m.At(1, k)), static_cast<float>(m.At(2, k)),
            static_cast<float>(m.At(3, k))};
}

bool IsRGB32(int32_t format)
{
    return format == 6 || format == 7 || format == 8;
}

// Shared entry checks of both nodes. On success from and to are borrowed from the two frame
// pointers, and device is the one both frames share; on failure some of the outputs may already be
// set, so callers return at once. Just the device check goes through Report; the other failures
// return their code directly.
AFResult TakeFrames(const CAbstractFrameConversion& conversion, const CAbstractFramePtr& source,
                    const CAbstractFramePtr& destination, CAbstractFrameConversionRunState& state, int line,
                    CCudaFrame*& from, CCudaFrame*& to, CCudaFrameDevicePtr& device)
{
    from = As<CCudaFrame>(source);
    if (!from)
        return kNoxResultInvalidPointer;
    // The nodes write into an existing frame and never allocate one, so an empty destination is
    // refused, as is an operation other than plain assignment.
    if (!destination || conversion.GetDest().mOperation != kFrameOpModeAssign)
        return kAFResultIncongruentParameters;
    to = As<CCudaFrame>(destination);
    if (!to)
        return kNoxResultInvalidPointer;
    device = from->GetCudaDevice();
    CCudaFrameDevicePtr other = to->GetCudaDevice();
    // Compares the device objects themselves, because the module, the texture binding and both
    // plane addresses are used together in one launch.
    if (!device || !other || device.get() != other.get())
        return Report(kNoxResultInvalidPointer, state, line);
    return 0;
}

// Null covers both a failed allocation of the parameters and a device that yields no module of the
// expected type; both nodes report it as out of memory.
CCudaModulePtr GetKernelModule(CCudaFrameDevice& device)
{
    CAbstractFrameDeviceModuleParsPtr pars;
    if (SafeNew(pars, kCudaKernelModuleName, uint64_t{0}) != 0)
        return nullptr;
    return CrossModuleCast<CCudaModule>(device.GetModule(pars, 0));
}

// A run state may have no converter; the transform parameters then get an empty logger pointer.
CRelayLoggerPtr LoggerOf(const CAbstractFrameConversionRunState& state)
{
    return state.GetConverter() ? state.GetConverter()->GetLogger() : CRelayLoggerPtr();
}

// Narrowed to int so that the parameter list receives the row length in the same width as the
// width and height next to it.
int RowBytes(const CImageBufferSpec& spec, int plane)
{
    return static_cast<int>(PlaneRowBytes(spec, plane));
}

// Binds the source's plane 0 to the slot's reference: 0 or the AFResult. The
// bound rows are limited to what the frame's own plane holds from the
// (drop-field moved) start, so no fetch leaves the frame.
AFResult BindSource(const CCudaFrameDevicePtr& device, const CCudaModulePtr& module, const CCudaTexSlot& slot,
                    const CCudaTransformPars& pars, const CCudaOnDeviceSpec& frame)
{
    // A copy, so that the row limit set below affects this binding and leaves pars unchanged.
    CCudaOnDeviceSpec bound = pars.mSource;
    // The limit concerns linear memory, where the row count is all that bounds the fetches; a
    // source held in a CUDA array skips it.
    if (!bound.mArray) {
        const uint8_t* first = frame.mBufferSpec.mPlanes[0];
        const uint8_t* start = bound.mBufferSpec.mPlanes[0];
        const int64_t rowBytes = PlaneRowBytes(bound.mBufferSpec, 0);
        // Besides missing planes this refuses a zero or negative row length, which would break the
        // division below.
        if (!first || !start || rowBytes <= 0)
            return kAFResultIncongruentParameters;
        // One past the last byte of the frame's own plane 0, taken from the untransformed spec,
        // since the transformed one may start later and use longer rows.
        const uint8_t* end = first + PlaneRowBytes(frame.mBufferSpec, 0) * cudablit::PlaneRows(frame.mBufferSpec, 0);
        if (start < first || start >= end)
            return kAFResultIncongruentParameters;
        // Rounds down to whole rows. For example, a plane of 1080 rows of 7680 bytes, entered one
        // row down with a row length of 15360, has 1079 * 7680 bytes left: 539 full rows, even if
        // the spec claims 540.
        const int64_t rows = std::min<int64_t>((end - start) / rowBytes, bound.mBufferSpec.GetPlaneAllocHeight(0));
        if (rows <= 0)
            return kAFResultIncongruentParameters;
        bound.mBufferSpec.mPlaneAllocHeight[0] = static_cast<int32_t>(rows);
    }
    CCudaTexRef texref(device, module, slot.GetName().GetText());
    const CUresult result = texref.BindPlane(bound, 0, true);
    return result == CUDA_SUCCESS ? 0 : CudaResultToAFResult(static_cast<unsigned>(result));
}

}  // namespace

CudaRGB32ToCudaSemiPlanarTexBlit::CudaRGB32ToCudaSemiPlanarTexBlit(const CAbstractFrameConversionNodeArgs& args,
                                                                   const CAbstractFrameConversionNodeFactory* factory)
    : CAbstractFrameConversionNode(args, factory)
{
}

// Runs two passes over one bound texture: luma into plane 0 at full size with one byte per pixel,
// then interleaved chroma into plane 1 at half size with two bytes per pixel. The frame behind
// destination is filled in place.
AFResult CudaRGB32ToCudaSemiPlanarTexBlit::Perform(CAbstractFrameConversionRunState& state,
                                                   const CAbstractFramePtr& source, CAbstractFramePtr& destination,
                                                   unsigned) const
{
    const CAbstractFrameConversion& conversion = GetConversion();
    CCudaFrame* from = nullptr;
    CCudaFrame* to = nullptr;
    CCudaFrameDevicePtr device;
    if (const AFResult hr = TakeFrames(conversion, source, destination, state, 2529, from, to, device); hr != 0)
        return hr;
    const int32_t sourceFormat = conversion.GetSource().mSpec.GetTraits().mFormat.mPixelFormat;
    const int32_t destFormat = conversion.GetDest().mSpec.GetTraits().mFormat.mPixelFormat;
    // Both destination formats use the same two kernels; nothing below branches on 12 or 13.
    if (!IsRGB32(sourceFormat) || (destFormat != 12 && destFormat != 13))
        return Report(kAFResultPixelFormatNotSupported, state, 2532);
    CCudaModulePtr module = GetKernelModule(*device);
    if (!module)
        return Report(kNoxResultOutOfMemory, state, 2534);
    try {
        // Lives until the try block ends, across both launches, because the kernels are picked by
        // the slot number and must sample the reference bound under that slot. Slot 1, for
        // instance, selects "Interleaved32TextureTo8_1".
        CCudaTexSlot slot;
        const std::string to8 = "Interleaved32TextureTo8_" + std::to_string(slot.GetSlot());
        const std::string to16 = "Interleaved32TextureToInterleaved16SubsampleXY_" + std::to_string(slot.GetSlot());
        const CCudaTransformPars pars(from->GetOnDeviceSpec(), to->GetOnDeviceSpec(), conversion, LoggerOf(state));
        if (!pars.mValid)
            return Report(kNoxResultGenericFailure, state, 2608);
        // dst is the transformed view the kernels write to, while frame below is the untransformed
        // destination that the view has to stay inside.
        const CImageBufferSpec& dst = pars.mDest.mBufferSpec;
        const int width = dst.GetEffectiveWidth();
        const int height = dst.GetEffectiveHeight();
        const CImageBufferSpec& frame = to->GetOnDeviceSpec().mBufferSpec;
        // Frames whose planes do not hold the passes (damaged specs, or
        // planes past what a kernel addresses) are refused before anything
        // runs.
        if (!cudablit::PassFitsFrame(dst, frame, 0, width, height, 1) ||
            !cudablit::PassFitsFrame(dst, frame, 1, width >> 1, height >> 1, 2) ||
            !PassFitsPlane(pars.mSource.mBufferSpec, 0, 1, 1, 4))
            return Report(kAFResultIncongruentParameters, state, 2608);
        // Must come before the launches, which read the source through this binding; the source
        // address is not among their parameters.
        if (const AFResult hr = BindSource(device, module, slot, pars, from->GetOnDeviceSpec()); hr != 0)
            return hr;
        const float lowest = static_cast<float>(pars.mClampMin);
        const float highest = static_cast<float>(pars.mClampMax);
        const F4 transform{pars.mTexTransform[0], pars.mTexTransform[1], pars.mTexTransform[2],
                           pars.mTexTransform[3]};
        // Parameters are positional: the order and the type of each AddValue have to match the
        // kernel's signature, and nothing here would catch a swap of width and height.
        CCudaParList list;
        list.AddValue(transform);
        list.AddValue(Column(pars.mMatrix, 0));
        list.AddValue(dst.mPlanes[0]);
        list.AddValue(width);
        list.AddValue(height);
        list.AddValue(RowBytes(dst, 0));
        list.AddValue(lowest);
        list.AddValue(highest);
        if (const AFResult hr = module->Launch2DKernel(to8.c_str(), width, height, 16, 16, list, nullptr, false, 0))
            return Report(hr, state, 2628);
        // Video-range chroma reaches 240, not the luma's 235: clamping it
        // there would clip the Cb and Cr of saturated blue and red.
        const float chromaHighest = highest == 235.0f ? 240.0f : highest;
        // Drops the eight luma parameters; without this the chroma values would be appended behind
        // them.
        list.Reset();
        // The chroma pass has half as many pixels each way over the same source area, so each one
        // covers twice the distance. All four terms are doubled: 1.5 is passed as 3.0.
        list.AddValue(F4{2 * transform.x, 2 * transform.y, 2 * transform.z, 2 * transform.w});
        // Two columns, because each chroma pixel holds two components; the luma pass needed just
        // column 0.
        list.AddValue(Column(pars.mMatrix, 1));
        list.AddValue(Column(pars.mMatrix, 2));
        list.AddValue(dst.mPlanes[1]);
        // Halving rounds down, and these sizes must agree with the launch size and the earlier
        // plane check: 1920 by 1080 gives 960 by 540 pairs.
        list.AddValue(width >> 1);
        list.AddValue(height >> 1);
        list.AddValue(RowBytes(dst, 1));
        list.AddValue(lowest);
        list.AddValue(chromaHighest);
        if (const AFResult hr =
                module->Launch2DKernel(to16.c_str(), width >> 1, height >> 1, 8, 8, list, nullptr, false, 0))
            return Report(hr, state, 2647);
        return 0;
    } catch (int code) {
        // An int thrown inside the block is handed on as the result code; the slot has already
        // been destroyed by unwinding.
        return code;
    }
}

CudaRGB32ToCudaRGB32Blit::CudaRGB32ToCudaRGB32Blit(const CAbstractFrameConversionNodeArgs& args,
                                                   const CAbstractFrameConversionNodeFactory* factory)
    : CAbstractFrameConversionNode(args, factory)
{
}

// Needs a single pass, since the output has one plane of four bytes per pixel. The colour matrix
// decides which of two kernels runs, and with it the shape of the parameter list.
AFResult CudaRGB32ToCudaRGB32Blit::Perform(CAbstractFrameConversionRunState& state, const CAbstractFramePtr& source,
                                           CAbstractFramePtr& destination, unsigned) const
{
    const CAbstractFrameConversion& conversion = GetConversion();
    CCudaFrame* from = nullptr;
    CCudaFrame* to = nullptr;
    CCudaFrameDevicePtr device;
    if (const AFResult hr = TakeFrames(conversion, source, destination, state, 2739, from, to, device); hr != 0)
        return hr;
    const CImageFormat& sourceFormat = conversion.GetSource().mSpec.GetTraits().mFormat;
    const CImageFormat& destFormat = conversion.GetDest().mSpec.GetTraits().mFormat;
    // The registered keys match pixel formats but carry no component order, so a pair such as 7 to
    // 7 with different orders has to be turned away here.
    if (!IsRGB32(sourceFormat.mPixelFormat) || sourceFormat.mPixelFormat != destFormat.mPixelFormat ||
        sourceFormat.mComponentOrder != destFormat.mComponentOrder)
        return Report(kAFResultPixelFormatNotSupported, state, 2742);
    CCudaModulePtr module = GetKernelModule(*device);
    if (!module)
        return Report(kNoxResultOutOfMemory, state, 2744);
    try {
        const CCudaTransformPars pars(from->GetOnDeviceSpec(), to->GetOnDeviceSpec(), conversion, LoggerOf(state));
        if (!pars.mValid)
            return Report(kNoxResultGenericFailure, state, 2753);
        const CImageBufferSpec& dst = pars.mDest.mBufferSpec;
        const int width = dst.GetEffectiveWidth();
        const int height = dst.GetEffectiveHeight();
        // As in the semi-planar node: passes the frames cannot hold are refused.
        if (!cudablit::PassFitsFrame(dst, to->GetOnDeviceSpec().mBufferSpec, 0, width, height, 4) ||
            !PassFitsPlane(pars.mSource.mBufferSpec, 0, 1, 1, 4))
            return Report(kAFResultIncongruentParameters, state, 2753);
        // Taken after the checks above, so a conversion refused by them never takes a slot.
        CCudaTexSlot slot;
        const AFResult bound = BindSource(device, module, slot, pars, from->GetOnDeviceSpec());
        // This flag selects the kernel name and the parameters together. The plain kernel gets 5
        // values; the converting one gets 11, with four matrix columns after the transform and two
        // clamp limits at the end. A change to one use of the flag must be made in the others too.
        const bool identity = pars.mMatrix == CColorSpec::Matrix::Identity();
        const std::string kernel =
            (identity ? "Interleaved32Texture_" : "Interleaved32TextureTo32_") + std::to_string(slot.GetSlot());
        if (bound != 0)
            return bound;
        const F4 transform{pars.mTexTransform[0], pars.mTexTransform[1], pars.mTexTransform[2],
                           pars.mTexTransform[3]};
        CCudaParList list;
        list.AddValue(transform);
        if (!identity)
            for (int k = 0; k < 4; ++k)
                list.AddValue(Column(pars.mMatrix, k));
        list.AddValue(dst.mPlanes[0]);
        list.AddValue(width);
        list.AddValue(height);
        list.AddValue(RowBytes(dst, 0));
        if (!identity) {
            // RGB output is clamped to the full 8-bit range, not to the limits in pars that the
            // semi-planar node uses.
            list.AddValue(0.0f);
            list.AddValue(255.0f);
        }
        if (const AFResult hr = module->Launch2DKernel(kernel.c_str(), width, height, 16, 16, list, nullptr, false, 0))
            return Report(hr, state, identity ? 2776 : 2799);
        return 0;
    } catch (int code) {
        return code;
    }
}
