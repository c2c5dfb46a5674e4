/*
 * Draws a source frame through conversion shaders into a destination's plane textures or a
 * caller's colour attachment. RenderToDrawable describes the drawable as a one-plane target and
 * passes it to RenderLow, which refreshes the cached quad, chooses plane formats, encodes one pass
 * per plane into a single command buffer and commits it. The quad and the size it was built for
 * persist between calls and are updated under the device's context lock. GPU work outlives the
 * call, so the frames are handed to a completion handler before the commit.
 */
#include "portable-core/frames/metal/CMetalTargetRenderer.h"

#include "platform/metal/MTLBuffer.h"
#include "platform/metal/MTLDevice.h"
#include "portable-core/objects/CrossModuleDynCast.h"
#include "platform/metal/MTLCommandBuffer.h"
#include "platform/metal/MTLCommandQueue.h"
#include "platform/metal/MTLRenderCommandEncoder.h"
#include "platform/metal/MTLRenderPassDescriptor.h"
#include "platform/metal/MTLRenderPipelineState.h"
#include "platform/metal/MTLTexture.h"
#include "portable-core/frames/metal/CMetalCommandQueue.h"
#include "portable-core/frames/metal/CMetalCompletionHandler.h"
#include "portable-core/frames/metal/CMetalFrame.h"
#include "portable-core/frames/metal/CMetalFrameDevice.h"
#include "portable-core/frames/metal/CMetalRenderPipeline.h"
#include "portable-core/frames/metal/CMetalShaderConfig.h"
#include "portable-core/frames/metal/MetalConversionNodeSupport.h"
#include "portable-core/imageconversion/CImageConversionPars.h"
#include "portable-core/imageconversion/ImagePixelFormat.h"
#include "portable-core/imageconversion/PixelFormatMetal.h"
#include "portable-core/logging/CLogMessage.h"
#include "portable-core/objects/TRegisteredConstructor.h"
#include "portable-core/objects/TRegisteredDynCast.h"

namespace {

const TRegisteredConstructor<CMetalTargetRenderer, CMetalFrameDevice*, const CAbstractFrameDeviceModuleParsPtr&>
    sConstructor;
const TRegisteredDynCast<CMetalTargetRenderer> sDynCast;

constexpr int32_t kFailure = static_cast<int32_t>(0x80004005);
constexpr int32_t kInvalidPointer = static_cast<int32_t>(0x80004003);
constexpr const char* kRenderOrigin =
    "AFResult CMetalTargetRenderer::RenderLow(const MTLRenderPassDescriptorEncap &, const MTLDrawableEncap &, unsigned "
    "int, const CImageTraits &, const CMetalFramePtr &, const CMetalFramePtr &, const CImageConversionOptions &)";

}  // namespace

CMetalTargetRenderer::CMetalTargetRenderer(CMetalFrameDevice* device, const CAbstractFrameDeviceModuleParsPtr& pars)
    : CAbstractFrameDeviceModule(device, pars)
{
}

CMetalTargetRenderer::~CMetalTargetRenderer() = default;

void CMetalTargetRenderer::UpdateVertexBuffer(int32_t targetWidth, int32_t targetHeight)
{
    // Testing the buffer as well as the size means that a buffer which could not be created is
    // tried again on the next call, even though width and height were already recorded.
    if (vertexBuffer.get() && width == targetWidth && height == targetHeight)
        return;
    const CCountedPtr<CMetalFrameDevice> device =
        GetDevice() ? GetDevice().DynamicCast<CMetalFrameDevice>() : CCountedPtr<CMetalFrameDevice>();
    if (!device || !device->device.get())
        throw static_cast<int>(0x80004003);
    // Positions are in target pixels around a centred origin. A 640 by 360 target gives w = 320
    // and h = 180, so x runs from -320 to 320 and y from -180 to 180, with (u, v) = (0, 0) at the
    // corner (-320, 180).
    const float w = static_cast<float>(targetWidth) / 2;
    const float h = static_cast<float>(targetHeight) / 2;
    // Two triangles of (x, y, u, v) covering the target, v growing downwards.
    const float vertices[24] = {w, h, 1, 0, -w, h, 0, 0, -w, -h, 0, 1, w, h, 1, 0, -w, -h, 0, 1, w, -h, 1, 1};
    vertexBuffer = TAOEncap<std::shared_ptr<MTLBuffer>>(
        device->device.get()->newBufferWithBytes(vertices, sizeof(vertices), 0));
    width = targetWidth;
    height = targetHeight;
}

int32_t CMetalTargetRenderer::RenderLow(const TAOEncap<std::shared_ptr<MTLRenderPassDescriptor>>& suppliedPass,
                                        const TAOEncap<std::shared_ptr<MTLDrawable>>& drawable,
                                        unsigned colourPixelFormat, const CImageTraits& destTraits,
                                        const CCountedPtr<CMetalFrame>& source,
                                        const CCountedPtr<CMetalFrame>& destination,
                                        const CImageConversionOptions& options)
{
    const CCountedPtr<CMetalFrameDevice> device =
        GetDevice() ? GetDevice().DynamicCast<CMetalFrameDevice>() : CCountedPtr<CMetalFrameDevice>();
    if (!device)
        return kFailure;
    // Taken before the queue and the vertex buffer are touched and kept in scope until the
    // function returns, so encoding and commit happen under the same lock.
    const MetalConversionNodeSupport::StContextLock lock(device.get());
    if (!source)
        return kFailure;
    const CCountedPtr<CMetalCommandQueue> queue = device->GetCommandQueue(nullptr, 0, 0);
    if (!queue || !queue->queue.get())
        return kFailure;
    const TAOEncap<std::shared_ptr<MTLCommandBuffer>> buffer(queue->queue.get()->commandBuffer());
    if (!buffer.get())
        return kFailure;
    buffer.get()->setLabel("TargetRenderer");

    // A destination frame's own traits decide the quad size and the texture formats; destTraits
    // still decides the plane count and the conversion parameters. Without a destination,
    // destTraits serves for all of them.
    const CImageTraits& target = destination ? destination->GetSpec().GetTraits() : destTraits;
    try {
        UpdateVertexBuffer(target.GetEffectiveWidth(), target.GetEffectiveHeight());
    } catch (int code) {
        // UpdateVertexBuffer reports a missing device by throwing an int; it is turned into a
        // result code here so that callers see only return values for it.
        return code;
    }

    MTLPixelFormat formats[4] = {};
    int32_t layout = 0;
    const int formatCount = GetMetalTextureFormatsForPixelFormat(target.mFormat, formats, &layout, true, false);
    if (formatCount <= 0)
        return kFailure;
    const int planes = GetPlaneCount(destTraits.mFormat.mPixelFormat);
    // Planes beyond the reported formats reuse the last one: with one format and three planes,
    // formats[1] and formats[2] become copies of formats[0]. The limit of 4 is the size of the
    // array.
    for (int i = formatCount; i < planes && i < 4; ++i)
        formats[i] = formats[formatCount - 1];
    // A caller's attachment has the caller's format.
    if (colourPixelFormat != 0)
        for (MTLPixelFormat& format : formats)
            format = static_cast<MTLPixelFormat>(colourPixelFormat);

    const CImageConversionPars pars(source->GetSpec().GetTraits(), destTraits, options);
    CLogText reason;
    // Checked before the first pass is encoded, so a geometry that cannot be met costs no GPU
    // work. The reason goes to the source device's logger, or to a null logger when the source has
    // no device.
    if (DescribeTransformFitError(pars, reason)) {
        const CAbstractFrameDevicePtr& sourceDevice = source->GetDevice();
        CLogMessage message(sourceDevice ? sourceDevice->GetLogger() : CRelayLoggerPtr(), 5, kRenderOrigin);
        message.Text().Append(reason.GetText() ? reason.GetText() : "");
        return kFailure;
    }

    for (int i = 0; i < planes && i < 4; ++i) {
        const CMetalShaderConfig config(pars, i);
        const std::string fragment = config.GetFunctionName(true);
        // The pipeline depends on both the fragment function, which the config names for this
        // plane, and the attachment format, so planes of one frame can need different pipelines.
        const CCountedPtr<CMetalRenderPipeline> pipeline =
            device->GetRenderPipeline("UMVBlit_Vertex", fragment.c_str(), formats[i], 0);
        if (!pipeline || !pipeline->pipelineState.get())
            return kFailure;
        MTLRenderPassDescriptor pass;
        if (suppliedPass.get()) {
            // The caller's pass, with its own target and actions.
            pass = *suppliedPass.get();
            if (!pass.colorAttachments[0].texture)
                return kFailure;
        } else {
            if (!destination)
                return kInvalidPointer;
            // A plane without its texture cannot be drawn into.
            if (i >= destination->textures.GetCount() || !destination->textures[i].get())
                return kFailure;
            pass.colorAttachments[0].texture = destination->textures[i].get();
            pass.colorAttachments[0].clearColor = MTLClearColor{0.0, 0.0, 0.0, 1.0};
            // A pass that leaves part of the plane undrawn keeps what is
            // there; DontCare would leave that part undefined.
            const MTLTexture& plane = *destination->textures[i].get();
            // For a 1920 by 1080 plane, the rectangle 0, 0, 1920, 1080 covers it and the old
            // contents need not be loaded; 0, 140, 1920, 940 leaves bands above and below, so the
            // plane is loaded first.
            const bool coversPlane = config.planeRect[0] <= 0 && config.planeRect[1] <= 0 &&
                                     config.planeRect[2] >= static_cast<double>(plane.width()) &&
                                     config.planeRect[3] >= static_cast<double>(plane.height());
            pass.colorAttachments[0].loadAction = coversPlane ? MTLLoadActionDontCare : MTLLoadActionLoad;
            pass.colorAttachments[0].storeAction = MTLStoreActionStore;
        }
        const std::shared_ptr<MTLRenderCommandEncoder> encoder = buffer.get()->renderCommandEncoderWithDescriptor(pass);
        encoder->setLabel("UMVBlit");
        // The rectangle holds edges while a viewport wants origin and size: 0, 140, 1920, 940
        // becomes origin (0, 140) with width 1920 and height 800.
        encoder->setViewport(MTLViewport{config.planeRect[0], config.planeRect[1], config.planeRect[2] - config.planeRect[0],
                                         config.planeRect[3] - config.planeRect[1], -1.0, 1.0});
        encoder->setRenderPipelineState(pipeline->pipelineState.get());
        // Both stages get the same block at index 0, which is why the quad goes to vertex index 1.
        // Metal copies the bytes during the call, so config may go out of scope at the end of the
        // iteration.
        encoder->setVertexBytes(&config.shaderData, sizeof(config.shaderData), 0);
        encoder->setFragmentBytes(&config.shaderData, sizeof(config.shaderData), 0);
        encoder->setVertexBuffer(vertexBuffer.get(), 0, 1);
        // Shader inputs are numbered from 1 in the order of mSourcePlanes, not by plane number: if
        // the first entry is plane 2, that texture is bound at index 1. A plane number past the
        // source's textures binds a null texture instead of reading outside the array.
        for (int k = 0; k < config.mSourceCount && k < 4; ++k) {
            const int plane = config.mSourcePlanes[k];
            encoder->setFragmentTexture(plane < source->textures.GetCount() ? source->textures[plane].get()
                                                                            : std::shared_ptr<MTLTexture>(),
                                        static_cast<NSUInteger>(k + 1));
        }
        // Six vertices of four floats each use up the 24 values written by UpdateVertexBuffer.
        encoder->drawPrimitives(MTLPrimitiveTypeTriangle, 0, 6);
        // Metal allows one open encoder per command buffer, so this pass must end before the next
        // plane's encoder is created.
        encoder->endEncoding();
    }

    const CMetalCompletionHandlerPtr handler(new CMetalCompletionHandler);
    handler->frames.Append(CAbstractFramePtr(source));
    if (destination)
        handler->frames.Append(CAbstractFramePtr(destination));
    // Metal accepts completion handlers and present requests only before the commit, so both steps
    // have to stay above it.
    handler->AttachToCommandBuffer(buffer, source->GetDevice() ? source->GetDevice()->GetLogger() : CRelayLoggerPtr());
    if (drawable.get())
        buffer.get()->presentDrawable(drawable.get());
    // The returns above leave the buffer uncommitted, so a failure on a later plane also drops the
    // passes already encoded for earlier ones. After the commit nothing waits for the GPU: 0 means
    // submitted, not finished.
    buffer.get()->commit();
    return 0;
}

int32_t CMetalTargetRenderer::RenderToDrawable(const TAOEncap<std::shared_ptr<MTLRenderPassDescriptor>>& pass,
                                               const TAOEncap<std::shared_ptr<MTLDrawable>>& drawable,
                                               unsigned colourPixelFormat, const CCountedPtr<CMetalFrame>& source,
                                               double width, double height)
{
    if (!pass.get() || !drawable.get() || !source || colourPixelFormat == 0 || width <= 0 || height <= 0)
        return kFailure;
    CImageTraits target;
    target.mGeometry.mColorSpec = CColorSpec(CColorSpec::kColorSpecDefault);
    target.mDeinterlace.mSDMode = CDeinterlaceMode::kNowhere;
    target.mDeinterlace.mHDMode = CDeinterlaceMode::kNowhere;
    target.mPixelAspectRatio = 1.0;
    target.mFormat = CImageFormat{kBGRA, kComponentOrderNormal};
    const MTLPixelFormat format = static_cast<MTLPixelFormat>(colourPixelFormat);
    // The attachment's format replaces BGRA only if it maps to a known format with a single plane,
    // since there is just one colour attachment to draw into.
    const CImageFormat attachment = GetPixelFormatForMetalTextures(1, &format, kMetalLayoutAsIs, nullptr, nullptr);
    if (attachment.mPixelFormat != kAnyFormat && GetPlaneCount(attachment.mPixelFormat) == 1)
        target.mFormat = attachment;
    // Fractions are cut off, so a width of 1919.6 gives a target 1919 pixels wide.
    target.mWidth = static_cast<int32_t>(width);
    target.mHeight = static_cast<int32_t>(height);
    // With a null destination, RenderLow takes its size and formats from target and draws through
    // the supplied pass.
    return RenderLow(pass, drawable, colourPixelFormat, target, source, CCountedPtr<CMetalFrame>(),
                     CImageConversionOptions());
}
