#pragma once

#include "platform/foundation/NSError.h"
#include "platform/iosurface/IOSurface.h"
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
class MTLComputePipelineState;
class MTLFunction;
class MTLSamplerState;
class NSBundle;
struct MTLSamplerDescriptor;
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
    MTLDevice(std::string name, uint64_t registryID, bool removable, bool hasRegistryID = true)
        : mName(std::move(name)), mRegistryID(registryID), mRemovable(removable), mHasRegistryID(hasRegistryID)
    {
    }

    // UTF-8; it may hold characters outside ASCII.
    const std::string& name() const { return mName; }
    // Whether the device answers "registryID" (respondsToSelector:); its
    // value is only meaningful then.
    bool respondsToRegistryID() const { return mHasRegistryID; }
    uint64_t registryID() const { return mRegistryID; }
    bool isRemovable() const { return mRemovable; }

    // Null while a test makes queue creation fail.
    std::shared_ptr<MTLCommandQueue> newCommandQueue();
    std::shared_ptr<MTLBuffer> newBufferWithBytes(const void* bytes, NSUInteger length, MTLResourceOptions options);
    std::shared_ptr<MTLBuffer> newBufferWithLength(NSUInteger length, MTLResourceOptions options);
    std::shared_ptr<MTLHeap> newHeapWithDescriptor(const MTLHeapDescriptor& descriptor);
    // Null for an unsupported format or a zero size.
    std::shared_ptr<MTLTexture> newTextureWithDescriptor(const MTLTextureDescriptor& descriptor);
    // A view of one plane of the surface (plane 0 of a surface without a
    // plane table), retaining it. Null for a plane the surface does not have,
    // a view larger than the plane (rows longer than its row bytes, more
    // rows than it holds) or an unsupported format.
    std::shared_ptr<MTLTexture> newTextureWithDescriptor(const MTLTextureDescriptor& descriptor, IOSurfaceRef surface,
                                                         NSUInteger plane);
    // The bundle's "default.metallib"; null with an error (code and ASCII
    // text) when the bundle has none or it is not a library.
    std::shared_ptr<MTLLibrary> newDefaultLibraryWithBundle(const std::shared_ptr<NSBundle>& bundle,
                                                            std::shared_ptr<NSError>* error);
    std::shared_ptr<MTLComputePipelineState> newComputePipelineStateWithFunction(
        const std::shared_ptr<MTLFunction>& function, std::shared_ptr<NSError>* error);
    std::shared_ptr<MTLSamplerState> newSamplerStateWithDescriptor(const MTLSamplerDescriptor& descriptor);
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
    bool mHasRegistryID;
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
