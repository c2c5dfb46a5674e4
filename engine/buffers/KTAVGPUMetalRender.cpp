#include "engine/buffers/KTAVGPUMetal.h"

#include "engine/buffers/KTAVBufferGPU.h"
#include "engine/buffers/KTAVFourCC.h"
#include "engine/buffers/KTAVGPUMetalObjects.h"
#include "engine/buffers/KTAVMediaBufferReadLock.h"
#include "engine/buffers/KTAVMetalShaders.h"
#include "engine/buffers/KTAVVideoBuffer.h"
#include "engine/buffers/Metal_GPUBuffer.h"
#include "engine/sinks/metallayer/KTAVMetalLayer.h"
#include "platform/corevideo/CVMetalTextureCache.h"
#include "platform/metal/MTLBuffer.h"
#include "platform/metal/MTLCommandBuffer.h"
#include "platform/metal/MTLCommandQueue.h"
#include "platform/metal/MTLDevice.h"
#include "platform/metal/MTLRenderCommandEncoder.h"
#include "platform/metal/MTLRenderPassDescriptor.h"
#include "platform/quartzcore/CAMetalDrawable.h"
#include "portable-core/base/KTAVAssertionFailed.h"
#include "portable-core/threads/CNoxThreadMutexLocker.h"

#include <cstring>
#include <utility>

namespace {

const char* FragmentFunctionFor(KTAVFourCC fourCC)
{
    switch (fourCC) {
    case KTAVMakeFourCC("NV12"):
        return KTAVMetalShaders::kNV12;
    case KTAVMakeFourCC("YUY2"):
        return KTAVMetalShaders::kYUY2;
    case KTAVMakeFourCC("RGBA"):
        return KTAVMetalShaders::kRGBA;
    case KTAVMakeFourCC("BGRA"):
        return KTAVMetalShaders::kBGRA;
    default:
        return KTAVMetalShaders::kDebug;
    }
}

// The texture format of one plane of a pixel buffer holding a picture of
// that FourCC; Invalid when the FourCC and plane have none.
MTLPixelFormat PlaneFormatFor(KTAVFourCC fourCC, size_t plane)
{
    switch (fourCC) {
    case KTAVMakeFourCC("NV12"):
        return plane == 0 ? MTLPixelFormatR8Unorm : plane == 1 ? MTLPixelFormatRG8Unorm : MTLPixelFormatInvalid;
    case KTAVMakeFourCC("YUY2"):
        return plane == 0 ? MTLPixelFormatGBGR422 : MTLPixelFormatInvalid;
    case KTAVMakeFourCC("RGBA"):
        return plane == 0 ? MTLPixelFormatRGBA8Unorm : MTLPixelFormatInvalid;
    case KTAVMakeFourCC("BGRA"):
        return plane == 0 ? MTLPixelFormatBGRA8Unorm : MTLPixelFormatInvalid;
    default:
        return MTLPixelFormatInvalid;
    }
}

int32_t ClampToInt32(double value)
{
    if (!(value > 0.0))
        return 0;
    return value >= 2147483647.0 ? 2147483647 : static_cast<int32_t>(value);
}

} // namespace

KTAVResult KTAVGPUMetal::RenderFrame(const KTAVMediaBufferPtr& frame)
{
    auto video = std::dynamic_pointer_cast<KTAVVideoBuffer>(frame);
    if (!video) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    const KTAVVideoFormatPtr format = video->GetVideoFormat();
    if (!format) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    if (format->mWidth <= 0 || format->mHeight <= 0)
        return KTAVResult::OkNoDataChanged;

    CNoxThreadMutexLocker locker(mDrawingMutex);
    KTAVGPUMetalObjects& o = *mObjects;
    if (!o.layer || !o.commandQueue || !o.device || o.pipelines.empty())
        return KTAVResult::ErrNotInitialized;

    const CGRect layerFrame = o.layer->frame();
    const double scale = o.layer->contentsScale();
    const double W = layerFrame.size.width * scale;
    const double H = layerFrame.size.height * scale;
    const int32_t width = ClampToInt32(W);
    const int32_t height = ClampToInt32(H);
    o.drawableSize.store(static_cast<int64_t>(static_cast<uint32_t>(width))
                             | static_cast<int64_t>(static_cast<uint64_t>(static_cast<uint32_t>(height)) << 32),
                         std::memory_order_release);
    if (width == 0 || height == 0)
        return KTAVResult::OkNoDataChanged;

    // Aspect fit: fill the width or the height and keep the picture's
    // display aspect. A format without a usable aspect counts as 16:9: a
    // zero in the ratio would scale the picture to nothing or to NaN.
    float aspect = 16.0f / 9.0f;
    if (format->mAspectNumerator > 0 && format->mAspectDenominator > 0)
        aspect = static_cast<float>(format->mAspectNumerator) / static_cast<float>(format->mAspectDenominator);
    const float view = static_cast<float>(W / H);
    float sx = 1.0f;
    float sy = 1.0f;
    if (aspect > view)
        sy = static_cast<float>((W / aspect) / H);
    else
        sx = static_cast<float>((aspect * H) / W);
    const float matrix[16] = {sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::memcpy(o.scaleBuffer->contents(), matrix, sizeof(matrix));

    auto commandBuffer = o.commandQueue->commandBuffer();
    std::shared_ptr<CAMetalDrawable> drawable = o.layer->nextDrawable();
    if (!drawable)
        return KTAVResult::ErrUnknown;
    // Later drawables follow the layer's size.
    const CGSize wanted = CGSizeMake(W, H);
    if (!CGSizeEqualToSize(o.layer->drawableSize(), wanted))
        o.layer->setDrawableSize(wanted);

    std::shared_ptr<KTAVBufferGPU> storage;
    KTAVMediaBufferReadLock readLock(frame, &storage);
    if (!readLock.IsLocked() || !storage || !storage->mGPUBuffer)
        return KTAVResult::ErrUnknown;
    Metal_GPUBuffer* gpuBuffer = storage->mGPUBuffer;

    MTLRenderPassDescriptor pass;
    pass.colorAttachments[0].texture = drawable->texture();
    pass.colorAttachments[0].loadAction = MTLLoadActionClear;
    pass.colorAttachments[0].clearColor = MTLClearColorMake(0.0, 0.0, 0.0, 1.0);
    pass.colorAttachments[0].storeAction = MTLStoreActionStore;
    auto encoder = commandBuffer->renderCommandEncoderWithDescriptor(pass);
    encoder->pushDebugGroup("DrawFramebuffer");
    encoder->setRenderPipelineState(o.pipelines[FragmentFunctionFor(format->mFourCC)]);

    encoder->setVertexBuffer(o.quadBuffer, 0, 0);
    // The matrix goes with the draw as bytes: the scale buffer is rewritten
    // by the next draw while this one may still be waiting for the GPU.
    encoder->setVertexBytes(matrix, sizeof(matrix), 1);

    if (CVPixelBufferRef pixels = gpuBuffer->pixelBuffer) {
        const bool planar = CVPixelBufferIsPlanar(pixels);
        const size_t planes = planar ? std::max<size_t>(1, CVPixelBufferGetPlaneCount(pixels)) : 1;
        for (size_t p = 0; p < planes; ++p) {
            const MTLPixelFormat planeFormat = PlaneFormatFor(format->mFourCC, p);
            if (planeFormat == MTLPixelFormatInvalid)
                continue;
            const size_t planeWidth = planar ? CVPixelBufferGetWidthOfPlane(pixels, p) : CVPixelBufferGetWidth(pixels);
            const size_t planeHeight = planar ? CVPixelBufferGetHeightOfPlane(pixels, p) : CVPixelBufferGetHeight(pixels);
            CVMetalTextureRef texture = nullptr;
            if (CVMetalTextureCacheCreateTextureFromImage(kCFAllocatorDefault, o.textureCache, pixels, nullptr,
                                                          planeFormat, planeWidth, planeHeight, p, &texture)
                    != kCVReturnSuccess
                || !texture)
                continue;
            // The encoder keeps the texture (and so the pixel buffer) for the draw.
            encoder->setFragmentTexture(CVMetalTextureGetTexture(texture), p);
            CFRelease(texture);
        }
        gpuBuffer->planeCount.store(static_cast<int64_t>(planes), std::memory_order_release);
    } else {
        const int64_t planes = std::min<int64_t>(gpuBuffer->planeCount.load(std::memory_order_acquire), 3);
        for (int64_t p = 0; p < planes; ++p)
            encoder->setFragmentTexture(gpuBuffer->planeTexture[p], static_cast<NSUInteger>(p));
    }

    const float pictureSize[3] = {1.0f, static_cast<float>(format->mWidth), static_cast<float>(format->mHeight)};
    encoder->setFragmentBuffer(o.device->newBufferWithBytes(pictureSize, sizeof(pictureSize), 0), 0, 0);
    encoder->setFragmentBuffer(format->mColorValue == 601 ? o.bt601Buffer : o.bt709Buffer, 0, 1);

    encoder->drawPrimitives(MTLPrimitiveTypeTriangleStrip, 0, 4, 1);
    encoder->popDebugGroup();
    encoder->endEncoding();

    // When the GPU is done the frame becomes the last frame; frame and
    // storage stay alive until then.
    std::shared_ptr<KTAVGPUMetalLastFrame> slot = o.lastFrame;
    commandBuffer->addCompletedHandler([slot, frame, storage](const std::shared_ptr<MTLCommandBuffer>&) {
        KTAVMediaBufferPtr previous;
        {
            std::lock_guard<std::mutex> lock(slot->mutex);
            previous = std::exchange(slot->frame, frame);
        }
        if (storage->mGPUBuffer)
            storage->mGPUBuffer->ready.exchange(true, std::memory_order_acq_rel);
    });
    commandBuffer->presentDrawable(drawable);
    commandBuffer->commit();
    return KTAVResult::Ok;
}
