/*
 * Checks how the shared hub is built, handed out, released and rebuilt, and what it holds when a
 * part cannot be made. The hub keeps the statics alive, so the state of both storages is watched
 * while hub pointers come and go. Log lines show which parts were built or released.
 */
#include "portable-core/frames/interop/UInteropHub.h"

#include <gtest/gtest.h>

#include <string>

#include "portable-core/frames/interop/CInteropSpawningDeviceSet.h"
#include "portable-core/frames/interop/testing/InteropTesting.h"
#include "tests/portable-core/frames/interop/InteropTestSupport.h"

namespace {

using namespace interoptest;

using HubTest = InteropFixture;

TEST_F(HubTest, TheHubHoldsTheStaticsAnInteropDeviceSetAndAConverter)
{
    UInteropHubPtr hub = UInteropHub::GetInstance(Logger());
    ASSERT_TRUE(hub);
    EXPECT_TRUE(hub->GetConverter());
    const CCountedPtr<CInteropSpawningDeviceSet> set = hub->GetDeviceSet().DynamicCast<CInteropSpawningDeviceSet>();
    ASSERT_TRUE(set);
    // The device set must use the library set of the statics, not one it loaded itself.
    EXPECT_EQ(set->GetLibrarySet().get(), hub->GetStatics()->GetLibrarySet().get());
    // The hub's factory names the statics' first adapter, the multiplex one.
    EXPECT_EQ(set->GetSupportFactory()->GetReferenceAdapterID().get(),
              hub->GetStatics()->GetFirstAdapterID().get());
    // A living hub is handed back whatever logger is passed, even null.
    EXPECT_EQ(UInteropHub::GetInstance(nullptr).get(), hub.get());
    EXPECT_EQ(UInteropStaticsStorage::GetState(), 2u);  // one use: the hub's
}

TEST_F(HubTest, ReleasingTheHubReleasesTheStaticsAndBothAreBuiltAgain)
{
    // The count runs on across tests, so expectations are taken relative to its value here.
    const int before = UInteropStatics::GetConstructionCount();
    UInteropHubPtr hub = UInteropHub::GetInstance(Logger());
    ASSERT_TRUE(hub);
    // This was the only pointer to the hub, so the hub goes, and with it the last use of the
    // statics.
    hub = nullptr;
    EXPECT_EQ(UInteropHubStorage::GetState(), 0u);
    EXPECT_EQ(UInteropStaticsStorage::GetState(), 0u);
    EXPECT_TRUE(Logged(3, "Unreferencing video device set, frame converter, and hardware reference device."));
    EXPECT_TRUE(Logged(3, "Unreferencing video device set and frame converter."));
    EXPECT_TRUE(Logged(3, "Unreferencing video library set and adapter ID set."));

    hub = UInteropHub::GetInstance(Logger());
    ASSERT_TRUE(hub);
    // Two constructions since the count was read: with before at 4, the line says times=6.
    EXPECT_TRUE(Logged(3, "Instantiating video library set and adapter ID set (times=" + std::to_string(before + 2) +
                              ")."));
}

TEST_F(HubTest, FailedConstructionsGiveNullAndTheNextCallRetries)
{
    // The failure applies to one construction, so the second request below succeeds without a
    // reset.
    InteropTesting::FailNextHubConstruction();
    EXPECT_FALSE(UInteropHub::GetInstance(Logger()));
    EXPECT_EQ(UInteropHubStorage::GetState(), 0u);
    EXPECT_TRUE(UInteropHub::GetInstance(Logger()));

    // Without statics there is no hub.
    InteropTesting::FailNextStaticsConstruction();
    EXPECT_FALSE(UInteropHub::GetInstance(Logger()));
    EXPECT_EQ(UInteropHubStorage::GetState(), 0u);
}

TEST_F(HubTest, AHubWithoutADeviceSetExistsAndSaysWhatItLacks)
{
    // A factory that makes no device set.
    class NoSetFactory : public CInteropSupportFactory {
    public:
        using CInteropSupportFactory::CInteropSupportFactory;
        CAbstractSpawningDeviceSetPtr MakeDeviceSet(const CAbstractLibraryLoaderSetPtr&) override { return nullptr; }
    };
    // The factory is passed straight to the storage, since GetInstance takes only a logger and
    // offers no way to put in another one.
    const CInteropSupportFactoryPtr factory(new NoSetFactory(Logger(), nullptr));
    UInteropHubPtr hub = UInteropHubStorage::GetOrCreate(factory);
    ASSERT_TRUE(hub);
    EXPECT_TRUE(hub->GetStatics());
    EXPECT_FALSE(hub->GetDeviceSet());
    EXPECT_FALSE(hub->GetConverter());
    // The three figures agree with the checks above: statics present, device set and converter
    // missing. The hub is returned all the same, so a non-null hub does not promise a device set.
    EXPECT_TRUE(Logged(5, "Interop hub construction failed (elements:1/0/0)."));
}

}  // namespace
