/*
 * Lists the system's Metal devices and runs one of them as an engine GPU. Init builds what drawing
 * needs, in order: device, texture cache, command queue, shader library, pipelines, constant
 * buffers and finally the layer that redraws the last frame. The drawing mutex covers these
 * objects; the resources mutex covers the copy handles and a second reference to the device, so
 * handing out copy resources need not wait for drawing. Where both are held, the drawing mutex is
 * taken first.
 */
#include "engine/buffers/KTAVGPUMetal.h"

#include "engine/buffers/KTAVGPUMetalCopyBufferResources.h"
#include "engine/buffers/KTAVGPUMetalObjects.h"
#include "engine/buffers/KTAVMetalShaders.h"
#include "engine/buffers/KTAVStringFromCFString.h"
#include "engine/buffers/testing/KTAVGPUMetalTesting.h"
#include "engine/buffers/Metal_GPUBuffer.h"
#include "engine/core/KTAVLogThrottle.h"
#include "engine/sinks/metallayer/KTAVMetalLayer.h"
#include "platform/corefoundation/CFDictionary.h"
#include "platform/corefoundation/CFString.h"
#include "platform/foundation/NSBundle.h"
#include "platform/iokit/IOKitLib.h"
#include "platform/metal/MTLBuffer.h"
#include "platform/metal/MTLCommandQueue.h"
#include "platform/metal/MTLDevice.h"
#include "platform/metal/MTLFunction.h"
#include "platform/metal/MTLHeap.h"
#include "platform/metal/MTLLibrary.h"
#include "platform/metal/MTLRenderPipelineDescriptor.h"
#include "platform/metal/MTLRenderPipelineState.h"
#include "portable-core/base/KTAVAssertionFailed.h"
#include "portable-core/threads/CNoxThreadMutexLocker.h"

#include <algorithm>
#include <cctype>

namespace {

// The staging memory of one set of copy resources (a 1080p NV12 picture).
constexpr NSUInteger kStagingHeapSize = 1920 * 1088 * 3 / 2;

// Four vertices {x, y, u, v} of the quad over the whole target.
const float kQuad[16] = {-1, -1, 0, 1, 1, -1, 1, 1, -1, 1, 0, 0, 1, 1, 1, 0};
// The initial content of the scale buffer, which leaves positions unscaled.
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// Colour matrices for video-range YCbCr: columns c0, c1, c2 and the offset.
const float kBT601[16] = {1.164f, 1.164f, 1.164f, 0, 0, -0.392f, 2.017f, 0, 1.596f, -0.813f, 0, 0,
                          -0.0627451f, -0.5f, -0.5f, 0};
// Only the chroma factors differ from the matrix above. The offset 16/255 = 0.0627451 takes video
// black to 0 and 0.5 centres the chroma, so white at 235/255 gives (0.9216 - 0.0627) x 1.164,
// about 1.
const float kBT709[16] = {1.164f, 1.164f, 1.164f, 0, 0, -0.213f, 2.115f, 0, 1.793f, -0.534f, 0, 0,
                          -0.0627451f, -0.5f, -0.5f, 0};

// The GPU kind a registry entry's plug-in name gives.
int32_t KindOfPluginName(std::string name)
{
    // The lambda takes unsigned char because tolower is undefined for negative values, which bytes
    // above 127 would be as plain char.
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    if (name.find("intel") != std::string::npos)
        return KTAVGPUKindIntel;
    if (name.find("amd") != std::string::npos)
        return KTAVGPUKindAMD;
    if (name.find("geforce") != std::string::npos)
        return KTAVGPUKindNVIDIA;
    // Reached by an empty name too, so a device without a registry entry counts as Other.
    return KTAVGPUKindOther;
}

// The "MetalPluginName" of the registry entry with that ID; empty when there
// is no entry or no such text.
std::string PluginNameOf(uint64_t registryID)
{
    std::string name;
    // The call consumes the matching dictionary, so only the service has to be released here.
    io_service_t service = IOServiceGetMatchingService(kIOMainPortDefault, IORegistryEntryIDMatching(registryID));
    if (service == IO_OBJECT_NULL)
        return name;
    CFMutableDictionaryRef properties = nullptr;
    if (IORegistryEntryCreateCFProperties(service, &properties, kCFAllocatorDefault, 0) == kIOReturnSuccess
        && properties) {
        const void* value = CFDictionaryGetValue(properties, CFSTR("MetalPluginName"));
        // A registry property can have any type, so it is checked before the cast. The value is
        // borrowed from properties, and its text must be copied out before that dictionary is
        // released.
        if (value && CFGetTypeID(value) == CFStringGetTypeID())
            name = KTAVStringFromCFString(static_cast<CFStringRef>(value), kCFStringEncodingUTF8);
        CFRelease(properties);
    }
    IOObjectRelease(service);
    return name;
}

} // namespace

KTAVGPUMetal::KTAVGPUMetal(const KTAVGPUInfo* info)
    : mObjects(std::make_unique<KTAVGPUMetalObjects>())
{
    if (info)
        mInfo = *info;
}

KTAVGPUMetal::~KTAVGPUMetal()
{
    Deinit();
    mHandles.clear();
    // The objects go with the unique pointer: layer, device, queue (which
    // lets its worker finish), library, buffers, pipelines, last frame.
}

KTAVLogThrottle& KTAVGPUMetal::GetDeviceNotificationLog()
{
    // Never destroyed, so a notification that arrives while the process exits still finds its log.
    // All GPU objects share it.
    static KTAVLogThrottle* const sLog = new KTAVLogThrottle(1, 1);
    return *sLog;
}

std::vector<KTAVGPUInfo> KTAVGPUMetal::EnumerateGPUs()
{
    std::vector<KTAVGPUInfo> list;
    bool seenFixed = false;
    for (const auto& device : MTLCopyAllDevices()) {
        KTAVGPUInfo info;
        info.kind = KindOfPluginName(PluginNameOf(device->registryID()));
        // The fixed device need not come first: a removable one, then two fixed ones get their
        // registry ID, 0 and their registry ID. If every device is removable, none gets 0.
        if (!seenFixed && !device->isRemovable()) {
            info.gpuID = 0;
            seenFixed = true;
        } else {
            info.gpuID = static_cast<int64_t>(device->registryID());
        }
        info.name = device->name();
        info.registryID = device->registryID();
        list.push_back(std::move(info));
    }
    return list;
}

KTAVResult KTAVGPUMetal::Init()
{
    CNoxThreadMutexLocker locker(mDrawingMutex);
    const KTAVResult result = InitLocked();
    CNoxThreadMutexLocker resources(mResourcesMutex);
    // Set only after a complete Init. After a failed one, AllocateCopyResources hands out handles
    // without staging memory.
    mCopyDevice = result.Succeeded() ? mObjects->device : nullptr;
    return result;
}

std::shared_ptr<MTLDevice> KTAVGPUMetal::GetCopyDevice() const
{
    CNoxThreadMutexLocker locker(mResourcesMutex);
    return mCopyDevice;
}

std::optional<KTAVToneMappingParameters> KTAVGPUMetalTesting::GetLastToneMappingParameters(const KTAVGPUMetal& gpu)
{
    CNoxThreadMutexLocker locker(gpu.mResourcesMutex);
    return gpu.mLastToneMapping;
}

// The caller holds the drawing mutex but not yet the resources mutex, which Deinit takes on the
// failure paths below.
KTAVResult KTAVGPUMetal::InitLocked()
{
    KTAVGPUMetalObjects& o = *mObjects;

    // A device notification is logged and the engine goes on with what it
    // has: ending the process here would cut a running recording unfinished
    // and report the abrupt end as a success (exit status 0).
    const int64_t gpuID = mInfo.gpuID;
    std::shared_ptr<MTLDeviceObserver> observer;
    // The callback captures the ID by value and not this object, so a late notification touches
    // nothing that may be gone.
    auto devices = MTLCopyAllDevicesWithObserver(
        &observer, [gpuID](const std::shared_ptr<MTLDevice>& device, const MTLDeviceNotificationName& name) {
            GetDeviceNotificationLog().Print(__func__, "Metal device notification %s for \"%s\" (GPU ID %lld)",
                                             name.c_str(), device ? device->name().c_str() : "",
                                             static_cast<long long>(gpuID));
        });
    // On a repeated Init the earlier observer would otherwise stay registered beside the new one.
    if (o.deviceObserver)
        MTLRemoveDeviceObserver(o.deviceObserver);
    o.deviceObserver = observer;

    std::shared_ptr<MTLDevice> device;
    for (const auto& candidate : devices) {
        if (candidate->registryID() == mInfo.registryID)
            device = candidate;
    }
    // When no device has the wanted registry ID, for instance because it was unplugged after
    // listing, the system's first device stands in.
    if (!device && !devices.empty())
        device = devices.front();
    o.device = device;
    if (!device) {
        // Deinit takes the drawing mutex again on this thread, so that mutex has to allow nested
        // locking.
        Deinit();
        return KTAVResult::ErrNotInitialized;
    }

    CVMetalTextureCacheRef cache = nullptr;
    if (CVMetalTextureCacheCreate(kCFAllocatorDefault, nullptr, device, nullptr, &cache) != kCVReturnSuccess || !cache)
        return KTAVResult::ErrTimeOut;
    // The cache comes with one reference owned by this object, so the cache of an earlier Init is
    // released before its pointer is overwritten.
    if (o.textureCache)
        CFRelease(o.textureCache);
    o.textureCache = cache;

    o.commandQueue = device->newCommandQueue();

    KTAVMetalShaders::Register();
    const std::string path = NSBundle::mainBundle()->pathForResource("default", "metallib");
    if (path.empty()) {
        Deinit();
        return KTAVResult::ErrNotInitialized;
    }
    std::string error;
    auto library = device->newLibraryWithFile(path, &error);
    if (!library) {
        Deinit();
        return KTAVResult::ErrNotInitialized;
    }
    o.library = library;

    auto vertex = library->newFunctionWithName(KTAVMetalShaders::kVertex);
    if (!vertex)
        return KTAVResult::ErrUnknown;
    // Collected in a local map and moved over only when all pipelines exist, so a failure halfway
    // leaves the previous set whole.
    std::map<std::string, std::shared_ptr<MTLRenderPipelineState>> pipelines;
    for (const char* name : KTAVMetalShaders::kFragments) {
        auto fragment = library->newFunctionWithName(name);
        if (!fragment)
            return KTAVResult::ErrUnknown;
        MTLRenderPipelineDescriptor descriptor;
        descriptor.label = name;
        descriptor.rasterSampleCount = 1;
        descriptor.vertexFunction = vertex;
        descriptor.fragmentFunction = fragment;
        auto& attachment = descriptor.colorAttachments[0];
        // Has to equal the layer's pixel format set below, since Metal requires a pipeline and its
        // render target to agree.
        attachment.pixelFormat = MTLPixelFormatBGRA8Unorm;
        attachment.blendingEnabled = true;
        attachment.rgbBlendOperation = MTLBlendOperationAdd;
        attachment.alphaBlendOperation = MTLBlendOperationAdd;
        // Colour is mixed by source alpha: 0.8 over 0.2 at alpha 0.5 gives 0.5. Alpha is the sum
        // of both alphas squared, limited to 1, so 0.5 over an opaque target gives 0.25 + 1 and
        // the target stays opaque.
        attachment.sourceRGBBlendFactor = MTLBlendFactorSourceAlpha;
        attachment.sourceAlphaBlendFactor = MTLBlendFactorSourceAlpha;
        attachment.destinationRGBBlendFactor = MTLBlendFactorOneMinusSourceAlpha;
        attachment.destinationAlphaBlendFactor = MTLBlendFactorDestinationAlpha;
        descriptor.depthAttachmentPixelFormat = MTLPixelFormatInvalid;
        auto state = device->newRenderPipelineStateWithDescriptor(descriptor, &error);
        if (!state)
            return KTAVResult::ErrUnknown;
        pipelines[name] = std::move(state);
    }
    o.pipelines = std::move(pipelines);

    // Metal copies the bytes of these four constants, 64 each, into its own buffers.
    o.scaleBuffer = device->newBufferWithBytes(kIdentity, sizeof(kIdentity), 0);
    // The bottom corners, y = -1, carry v = 1 because texture rows count from the top; this keeps
    // the picture upright.
    o.quadBuffer = device->newBufferWithBytes(kQuad, sizeof(kQuad), 0);
    o.bt601Buffer = device->newBufferWithBytes(kBT601, sizeof(kBT601), 0);
    o.bt709Buffer = device->newBufferWithBytes(kBT709, sizeof(kBT709), 0);

    auto layer = KTAVMetalLayer::layer();
    // A layer that is not opaque lets what lies behind it show through where alpha is below 1.
    layer->setOpaque(false);
    layer->setDevice(device);
    layer->setPixelFormat(MTLPixelFormatBGRA8Unorm);
    // The drawables serve only as render targets, so their textures cannot be read or written by
    // shaders.
    layer->setFramebufferOnly(true);
    layer->setAutoresizingMask(kCALayerWidthSizable | kCALayerHeightSizable);
    // A laid-out layer redraws the last frame at its new size. The layer
    // belongs to this object, so it holds it only weakly.
    std::weak_ptr<KTAVGPUInterface> self = weak_from_this();
    layer->setRenderCallback([self](KTAVMetalLayer*) {
        // The strong reference keeps the GPU object alive until the redraw ends. If the object is
        // already gone, or was never held by a shared pointer, the callback does nothing.
        auto gpu = std::static_pointer_cast<KTAVGPUMetal>(self.lock());
        if (!gpu)
            return;
        // GetLastFrame has released its mutex by the time RenderFrame runs, so that lock is not
        // held during drawing.
        if (KTAVMediaBufferPtr last = gpu->GetLastFrame())
            gpu->RenderFrame(last);
    });
    o.layer = std::move(layer);
    return KTAVResult::Ok;
}

// Can be called repeatedly, and the destructor calls it again. It gives up the observer, the
// device and the copy handles; the layer, queue, library and pipelines stay until this object is
// destroyed or a new Init replaces them.
void KTAVGPUMetal::Deinit()
{
    CNoxThreadMutexLocker locker(mDrawingMutex);
    KTAVGPUMetalObjects& o = *mObjects;
    if (o.deviceObserver)
        MTLRemoveDeviceObserver(o.deviceObserver);
    o.deviceObserver.reset();
    o.device.reset();
    CNoxThreadMutexLocker resources(mResourcesMutex);
    mHandles.clear();
    // Numbering starts over, so a handle from before can later name someone else's resources.
    // Holders must forget theirs when the GPU is deinitialised.
    mHandleCounter = 0;
    mCopyDevice.reset();
}

Metal_GPUBuffer* KTAVGPUMetal::NewBuffer(int32_t, KTAVBufferGPUConfig)
{
    // The configuration is not read, so its size and source bytes have no effect on a Metal
    // buffer, which starts without a picture.
    return new Metal_GPUBuffer();
}

Metal_GPUBuffer* KTAVGPUMetal::ReallocateBuffer(Metal_GPUBuffer* old, int32_t reserved, KTAVBufferGPUConfig config)
{
    FreeBuffer(old);
    return NewBuffer(reserved, config);
}

void KTAVGPUMetal::FreeBuffer(Metal_GPUBuffer* buffer)
{
    if (!buffer)
        return;
    for (int plane = 0; plane < 3; ++plane)
        buffer->SetPlaneTexture(plane, nullptr);
    delete buffer;
}

KTAVResult KTAVGPUMetal::AllocateCopyResources(int64_t* handle)
{
    if (!handle) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    CNoxThreadMutexLocker locker(mResourcesMutex);
    // Before Init there is no device: the handle then carries no staging memory.
    auto resources = std::make_shared<KTAVGPUMetalCopyBufferResources>();
    if (mCopyDevice) {
        MTLHeapDescriptor descriptor;
        // 1920 x 1088 x 3 / 2 is 3133440 bytes; 1088 is 1080 rounded up to a multiple of 16.
        descriptor.size = kStagingHeapSize;
        resources->stagingHeap = mCopyDevice->newHeapWithDescriptor(descriptor);
        // Leaving before the counter moves means a failure uses up no number and does not write to
        // the caller's handle.
        if (!resources->stagingHeap)
            return KTAVResult::ErrInsufficientMemory;
    }
    ++mHandleCounter;
    mHandles[mHandleCounter] = std::move(resources);
    *handle = mHandleCounter;
    return KTAVResult::Ok;
}

KTAVResult KTAVGPUMetal::ReleaseCopyResources(int64_t handle)
{
    CNoxThreadMutexLocker locker(mResourcesMutex);
    // Erasing an unknown handle, such as the -1 of a caller that holds none, does nothing and
    // still returns Ok.
    mHandles.erase(handle);
    return KTAVResult::Ok;
}

std::shared_ptr<KTAVMetalLayer> KTAVGPUMetal::GetLayer() const
{
    CNoxThreadMutexLocker locker(mDrawingMutex);
    // Init sets the layer as its last step, and Deinit does not clear it.
    return mObjects->layer;
}

int64_t KTAVGPUMetal::GetDrawableSize() const
{
    // Read atomically without the drawing mutex, so a caller does not wait for a frame being
    // drawn.
    return mObjects->drawableSize.load(std::memory_order_acquire);
}

std::shared_ptr<MTLDevice> KTAVGPUMetal::GetDevice() const
{
    // Waits while another thread holds the drawing mutex; GetCopyDevice avoids that for copying.
    // Null after Deinit.
    CNoxThreadMutexLocker locker(mDrawingMutex);
    return mObjects->device;
}

KTAVMediaBufferPtr KTAVGPUMetal::GetLastFrame() const
{
    // The last frame has a mutex of its own. The returned pointer keeps the frame alive even if it
    // is replaced right after.
    std::lock_guard<std::mutex> lock(mObjects->lastFrame->mutex);
    return mObjects->lastFrame->frame;
}
