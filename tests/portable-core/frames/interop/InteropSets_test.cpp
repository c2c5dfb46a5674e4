/*
 * Checks which library loader sets and spawning device sets accept a given frame type and subtype,
 * and what happens to the requests they do not handle themselves. Two tables drive most of it: a
 * row builds a new set, makes a request and compares the kind of object returned, the set's count
 * and the refusal line in the captured log. The loader tests build their sets directly, while the
 * device tests take libraries and adapters from the interop statics held by their fixture. The
 * other tests cover retrying a failed load, child sets and a factory's reference adapter.
 * References to the statics must be gone before the base TearDown, which expects both singletons
 * to be empty.
 */
#include "portable-core/frames/interop/CInteropLibraryLoaderSet.h"
#include "portable-core/frames/interop/CInteropSpawningDeviceSet.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "portable-core/frames/corevideo/CCoreVideoFrameDevice.h"
#include "portable-core/frames/corevideo/CCoreVideoLibrary.h"
#include "portable-core/frames/corevideo/CCoreVideoLibraryLoaderSet.h"
#include "portable-core/frames/corevideo/CCoreVideoSpawningDeviceSet.h"
#include "portable-core/frames/cuda/CCudaFrameDevice.h"
#include "portable-core/frames/cuda/CCudaLibrary.h"
#include "portable-core/frames/cuda/CCudaLibraryLoaderSet.h"
#include "portable-core/frames/cuda/CCudaSpawningDeviceSet.h"
#include "portable-core/frames/interop/testing/InteropTesting.h"
#include "portable-core/frames/memory/CMemoryBufferDevice.h"
#include "portable-core/frames/memory/CMemoryBufferLibrary.h"
#include "portable-core/frames/metal/CMetalCoreVideoAliasingDevice.h"
#include "portable-core/frames/metal/CMetalLibrary.h"
#include "portable-core/frames/metal/CMetalLibraryLoaderSet.h"
#include "portable-core/frames/metal/CMetalSpawningDeviceSet.h"
#include "tests/portable-core/frames/interop/InteropTestSupport.h"

namespace {

using namespace interoptest;

// Selects the set class under test. A value added here needs a case in KindName, MakeLoaderSet and
// DeviceSetTest::MakeSet, because an unhandled value drops out of those switches and is treated as
// Interop.
enum class Kind { CoreVideo, Metal, Cuda, Interop };

const char* KindName(Kind kind)
{
    switch (kind) {
    case Kind::CoreVideo:
        return "CoreVideo";
    case Kind::Metal:
        return "Metal";
    case Kind::Cuda:
        return "Cuda";
    // Breaks out to the final return, so the function has a result on every path without a default
    // label that would silence compiler warnings about unhandled enumerators.
    case Kind::Interop:
        break;
    }
    return "Interop";
}

// What a request ended in.
enum class Made { None, Memory, CoreVideo, Metal, Cuda };

CAbstractLibraryLoaderSetPtr MakeLoaderSet(Kind kind, const CRelayLoggerPtr& logger)
{
    switch (kind) {
    case Kind::CoreVideo:
        return CAbstractLibraryLoaderSetPtr(new CCoreVideoLibraryLoaderSet(logger));
    case Kind::Metal:
        return CAbstractLibraryLoaderSetPtr(new CMetalLibraryLoaderSet(logger));
    case Kind::Cuda:
        return CAbstractLibraryLoaderSetPtr(new CCudaLibraryLoaderSet(logger));
    case Kind::Interop:
        break;
    }
    return CAbstractLibraryLoaderSetPtr(new CInteropLibraryLoaderSet(logger));
}

// Classifies by trying casts in turn, and the first that succeeds decides. None stands for a null
// pointer as well as for a library of some other class, so the table test also checks the count
// and the log to tell a real refusal from an unexpected library.
Made LibraryKind(const CAbstractFrameLibraryPtr& library)
{
    if (!library)
        return Made::None;
    if (library.DynamicCast<CMemoryBufferLibrary>())
        return Made::Memory;
    if (library.DynamicCast<CCoreVideoLibrary>())
        return Made::CoreVideo;
    if (library.DynamicCast<CMetalLibrary>())
        return Made::Metal;
    if (library.DynamicCast<CCudaLibrary>())
        return Made::Cuda;
    return Made::None;
}

// Fixture for loader sets alone: it points the driver path at the "full" driver through the base
// constructor and holds no statics, so each test owns the sets it creates.
class LoaderSetTest : public InteropFixture {
protected:
    LoaderSetTest() : InteropFixture(cudatest::DriverPath("full")), mSim("full") {}
    void SetUp() override
    {
        InteropFixture::SetUp();
        mSim.Setup(1);
    }
    // The base checks run first, while the simulation is still set up; the simulation is reset
    // last, mirroring the order in SetUp.
    void TearDown() override
    {
        InteropFixture::TearDown();
        mSim.reset();
    }
    cudatest::CudaSim mSim;
};

// Walks a table of set kind, type, subtype and expected library. Metal with 8/12 must give a
// CoreVideo library, which shows a request being handed on, while Metal with 6/1 is refused. The
// interop set is not simply the sum of the others: 6/7 and 6/8 load from the Cuda set but are
// refused by the interop one.
TEST_F(LoaderSetTest, EachSetLoadsItsOwnTypesAndHandsTheRestOn)
{
    struct Case {
        Kind kind;
        int type;
        int subtype;
        Made made;
    };
    const Case cases[] = {
        {Kind::CoreVideo, 8, 14, Made::CoreVideo}, {Kind::CoreVideo, 8, 0, Made::CoreVideo},
        {Kind::CoreVideo, 8, 2, Made::None},       {Kind::CoreVideo, 9, 1, Made::None},
        {Kind::CoreVideo, 2, 1, Made::Memory},     {Kind::Metal, 9, 19, Made::Metal},
        {Kind::Metal, 9, 17, Made::None},          {Kind::Metal, 9, 21, Made::None},
        {Kind::Metal, 8, 12, Made::CoreVideo},     {Kind::Metal, 2, 1, Made::Memory},
        {Kind::Metal, 6, 1, Made::None},           {Kind::Cuda, 6, 0, Made::Cuda},
        {Kind::Cuda, 6, 7, Made::Cuda},            {Kind::Cuda, 6, 8, Made::Cuda},
        {Kind::Cuda, 6, 10, Made::None},           {Kind::Cuda, 2, 1, Made::Memory},
        {Kind::Cuda, 8, 1, Made::None},            {Kind::Interop, 6, 0, Made::Cuda},
        {Kind::Interop, 6, 1, Made::Cuda},         {Kind::Interop, 6, 9, Made::Cuda},
        {Kind::Interop, 6, 7, Made::None},         {Kind::Interop, 6, 8, Made::None},
        {Kind::Interop, 9, 19, Made::Metal},       {Kind::Interop, 9, 17, Made::None},
        {Kind::Interop, 8, 14, Made::CoreVideo},   {Kind::Interop, 2, 1, Made::Memory},
        {Kind::Interop, 9, 24, Made::None},
    };
    for (const Case& c : cases) {
        const std::string what =
            std::string(KindName(c.kind)) + " " + std::to_string(c.type) + "/" + std::to_string(c.subtype);
        // LineStartingWith searches all captured lines, so an earlier refusal would leak into
        // later rows: without the clear, the line logged for CoreVideo 8/2 would make the 2/1 row
        // look refused.
        mLogger->Clear();
        const CAbstractLibraryLoaderSetPtr set = MakeLoaderSet(c.kind, Logger());
        const CAbstractFrameLibraryPtr library = set->FindOrLoadLibrary(static_cast<CAbstractFrameType>(c.type),
                                                                       static_cast<CAbstractFrameSubtype>(c.subtype));
        EXPECT_EQ(LibraryKind(library), c.made) << what;
        // The set is new for each row, so the count is 1 after a load and 0 after a refusal. A
        // library obtained by handing the request on counts as well.
        EXPECT_EQ(set->GetLibraryCount(), library ? 1 : 0) << what;
        const bool refused = !LineStartingWith("Cannot load new frame library of type ").empty();
        EXPECT_EQ(refused, c.made == Made::None) << what;
        // Compares object identity: the library must log to the very logger given to its set.
        // Memory libraries are exempt from this check.
        if (library && c.made != Made::Memory) {
            EXPECT_EQ(library->GetLogger().get(), mLogger.get()) << what;
        }
    }
}

// Uses one set for both requests, since the point is what the set keeps between them: a failure
// must leave no entry that would block the second attempt.
TEST_F(LoaderSetTest, AFailedLoadIsLoggedNotRememberedAndTriedAgain)
{
    const CAbstractLibraryLoaderSetPtr set = MakeLoaderSet(Kind::Interop, Logger());
    {
        const cudatest::ScopedDriverPath missing(kNoDriver);
        EXPECT_FALSE(set->FindOrLoadLibrary(kFrameTypeCuda, kFrameSubtypeDefault));
    }
    // The decimal number is 0x80070002 read as a signed 32-bit value: 2147942402 - 4294967296 =
    // -2147024894. The source line number is part of the expected text too.
    EXPECT_TRUE(Logged(4, "Error -2147024894 (" + std::string(NoxGetResultName(static_cast<int32_t>(0x80070002))) +
                              ") evaluating SafeNew(GetLogger()) at line 1857."));
    // A failed load is distinct from an unsupported type: the error above is logged, but the
    // refusal line is not.
    EXPECT_TRUE(LineStartingWith("Cannot load new frame library of type ").empty());
    EXPECT_EQ(set->GetLibraryCount(), 0);
    // The driver is back: the next request loads it.
    const cudatest::ScopedDriverPath back(cudatest::DriverPath("full"));
    EXPECT_EQ(LibraryKind(set->FindOrLoadLibrary(kFrameTypeCuda, kFrameSubtypeDefault)), Made::Cuda);
}

// Device sets over the interop statics' libraries and adapters.
class DeviceSetTest : public InteropFixture {
protected:
    DeviceSetTest() : InteropFixture(cudatest::DriverPath("full")), mSim("full") {}
    void SetUp() override
    {
        InteropFixture::SetUp();
        mSim.Setup(1);
        mStatics = UInteropStatics::GetInstance(Logger());
        ASSERT_TRUE(mStatics);
        // The tests below index adapters 0 to 3, so a different count stops here; gtest then skips
        // the test body but still runs TearDown.
        ASSERT_EQ(mStatics->GetAdapterIDSet()->GetCount(), 4);
        mFactory = CInteropSupportFactoryPtr(new CInteropSupportFactory(Logger(), nullptr));
    }
    // Both pointers are dropped before the base TearDown because it expects the statics storage to
    // be at 0. Left to the fixture's destructor, they would be released only after that check.
    void TearDown() override
    {
        mFactory = nullptr;
        mStatics = nullptr;
        InteropFixture::TearDown();
        mSim.reset();
    }

    // Builds a set of the given kind over the shared factory and the statics' loader set. All
    // kinds therefore use the same libraries, and differences between rows come from the device
    // sets themselves. It needs mStatics to be non-null, which SetUp asserts.
    CAbstractSpawningDeviceSetPtr MakeSet(Kind kind)
    {
        const CCountedPtr<CAbstractSupportFactory> factory(mFactory);
        const CAbstractLibraryLoaderSetPtr& libraries = mStatics->GetLibrarySet();
        switch (kind) {
        case Kind::CoreVideo:
            return CAbstractSpawningDeviceSetPtr(new CCoreVideoSpawningDeviceSet(factory, libraries, nullptr, true));
        case Kind::Metal:
            return CAbstractSpawningDeviceSetPtr(new CMetalSpawningDeviceSet(factory, libraries, nullptr, true));
        case Kind::Cuda:
            return CAbstractSpawningDeviceSetPtr(new CCudaSpawningDeviceSet(factory, libraries, nullptr, true));
        case Kind::Interop:
            break;
        }
        return mFactory->MakeDeviceSet(libraries);
    }

    cudatest::CudaSim mSim;
    UInteropStaticsPtr mStatics;
    CInteropSupportFactoryPtr mFactory;
};

// The values double as indices into the adapters array of the device table test, so the order here
// and there must stay the same.
enum class Adapter { None, CPU, Multiplex, GPU, Cuda };

// Works like LibraryKind: the first successful cast wins, and null and an unrecognised class both
// give None.
Made DeviceKind(const CAbstractFrameDevicePtr& device)
{
    if (!device)
        return Made::None;
    if (device.DynamicCast<CMemoryBufferDevice>())
        return Made::Memory;
    if (device.DynamicCast<CMetalCoreVideoAliasingDevice>())
        return Made::Metal;
    if (device.DynamicCast<CCoreVideoFrameDevice>())
        return Made::CoreVideo;
    if (device.DynamicCast<CCudaFrameDevice>())
        return Made::Cuda;
    return Made::None;
}

// Adds the adapter to the choice: Metal 9/19 succeeds on the GPU adapter but is refused with none
// or with the Cuda one, leaving no device behind. A loadable library is not enough either, as the
// interop set loads one for 6/0 yet makes no device for it.
TEST_F(DeviceSetTest, EachSetMakesTheDevicesOfItsOwnSpecsAndHandsTheRestOn)
{
    struct Case {
        Kind kind;
        int type;
        int subtype;
        Adapter adapter;
        Made made;
        int devices;  // in the set afterwards
    };
    const Case cases[] = {
        {Kind::CoreVideo, 8, 14, Adapter::Multiplex, Made::CoreVideo, 1},
        {Kind::CoreVideo, 8, 0, Adapter::GPU, Made::CoreVideo, 1},
        {Kind::CoreVideo, 8, 2, Adapter::GPU, Made::None, 0},
        {Kind::CoreVideo, 8, 1, Adapter::Cuda, Made::None, 0},
        {Kind::CoreVideo, 2, 1, Adapter::None, Made::Memory, 1},
        {Kind::Metal, 9, 19, Adapter::GPU, Made::Metal, 2},
        {Kind::Metal, 9, 18, Adapter::GPU, Made::Metal, 2},
        {Kind::Metal, 9, 19, Adapter::None, Made::None, 0},
        {Kind::Metal, 9, 19, Adapter::Cuda, Made::None, 0},
        {Kind::Metal, 9, 17, Adapter::GPU, Made::None, 0},
        {Kind::Metal, 8, 14, Adapter::GPU, Made::CoreVideo, 1},
        {Kind::Metal, 2, 1, Adapter::CPU, Made::Memory, 1},
        {Kind::Cuda, 6, 0, Adapter::Cuda, Made::Cuda, 1},
        {Kind::Cuda, 6, 9, Adapter::Cuda, Made::Cuda, 1},
        {Kind::Cuda, 6, 1, Adapter::GPU, Made::None, 0},
        {Kind::Cuda, 2, 1, Adapter::None, Made::Memory, 1},
        {Kind::Interop, 6, 0, Adapter::Cuda, Made::None, 0},
        {Kind::Interop, 6, 1, Adapter::Cuda, Made::Cuda, 1},
        {Kind::Interop, 6, 9, Adapter::Cuda, Made::Cuda, 1},
        {Kind::Interop, 9, 19, Adapter::GPU, Made::Metal, 2},
        {Kind::Interop, 9, 1, Adapter::None, Made::None, 0},
        {Kind::Interop, 8, 14, Adapter::Multiplex, Made::CoreVideo, 1},
        {Kind::Interop, 2, 1, Adapter::None, Made::Memory, 1},
        {Kind::Interop, 2, 1, Adapter::GPU, Made::None, 0},
    };
    // For example, Adapter::Cuda is 4 and picks the last entry, the statics' adapter at index 3.
    // Index 2 of the statics has no name in the enum.
    const CCountedPtr<CAbstractAdapterID> adapters[] = {nullptr, GetCPUAdapterID(), AdapterAt(mStatics, 0),
                                                        AdapterAt(mStatics, 1), AdapterAt(mStatics, 3)};
    for (const Case& c : cases) {
        const std::string what =
            std::string(KindName(c.kind)) + " " + std::to_string(c.type) + "/" + std::to_string(c.subtype);
        mLogger->Clear();
        // A new set per row starts with no devices, so the expected count is absolute: 2 for
        // Metal, whose request also creates a CoreVideo device.
        const CAbstractSpawningDeviceSetPtr set = MakeSet(c.kind);
        const CAbstractFrameSpec spec(static_cast<CAbstractFrameType>(c.type), adapters[static_cast<int>(c.adapter)],
                                      Traits(7, 64, 32), kFrameMapModeReadWrite,
                                      static_cast<CAbstractFrameSubtype>(c.subtype));
        const CAbstractFrameDevicePtr device = set->GetDeviceForSpec(spec, true, true);
        EXPECT_EQ(DeviceKind(device), c.made) << what;
        EXPECT_EQ(set->GetDeviceCount(), c.devices) << what;
        const bool refused = !LineStartingWith("Cannot spawn new frame device for spec: ").empty();
        EXPECT_EQ(refused, c.made == Made::None) << what;
        // A CUDA device serves subtypes up to Default only, so a second host-mapped
        // request makes another device.
        if (!device || c.subtype == 9)
            continue;
        // A second request finds the device made.
        EXPECT_EQ(set->GetDeviceForSpec(spec, true, true).get(), device.get()) << what;
        // An unchanged count shows that the repeat reused what was there; for a Metal row it stays
        // at 2.
        EXPECT_EQ(set->GetDeviceCount(), c.devices) << what;
        if (c.made == Made::Metal) {
            // The aliasing device sits on the CoreVideo device the set made first.
            const CCountedPtr<CCoreVideoFrameDevice> coreVideo = set->GetDevice(0).DynamicCast<CCoreVideoFrameDevice>();
            ASSERT_TRUE(coreVideo) << what;
            EXPECT_EQ(device.DynamicCast<CMetalCoreVideoAliasingDevice>()->coreVideoDevice.get(), coreVideo.get());
        }
    }
}

// The casts to the concrete set classes prove the child's kind, and the pointer comparisons prove
// that factory and loader set are shared rather than recreated.
TEST_F(DeviceSetTest, ChildrenShareFactoryAndLoaderSetAndAreOfTheParentsKind)
{
    const CAbstractSpawningDeviceSetPtr interop = MakeSet(Kind::Interop);
    const CCountedPtr<CInteropSpawningDeviceSet> child =
        interop->MakeNewDevice(true).DynamicCast<CInteropSpawningDeviceSet>();
    ASSERT_TRUE(child);
    EXPECT_EQ(child->GetSupportFactory().get(), interop->GetSupportFactory().get());
    EXPECT_EQ(child->GetLibrarySet().get(), interop->GetLibrarySet().get());
    EXPECT_EQ(child->GetParentSet().get(), static_cast<CAbstractFrameDeviceSet*>(interop.get()));

    const CAbstractSpawningDeviceSetPtr cuda = MakeSet(Kind::Cuda);
    const CCountedPtr<CCudaSpawningDeviceSet> cudaChild = cuda->MakeNewDevice(false).DynamicCast<CCudaSpawningDeviceSet>();
    ASSERT_TRUE(cudaChild);
    EXPECT_EQ(cudaChild->GetLibrarySet().get(), cuda->GetLibrarySet().get());
    EXPECT_FALSE(cudaChild->GetNewDevicesFromParentSet());

    // A child of the interop set finds its devices through the parent.
    const CAbstractFrameSpec spec(kFrameTypeCoreVideo, AdapterAt(mStatics, 1), Traits(7, 64, 32),
                                  kFrameMapModeReadWrite, kFrameSubtypeDefault);
    const CAbstractFrameDevicePtr device = child->GetDeviceForSpec(spec, true, true);
    ASSERT_TRUE(device);
    // Nothing was requested from the parent directly, so finding the device there shows that the
    // child's request went through it.
    EXPECT_TRUE(interop->ContainsDevice(device, false));
}

// The explicit adapter is index 2, not 0, so a factory that ignored its argument would be noticed.
TEST_F(DeviceSetTest, TheFactoryTakesTheStaticsFirstAdapterWhenGivenNone)
{
    EXPECT_EQ(mFactory->GetReferenceAdapterID().get(), AdapterAt(mStatics, 0).get());
    const CInteropSupportFactoryPtr given(new CInteropSupportFactory(Logger(), AdapterAt(mStatics, 2)));
    EXPECT_EQ(given->GetReferenceAdapterID().get(), AdapterAt(mStatics, 2).get());
}

using SupportFactoryTest = InteropFixture;

// Runs on the plain fixture because it holds no statics: with an instance already alive, no
// construction would take place and the armed failure would not be hit.
TEST_F(SupportFactoryTest, AFactoryThatFoundNoStaticsAsksAgainNextTime)
{
    const CInteropSupportFactoryPtr factory(new CInteropSupportFactory(Logger(), nullptr));
    InteropTesting::FailNextStaticsConstruction();
    EXPECT_FALSE(factory->GetReferenceAdapterID());

    const UInteropStaticsPtr statics = UInteropStatics::GetInstance(Logger());
    ASSERT_TRUE(statics);
    const CCountedPtr<CAbstractAdapterID> first = AdapterAt(statics, 0);
    // Guards the comparisons below, since AdapterAt can return null and two null pointers would
    // compare equal.
    ASSERT_TRUE(first);
    EXPECT_EQ(factory->GetReferenceAdapterID().get(), first.get());
    // Found once, it is kept.
    EXPECT_EQ(factory->GetReferenceAdapterID().get(), first.get());
}

}  // namespace
