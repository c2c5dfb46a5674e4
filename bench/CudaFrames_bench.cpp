// 1080p NV12 CUDA frames on the stand-in driver: taken from and returned to a
// frame store beside malloc plus a first touch of the same bytes, and the
// planes copied in from host memory with Memcpy2D beside memcpy.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "BenchPeers.h"

#include "platform/cuda/testing/CudaSimTesting.h"
#include "portable-core/frames/core/CAbstractFrameStore.h"
#include "portable-core/frames/cuda/CCudaFrame.h"
#include "portable-core/objects/CrossModuleDynCast.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr size_t kPageBytes = 4096;

// One device on the stand-in driver, opened once for the run.
struct Bench {
    Bench()
    {
        const std::string path = std::string(PONTARO_CUDA_DRIVER_FOLDER) + "/full/libcudasim.so";
        setenv(CCudaLibrary::kDriverPathVariable, path.c_str(), 1);
        handle = dlopen(path.c_str(), RTLD_NOW);
        auto defaults = reinterpret_cast<CudaSimDefaultConfigFn>(dlsym(handle, kCudaSimDefaultConfigName));
        auto configure = reinterpret_cast<CudaSimConfigureFn>(dlsym(handle, kCudaSimConfigureName));
        CudaSimConfig config{};
        defaults(&config);
        config.deviceCount = 1;
        std::strcpy(config.devices[0].name, "Bench GPU");
        config.devices[0].major = 7;
        config.devices[0].minor = 5;
        config.devices[0].memoryBytes = 1ull << 32;
        configure(&config);
        CCudaLibraryPtr library(new CCudaLibrary(nullptr));
        CCudaAdapterIDPtr adapter(new CCudaAdapterID(kGPUManufacturerNVIDIA, "Bench GPU", library, 0, nullptr));
        device = new CCudaFrameDevice(adapter);
        CImageTraits traits;
        traits.mFormat.mPixelFormat = 12;
        traits.mWidth = kWidth;
        traits.mHeight = kHeight;
        spec = CAbstractFrameSpec(kFrameTypeCuda, nullptr, traits, kFrameMapModeAny, kFrameSubtypeDefault);
        store = new CAbstractFrameStore(CAbstractFrameDevicePtr(device), spec, "bench");
    }
    void* handle = nullptr;
    CCudaFrameDevicePtr device;
    CAbstractFrameSpec spec;
    CAbstractFrameStorePtr store;
};

Bench& Shared()
{
    static Bench bench;
    return bench;
}

// The bytes of the frame's planes as the device lays them out.
size_t FrameBytes()
{
    CAbstractFramePtr frame = Shared().store->AcquireFrame(true);
    const CImageBufferSpec& spec =
        CrossModuleDynCast<CCudaFrame>::_GetExeDynCast()(frame.get())->GetOnDeviceSpec().mBufferSpec;
    return static_cast<size_t>(spec.GetPlaneByteSize(0) + spec.GetPlaneByteSize(1));
}

void BM_CudaFrameFromStore(benchmark::State& state)
{
    Bench& bench = Shared();
    for (auto _ : state) {
        CAbstractFramePtr frame = bench.store->AcquireFrame(true);
        benchmark::DoNotOptimize(frame.get());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CudaFrameFromStore);

void BM_MallocFirstTouch(benchmark::State& state)
{
    const size_t bytes = FrameBytes();
    for (auto _ : state) {
        auto* block = static_cast<unsigned char*>(std::malloc(bytes));
        for (size_t offset = 0; offset < bytes; offset += kPageBytes)
            block[offset] = 1;
        benchmark::DoNotOptimize(block);
        std::free(block);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MallocFirstTouch);

void BM_CudaMemcpy2DPlanes(benchmark::State& state)
{
    Bench& bench = Shared();
    CAbstractFramePtr frame = bench.store->AcquireFrame(true);
    const CCudaOnDeviceSpec& memory = CrossModuleDynCast<CCudaFrame>::_GetExeDynCast()(frame.get())->GetOnDeviceSpec();
    CImageBufferSpec host;
    static_cast<CImageTraits&>(host) = bench.spec.GetTraits();
    std::vector<uint8_t> bytes(host.GetAdjacentAllocationSize(4), 0x5A);
    CImageBufferSpec::AssignAdjacentPlanes(host, bytes.data(), 4);
    for (auto _ : state) {
        bench.device->DoLockContext(false);
        for (int plane = 0; plane < 2; ++plane)
            bench.device->Memcpy2D(MakeHostPlaneCopyDesc(host, plane), MakeDevicePlaneCopyDesc(memory, plane));
        bench.device->DoUnlockContext();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            (host.GetPlaneByteSize(0) + host.GetPlaneByteSize(1)));
}
BENCHMARK(BM_CudaMemcpy2DPlanes);

void BM_MemcpyPlanes(benchmark::State& state)
{
    CImageBufferSpec host;
    static_cast<CImageTraits&>(host) = Shared().spec.GetTraits();
    const size_t bytes = static_cast<size_t>(host.GetPlaneByteSize(0) + host.GetPlaneByteSize(1));
    std::vector<uint8_t> from(bytes, 0x5A);
    std::vector<uint8_t> to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_MemcpyPlanes);

PONTARO_BENCH_PEER("1080p NV12 CUDA frame from a store vs malloc + first touch (target <= 0.05)",
                   "BM_CudaFrameFromStore", "BM_MallocFirstTouch");
PONTARO_BENCH_PEER("Memcpy2D of 1080p NV12 planes from host vs memcpy (target <= 1.2)", "BM_CudaMemcpy2DPlanes",
                   "BM_MemcpyPlanes");

}  // namespace
