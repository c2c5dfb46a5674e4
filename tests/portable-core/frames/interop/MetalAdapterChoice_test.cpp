/*
 * Checks which Core Video adapter is picked for a numeric preference, for a Metal device and for
 * an IOSurface. A test installs a list of software GPUs, takes the hub built over them, and runs
 * the lookups against that hub or its statics. Results are compared by registry ID, or by pointer
 * where the very object from the adapter list must come back. The devices have to be in place
 * before the hub is requested, and the fixture's hub has to be let go before the base teardown
 * runs.
 */
#include "portable-core/frames/metal/MetalAdapterChoice.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "platform/iosurface/IOSurface.h"
#include "platform/iosurface/testing/IOSurfaceTesting.h"
#include "platform/metal/MTLDevice.h"
#include "portable-core/base/NoxResult.h"
#include "portable-core/frames/corevideo/CoreVideoAdapterSearch.h"
#include "portable-core/frames/corevideo/CoreVideoSurfaces.h"
#include "portable-core/frames/metal/CMetalDeviceEntry.h"
#include "tests/portable-core/frames/interop/InteropTestSupport.h"

namespace {

using namespace interoptest;

constexpr uint64_t kIntel = 0x10;
constexpr uint64_t kAMD = 0x20;
constexpr uint64_t kApple = 0x30;

std::vector<MTLSoftwareGPUDeviceSpec> Devices(std::initializer_list<std::pair<const char*, uint64_t>> list)
{
    // An empty list gives an empty vector, which is how a machine without GPUs is set up.
    std::vector<MTLSoftwareGPUDeviceSpec> devices;
    for (const auto& [name, registryID] : list)
        devices.push_back({name, registryID, false, "", true, true});
    return devices;
}

class AdapterChoiceTest : public InteropFixture {
protected:
    void TearDown() override
    {
        // mHub is a member of the fixture, so without this the hub would outlive TearDown and
        // still be held while the base class cleans up.
        mHub = nullptr;
        InteropFixture::TearDown();
    }
    // The hub over a machine with these GPUs (the first is the system default).
    void Machine(std::initializer_list<std::pair<const char*, uint64_t>> list)
    {
        // Must come before GetInstance: the adapter list is made with the statics, and a hub that
        // already exists is handed back as it is.
        MTLSoftwareGPUTesting::SetDevices(Devices(list));
        mHub = UInteropHub::GetInstance(Logger());
        ASSERT_TRUE(mHub);
    }
    uint64_t Chosen(int32_t preference)
    {
        CCoreVideoAdapterIDPtr out;
        EXPECT_EQ(UCVChooseAdapterID(out, UAbstractHubPtr(mHub), preference), 0);
        // A null result reads as 0, which is none of the three GPU constants, so a missing adapter
        // fails the comparison instead of crashing the test.
        return out ? out->GetRegistryID() : 0;
    }

    UInteropHubPtr mHub;
};

constexpr uint64_t kMultiplex = CCoreVideoAdapterID::kMultiplexRegistryID;

// A BGRA surface owned by the scope.
class ScopedSurface {
public:
    ScopedSurface() : mSurface(UCVCreateIOSurfaceForTraits(Traits(7, 64, 64), false, false)) {}
    ~ScopedSurface()
    {
        // CFRelease must not be given null, so a surface that could not be created is skipped.
        if (mSurface)
            CFRelease(mSurface);
    }
    // A copy would hold the same reference and release it a second time.
    ScopedSurface(const ScopedSurface&) = delete;
    ScopedSurface& operator=(const ScopedSurface&) = delete;
    IOSurfaceRef get() const { return mSurface; }

private:
    IOSurfaceRef mSurface;
};

TEST_F(AdapterChoiceTest, PreferencesOnTwoGPUs)
{
    Machine({{"AMD Radeon Pro 5500M", kAMD}, {"Intel(R) UHD Graphics 630", kIntel}});
    // The order of the devices does not decide this: preference 0 gives the Intel GPU although the
    // AMD one is listed first. 0 and 3 agree, 2 and 4 agree, and 1 and 7 name no single GPU.
    const std::pair<int32_t, uint64_t> cases[] = {{0, kIntel}, {3, kIntel}, {2, kAMD},
                                                  {4, kAMD},   {1, kMultiplex}, {7, kMultiplex}};
    for (const auto& [preference, expected] : cases)
        EXPECT_EQ(Chosen(preference), expected) << preference;
}

TEST_F(AdapterChoiceTest, PreferencesOnOneGPUFallBackToIt)
{
    Machine({{"Apple M1", kApple}});
    // These preferences pick different GPUs on the machine with two; here they must all end at the
    // only one. 5 still gives the multiplex adapter, so the fallback does not take in other
    // numbers.
    for (const int32_t preference : {0, 2, 3, 4})
        EXPECT_EQ(Chosen(preference), kApple) << preference;
    EXPECT_EQ(Chosen(5), kMultiplex);
}

TEST_F(AdapterChoiceTest, WithoutGPUsEveryPreferenceGetsTheMultiplexAdapter)
{
    // The multiplex adapter is listed even without devices, so the choice still succeeds with code
    // 0.
    Machine({});
    for (const int32_t preference : {0, 2, 4, 9})
        EXPECT_EQ(Chosen(preference), kMultiplex) << preference;
}

TEST_F(AdapterChoiceTest, NoStaticsNoChoice)
{
    CCoreVideoAdapterIDPtr out;
    EXPECT_EQ(UCVChooseAdapterID(out, nullptr, 0), kNoxResultGenericFailure);
    EXPECT_FALSE(out);
}

TEST_F(AdapterChoiceTest, FindSkipsByPositionAndManufacturer)
{
    Machine({{"AMD Radeon Pro 5500M", kAMD}, {"Intel(R) UHD Graphics 630", kIntel}});
    const UAbstractStaticsPtr& statics = mHub->GetStatics();
    CCoreVideoAdapterIDPtr out;
    // The list is multiplex, AMD, Intel. With no manufacturer asked for, skipping two adapters
    // leaves the Intel one.
    ASSERT_TRUE(UCVFindAdapterID(statics, out, 2, kGPUManufacturerUnknown));
    EXPECT_EQ(out->GetRegistryID(), kIntel);
    // Nothing is skipped by number here, but the multiplex adapter in front has another
    // manufacturer and is passed over.
    ASSERT_TRUE(UCVFindAdapterID(statics, out, 0, kGPUManufacturerAMD));
    EXPECT_EQ(out->GetRegistryID(), kAMD);
    // Past the end: false, out as it was.
    EXPECT_FALSE(UCVFindAdapterID(statics, out, 3, kGPUManufacturerUnknown));
    // The number counts matching adapters, not places in the list: the only Intel adapter is the
    // one skipped, so nothing is left. Starting at place 1 of the list would have found it at
    // place 2.
    EXPECT_FALSE(UCVFindAdapterID(statics, out, 1, kGPUManufacturerIntel));
    EXPECT_EQ(out->GetRegistryID(), kAMD);
}

TEST_F(AdapterChoiceTest, MetalDevicesFindTheirAdapterByRegistryIDOrNameHash)
{
    std::vector<MTLSoftwareGPUDeviceSpec> devices = Devices({{"AMD Radeon Pro 5500M", kAMD}});
    // With registry ID 0 this device cannot be told by its ID, so the hash of its name has to find
    // the adapter.
    devices.push_back({"NVIDIA GeForce GT 750M", 0, false, "", true, false});
    MTLSoftwareGPUTesting::SetDevices(devices);
    mHub = UInteropHub::GetInstance(Logger());
    ASSERT_TRUE(mHub);
    const UAbstractStaticsPtr& statics = mHub->GetStatics();
    std::vector<std::shared_ptr<MTLDevice>> all = MTLCopyAllDevices();
    ASSERT_EQ(all.size(), 2u);
    const CCoreVideoAdapterIDPtr amd = FindCoreVideoAdapterIDForMetalDevice(all[0], statics);
    ASSERT_TRUE(amd);
    // GPU adapters start at 1, after the multiplex adapter at 0. Comparing pointers shows that the
    // listed object itself is returned, not an equal one.
    EXPECT_EQ(amd.get(), AdapterAt(statics, 1).get());
    const CCoreVideoAdapterIDPtr hashed = FindCoreVideoAdapterIDForMetalDevice(all[1], statics);
    ASSERT_TRUE(hashed);
    EXPECT_EQ(hashed.get(), AdapterAt(statics, 2).get());
    EXPECT_FALSE(FindCoreVideoAdapterIDForMetalDevice(nullptr, statics));
}

// The number the next device without a readable name is given.
int NextUnknownGPUNumber()
{
    // Making an entry for a null device uses up a number, so each call moves the count on by one.
    // If the entry is called "Unknown GPU 4", the result is 5.
    int number = -1;
    EXPECT_EQ(sscanf(CMetalDeviceEntry(nullptr).name.GetText(), "Unknown GPU %d", &number), 1);
    return number + 1;
}

// The device name is written as two literals because a hex escape takes in all hex digits that
// follow, and the f after \xA1 is one.
TEST_F(AdapterChoiceTest, LookingUpADeviceWithoutAnASCIINameNamesNoDevice)
{
    // Its entry, and so its adapter, carries registry ID 0; the lookup asks
    // the device for its own ID and leaves the numbering of unnamed GPUs
    // alone.
    MTLSoftwareGPUTesting::SetDevices({{"Gr\xC3\xA1"
                                        "ficos",
                                        0x40, false, "", true, true}});
    mHub = UInteropHub::GetInstance(Logger());
    ASSERT_TRUE(mHub);
    const std::vector<std::shared_ptr<MTLDevice>> all = MTLCopyAllDevices();
    ASSERT_EQ(all.size(), 1u);
    const int next = NextUnknownGPUNumber();
    EXPECT_FALSE(FindCoreVideoAdapterIDForMetalDevice(all[0], mHub->GetStatics()));
    // If next is 5, this call's own entry takes number 5 and the result is 6. An entry made during
    // the lookup would have taken 5 and pushed the result to 7.
    EXPECT_EQ(NextUnknownGPUNumber(), next + 1);
}

TEST_F(AdapterChoiceTest, ALockableSurfaceWithPreferenceZeroGetsTheMultiplexAdapter)
{
    Machine({{"Intel(R) UHD Graphics 630", kIntel}});
    ScopedSurface surface;
    CCoreVideoAdapterIDPtr out;
    ASSERT_EQ(UCVChooseAdapterIDForSurface(out, UAbstractHubPtr(mHub), surface.get(), 0), 0);
    EXPECT_TRUE(out->IsMultiplex());
    // The choice has to lock the surface to learn whether it can be locked; the count shows that
    // the lock was given back.
    EXPECT_EQ(IOSurfaceTesting::GetLockCount(surface.get()), 0);
    // Another preference, no surface or a surface that cannot be locked: the
    // ordinary choice.
    ASSERT_EQ(UCVChooseAdapterIDForSurface(out, UAbstractHubPtr(mHub), surface.get(), 2), 0);
    EXPECT_EQ(out->GetRegistryID(), kIntel);
    ASSERT_EQ(UCVChooseAdapterIDForSurface(out, UAbstractHubPtr(mHub), nullptr, 0), 0);
    EXPECT_EQ(out->GetRegistryID(), kIntel);
    // Makes locking fail for the next choice only; success is restored right after the call.
    IOSurfaceTesting::SetLockResult(kIOReturnBadArgument);
    ASSERT_EQ(UCVChooseAdapterIDForSurface(out, UAbstractHubPtr(mHub), surface.get(), 0), 0);
    IOSurfaceTesting::SetLockResult(kIOReturnSuccess);
    EXPECT_EQ(out->GetRegistryID(), kIntel);
}

}  // namespace
