#include "platform/metal/MTLDevice.h"

#include "platform/metal/MTLBuffer.h"
#include "platform/metal/MTLCommandQueue.h"
#include "platform/metal/MTLHeap.h"
#include "platform/metal/MTLLibrary.h"
#include "platform/metal/MTLRenderPipelineState.h"
#include "platform/metal/MTLSoftwareGPU.h"
#include "platform/metal/MTLTexture.h"

std::shared_ptr<MTLCommandQueue> MTLDevice::newCommandQueue()
{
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

std::shared_ptr<MTLLibrary> MTLDevice::newLibraryWithFile(const std::string& path, std::string* error)
{
    return MTLLibrary::LoadFile(path, error);
}

std::shared_ptr<MTLRenderPipelineState> MTLDevice::newRenderPipelineStateWithDescriptor(
    const MTLRenderPipelineDescriptor& descriptor, std::string* error)
{
    return MTLRenderPipelineState::Make(descriptor, error);
}

std::vector<std::shared_ptr<MTLDevice>> MTLCopyAllDevices()
{
    return MTLSoftwareGPU::GetInstance().GetDevices();
}

std::vector<std::shared_ptr<MTLDevice>> MTLCopyAllDevicesWithObserver(std::shared_ptr<MTLDeviceObserver>* observer,
                                                                       MTLDeviceNotificationHandler handler)
{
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
