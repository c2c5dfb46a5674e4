/*
 * Checks how the shared statics load the video libraries and build the adapter list, and how they
 * are counted, released and rebuilt. The list starts with the multiplex adapter, goes on with the
 * Metal GPUs in device order and ends with the Cuda devices found capable. One fixture runs
 * without a Cuda library, the other over a simulated driver whose devices are set per test.
 * Devices must be installed before the statics are requested, because the list is made during
 * construction.
 */
#include "portable-core/frames/interop/UInteropStatics.h"

#include <gtest/gtest.h>

#include <string>

#include "portable-core/frames/corevideo/CCoreVideoAdapterID.h"
#include "portable-core/frames/cuda/CCudaAdapterID.h"
#include "portable-core/frames/interop/UInteropHub.h"
#include "portable-core/frames/interop/testing/InteropTesting.h"
#include "tests/portable-core/frames/interop/InteropTestSupport.h"

namespace {

using namespace interoptest;

// Gives an adapter's own printed form, from which the expected log line is put together.
CLogText Printed(const CCountedPtr<CAbstractAdapterID>& adapter)
{
    CLogText text;
    adapter->Print(text);
    return text;
}

using StaticsWithoutCuda = InteropFixture;

TEST_F(StaticsWithoutCuda, LoadCoreVideoAndMetalAndListTheMultiplexAdapterThenEachGPU)
{
    // Read before the request, because earlier tests in the same process have already raised the
    // count.
    const int before = UInteropStatics::GetConstructionCount();
    const UInteropStaticsPtr statics = UInteropStatics::GetInstance(Logger());
    ASSERT_TRUE(statics);
    EXPECT_TRUE(Logged(3, "Instantiating video library set and adapter ID set (times=" + std::to_string(before + 1) +
                              ")."));
    EXPECT_TRUE(Logged(4, "Cuda library failed to load, maybe it is not installed."));
    EXPECT_TRUE(Logged(3, "Successfully loaded CoreVideo library."));
    EXPECT_TRUE(Logged(3, "Successfully loaded Metal library."));
    // With no Cuda library loaded its hook is not reached, while the other hook runs once.
    EXPECT_EQ(gCudaHookCalls.load(), 0);
    EXPECT_EQ(gSpanHookCalls.load(), 1);

    // The multiplex adapter and the fixture's two GPUs; the missing Cuda library adds nothing.
    ASSERT_EQ(statics->GetAdapterIDSet()->GetCount(), 3);
    const CCoreVideoAdapterIDPtr multiplex = AdapterAt(statics, 0).DynamicCast<CCoreVideoAdapterID>();
    ASSERT_TRUE(multiplex);
    EXPECT_TRUE(multiplex->IsMultiplex());
    EXPECT_EQ(multiplex->GetManufacturer(), kGPUManufacturerApple);
    EXPECT_EQ(statics->GetFirstAdapterID().get(), multiplex.get());
    const CCoreVideoAdapterIDPtr first = AdapterAt(statics, 1).DynamicCast<CCoreVideoAdapterID>();
    const CCoreVideoAdapterIDPtr second = AdapterAt(statics, 2).DynamicCast<CCoreVideoAdapterID>();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->GetRegistryID(), metaltest::kGPU1);
    EXPECT_EQ(first->GetManufacturer(), kGPUManufacturerIntel);
    EXPECT_EQ(second->GetRegistryID(), metaltest::kGPU2);
    EXPECT_EQ(second->GetManufacturer(), kGPUManufacturerAMD);

    // Built from the adapters' own text, so this pins down the frame of the line: place, colon,
    // adapter, with one space between entries.
    const std::string expected = std::string("Adapter ID list changed: 0:") + Printed(multiplex).GetText() + " 1:" +
                                 Printed(first).GetText() + " 2:" + Printed(second).GetText();
    EXPECT_TRUE(Logged(3, expected)) << LineStartingWith("Adapter ID list changed:");
    // The expected text comes from the code under test, so this checks independently that the
    // multiplex entry really prints its name and closes its bracket before entry 1.
    EXPECT_NE(expected.find("Apple_GPU_Multiplex] 1:"), std::string::npos);
}

TEST_F(StaticsWithoutCuda, LastReleaseDestroysAndTheNextRequestBuildsAgain)
{
    const int before = UInteropStatics::GetConstructionCount();
    UInteropStaticsPtr first = UInteropStatics::GetInstance(Logger());
    UInteropStaticsPtr second = UInteropStatics::GetInstance(nullptr);
    ASSERT_TRUE(first);
    EXPECT_EQ(first.get(), second.get());
    // While statics exist the state is the number of users plus one: two pointers give 3, one
    // gives 2. After the last release it is 0, not 1.
    EXPECT_EQ(UInteropStaticsStorage::GetState(), 3u);
    second.reset();
    EXPECT_EQ(UInteropStaticsStorage::GetState(), 2u);
    first.reset();
    EXPECT_EQ(UInteropStaticsStorage::GetState(), 0u);
    EXPECT_TRUE(Logged(3, "Unreferencing video library set and adapter ID set."));

    first = UInteropStatics::GetInstance(Logger());
    ASSERT_TRUE(first);
    // The shared second request above built nothing, so only the first build and this one are
    // counted.
    EXPECT_TRUE(Logged(3, "Instantiating video library set and adapter ID set (times=" + std::to_string(before + 2) +
                              ")."));
}

TEST_F(StaticsWithoutCuda, FailedConstructionLeavesTheStorageEmptyAndTheNextCallRetries)
{
    // Spoils a single construction; the storage must then be empty, or the next call would find a
    // broken instance instead of building a new one.
    InteropTesting::FailNextStaticsConstruction();
    EXPECT_FALSE(UInteropStatics::GetInstance(Logger()));
    EXPECT_EQ(UInteropStaticsStorage::GetState(), 0u);
    EXPECT_TRUE(UInteropStatics::GetInstance(Logger()));
}

TEST_F(StaticsWithoutCuda, AMachineWithoutGPUsKeepsTheMultiplexAdapterAlone)
{
    // Replaces the fixture's GPUs and so must come before the statics are built.
    MTLSoftwareGPUTesting::SetDevices({});
    const UInteropStaticsPtr statics = UInteropStatics::GetInstance(Logger());
    ASSERT_TRUE(statics);
    ASSERT_EQ(statics->GetAdapterIDSet()->GetCount(), 1);
    EXPECT_TRUE(statics->GetFirstAdapterID().DynamicCast<CCoreVideoAdapterID>()->IsMultiplex());
}

// Statics over the CUDA stand-in.
class StaticsWithCuda : public InteropFixture {
protected:
    // The base fixture gets the path of the simulated driver, and mSim opens the same "full"
    // variant, so settings made through mSim reach the library that the statics load.
    StaticsWithCuda() : InteropFixture(cudatest::DriverPath("full")), mSim("full") {}
    void TearDown() override
    {
        // The simulator is cleared only after the base teardown, so its devices stay in place
        // during that teardown and none are left for the next test.
        InteropFixture::TearDown();
        mSim.reset();
    }

    // Devices 0 and 1 with the given capabilities and names.
    void InstallDevices(int major1, const char* name0, const char* name1)
    {
        mSim.reset();
        CudaSimConfig config{};
        // Starts from the simulator's defaults, so fields not set below keep a usable value.
        mSim.defaultConfig(&config);
        config.deviceCount = 2;
        // Bounded by the size of the array: a longer name is cut and still ends in a null.
        std::snprintf(config.devices[0].name, sizeof config.devices[0].name, "%s", name0);
        std::snprintf(config.devices[1].name, sizeof config.devices[1].name, "%s", name1);
        config.devices[0].major = 3;
        config.devices[0].minor = 0;
        // Device 0 is fixed at 3.0 while device 1 is major1.1, so major1 alone decides whether
        // device 1 is accepted: 2.1 is refused, 3.1 is taken.
        config.devices[1].major = major1;
        config.devices[1].minor = 1;
        // Gives every slot 4 GiB. The ull suffix matters, because shifting a 32-bit int by 32 is
        // undefined.
        for (auto& device : config.devices)
            device.memoryBytes = 1ull << 32;
        mSim.configure(&config);
    }

    cudatest::CudaSim mSim;
};

TEST_F(StaticsWithCuda, CapableDevicesBecomeAdaptersAfterTheCoreVideoOnes)
{
    InstallDevices(2, "NVIDIA GeForce GTX 1080", "Old GPU");
    const UInteropStaticsPtr statics = UInteropStatics::GetInstance(Logger());
    ASSERT_TRUE(statics);
    EXPECT_TRUE(Logged(3, "Successfully loaded Cuda library."));
    EXPECT_EQ(gCudaHookCalls.load(), 1);
    EXPECT_TRUE(Logged(4, "Cuda device 1 not capable (card or driver too old.)"));
    // Three adapters as without Cuda, plus device 0. The refused device leaves no gap or empty
    // entry, so the Cuda adapter is at 3.
    ASSERT_EQ(statics->GetAdapterIDSet()->GetCount(), 4);
    const CCudaAdapterIDPtr cuda = AdapterAt(statics, 3).DynamicCast<CCudaAdapterID>();
    ASSERT_TRUE(cuda);
    EXPECT_EQ(cuda->GetManufacturer(), kGPUManufacturerNVIDIA);
    CLogText name;
    cuda->AppendName(name);
    EXPECT_STREQ(name.GetText(), "NVIDIA GeForce GTX 1080");
}

TEST_F(StaticsWithCuda, AnUnreadableNameGivesAnUnknownNvidiaGPU)
{
    // Both devices are capable this time, 3.0 and 3.1, and the empty name stands for one that
    // cannot be read.
    InstallDevices(3, "", "Quadro by AMD");
    const UInteropStaticsPtr statics = UInteropStatics::GetInstance(Logger());
    ASSERT_TRUE(statics);
    // An unreadable name does not cost the device its place: three adapters and both Cuda devices
    // make 5.
    ASSERT_EQ(statics->GetAdapterIDSet()->GetCount(), 5);
    const CCudaAdapterIDPtr unnamed = AdapterAt(statics, 3).DynamicCast<CCudaAdapterID>();
    const CCudaAdapterIDPtr named = AdapterAt(statics, 4).DynamicCast<CCudaAdapterID>();
    ASSERT_TRUE(unnamed && named);
    CLogText name;
    unnamed->AppendName(name);
    EXPECT_STREQ(name.GetText(), "Unknown Cuda GPU");
    // The replacement name mentions no maker, yet a Cuda device is still reported as NVIDIA.
    EXPECT_EQ(unnamed->GetManufacturer(), kGPUManufacturerNVIDIA);
    // A readable name decides the maker.
    EXPECT_EQ(named->GetManufacturer(), kGPUManufacturerAMD);
}

}  // namespace
