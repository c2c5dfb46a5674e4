#include "portable-core/frames/cuda/CCudaFrameDevice.h"

#include <gtest/gtest.h>

#include "portable-core/base/NoxResult.h"
#include "portable-core/frames/cuda/CudaResultName.h"
#include "tests/portable-core/frames/cuda/CudaTestSupport.h"

namespace {

using namespace cudatest;

constexpr int32_t kInvalidDevice = static_cast<int32_t>(0x8BF40065);

using CCudaAdapterIDTest = CudaFixture;

TEST_F(CCudaAdapterIDTest, RefusesOrdinalsOutsideAndIncapableDevices)
{
    mSim.Setup(1);
    CCudaLibraryPtr library = MakeLibrary();
    int32_t thrown = 0;
    try {
        CCudaAdapterIDPtr adapter(new CCudaAdapterID(kGPUManufacturerNVIDIA, "x", library, 1, mLogger));
    } catch (int code) {
        thrown = code;
    }
    EXPECT_EQ(thrown, kInvalidDevice);
    EXPECT_EQ(mLogger->CountLines(5, "Cuda device 1 invalid or not capable (count = 1)."), 1u);

    mSim.Setup(1, 2, 1);
    library = MakeLibrary();
    thrown = 0;
    try {
        CCudaAdapterIDPtr adapter(new CCudaAdapterID(kGPUManufacturerNVIDIA, "x", library, 0, mLogger));
    } catch (int code) {
        thrown = code;
    }
    EXPECT_EQ(thrown, kInvalidDevice);
    EXPECT_EQ(mLogger->CountLines(5, "Cuda device 0 invalid or not capable (count = 1)."), 1u);
    thrown = 0;
    try {
        CCudaAdapterIDPtr adapter(new CCudaAdapterID(kGPUManufacturerNVIDIA, "x", nullptr, 0, mLogger));
    } catch (int code) {
        thrown = code;
    }
    EXPECT_EQ(thrown, kInvalidDevice);
    EXPECT_EQ(mLogger->CountLines(5, "Cuda device 0 invalid or not capable (count = 0)."), 1u);
}

TEST_F(CCudaAdapterIDTest, IdentityPrintAndHash)
{
    CCudaLibraryPtr library = MakeLibrary();
    CCudaAdapterIDPtr a(new CCudaAdapterID(kGPUManufacturerNVIDIA, "Sim GPU", library, 1, mLogger));
    CCudaAdapterIDPtr b(new CCudaAdapterID(kGPUManufacturerNVIDIA, "Other", library, 1, mLogger));
    CCudaAdapterIDPtr c(new CCudaAdapterID(kGPUManufacturerNVIDIA, "Sim GPU", library, 0, mLogger));
    EXPECT_TRUE(a->IsSameAdapter(b.get()));
    EXPECT_FALSE(a->IsSameAdapter(c.get()));
    EXPECT_FALSE(a->IsSameAdapter(nullptr));
    const NoxHash128State ha = a->GetHash();
    const NoxHash128State hb = b->GetHash();
    const NoxHash128State hc = c->GetHash();
    EXPECT_EQ(std::memcmp(&ha, &hb, sizeof ha), 0);
    EXPECT_NE(std::memcmp(&ha, &hc, sizeof ha), 0);
    CLogText text;
    a->Print(text);
    const std::string printed = text.GetText();
    EXPECT_EQ(printed.rfind("[CudaAdapter Manuf:", 0), 0u) << printed;
    EXPECT_NE(printed.find("Name:\"Sim GPU\""), std::string::npos) << printed;
    EXPECT_EQ(printed.substr(printed.size() - 14), " CudaDevice:1]") << printed;
}

using CCudaFrameDeviceTest = CudaFixture;

TEST_F(CCudaFrameDeviceTest, MakesContextAndPrints)
{
    CCudaFrameDevicePtr device = MakeDevice(1);
    EXPECT_EQ(device->GetType(), kFrameTypeCuda);
    EXPECT_NE(device->GetAPISpecificID(), nullptr);
    EXPECT_EQ(device->GetDevice(), 1);
    EXPECT_EQ(device->GetAPIVersion(), 3020u);
    EXPECT_STREQ(device->GetDeviceName(), "Sim GPU 1");
    EXPECT_EQ(mSim.Counters().liveContexts, 1);
    CLogText text;
    device->PrintCudaFields(text);
    const std::string printed = text.GetText();
    EXPECT_EQ(printed.substr(printed.size() - 29), " CudaDevice:1 APIVersion:3020") << printed;
    device.reset();
    EXPECT_EQ(mSim.Counters().liveContexts, 0);
}

TEST_F(CCudaFrameDeviceTest, RefusesIncapableDeviceWithCode)
{
    CCudaLibraryPtr library = MakeLibrary();
    CCudaAdapterIDPtr adapter(new CCudaAdapterID(kGPUManufacturerNVIDIA, "x", library, 1, mLogger));
    // The device changed after the adapter was checked.
    CudaSimConfig config{};
    mSim.defaultConfig(&config);
    config.deviceCount = 2;
    config.devices[1].major = 2;
    config.devices[1].memoryBytes = 1 << 20;
    mSim.configure(&config);
    int32_t thrown = 0;
    try {
        CCudaFrameDevicePtr device(new CCudaFrameDevice(adapter));
    } catch (int code) {
        thrown = code;
    }
    EXPECT_EQ(thrown, static_cast<int32_t>(0x8BF400D7));
    EXPECT_EQ(mSim.Counters().liveContexts, 0);
}

TEST_F(CCudaFrameDeviceTest, LockIsNotNestedAndUnlockNeedsTheLock)
{
    CCudaFrameDevicePtr device = MakeDevice(0);
    EXPECT_EQ(device->DoUnlockContext(), kNoxResultUnexpected);
    ASSERT_EQ(device->DoLockContext(false), 0);
    EXPECT_EQ(device->DoLockContext(false), kNoxResultUnexpected);
    EXPECT_EQ(device->DoLockContext(true), kNoxResultUnexpected);
    EXPECT_TRUE(device->IsContextHeldByThisThread());
    CUdeviceptr pointer = 0;
    size_t pitch = 0;
    EXPECT_EQ(device->MemAllocPitch(&pointer, &pitch, 4, 100), CUDA_SUCCESS);  // the first lock still holds
    EXPECT_EQ(device->MemFree(pointer), CUDA_SUCCESS);
    EXPECT_EQ(device->DoUnlockContext(), 0);
    EXPECT_EQ(device->DoUnlockContext(), kNoxResultUnexpected);
    EXPECT_EQ(mSim.Counters().maxStackDepth, 1);
}

TEST_F(CCudaFrameDeviceTest, ForeignContextOnTopIsLoggedAndLockReleased)
{
    CCudaFrameDevicePtr device = MakeDevice(0);
    CCudaFrameDevicePtr other = MakeDevice(1);
    ASSERT_EQ(device->DoLockContext(false), 0);
    // Another library leaves its context current.
    auto push = reinterpret_cast<PFN_cuCtxPushCurrent>(dlsym(mSim.handle, "cuCtxPushCurrent"));
    ASSERT_EQ(push(other->GetContext()), CUDA_SUCCESS);
    EXPECT_EQ(device->DoUnlockContext(), 0);
    char line[160];
    std::snprintf(line, sizeof line, "Cuda context stack error! Popped context %p, but was trying to pop %p!",
                  static_cast<void*>(other->GetContext()), static_cast<void*>(device->GetContext()));
    EXPECT_EQ(mLogger->CountLines(5, line), 1u);
    EXPECT_FALSE(device->IsContextHeldByThisThread());
    EXPECT_EQ(device->DoLockContext(true), 0);
    EXPECT_EQ(device->DoUnlockContext(), 0);
    auto pop = reinterpret_cast<PFN_cuCtxPopCurrent>(dlsym(mSim.handle, "cuCtxPopCurrent"));
    CUcontext popped = nullptr;
    EXPECT_EQ(pop(&popped), CUDA_SUCCESS);  // the device's own context, left below the foreign one
    EXPECT_EQ(popped, device->GetContext());
}

TEST_F(CCudaFrameDeviceTest, WrappersRefuseBadArgumentsAndMissingLock)
{
    CCudaFrameDevicePtr device = MakeDevice(0);
    CUdeviceptr pointer = 7;
    size_t pitch = 7;
    EXPECT_EQ(device->MemAllocPitch(&pointer, &pitch, 10, 1000), 215);  // not held
    EXPECT_EQ(pointer, 0u);
    EXPECT_EQ(pitch, 0u);
    EXPECT_EQ(device->MemFree(0x1000), 215);
    ASSERT_EQ(device->DoLockContext(false), 0);
    pointer = 7;
    EXPECT_EQ(device->MemAllocPitch(&pointer, &pitch, 10, 0), 215);
    EXPECT_EQ(device->MemAllocPitch(&pointer, &pitch, 0, 10), 215);
    EXPECT_EQ(pointer, 0u);
    EXPECT_EQ(device->MemFree(0), 215);
    EXPECT_EQ(device->MemFree(0x1000), CUDA_ERROR_INVALID_VALUE);  // unknown to the driver
    EXPECT_EQ(device->DoUnlockContext(), 0);
    EXPECT_EQ(mSim.Counters().liveAllocations, 0);
}

struct FormCase {
    const char* what;
    const char* variant;
    unsigned int apiVersion;
    const char* allocCall;
    const char* copyCall;
    size_t pitch;
    unsigned long long bytes;
};

TEST(CCudaFrameDeviceForms, PicksEntryPointAndLayoutByApiVersion)
{
    const FormCase cases[] = {
        {"3020 takes _v2", "full", 3020, "cuMemAllocPitch_v2", "cuMemcpy2D_v2", 1024, 10240},
        {"3010 takes plain", "full", 3010, "cuMemAllocPitch", "cuMemcpy2D", 1024, 10240},
        {"no cuCtxGetApiVersion: version 0, plain", "noapiversion", 3020, "cuMemAllocPitch", "cuMemcpy2D", 1024,
         10240},
        {"no cuMemAllocPitch: rows padded to 256", "noallocpitch", 3020, "cuMemAlloc_v2", "cuMemcpy2D_v2", 1024,
         10240},
        {"only _v2 at 3010", "v2only", 3010, "cuMemAllocPitch_v2", "cuMemcpy2D_v2", 1024, 10240},
    };
    for (const FormCase& c : cases) {
        SCOPED_TRACE(c.what);
        CudaSim sim(c.variant);
        sim.Setup(1, 7, 5, c.apiVersion);
        // The stand-in's pitch alignment is 512: 1000 bytes round to 1024 either way.
        ScopedDriverPath path(DriverPath(c.variant));
        CCudaLibraryPtr library(new CCudaLibrary(nullptr));
        CCudaAdapterIDPtr adapter(new CCudaAdapterID(kGPUManufacturerNVIDIA, "x", library, 0, nullptr));
        CCudaFrameDevicePtr device(new CCudaFrameDevice(adapter));
        ASSERT_EQ(device->DoLockContext(false), 0);
        CUdeviceptr pointer = 0;
        size_t pitch = 0;
        ASSERT_EQ(device->MemAllocPitch(&pointer, &pitch, 10, 1000), CUDA_SUCCESS);
        EXPECT_EQ(sim.callCount(c.allocCall), 1);
        EXPECT_EQ(pitch, c.pitch);
        EXPECT_EQ(sim.allocationSize(pointer), c.bytes);
        if (std::string(c.allocCall).find("_v2") == std::string::npos) {
            EXPECT_LE(pointer, 0xFFFFFFFFull);  // legacy addresses are 32-bit
        }

        std::vector<uint8_t> host(1000 * 10);
        for (size_t i = 0; i < host.size(); ++i)
            host[i] = static_cast<uint8_t>(i * 7);
        CCudaPlaneCopyDesc from;
        from.memoryType = CU_MEMORYTYPE_HOST;
        from.host = host.data();
        from.pitch = 1000;
        from.widthInBytes = 1000;
        from.height = 10;
        CCudaPlaneCopyDesc to;
        to.memoryType = CU_MEMORYTYPE_DEVICE;
        to.device = pointer;
        to.pitch = pitch;
        EXPECT_EQ(device->Memcpy2D(from, to), CUDA_SUCCESS);
        EXPECT_EQ(sim.callCount(c.copyCall), 1);
        EXPECT_EQ(std::memcmp(reinterpret_cast<uint8_t*>(pointer) + 9 * pitch, host.data() + 9000, 1000), 0);
        // One row past the allocation: refused, nothing written.
        to.y = 1;
        EXPECT_EQ(device->Memcpy2D(from, to), CUDA_ERROR_INVALID_VALUE);
        EXPECT_EQ(device->MemFree(pointer), CUDA_SUCCESS);
        EXPECT_EQ(device->DoUnlockContext(), 0);
        EXPECT_EQ(sim.Counters().liveAllocations, 0);
        EXPECT_EQ(sim.Counters().guardFaults, 0);
    }
}

TEST(CCudaFrameDeviceForms, ArrayDescriptorIsWidened)
{
    CudaSim sim("full");
    sim.Setup(1);
    ScopedDriverPath path(DriverPath("full"));
    CCudaLibraryPtr library(new CCudaLibrary(nullptr));
    CCudaAdapterIDPtr adapter(new CCudaAdapterID(kGPUManufacturerNVIDIA, "x", library, 0, nullptr));
    CCudaFrameDevicePtr device(new CCudaFrameDevice(adapter));
    ASSERT_EQ(device->DoLockContext(false), 0);
    auto create = reinterpret_cast<PFN_cuArrayCreate>(dlsym(sim.handle, "cuArrayCreate_v2"));
    const CUDA_ARRAY_DESCRIPTOR descriptor{640, 360, CU_AD_FORMAT_UNSIGNED_INT8, 4};
    CUarray array = nullptr;
    ASSERT_EQ(create(&array, &descriptor), CUDA_SUCCESS);
    CUDA_ARRAY3D_DESCRIPTOR out{1, 1, 1, CU_AD_FORMAT_FLOAT, 9, 9};
    EXPECT_EQ(device->ArrayGetDescriptor(&out, array), CUDA_SUCCESS);
    EXPECT_EQ(out.Width, 640u);
    EXPECT_EQ(out.Height, 360u);
    EXPECT_EQ(out.Depth, 0u);
    EXPECT_EQ(out.Format, CU_AD_FORMAT_UNSIGNED_INT8);
    EXPECT_EQ(out.NumChannels, 4u);
    EXPECT_EQ(out.Flags, 0u);
    CUDA_ARRAY3D_DESCRIPTOR kept = out;
    EXPECT_EQ(device->ArrayGetDescriptor(&out, reinterpret_cast<CUarray>(&kept)), CUDA_ERROR_INVALID_HANDLE);
    EXPECT_EQ(std::memcmp(&out, &kept, sizeof out), 0);
    EXPECT_EQ(device->DoUnlockContext(), 0);
}

}  // namespace
