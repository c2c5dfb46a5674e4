/*
 * Puts the Metal device's shared caches and the library's device list under load from several
 * threads. Latches let the threads start together so that their calls overlap, and results are
 * gathered in per-thread slots or atomic counters and judged after the joins. Pipelines and queues
 * must come out as one shared object, target renderers as one per holder, and device listings must
 * stay consistent while devices come and go.
 */
#include "portable-core/frames/metal/CMetalFrameDevice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <set>
#include <thread>
#include <vector>

#include "platform/metal/MTLDevice.h"
#include "portable-core/frames/metal/CMetalCommandQueue.h"
#include "portable-core/frames/metal/CMetalRenderPipeline.h"
#include "portable-core/frames/metal/CMetalTargetRenderer.h"
#include "tests/portable-core/frames/metal/MetalTestSupport.h"

namespace {

using namespace metaltest;

constexpr int kThreads = 8;
const char kFragment[] = "UMVBlit_Base_12_float_sample_true";

TEST(CMetalFrameDeviceConcurrency, EightThreadsGetOnePipelineAndOneQueue)
{
    const ScopedMetalEnvironment environment;
    const CMetalFrameDevicePtr device = MakeMetalDevice();
    // The vectors have their full size before any thread starts and each thread writes just its
    // own element, so no lock is needed.
    std::vector<CMetalRenderPipeline*> pipelines(kThreads);
    std::vector<CMetalCommandQueue*> queues(kThreads);
    // These references keep the objects alive until the comparison. Otherwise one could be freed
    // and another made at the same address, and two objects would look like one.
    std::vector<CCountedPtr<CMetalRenderPipeline>> keptPipelines(kThreads);
    std::vector<CCountedPtr<CMetalCommandQueue>> keptQueues(kThreads);
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            keptPipelines[t] = device->GetRenderPipeline("UMVBlit_Vertex", kFragment, MTLPixelFormatBGRA8Unorm, 0);
            keptQueues[t] = device->GetCommandQueue(nullptr, 0, 0);
            pipelines[t] = keptPipelines[t].get();
            queues[t] = keptQueues[t].get();
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // Checked first, because eight null pointers would also form a set of size 1.
    ASSERT_NE(pipelines[0], nullptr);
    ASSERT_NE(queues[0], nullptr);
    EXPECT_EQ(std::set<CMetalRenderPipeline*>(pipelines.begin(), pipelines.end()).size(), 1u);
    EXPECT_EQ(std::set<CMetalCommandQueue*>(queues.begin(), queues.end()).size(), 1u);
    // Whoever asks later finds the same ones.
    EXPECT_EQ(device->GetRenderPipeline("UMVBlit_Vertex", kFragment, MTLPixelFormatBGRA8Unorm, 0).get(), pipelines[0]);
    EXPECT_EQ(device->GetCommandQueue(nullptr, 0, 0).get(), queues[0]);
}

TEST(CMetalFrameDeviceConcurrency, TargetRenderersGoOnePerHolderAndAreReused)
{
    const ScopedMetalEnvironment environment;
    const CMetalFrameDevicePtr device = MakeMetalDevice();
    // Each round, every thread takes a renderer and holds it until all have
    // one, so no two holders can share one.
    auto round = [&] {
        std::vector<CMetalTargetRenderer*> held(kThreads);
        std::latch start(kThreads);
        std::latch allHeld(kThreads);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                start.arrive_and_wait();
                // Held until the lambda ends, which is after the second latch, so the renderer is
                // not given back while another thread is still asking for one.
                CMetalTargetRendererPtr renderer = device->GetTargetRenderer(0);
                held[t] = renderer.get();
                allHeld.arrive_and_wait();
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        return std::set<CMetalTargetRenderer*>(held.begin(), held.end());
    };
    const std::set<CMetalTargetRenderer*> first = round();
    EXPECT_EQ(first.size(), static_cast<size_t>(kThreads));
    // Eight distinct values could still include one null, which the size check alone would let
    // through.
    EXPECT_EQ(first.count(nullptr), 0u);
    // The renderers were given back when the first round ended, so the second must hand out the
    // same eight and make none.
    EXPECT_EQ(round(), first);
}

TEST(CMetalFrameDeviceConcurrency, AddingRemovingAndListingDevicesRaceCleanly)
{
    const ScopedMetalEnvironment environment;
    CMetalLibrary library(nullptr);
    // The number of devices before any are added, used as the lower bound for the listings taken
    // during the race.
    const int32_t listed = [&] {
        TBarebonesLazyArray<CMetalDeviceEntry> entries;
        library.GetDevices(entries);
        return entries.GetCount();
    }();
    constexpr int kWriters = 4;
    constexpr int kRounds = 300;
    std::vector<std::shared_ptr<MTLDevice>> extra;
    for (int i = 0; i < kWriters; ++i)
        extra.push_back(std::make_shared<MTLDevice>("Intel(R) Iris Extra " + std::to_string(i), 0x9000 + i, true));
    std::atomic<int> badEntries{0};
    std::atomic<int> writersLeft{kWriters};
    // The count must equal the number of threads, four writers and two readers, or they would all
    // wait here for good.
    std::latch start(kWriters + 2);
    std::vector<std::thread> threads;
    for (int w = 0; w < kWriters; ++w) {
        threads.emplace_back([&, w] {
            start.arrive_and_wait();
            for (int i = 0; i < kRounds; ++i) {
                library.AddDevice(extra[w]);
                // Adding a device twice must list it once. If the second call added another entry,
                // the single removal would leave one behind and the counts below would be too
                // high.
                library.AddDevice(extra[w]);
                library.RemoveDevice(extra[w]);
            }
            // Each writer ends with its device listed, which gives the final count of listed + 4.
            library.AddDevice(extra[w]);
            writersLeft.fetch_sub(1);
        });
    }
    for (int r = 0; r < 2; ++r) {
        threads.emplace_back([&] {
            start.arrive_and_wait();
            // Reads until the writers are done, and once more after.
            bool last = false;
            while (!last) {
                // Read before the listing and not after it, so the pass that sees 0 still lists
                // the devices once with all writers finished.
                last = writersLeft.load() == 0;
                TBarebonesLazyArray<CMetalDeviceEntry> entries;
                library.GetDevices(entries);
                std::set<MTLDevice*> seen;
                for (int32_t i = 0; i < entries.GetCount(); ++i) {
                    const CMetalDeviceEntry& entry = entries[i];
                    // An entry is bad if it has no device, has an empty name, or repeats a device
                    // already seen in this listing.
                    if (!entry.device || entry.name.GetLength() == 0 || !seen.insert(entry.device.get().get()).second)
                        badEntries.fetch_add(1);
                }
                // The original devices are not removed and each writer adds one device at most, so
                // a listing has to stay between listed and listed + 4.
                if (entries.GetCount() < listed || entries.GetCount() > listed + kWriters)
                    badEntries.fetch_add(1);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(badEntries.load(), 0);
    TBarebonesLazyArray<CMetalDeviceEntry> entries;
    library.GetDevices(entries);
    EXPECT_EQ(entries.GetCount(), listed + kWriters);
}

}  // namespace
