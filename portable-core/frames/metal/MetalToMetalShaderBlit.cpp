/*
 * Converts one frame into another on the GPU, choosing between a render pass and compute passes.
 * Perform first finds a device that can present both frames as Metal frames, then checks that they
 * share one GPU, and for packed 4:2:2 output replaces the destination with an RGBA view. That
 * replacement has to come before the texture checks, because the usage flags and sizes examined
 * there must be those of the textures really written. The factory at the end decides whether the
 * conversion is offered at all.
 */
#include "portable-core/frames/metal/MetalToMetalShaderBlit.h"

#include "platform/metal/MTLCommandBuffer.h"
#include "platform/metal/MTLCommandQueue.h"
#include "platform/metal/MTLComputeCommandEncoder.h"
#include "platform/metal/MTLTexture.h"
#include "portable-core/frames/conversion/CAbstractFrameConversion.h"
#include "portable-core/frames/conversion/CAbstractFrameConverter.h"
#include "portable-core/frames/metal/CMetalCommandQueue.h"
#include "portable-core/frames/metal/CMetalCompletionHandler.h"
#include "portable-core/frames/metal/CMetalComputePipeline.h"
#include "portable-core/frames/metal/CMetalCoreVideoAliasingDevice.h"
#include "portable-core/frames/metal/CMetalShaderConfig.h"
#include "portable-core/frames/metal/CMetalTargetRenderer.h"
#include "portable-core/frames/metal/MetalConversionNodeSupport.h"
#include "portable-core/imageconversion/CImageConversionPars.h"
#include "portable-core/imageconversion/ImagePixelFormat.h"
#include "portable-core/logging/CLogMessage.h"
#include "portable-core/objects/CrossModuleDynCast.h"
#include "portable-core/objects/SafeNew.h"

using namespace MetalConversionNodeSupport;

namespace {

constexpr AFResult kIncongruent = static_cast<AFResult>(0x8BF5000F);
constexpr AFResult kInvalidArgument = static_cast<AFResult>(0x80070057);
constexpr AFResult kUnexpected = static_cast<AFResult>(0x8000FFFF);
constexpr AFResult kFailure = static_cast<AFResult>(0x80004005);
constexpr const char* kPerformOrigin =
    "virtual AFResult MetalToMetalShaderBlit::Perform(CAbstractFrameConversionRunState &, const CAbstractFramePtr &, "
    "CAbstractFramePtr &, unsigned int) const";

// The frame itself must not be null; Perform checks both frames before calling. A frame without a
// device, or with a device of another kind, gives null, which sends Perform on to its next
// candidate.
CMetalCoreVideoAliasingDevicePtr AliasingDeviceOf(const CAbstractFramePtr& frame)
{
    const CAbstractFrameDevicePtr& device = frame->GetDevice();
    return device ? device.DynamicCast<CMetalCoreVideoAliasingDevice>() : CMetalCoreVideoAliasingDevicePtr();
}

// Accepts a null frame, so a missing frame after GetMetalFrame ends in Perform's device check
// instead of a null dereference.
CCountedPtr<CMetalFrameDevice> MetalDeviceOf(const CMetalFramePtr& frame)
{
    if (!frame || !frame->GetDevice())
        return nullptr;
    return frame->GetDevice().DynamicCast<CMetalFrameDevice>();
}

// A null adapter, one that is not a CoreVideo ID and a multiplex ID all give false; Perform then
// takes the source's adapter for the device search.
bool IsGPUAdapter(const CCountedPtr<CAbstractAdapterID>& adapter)
{
    const CCoreVideoAdapterIDPtr coreVideo = adapter ? adapter.DynamicCast<CCoreVideoAdapterID>() : nullptr;
    return coreVideo && !coreVideo->IsMultiplex();
}

// A plane index outside the array gives a null texture, so callers test the pointer and need no
// range check.
std::shared_ptr<MTLTexture> TextureOf(const CMetalFrame& frame, int plane)
{
    return plane >= 0 && plane < frame.textures.GetCount() ? frame.textures[plane].get() : std::shared_ptr<MTLTexture>();
}

// Damaged frames: every plane the passes touch has a texture that holds
// its rectangle.
bool TexturesHold(const CMetalFrame& source, const CMetalFrame& dest, const CImageConversionPars& pars, int planes)
{
    for (int p = 0; p < planes; ++p) {
        const CMetalShaderConfig config(pars, p);
        const std::shared_ptr<MTLTexture> out = TextureOf(dest, p);
        if (!out || config.planeRect[0] < 0 || config.planeRect[1] < 0 || config.planeRect[2] > out->width() ||
            config.planeRect[3] > out->height())
            return false;
        // The same limit as the binding loop in Perform: at most four source planes, one for each
        // transform in the shader record.
        for (int k = 0; k < config.mSourceCount && k < 4; ++k)
            if (!TextureOf(source, config.mSourcePlanes[k]))
                return false;
    }
    return true;
}

// The destination spec as RGBA pixel pairs: half the width, half of the
// row length in every plane, the full height, half the side insets.
CAbstractFrameSpec HalfWidthViewSpec(const CAbstractFrameSpec& destination)
{
    CAbstractFrameSpec spec = destination;
    CImageTraits traits = destination.GetTraits();
    // Read before the lines below change the traits it comes from. A packed row of 1920 pixels at
    // two bytes each is 3840 bytes, which as RGBA at four bytes each is 960 texels, hence the
    // halving.
    const int32_t rowLength = traits.GetPlaneAllocWidth(0);
    traits.mFormat.mPixelFormat = kRGBA;
    traits.mFormat.mComponentOrder = kComponentOrderNormal;
    traits.mWidth >>= 1;
    for (int plane = 0; plane < 4; ++plane) {
        traits.mPlaneAllocWidth[plane] = rowLength / 2;
        traits.mPlaneAllocHeight[plane] = traits.mHeight;
    }
    // A forced width overrides the planes' widths: left whole, it would
    // describe RGBA rows twice as long as the surface's.
    if (traits.mGeometry.mForcedAllocWidth > 0)
        traits.mGeometry.mForcedAllocWidth = rowLength / 2;
    traits.mGeometry.mOverscan.mLeft /= 2;
    traits.mGeometry.mOverscan.mRight /= 2;
    spec.SetTraits(traits);
    spec.SetType(kFrameTypeMetal, kFrameSubtypeMetalIOSurface);
    return spec;
}

} // namespace

MetalToMetalShaderBlit::MetalToMetalShaderBlit(const CAbstractFrameConversionNodeArgs& args,
                                               const CAbstractFrameConversionNodeFactory* factory)
    : CAbstractFrameConversionNode(args, factory)
{
}

AFResult MetalToMetalShaderBlit::Perform(CAbstractFrameConversionRunState& state, const CAbstractFramePtr& source,
                                         CAbstractFramePtr& destination, unsigned) const
{
    const CAbstractFrameConversion& conversion = GetConversion();
    // The passes overwrite the destination's texels, so an operation other than plain assignment
    // is refused.
    if (!source || !destination || conversion.GetDest().mOperation != kFrameOpModeAssign)
        return kIncongruent;

    // The destination's own device is preferred, then the source's; the converter's device set is
    // searched only when neither frame has an aliasing device.
    CMetalCoreVideoAliasingDevicePtr aliasing = AliasingDeviceOf(destination);
    if (!aliasing)
        aliasing = AliasingDeviceOf(source);
    if (!aliasing && state.GetConverter() && state.GetConverter()->GetDeviceSet()) {
        CAbstractFrameSpec spec = destination->GetSpec();
        spec.SetType(kFrameTypeMetal, kFrameSubtypeMetalCoreVideo);
        spec.SetAdapterID(IsGPUAdapter(destination->GetSpec().GetAdapterID()) ? destination->GetSpec().GetAdapterID()
                                                                               : source->GetSpec().GetAdapterID());
        const CAbstractFrameDevicePtr found = state.GetConverter()->GetDeviceSet()->GetDeviceForSpec(spec, true, true);
        if (found)
            aliasing = found.DynamicCast<CMetalCoreVideoAliasingDevice>();
    }
    if (!aliasing)
        return kUnexpected;

    CMetalFramePtr to;
    CMetalFramePtr from;
    if (const AFResult hr = aliasing->GetMetalFrame(to, true, destination, conversion); hr != 0)
        return Fail(hr, state, 1807);
    if (const AFResult hr = aliasing->GetMetalFrame(from, false, source, conversion); hr != 0)
        return Fail(hr, state, 1808);
    const CCountedPtr<CMetalFrameDevice> sourceDevice = MetalDeviceOf(from);
    const CCountedPtr<CMetalFrameDevice> destDevice = MetalDeviceOf(to);
    // Compares the underlying Metal devices, not the wrappers, so two wrappers of one GPU pass.
    // One command buffer cannot use textures of two devices.
    if (!sourceDevice || !destDevice || sourceDevice->device.get() != destDevice->device.get())
        return Fail(kInvalidArgument, state, 1812);

    const CImageTraits& destTraits = conversion.GetDest().mSpec.GetTraits();
    const int32_t destFormat = destTraits.mFormat.mPixelFormat;
    // Declared outside the block so that the lock is still held while the passes are encoded and
    // committed.
    CAbstractFrameLockedPtr packedLock;
    if (destFormat == k422UYVY || destFormat == k422YUYV) {
        // Packed 4:2:2 output is written through an RGBA view of the same
        // surface, one texel per pixel pair.
        const std::shared_ptr<MTLTexture> packed = TextureOf(*to, 0);
        // The view is built on the IOSurface behind plane 0, so a texture without one cannot take
        // this path.
        if (!packed || !packed->iosurface())
            return kUnexpected;
        CAbstractAliasingPars aliasingPars;
        aliasingPars.mDevice = CAbstractFrameDevicePtr(aliasing);
        AFResult lockResult = 0;
        packedLock = to->LockForAliasing(true, conversion.mAliasingTimeout, aliasingPars, true, &lockResult);
        // A null lock whose result is not negative becomes kFailure, so the caller never sees
        // success for a lock that was not obtained.
        if (!packedLock)
            return Fail(lockResult < 0 ? lockResult : kFailure, state, 1829);
        CMetalFramePtr view;
        const AFResult hr =
            SafeNew(view, CMetalFrameDevicePtr(aliasing), HalfWidthViewSpec(conversion.GetDest().mSpec),
                    packed->iosurface(), packedLock);
        if (hr != 0 || !view)
            return Fail(hr != 0 ? hr : kFailure, state, 1829);
        // From here on the checks, the passes and the completion handler work on the view.
        to = view;
    }

    const std::shared_ptr<MTLTexture> first = TextureOf(*to, 0);
    const MTLTextureUsage usage = first ? first->usage() : MTLTextureUsageUnknown;
    // Uses the conversion's destination traits, not the view's, so the shader configuration still
    // sees the packed 4:2:2 format although the texture is now RGBA.
    const CImageConversionPars pars(from->GetSpec().GetTraits(), destTraits, conversion.mOptions);
    const int planes = GetPlaneCount(destFormat);
    if (!TexturesHold(*from, *to, pars, planes))
        return Fail(kIncongruent, state, 1814);

    // Plane 0's usage decides for the whole frame. Textures that allow both rendering and shader
    // writes go to the renderer, and its result is returned directly.
    if (usage & MTLTextureUsageRenderTarget) {
        const CMetalTargetRendererPtr renderer = destDevice->GetTargetRenderer(2);
        if (!renderer)
            return Fail(kUnexpected, state, 1841);
        return renderer->RenderLow({}, {}, 0, destTraits, from, to, conversion.mOptions);
    }
    if (!(usage & MTLTextureUsageShaderWrite))
        return Fail(kInvalidArgument, state, 1845);

    // Held until Perform returns, so it covers fetching the queue and pipelines, encoding and the
    // commit.
    const StContextLock lock(destDevice.get());
    const CCountedPtr<CMetalCommandQueue> queue = destDevice->GetCommandQueue("<CmdQ>", 0, 0);
    if (!queue || !queue->queue.get())
        return Fail(kUnexpected, state, 1850);
    CLogText reason;
    // Tested before a command buffer exists, so a refusal leaves nothing to commit.
    if (DescribeTransformFitError(pars, reason)) {
        CLogMessage message(LoggerOf(state), 5, kPerformOrigin);
        message.Text().Append(reason.GetText() ? reason.GetText() : "");
        return Fail(kFailure, state, 1856);
    }
    const TAOEncap<std::shared_ptr<MTLCommandBuffer>> buffer(queue->queue.get()->commandBuffer());
    buffer.get()->setLabel("UMVConvert");
    AFResult hr = 0;
    for (int p = 0; p < planes; ++p) {
        // The pipeline first: a missing kernel leaves no open encoder.
        const CMetalShaderConfig config(pars, p);
        const std::string name = config.GetFunctionName(false);
        const CCountedPtr<CMetalComputePipeline> pipeline = destDevice->GetComputePipeline(name.c_str(), 0);
        if (!pipeline || !pipeline->pipelineState.get()) {
            hr = Fail(kUnexpected, state, 1868);
            // Leaves the loop instead of returning: passes already encoded for earlier planes are
            // still committed below, and the caller receives this error.
            break;
        }
        const std::shared_ptr<MTLComputeCommandEncoder> encoder = buffer.get()->computeCommandEncoder();
        encoder->setComputePipelineState(pipeline->pipelineState.get());
        // Sources start at texture slot 2 because the output takes slot 1; the kernel gathers them
        // from the same slots, in the same order.
        for (int k = 0; k < config.mSourceCount && k < 4; ++k)
            encoder->setTexture(TextureOf(*from, config.mSourcePlanes[k]), static_cast<NSUInteger>(k + 2));
        // setBytes copies the record into the command buffer, so config may go out of scope at the
        // end of this iteration.
        encoder->setBytes(&config.shaderData, sizeof(config.shaderData), 0);
        encoder->setTexture(TextureOf(*to, p), 1);
        // A negative size is raised to 0 before the unsigned conversion would turn it into a huge
        // one.
        const NSUInteger w = static_cast<NSUInteger>(config.shaderData.planeRect[2] > 0 ? config.shaderData.planeRect[2] : 0);
        const NSUInteger h = static_cast<NSUInteger>(config.shaderData.planeRect[3] > 0 ? config.shaderData.planeRect[3] : 0);
        // Rounds up to whole 16 x 16 groups. A 1920 x 1080 plane takes 120 x 68 groups, covering
        // 1088 rows; the threads of the 8 extra rows lie outside planeRect and the kernel returns
        // without writing.
        encoder->dispatchThreadgroups(MTLSize{(w + 15) / 16, (h + 15) / 16, 1}, MTLSize{16, 16, 1});
        // Metal allows one open encoder per command buffer, so this one must end before the next
        // plane's begins and before the commit.
        encoder->endEncoding();
    }
    const CMetalCompletionHandlerPtr handler(new CMetalCompletionHandler);
    handler->frames.Append(CAbstractFramePtr(from));
    handler->frames.Append(CAbstractFramePtr(to));
    // Must precede commit, since Metal does not accept completion handlers on a committed buffer.
    handler->AttachToCommandBuffer(buffer, LoggerOf(state));
    buffer.get()->commit();
    return hr;
}

// A result of -1 means the conversion is not offered. Both specs must have traits before the
// adapters are compared; the converter plays no part.
int32_t MetalToMetalShaderBlitFactory::GetCost(const CAbstractFrameConversion& conversion,
                                               const CAbstractFrameConverter*) const
{
    if (!conversion.GetSource().mSpec.HasTraits() || !conversion.GetDest().mSpec.HasTraits())
        return -1;
    return HaveCompatibleCoreVideoAdapters(conversion) ? GetRegisteredCost() : -1;
}

CCountedPtr<CAbstractFrameConversionNode> MetalToMetalShaderBlitFactory::MakeNode(
    const CAbstractFrameConversionNodeArgs& args) const
{
    return MakeNodeOf<MetalToMetalShaderBlit>(args);
}
