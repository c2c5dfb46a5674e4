/*
 * Checks that the Metal classes are registered for construction and casting across modules, and
 * that the registry then works. The first test compares the function registered for the executable
 * with the local template function, for each listed class and argument list. The second goes
 * through SafeNew and DynamicCast, building a library and a device and then trying a failing
 * construction and a failing cast.
 */
#include <gtest/gtest.h>

#include "portable-core/frames/metal/CMetalCommandQueue.h"
#include "portable-core/frames/metal/CMetalComputePipeline.h"
#include "portable-core/frames/metal/CMetalCoreVideoAliasedFrame.h"
#include "portable-core/frames/metal/CMetalCoreVideoAliasingDevice.h"
#include "portable-core/frames/metal/CMetalRenderPipeline.h"
#include "portable-core/frames/metal/CMetalSamplerModule.h"
#include "portable-core/frames/metal/CMetalTargetRenderer.h"
#include "portable-core/objects/CrossModuleConstructor.h"
#include "portable-core/objects/CrossModuleDynCast.h"
#include "portable-core/objects/SafeNew.h"
#include "tests/portable-core/frames/metal/MetalTestSupport.h"

namespace {

using namespace metaltest;

// Compares function addresses, so the result is true only if the registered constructor is the
// very instantiation for this exact argument list. A difference in constness or reference kind
// selects another registry entry.
template <class T, class... Args>
bool ExeConstructorIsOurs()
{
    return CrossModuleConstructor<T, Args...>::_GetExeConstructor() ==
           &TGenericConstructionLocal<T, Args...>::Construct;
}

// Casts are registered once per class, with no argument list, so the class alone selects the entry
// to compare.
template <class T>
bool ExeDynCastIsOurs()
{
    return CrossModuleDynCast<T>::_GetExeDynCast() == &CrossModuleDynCast<T>::LocalDynCast;
}

using ModulePars = const CAbstractFrameDeviceModuleParsPtr&;

TEST(MetalRegistrations, EveryClassIsBuiltAndCastWithTheExecutablesFunctions)
{
    // The extra parentheses keep the commas in the template arguments from splitting the macro
    // argument.
    EXPECT_TRUE((ExeConstructorIsOurs<CMetalLibrary, const CRelayLoggerPtr&>()));
    EXPECT_TRUE((ExeConstructorIsOurs<CMetalFrameDevice, const CMetalLibraryPtr&, const CCoreVideoAdapterIDPtr&>()));
    EXPECT_TRUE((ExeConstructorIsOurs<CMetalCoreVideoAliasingDevice, const CMetalLibraryPtr&,
                                      const CCountedPtr<CCoreVideoFrameDevice>&, const CCoreVideoAdapterIDPtr&>()));
    EXPECT_TRUE((ExeConstructorIsOurs<CMetalCommandQueue, CMetalFrameDevice*, ModulePars>()));
    EXPECT_TRUE((ExeConstructorIsOurs<CMetalRenderPipeline, CMetalFrameDevice*, ModulePars>()));
    EXPECT_TRUE((ExeConstructorIsOurs<CMetalComputePipeline, CMetalFrameDevice*, ModulePars>()));
    EXPECT_TRUE((ExeConstructorIsOurs<CMetalSamplerModule, CMetalFrameDevice*, ModulePars>()));
    EXPECT_TRUE((ExeConstructorIsOurs<CMetalTargetRenderer, CMetalFrameDevice*, ModulePars>()));
    EXPECT_TRUE((ExeConstructorIsOurs<CMetalFrame, const CAbstractFrameStorePtr&>()));
    // This class has two constructors, one taking a frame store and one taking the aliasing
    // device, and each needs its own registration.
    EXPECT_TRUE((ExeConstructorIsOurs<CMetalCoreVideoAliasedFrame, const CAbstractFrameLockedPtr&,
                                      const CMetalCoreVideoAliasingPars&, const CAbstractFrameStorePtr&>()));
    EXPECT_TRUE((ExeConstructorIsOurs<CMetalCoreVideoAliasedFrame, CMetalCoreVideoAliasingDevice*,
                                      const CAbstractFrameLockedPtr&, const CMetalCoreVideoAliasingPars&>()));
    EXPECT_TRUE(ExeDynCastIsOurs<CMetalLibrary>());
    EXPECT_TRUE(ExeDynCastIsOurs<CMetalFrameDevice>());
    EXPECT_TRUE(ExeDynCastIsOurs<CMetalCoreVideoAliasingDevice>());
    EXPECT_TRUE(ExeDynCastIsOurs<CMetalFrame>());
    EXPECT_TRUE(ExeDynCastIsOurs<CMetalCoreVideoAliasedFrame>());
    EXPECT_TRUE(ExeDynCastIsOurs<CMetalRenderPipeline>());
    EXPECT_TRUE(ExeDynCastIsOurs<CMetalTargetRenderer>());
}

TEST(MetalRegistrations, SafeNewBuildsLibrariesAndDevicesThroughTheRegistry)
{
    const ScopedMetalEnvironment environment;
    CMetalLibraryPtr library;
    // The logger is null on purpose: a library can be built without one.
    const CRelayLoggerPtr logger;
    ASSERT_EQ(SafeNew(library, logger), 0);
    ASSERT_TRUE(library);
    const CCoreVideoAdapterIDPtr adapter = MakeAdapter(kGPU1);
    CMetalFrameDevicePtr device;
    EXPECT_EQ(SafeNew(device, library, adapter), 0);
    EXPECT_TRUE(device);
    // A failing constructor leaves the pointer as it was.
    const CCoreVideoAdapterIDPtr multiplex = MakeAdapter(CCoreVideoAdapterID::kMultiplexRegistryID);
    // A device needs one concrete GPU, so the multiplex adapter makes its constructor fail, and
    // SafeNew returns that as a code.
    EXPECT_EQ(SafeNew(device, library, multiplex), static_cast<int32_t>(0x8000FFFF));
    // The device still has the first adapter, so the failed call did not clear or replace it.
    EXPECT_EQ(device->adapterID.get(), adapter.get());
    const CAbstractFrameDevicePtr asBase(device);
    EXPECT_EQ(asBase.DynamicCast<CMetalFrameDevice>().get(), device.get());
    // The object is a plain frame device, so casting to the aliasing device type gives a null
    // pointer instead of a wrong one.
    EXPECT_FALSE(asBase.DynamicCast<CMetalCoreVideoAliasingDevice>());
}

}  // namespace
