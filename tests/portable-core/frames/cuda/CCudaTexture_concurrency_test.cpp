/*
 * Puts module loading and texture conversion under contention from several threads on simulated
 * devices. The first test compares the module addresses that threads get from two devices; the
 * second has more threads than slots, each binding, launching and checking its own picture round
 * after round. Threads report through atomics or through an array element of their own, and the
 * results are judged after the joins. What a thread binds to a texture reference stays its own
 * only while it holds the slot that names it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "portable-core/frames/core/CAbstractFrameDeviceModulePars.h"
#include "portable-core/frames/cuda/CCudaFrame.h"
#include "portable-core/frames/cuda/CCudaModule.h"
#include "portable-core/frames/cuda/CCudaTexRef.h"
#include "portable-core/frames/cuda/CCudaTexSlot.h"
#include "portable-core/objects/CrossModuleDynCast.h"
#include "tests/portable-core/frames/cuda/CudaTestSupport.h"

namespace {

using namespace cudatest;

using CCudaTextureConcurrency = CudaFixture;

struct F4 {
    float x, y, z, w;
};

CCountedPtr<CCudaFrame> MakeBGRA(const CCudaFrameDevicePtr& device, int width, int height)
{
    CImageTraits traits;
    traits.mFormat.mPixelFormat = 7;
    traits.mWidth = width;
    traits.mHeight = height;
    const CAbstractFrameSpec spec(kFrameTypeCuda, device->GetAdapterID(), traits, kFrameMapModeTarget,
                                  kFrameSubtypeDefault);
    return CrossModuleCast<CCudaFrame>(device->MakeFrame(spec));
}

CCudaModulePtr GetModule(const CCudaFrameDevicePtr& device)
{
    // Each call builds a new parameter object with the same contents, so getting one shared module
    // depends on equal parameters, not on the same object.
    CAbstractFrameDeviceModuleParsPtr pars(new CAbstractFrameDeviceModulePars(kCudaKernelModuleName, 0));
    return CrossModuleCast<CCudaModule>(device->GetModule(pars, 0));
}

// Eight threads ask two devices for the kernel module: each device compiles
// it once and every thread of a device gets that one module.
TEST_F(CCudaTextureConcurrency, ModuleIsBuiltOncePerDevice)
{
    CCudaLibraryPtr library = MakeLibrary();
    // Both devices share one library, so the two loads expected below are counted per device and
    // not per library.
    const CCudaFrameDevicePtr devices[2] = {MakeDevice(0, library), MakeDevice(1, library)};
    CCudaModule* got[8] = {};
    std::vector<std::thread> threads;
    // t is captured by value because the loop goes on changing it. Each thread writes only its own
    // element of got, and the joins make those writes visible, so no lock is needed. The raw
    // addresses are only compared, not dereferenced.
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] { got[t] = GetModule(devices[t % 2]).get(); });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(mSim.callCount("cuModuleLoadDataEx"), 2);
    for (int t = 0; t < 8; ++t) {
        EXPECT_NE(got[t], nullptr);
        // Threads 0 and 1 stand for their devices: thread 5 asked device 1, so it must match
        // got[1].
        EXPECT_EQ(got[t], got[t % 2]);
    }
    EXPECT_NE(got[0], got[1]);
}

// Six threads each bind their own picture to the texture reference of the
// slot they hold and copy it through that slot's kernel: never more than
// three hold a slot, and each reads its own picture.
TEST_F(CCudaTextureConcurrency, AtMostThreeTextureConversionsAtOnce)
{
    const CCudaFrameDevicePtr device = MakeDevice(0);
    const CCudaModulePtr module = GetModule(device);
    ASSERT_TRUE(module);
    constexpr int kThreads = 6;
    constexpr int kRounds = 20;
    std::vector<CCountedPtr<CCudaFrame>> sources;
    std::vector<CCountedPtr<CCudaFrame>> copies;
    for (int t = 0; t < kThreads; ++t) {
        sources.push_back(MakeBGRA(device, 16, 4));
        copies.push_back(MakeBGRA(device, 16, 4));
        const CImageBufferSpec& spec = sources.back()->GetOnDeviceSpec().mBufferSpec;
        // Only the 64 picture bytes of a row (16 pixels of 4 bytes) are filled. Threads 0 to 5 get
        // the values 10 to 15, so a foreign picture is recognisable and none looks like a cleared
        // row.
        for (int y = 0; y < 4; ++y)
            std::memset(spec.mPlanes[0] + y * spec.GetPlaneRowBytes(0), 10 + t, 64);
    }
    std::atomic<int> holders{0};
    std::atomic<int> mostHolders{0};
    std::atomic<int> wrong{0};
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                CCudaTexSlot slot;
                // Raised after the slot is taken and lowered before it is released, so the count
                // cannot exceed the real number of holders.
                const int now = holders.fetch_add(1) + 1;
                int most = mostHolders.load();
                // Keeps the maximum without a lock. A failed exchange reloads most: with now = 3
                // and most = 2, another thread storing 3 first ends the loop.
                while (now > most && !mostHolders.compare_exchange_weak(most, now)) {
                }
                const CImageBufferSpec& out = copies[t]->GetOnDeviceSpec().mBufferSpec;
                // Clears the row checked below, so that the previous round's copy cannot pass for
                // this one's.
                std::memset(out.mPlanes[0], 0, static_cast<size_t>(out.GetPlaneRowBytes(0)));
                CCudaTexRef texref(device, module, slot.GetName().GetText());
                // A failure is counted and the round goes on, so that holders is lowered again in
                // every case.
                if (texref.BindPlane(sources[t]->GetOnDeviceSpec(), 0, true) != 0)
                    failures.fetch_add(1);
                CCudaParList pars;
                pars.AddValue(F4{1, 1, 0.5f, 0.5f});
                pars.AddValue(out.mPlanes[0]);
                pars.AddValue(16);
                pars.AddValue(4);
                pars.AddValue(static_cast<int>(out.GetPlaneRowBytes(0)));
                const std::string kernel = "Interleaved32Texture_" + std::to_string(slot.GetSlot());
                if (module->Launch2DKernel(kernel.c_str(), 16, 4, 16, 16, pars, nullptr, false, 0) != 0)
                    failures.fetch_add(1);
                for (int x = 0; x < 64; ++x)
                    if (out.mPlanes[0][x] != 10 + t)
                        wrong.fetch_add(1);
                holders.fetch_sub(1);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_LE(mostHolders.load(), 3);
    // Shows that the counter ran at all; reaching three holders at once depends on scheduling and
    // is not required.
    EXPECT_GE(mostHolders.load(), 1);
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
