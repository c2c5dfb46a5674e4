#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "portable-core/frames/cuda/CCudaFrame.h"
#include "portable-core/objects/CrossModuleDynCast.h"
#include "tests/portable-core/frames/cuda/CudaTestSupport.h"

namespace {

using namespace cudatest;

using CCudaFrameDeviceConcurrency = CudaFixture;

// Eight threads make and free frames and lock the contexts of two devices.
// Each allocation must land in the context of the frame's own device, no
// thread may ever have two contexts stacked, and everything is freed.
TEST_F(CCudaFrameDeviceConcurrency, FramesAndLocksOnTwoDevices)
{
    CCudaLibraryPtr library = MakeLibrary();
    const CCudaFrameDevicePtr devices[2] = {MakeDevice(0, library), MakeDevice(1, library)};
    std::atomic<int> misplaced{0};
    std::atomic<int> failures{0};
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            ready.fetch_add(1);
            while (ready.load() < 8)
                std::this_thread::yield();
            for (int round = 0; round < 60; ++round) {
                const CCudaFrameDevicePtr& device = devices[(t + round) % 2];
                CImageTraits traits;
                traits.mFormat.mPixelFormat = round % 3 == 0 ? 1 : 12;
                traits.mWidth = 64 + 2 * t;
                traits.mHeight = 48;
                CAbstractFramePtr made = device->MakeFrame(
                    CAbstractFrameSpec(kFrameTypeCuda, nullptr, traits, kFrameMapModeAny, kFrameSubtypeDefault));
                if (!made) {
                    failures.fetch_add(1);
                    continue;
                }
                CCudaFramePtr frame(CrossModuleDynCast<CCudaFrame>::_GetExeDynCast()(made.get()));
                const CImageBufferSpec& spec = frame->GetOnDeviceSpec().mBufferSpec;
                if (mSim.ownerDevice(reinterpret_cast<CUdeviceptr>(spec.mPlanes[0])) != device->GetDevice())
                    misplaced.fetch_add(1);
                // A plain context lock around a driver call of this device.
                if (device->DoLockContext(round % 4 == 0) == 0) {
                    CUdevice current = -1;
                    library->Get<PFN_cuCtxGetDevice>(kCuda_cuCtxGetDevice)(&current);
                    if (current != device->GetDevice())
                        misplaced.fetch_add(1);
                    device->DoUnlockContext();
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(misplaced.load(), 0);
    EXPECT_EQ(failures.load(), 0);
    const CudaSimCounters counters = mSim.Counters();
    EXPECT_EQ(counters.liveAllocations, 0);
    EXPECT_EQ(counters.wrongContextUses, 0);
    EXPECT_EQ(counters.guardFaults, 0);
    EXPECT_EQ(counters.maxStackDepth, 1);
}

}  // namespace
