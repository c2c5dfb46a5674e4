// Taking and releasing the interop hub once it exists, and finding an
// existing device in the hub's device set, each beside a std::mutex lock and
// unlock in the same run.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>

#include "BenchPeers.h"

#include "platform/metal/testing/MTLSoftwareGPUTesting.h"
#include "portable-core/frames/cuda/CCudaLibrary.h"
#include "portable-core/frames/interop/UInteropHub.h"
#include "portable-core/objects/CrossModuleDynCast.h"

namespace {

// Two software GPUs, no CUDA driver, and the hub held for the whole program
// so that every request finds it built.
struct BenchEnvironment {
    // The folder, both variables and the device list are set up before the hub is requested, so
    // they are in effect while it is built. If no hub comes back, the constructor stops early and
    // leaves the device null.
    BenchEnvironment()
    {
        // mkdtemp overwrites the six X characters in place, so this has to be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/interop-bench-XXXXXX";
        folder = mkdtemp(pattern);
        std::ofstream(folder + "/default.metallib") << "metallib-manifest 1\n";
        setenv("PONTARO_MAIN_BUNDLE_RESOURCES", folder.c_str(), 1);
        setenv(CCudaLibrary::kDriverPathVariable, "/nonexistent/libcuda.so", 1);
        MTLSoftwareGPUTesting::SetDevices(
            {{"Bench GPU 1", 0x1000, false, "", true, true}, {"Bench GPU 2", 0x2000, false, "", true, true}});
        hub = UInteropHub::GetInstance(nullptr);
        if (!hub)
            return;
        CImageTraits traits;
        traits.mFormat.mPixelFormat = 7;
        traits.mWidth = 1920;
        traits.mHeight = 1080;
        traits.mPixelAspectRatio = 1.0;
        const CCountedPtr<CAbstractAdapterID> gpu = hub->GetStatics()->GetAdapterIDSet()->GetAdapterID(1);
        spec = CAbstractFrameSpec(kFrameTypeMetal, gpu, traits, kFrameMapModeReadWrite, kFrameSubtypeMetalCoreVideo);
        // Asking once here makes the device, and holding it keeps it alive, so the timed lookups
        // find it instead of creating one.
        device = hub->GetDeviceSet()->GetDeviceForSpec(spec, true, true);
    }
    ~BenchEnvironment()
    {
        // The device goes before the hub it came from, and both go before the folder is deleted.
        device = nullptr;
        hub = nullptr;
        // The error_code overload reports failure without throwing, which matters inside a
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    std::string folder;
    UInteropHubPtr hub;
    CAbstractFrameSpec spec;
    CAbstractFrameDevicePtr device;
};

BenchEnvironment& Environment()
{
    // Built on the first call and shared by later ones. The benchmarks call this before their
    // timing loops, so the setup cost is not measured.
    static BenchEnvironment environment;
    return environment;
}

void BM_HubGetInstanceAndRelease(benchmark::State& state)
{
    if (!Environment().hub) {
        state.SkipWithError("no hub");
        return;
    }
    for (auto _ : state) {
        // The handle dies at the end of each iteration, so taking and releasing are timed
        // together. The environment's own handle keeps the hub from being torn down in between.
        UInteropHubPtr hub = UInteropHub::GetInstance(nullptr);
        benchmark::DoNotOptimize(hub.get());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HubGetInstanceAndRelease);

void BM_GetDeviceForExistingSpec(benchmark::State& state)
{
    BenchEnvironment& environment = Environment();
    // A missing hub leaves the device null too, so this one test also protects the use of the hub
    // below.
    if (!environment.device) {
        state.SkipWithError("no device");
        return;
    }
    const CAbstractSpawningDeviceSetPtr& set = environment.hub->GetDeviceSet();
    for (auto _ : state) {
        CAbstractFrameDevicePtr device = set->GetDeviceForSpec(environment.spec, true, true);
        benchmark::DoNotOptimize(device.get());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetDeviceForExistingSpec);

void BM_MutexLockUnlock(benchmark::State& state)
{
    std::mutex mutex;
    for (auto _ : state) {
        mutex.lock();
        // Letting the mutex address escape keeps the compiler from treating the lock as private to
        // this function.
        benchmark::DoNotOptimize(&mutex);
        mutex.unlock();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MutexLockUnlock);

}  // namespace

// The mutex benchmark serves as the peer of both pairs.
PONTARO_BENCH_PEER("UInteropHub::GetInstance with its release vs std::mutex lock+unlock", "BM_HubGetInstanceAndRelease",
                   "BM_MutexLockUnlock");
PONTARO_BENCH_PEER("GetDeviceForSpec of an existing Metal device vs std::mutex lock+unlock",
                   "BM_GetDeviceForExistingSpec", "BM_MutexLockUnlock");
