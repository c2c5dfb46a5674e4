#pragma once

#include "platform/metal/MTLDeviceObserver.h"
#include "platform/metal/MTLSoftwareGPUOperation.h"
#include "platform/metal/MTLTypes.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class MTLBuffer;
class MTLCommandQueue;
class MTLHeap;
class MTLLibrary;
class MTLRenderPipelineState;
class MTLTexture;
struct MTLHeapDescriptor;
struct MTLRenderPipelineDescriptor;
struct MTLTextureDescriptor;

// One device of the software GPU.
class MTLDevice : public std::enable_shared_from_this<MTLDevice> {
public:
    MTLDevice(std::string name, uint64_t registryID, bool removable)
        : mName(std::move(name)), mRegistryID(registryID), mRemovable(removable)
    {
    }

    const std::string& name() const { return mName; }
    uint64_t registryID() const { return mRegistryID; }
    bool isRemovable() const { return mRemovable; }

    std::shared_ptr<MTLCommandQueue> newCommandQueue();
    std::shared_ptr<MTLBuffer> newBufferWithBytes(const void* bytes, NSUInteger length, MTLResourceOptions options);
    std::shared_ptr<MTLBuffer> newBufferWithLength(NSUInteger length, MTLResourceOptions options);
    std::shared_ptr<MTLHeap> newHeapWithDescriptor(const MTLHeapDescriptor& descriptor);
    // Null for an unsupported format or a zero size.
    std::shared_ptr<MTLTexture> newTextureWithDescriptor(const MTLTextureDescriptor& descriptor);
    // Null with the reason in error when the file is missing or no library.
    std::shared_ptr<MTLLibrary> newLibraryWithFile(const std::string& path, std::string* error);
    std::shared_ptr<MTLRenderPipelineState> newRenderPipelineStateWithDescriptor(
        const MTLRenderPipelineDescriptor& descriptor, std::string* error);

    // The software device's answer whether an operation runs now: false
    // once for each failure a test has set up for it.
    bool canRun(MTLSoftwareGPUOperation operation);

private:
    friend class MTLSoftwareGPUTesting;

    std::string mName;
    uint64_t mRegistryID;
    bool mRemovable;
    // Shared with the heaps, which may outlive the device.
    std::shared_ptr<std::atomic<int64_t>> mLiveHeaps = std::make_shared<std::atomic<int64_t>>(0);
    std::array<std::atomic<int>, kMTLSoftwareGPUOperationCount> mFailures{};
};

// The devices in the system's order (the software GPU's configuration).
std::vector<std::shared_ptr<MTLDevice>> MTLCopyAllDevices();
// The same, and registers handler for device notifications; *observer
// receives the token that MTLRemoveDeviceObserver takes.
std::vector<std::shared_ptr<MTLDevice>> MTLCopyAllDevicesWithObserver(std::shared_ptr<MTLDeviceObserver>* observer,
                                                                       MTLDeviceNotificationHandler handler);
void MTLRemoveDeviceObserver(const std::shared_ptr<MTLDeviceObserver>& observer);
// The first device, or null when there is none.
std::shared_ptr<MTLDevice> MTLCreateSystemDefaultDevice();
