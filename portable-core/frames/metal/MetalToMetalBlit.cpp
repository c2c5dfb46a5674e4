/*
 * Copies the visible part of one Metal frame into another on the same GPU with blit encoders, one
 * per plane, without scaling or converting formats. The factory's GetCost turns away conversions
 * that such a copy cannot do; Perform then checks the actual frames, works out and validates the
 * plane rectangles, and only afterwards encodes and commits the command buffer. It does not wait
 * for the GPU, so a completion handler is given both frames.
 */
#include "portable-core/frames/metal/MetalToMetalBlit.h"

#include "platform/metal/MTLBlitCommandEncoder.h"
#include "platform/metal/MTLCommandBuffer.h"
#include "platform/metal/MTLCommandQueue.h"
#include "platform/metal/MTLTexture.h"
#include "portable-core/base/NoxResult.h"
#include "portable-core/frames/conversion/CAbstractFrameConversion.h"
#include "portable-core/frames/core/CAbstractFrameDeviceContextHolder.h"
#include "portable-core/frames/metal/CMetalCommandQueue.h"
#include "portable-core/frames/metal/CMetalCompletionHandler.h"
#include "portable-core/frames/metal/CMetalCoreVideoAliasingDevice.h"
#include "portable-core/frames/metal/CMetalFrame.h"
#include "portable-core/frames/metal/CMetalFrameDevice.h"
#include "portable-core/frames/metal/MetalConversionNodeSupport.h"
#include "portable-core/frames/metal/MetalPlaneSubsampling.h"
#include "portable-core/imageconversion/CImageConversionPars.h"
#include "portable-core/imageconversion/GetAlignedPlaneRect.h"
#include "portable-core/imageconversion/ImagePixelFormat.h"
#include "portable-core/logging/CLogMessage.h"
#include "portable-core/objects/CrossModuleDynCast.h"

using namespace MetalConversionNodeSupport;

namespace {

constexpr AFResult kIncongruent = static_cast<AFResult>(0x8BF5000F);
constexpr AFResult kInvalidPointer = static_cast<AFResult>(0x80004003);
constexpr AFResult kInvalidArgument = static_cast<AFResult>(0x80070057);
constexpr AFResult kUnexpected = static_cast<AFResult>(0x8000FFFF);
constexpr AFResult kFailure = static_cast<AFResult>(0x80004005);
constexpr const char* kPerformOrigin =
    "virtual AFResult MetalToMetalBlit::Perform(CAbstractFrameConversionRunState &, const CAbstractFramePtr &, "
    "CAbstractFramePtr &, unsigned int) const";

CCountedPtr<CMetalFrameDevice> MetalDeviceOf(const CMetalFrame& frame)
{
    const CAbstractFrameDevicePtr& device = frame.GetDevice();
    return device ? device.DynamicCast<CMetalFrameDevice>() : CCountedPtr<CMetalFrameDevice>();
}

// One plane's copy, in texels of the plane.
struct PlaneCopy {
    MTLOrigin sourceOrigin;
    MTLSize size;
    MTLOrigin destOrigin;
};

std::shared_ptr<MTLTexture> TextureOf(const CMetalFrame& frame, int plane)
{
    // A plane past the array's end gives a null texture, which Covers turns down.
    return plane < frame.textures.GetCount() ? frame.textures[plane].get() : std::shared_ptr<MTLTexture>();
}

bool Covers(const std::shared_ptr<MTLTexture>& texture, MTLOrigin origin, MTLSize size)
{
    // A copy that ends exactly at the texture's edge still fits.
    return texture && origin.x + size.width <= texture->width() && origin.y + size.height <= texture->height();
}

} // namespace

MetalToMetalBlit::MetalToMetalBlit(const CAbstractFrameConversionNodeArgs& args,
                                   const CAbstractFrameConversionNodeFactory* factory)
    : CAbstractFrameConversionNode(args, factory)
{
}

// Returns 0 once the copy is committed, not when it has finished. The first three checks return
// without logging; later failures are logged by Fail and once more at the end. The destination
// must already hold a Metal frame, since the copy writes into it and makes none.
AFResult MetalToMetalBlit::Perform(CAbstractFrameConversionRunState& state, const CAbstractFramePtr& source,
                                   CAbstractFramePtr& destination, unsigned) const
{
    const CAbstractFrameConversion& conversion = GetConversion();
    // Plain type tests: Metal frames are not cast across modules.
    const CMetalFramePtr from(dynamic_cast<CMetalFrame*>(source.get()));
    if (!from)
        return kInvalidPointer;
    if (!destination || conversion.GetDest().mOperation != kFrameOpModeAssign)
        return kIncongruent;
    const CMetalFramePtr to(dynamic_cast<CMetalFrame*>(destination.get()));
    if (!to)
        return kInvalidPointer;

    AFResult hr = 0;
    const CCountedPtr<CMetalFrameDevice> sourceDevice = MetalDeviceOf(*from);
    const CCountedPtr<CMetalFrameDevice> destDevice = MetalDeviceOf(*to);
    // Textures belong to the MTLDevice that made them, so both frames must share one; the device
    // wrappers around it may differ.
    if (!sourceDevice || !destDevice || sourceDevice->device.get() != destDevice->device.get()) {
        // The numbers given to Fail are literals, a different one for each failure, and so tell
        // the branches apart in the log.
        hr = Fail(kInvalidArgument, state, 1697);
    } else {
        // Held until the buffer is committed, or until a failure leaves this branch.
        StContextLock lock(sourceDevice.get());
        const CCountedPtr<CMetalCommandQueue> queue = sourceDevice->GetCommandQueue("<CmdQ>", 0, 0);
        const CImageTraits& sourceTraits = from->GetSpec().GetTraits();
        const CImageTraits& destTraits = to->GetSpec().GetTraits();
        const CImageConversionPars pars(sourceTraits, destTraits, conversion.mOptions);
        CLogText reason;
        if (!queue || !queue->queue.get()) {
            hr = Fail(kUnexpected, state, 1702);
        } else if (DescribeTransformFitError(pars, reason)) {
            // The reason text goes out as a message of its own, because Fail is given only the
            // result code and the line.
            CLogMessage message(LoggerOf(state), 5, kPerformOrigin);
            message.Text().Append(reason.GetText() ? reason.GetText() : "");
            hr = Fail(kFailure, state, 1709);
        } else {
            const CImageRect insets = GetAlignedPlaneRect(sourceTraits);
            // The insets are taken off the effective size on both sides: a width of 1288 with 4 on
            // the left and 4 on the right leaves 1280.
            const double visibleWidth = sourceTraits.GetEffectiveWidth() - insets.mLeft - insets.mRight;
            const double visibleHeight = sourceTraits.GetEffectiveHeight() - insets.mTop - insets.mBottom;
            const CImageRect& rect = pars.mPlacement;
            const int32_t destFormat = conversion.GetDest().mSpec.GetTraits().mFormat.mPixelFormat;
            const int32_t sourceFormat = sourceTraits.mFormat.mPixelFormat;
            const int planes = GetPlaneCount(destFormat);
            // A blit cannot shrink, so a visible area larger than the placement is turned down; a
            // smaller one is copied to the placement's top left corner.
            if (visibleWidth > rect.mRight - rect.mLeft || visibleHeight > rect.mBottom - rect.mTop) {
                hr = Fail(kUnexpected, state, 1712);
            } else {
                PlaneCopy copies[4] = {};
                // Stops at the first failing plane, so hr keeps its code; the p < 4 bound matches
                // the size of copies.
                for (int p = 0; p < planes && p < 4 && hr == 0; ++p) {
                    const int s = GetMetalPlaneSubsampling(sourceFormat, p);
                    const int d = GetMetalPlaneSubsampling(destFormat, p);
                    const double fx = (s & 1) ? 0.5 : 1.0;
                    const double fy = (s & 2) ? 0.5 : 1.0;
                    const double dx = (d & 1) ? 0.5 : 1.0;
                    const double dy = (d & 2) ? 0.5 : 1.0;
                    // Picture coordinates are scaled to plane texels. With insets of 4 and 2 and a
                    // visible 1280 by 720, a plane subsampled both ways is copied from (2, 1) at
                    // 640 by 360.
                    copies[p] = {{static_cast<NSUInteger>(fx * insets.mLeft), static_cast<NSUInteger>(fy * insets.mTop), 0},
                                 {static_cast<NSUInteger>(fx * visibleWidth), static_cast<NSUInteger>(fy * visibleHeight), 1},
                                 {static_cast<NSUInteger>(dx * rect.mLeft), static_cast<NSUInteger>(dy * rect.mTop), 0}};
                    // Damaged frames: a plane without a texture, or one too small
                    // for its copy, stops the work before anything is encoded.
                    if (!Covers(TextureOf(*from, p), copies[p].sourceOrigin, copies[p].size) ||
                        !Covers(TextureOf(*to, p), copies[p].destOrigin, copies[p].size))
                        hr = Fail(kIncongruent, state, 1714);
                }
                if (hr == 0) {
                    const TAOEncap<std::shared_ptr<MTLCommandBuffer>> buffer(queue->queue.get()->commandBuffer());
                    buffer.get()->setLabel("UMVCopy");
                    for (int p = 0; p < planes && p < 4; ++p) {
                        const std::shared_ptr<MTLBlitCommandEncoder> encoder = buffer.get()->blitCommandEncoder();
                        encoder->copyFromTexture(TextureOf(*from, p), 0, 0, copies[p].sourceOrigin, copies[p].size,
                                                 TextureOf(*to, p), 0, 0, copies[p].destOrigin);
                        // Metal allows one open encoder per command buffer, so each is ended
                        // before the next is made.
                        encoder->endEncoding();
                    }
                    const CMetalCompletionHandlerPtr handler(new CMetalCompletionHandler);
                    // The frames go in before the handler is attached, and it is attached before
                    // commit because Metal takes no completion handlers afterwards.
                    handler->frames.Append(CAbstractFramePtr(from));
                    handler->frames.Append(CAbstractFramePtr(to));
                    handler->AttachToCommandBuffer(buffer, LoggerOf(state));
                    buffer.get()->commit();
                }
            }
        }
    }
    if (hr != 0) {
        CLogMessage message(LoggerOf(state), 5, kPerformOrigin);
        message.Text().AppendFormat(128, "Metal shader transform failing with %d (%s).", hr, NoxGetResultName(hr));
    }
    return hr;
}

int32_t MetalToMetalBlitFactory::GetCost(const CAbstractFrameConversion& conversion, const CAbstractFrameConverter*) const
{
    const CAbstractFrameSpec& source = conversion.GetSource().mSpec;
    const CAbstractFrameSpec& dest = conversion.GetDest().mSpec;
    if (!source.HasTraits() || !dest.HasTraits())
        return -1;
    // Texels are copied as they are, so the two formats must be equal.
    if (!(source.GetTraits().mFormat == dest.GetTraits().mFormat) || !HaveCompatibleCoreVideoAdapters(conversion))
        return -1;
    // The same fit test as in Perform, made here on the described traits instead of the frames'
    // own; the reason text is dropped and only whether there is one counts.
    const CImageConversionPars pars(source.GetTraits(), dest.GetTraits(), conversion.mOptions);
    CLogText scratch;
    return DescribeTransformFitError(pars, scratch) ? -1 : GetRegisteredCost();
}

CCountedPtr<CAbstractFrameConversionNode> MetalToMetalBlitFactory::MakeNode(const CAbstractFrameConversionNodeArgs& args) const
{
    return MakeNodeOf<MetalToMetalBlit>(args);
}
