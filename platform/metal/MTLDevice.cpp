/*
 * Hands out the software GPU's objects and, in the free functions at the end, lists its devices
 * and registers observers through the MTLSoftwareGPU singleton. Queue and pipeline creation first
 * ask canRun, which uses up one failure set up for that operation; compute and render pipelines
 * draw on the same CompilePipeline count. A texture is made either from its descriptor alone or as
 * a view of an IOSurface plane, whose surface is then kept retained.
 */
#include "platform/metal/MTLDevice.h"

#include "platform/foundation/NSBundle.h"
#include "platform/iosurface/IOSurfaceObject.h"
#include "platform/metal/MTLBuffer.h"
#include "platform/metal/MTLCommandQueue.h"
#include "platform/metal/MTLComputePipelineState.h"
#include "platform/metal/MTLSamplerState.h"
#include "platform/metal/MTLHeap.h"
#include "platform/metal/MTLLibrary.h"
#include "platform/metal/MTLRenderPipelineState.h"
#include "platform/metal/MTLSoftwareGPU.h"
#include "platform/metal/MTLTexture.h"

std::shared_ptr<MTLCommandQueue> MTLDevice::newCommandQueue()
{
    if (!canRun(MTLSoftwareGPUOperation::NewCommandQueue))
        return nullptr;
    // The queue is given a weak reference to its device, which is empty unless a shared_ptr owns
    // the device.
    return std::make_shared<MTLCommandQueue>(weak_from_this());
}

std::shared_ptr<MTLBuffer> MTLDevice::newBufferWithBytes(const void* bytes, NSUInteger length, MTLResourceOptions)
{
    return std::make_shared<MTLBuffer>(bytes, length);
}

std::shared_ptr<MTLBuffer> MTLDevice::newBufferWithLength(NSUInteger length, MTLResourceOptions)
{
    return std::make_shared<MTLBuffer>(nullptr, length);
}

std::shared_ptr<MTLHeap> MTLDevice::newHeapWithDescriptor(const MTLHeapDescriptor& descriptor)
{
    return std::make_shared<MTLHeap>(descriptor.size, mLiveHeaps);
}

bool MTLDevice::canRun(MTLSoftwareGPUOperation operation)
{
    // Takes one failure from the count by compare-and-swap, so two threads cannot both spend the
    // last one. With 2 set up, two calls return false and the third finds 0 and returns true. When
    // the exchange fails, left is reloaded and the loop tests it again.
    std::atomic<int>& failures = mFailures[static_cast<size_t>(operation)];
    int left = failures.load(std::memory_order_relaxed);
    while (left > 0) {
        if (failures.compare_exchange_weak(left, left - 1, std::memory_order_relaxed))
            return false;
    }
    return true;
}

std::shared_ptr<MTLTexture> MTLDevice::newTextureWithDescriptor(const MTLTextureDescriptor& descriptor)
{
    return MTLTexture::Make(descriptor);
}

std::shared_ptr<MTLTexture> MTLDevice::newTextureWithDescriptor(const MTLTextureDescriptor& descriptor,
                                                                IOSurfaceRef surface, NSUInteger plane)
{
    const size_t bpp = MTLPixelFormatBytesPerPixel(descriptor.pixelFormat);
    // The size check further down uses height - 1, so a height of zero has to be turned away here.
    if (!surface || bpp == 0 || descriptor.width == 0 || descriptor.height == 0)
        return nullptr;
    const auto& planes = surface->GetPlanes();
    IOSurfaceObject::Plane whole;
    const IOSurfaceObject::Plane* view = nullptr;
    // A surface without a plane table counts as one plane with index 0. Its description is the
    // local whole, which must stay in scope as long as view points at it.
    if (planes.empty()) {
        if (plane != 0)
            return nullptr;
        whole.width = surface->GetWidth();
        whole.height = surface->GetHeight();
        whole.bytesPerRow = surface->GetBytesPerRow();
        view = &whole;
    } else {
        if (plane >= planes.size())
            return nullptr;
        view = &planes[plane];
    }
    // For a view of 100 by 10 pixels at 4 bytes each on rows of 512 bytes, rowBytes is 400 and the
    // view needs 9 * 512 + 400 = 5008 bytes after the plane's offset, not 5120.
    const size_t rowBytes = static_cast<size_t>(descriptor.width) * bpp;
    if (rowBytes > view->bytesPerRow || descriptor.height > view->height)
        return nullptr;
    // The last row need only hold the view's bytes.
    if (view->offset + (descriptor.height - 1) * view->bytesPerRow + rowBytes > surface->GetAllocSize())
        return nullptr;
    // The surface is retained by hand and released by the deleter of keepAlive, so its memory
    // stays valid while that pointer is held. The retain comes after the checks, because their
    // early returns would otherwise leak it.
    CFRetain(surface);
    std::shared_ptr<void> keepAlive(surface, [](void* s) { CFRelease(static_cast<CFTypeRef>(s)); });
    return MTLTexture::MakeAliasing(descriptor.pixelFormat, descriptor.width, descriptor.height,
                                    surface->GetBytes() + view->offset, view->bytesPerRow, std::move(keepAlive),
                                    descriptor.usage, surface);
}

std::shared_ptr<MTLLibrary> MTLDevice::newDefaultLibraryWithBundle(const std::shared_ptr<NSBundle>& bundle,
                                                                   std::shared_ptr<NSError>* error)
{
    // A null bundle gives an empty path and so ends in the same not-found error as a bundle
    // without the file.
    const std::string path = bundle ? bundle->pathForResource("default", "metallib") : std::string();
    if (path.empty()) {
        if (error)
            *error = std::make_shared<NSError>(kMTLLibraryErrorFileNotFound, "The default library was not found.");
        return nullptr;
    }
    std::string why;
    // The loader's own message stays in why; the caller gets a fixed text and code instead.
    auto library = MTLLibrary::LoadFile(path, &why);
    if (!library && error)
        *error = std::make_shared<NSError>(kMTLLibraryErrorInternal, "The default library could not be read.");
    return library;
}

std::shared_ptr<MTLComputePipelineState> MTLDevice::newComputePipelineStateWithFunction(
    const std::shared_ptr<MTLFunction>& function, std::shared_ptr<NSError>* error)
{
    std::string why;
    // A failure set up through canRun and a function that Make refuses both end in the same
    // compile error.
    auto state = canRun(MTLSoftwareGPUOperation::CompilePipeline) ? MTLComputePipelineState::Make(function, &why)
                                                                   : nullptr;
    if (!state && error)
        *error = std::make_shared<NSError>(kMTLLibraryErrorCompileFailure, "Compiler encountered an internal error.");
    return state;
}

std::shared_ptr<MTLSamplerState> MTLDevice::newSamplerStateWithDescriptor(const MTLSamplerDescriptor& descriptor)
{
    return std::make_shared<MTLSamplerState>(descriptor);
}

std::shared_ptr<MTLLibrary> MTLDevice::newLibraryWithFile(const std::string& path, std::string* error)
{
    return MTLLibrary::LoadFile(path, error);
}

std::shared_ptr<MTLRenderPipelineState> MTLDevice::newRenderPipelineStateWithDescriptor(
    const MTLRenderPipelineDescriptor& descriptor, std::string* error)
{
    if (!canRun(MTLSoftwareGPUOperation::CompilePipeline)) {
        if (error)
            *error = "Compiler encountered an internal error.";
        return nullptr;
    }
    return MTLRenderPipelineState::Make(descriptor, error);
}

std::vector<std::shared_ptr<MTLDevice>> MTLCopyAllDevices()
{
    return MTLSoftwareGPU::GetInstance().GetDevices();
}

std::vector<std::shared_ptr<MTLDevice>> MTLCopyAllDevicesWithObserver(std::shared_ptr<MTLDeviceObserver>* observer,
                                                                       MTLDeviceNotificationHandler handler)
{
    // The observer is added before the devices are listed, so a change between the two steps
    // cannot slip past both. A caller that passes no observer pointer gets no token to remove the
    // registration with.
    auto token = std::make_shared<MTLDeviceObserver>(std::move(handler));
    MTLSoftwareGPU::GetInstance().AddObserver(token);
    if (observer)
        *observer = std::move(token);
    return MTLSoftwareGPU::GetInstance().GetDevices();
}

void MTLRemoveDeviceObserver(const std::shared_ptr<MTLDeviceObserver>& observer)
{
    MTLSoftwareGPU::GetInstance().RemoveObserver(observer);
}

std::shared_ptr<MTLDevice> MTLCreateSystemDefaultDevice()
{
    auto devices = MTLSoftwareGPU::GetInstance().GetDevices();
    return devices.empty() ? nullptr : devices.front();
}
