/*
 * Checks the app-wide registry against two tables: constructors and casts that must be present,
 * and others that must be absent. A class can have several constructor rows because each argument
 * list counts separately, down to const, reference and value forms. The registry holds entries
 * just for code that was linked in, so a function that is referenced but not run forces the needed
 * object files into the program. The test then confirms the conversion nodes and looks up the rows
 * one by one.
 */
#include <gtest/gtest.h>

#include <string>

#include "portable-core/frames/corevideo/CCoreVideoPixelBufferPoolStore.h"
#include "portable-core/frames/corevideo/CoreVideoToMemoryAlias.h"
#include "portable-core/frames/cuda/CHostMappedCudaFrame.h"
#include "portable-core/frames/cuda/CIntelAdapterID.h"
#include "portable-core/frames/cuda/CInteropAliasedCudaFrame.h"
#include "portable-core/frames/cuda/CInteropCudaFrameDevice.h"
#include "portable-core/frames/cuda/CInteropCudaMappedResource.h"
#include "portable-core/frames/interop/UInteropHub.h"
#include "portable-core/frames/metal/MetalSpanModifiers.h"
#include "portable-core/objects/AppVarModule.h"
#include "portable-core/objects/CAppVarRegistry.h"
#include "tests/support/CTestAppVarRegistered.h"
#include "portable-core/objects/RegistrationKeys.h"
#include "portable-core/threads/CSpinLockGuard.h"

namespace {

// What the frame libraries put into the app-wide registry: constructors by
// argument list ("@CT") and casts ("@DC"), in the compiler's spelling of the
// stand-in types.
const CTestRegistryRow kRegistered[] = {
    {kAppVarKeyConstructor, "CCoreVideoLibrary, const CCountedPtr<CRelayLogger> &"},
    {kAppVarKeyConstructor,
     "CCoreVideoAdapterID, const CAbstractGPUManufacturer &, const char *, const CCountedPtr<CCoreVideoLibrary> &, "
     "unsigned long long, const CCountedPtr<CRelayLogger> &"},
    {kAppVarKeyConstructor,
     "CCoreVideoAdapterID, CAbstractGPUManufacturer, const char (&)[20], CCountedPtr<CCoreVideoLibrary> &, "
     "unsigned long long, const CCountedPtr<CRelayLogger> &"},
    {kAppVarKeyConstructor,
     "CCoreVideoAdapterID, const CAbstractGPUManufacturer &, const char *, CCountedPtr<CCoreVideoLibrary> &, "
     "const unsigned long long &, const CCountedPtr<CRelayLogger> &"},
    {kAppVarKeyConstructor, "CCoreVideoFrameDevice, const CCountedPtr<CCoreVideoAdapterID> &"},
    {kAppVarKeyConstructor, "CCoreVideoFrameDevice, CCountedPtr<CCoreVideoAdapterID> &"},
    {kAppVarKeyConstructor,
     "CCoreVideoPixelBufferFrame, const CCountedPtr<CCoreVideoFrameDevice> &, const CAbstractFrameSpec &"},
    {kAppVarKeyConstructor, "CCoreVideoPixelBufferFrame, CCoreVideoFrameDevice *, const CAbstractFrameSpec &"},
    {kAppVarKeyConstructor, "CCoreVideoPixelBufferFrame, CCountedPtr<CCoreVideoFrameDevice> &, CAbstractFrameSpec &"},
    {kAppVarKeyConstructor, "CCoreVideoPixelBufferFrame, const CCountedPtr<CAbstractFrameStore> &"},
    {kAppVarKeyConstructor,
     "CCoreVideoPixelBufferFrame, const CCountedPtr<CCoreVideoFrameDevice> &, CAbstractFrameSpec, "
     "CVPixelBufferObject *&"},
    {kAppVarKeyConstructor,
     "CCoreVideoPixelBufferFrame, CCountedPtr<CCoreVideoFrameDevice> &, CAbstractFrameSpec &, CVPixelBufferObject *"},
    {kAppVarKeyConstructor, "CCoreVideoPixelBufferFrame, CCoreVideoPixelBufferPoolStore *, CVPixelBufferObject *&"},
    {kAppVarKeyConstructor, "CCoreVideoLibraryLoaderSet, const CCountedPtr<CRelayLogger> &"},
    {kAppVarKeyConstructor,
     "CCoreVideoSpawningDeviceSet, const CCountedPtr<CAbstractSupportFactory> &, "
     "const CCountedPtr<CAbstractLibraryLoaderSet> &, const CCountedPtr<CAbstractFrameDeviceSet> &, bool"},
    {kAppVarKeyConstructor, "CMetalLibrary, const CCountedPtr<CRelayLogger> &"},
    {kAppVarKeyConstructor, "CMetalLibraryLoaderSet, const CCountedPtr<CRelayLogger> &"},
    {kAppVarKeyConstructor,
     "CMetalFrameDevice, const CCountedPtr<CMetalLibrary> &, const CCountedPtr<CCoreVideoAdapterID> &"},
    {kAppVarKeyConstructor,
     "CMetalCommandQueue, CMetalFrameDevice *, const CCountedPtr<CAbstractFrameDeviceModulePars> &"},
    {kAppVarKeyConstructor,
     "CMetalRenderPipeline, CMetalFrameDevice *, const CCountedPtr<CAbstractFrameDeviceModulePars> &"},
    {kAppVarKeyConstructor,
     "CMetalComputePipeline, CMetalFrameDevice *, const CCountedPtr<CAbstractFrameDeviceModulePars> &"},
    {kAppVarKeyConstructor,
     "CMetalSamplerModule, CMetalFrameDevice *, const CCountedPtr<CAbstractFrameDeviceModulePars> &"},
    {kAppVarKeyConstructor,
     "CMetalTargetRenderer, CMetalFrameDevice *, const CCountedPtr<CAbstractFrameDeviceModulePars> &"},
    {kAppVarKeyConstructor,
     "CMetalCoreVideoAliasingDevice, const CCountedPtr<CMetalLibrary> &, const CCountedPtr<CCoreVideoFrameDevice> &, "
     "const CCountedPtr<CCoreVideoAdapterID> &"},
    {kAppVarKeyConstructor,
     "CMetalCoreVideoAliasingDevice, CCountedPtr<CMetalLibrary> &, CCountedPtr<CCoreVideoFrameDevice> &, "
     "CCountedPtr<CCoreVideoAdapterID> "},
    {kAppVarKeyConstructor,
     "CMetalFrame, const CCountedPtr<CMetalFrameDevice> &, const CAbstractFrameSpec &, IOSurfaceObject *const &"},
    {kAppVarKeyConstructor, "CMetalFrame, const CCountedPtr<CAbstractFrameStore> &"},
    {kAppVarKeyConstructor,
     "CMetalFrame, const CCountedPtr<CMetalFrameDevice> &, const CAbstractFrameSpec &, "
     "const TBarebonesLazyArray<TAOEncap<std::shared_ptr<MTLTexture> >, CBarebonesMallocAllocator> &, "
     "const TLockedPtr<CCountedPtr<CAbstractFrame>, CAbstractAliasingPars, 0> &"},
    {kAppVarKeyConstructor,
     "CMetalFrame, const CCountedPtr<CAbstractFrameStore> &, "
     "const TBarebonesLazyArray<TAOEncap<std::shared_ptr<MTLTexture> >, CBarebonesMallocAllocator> &, "
     "const TLockedPtr<CCountedPtr<CAbstractFrame>, CAbstractAliasingPars, 0> &"},
    {kAppVarKeyConstructor,
     "CMetalCoreVideoAliasedFrame, const CCountedPtr<CMetalCoreVideoAliasingDevice> &, "
     "const TLockedPtr<CCountedPtr<CAbstractFrame>, CAbstractAliasingPars, 0> &, const CMetalCoreVideoAliasingPars &"},
    {kAppVarKeyConstructor,
     "CMetalCoreVideoAliasedFrame, CMetalCoreVideoAliasingDevice *, "
     "const TLockedPtr<CCountedPtr<CAbstractFrame>, CAbstractAliasingPars, 0> &, const CMetalCoreVideoAliasingPars &"},
    {kAppVarKeyConstructor,
     "CMetalCoreVideoAliasedFrame, const TLockedPtr<CCountedPtr<CAbstractFrame>, CAbstractAliasingPars, 0> &, "
     "const CMetalCoreVideoAliasingPars &, const CCountedPtr<CAbstractFrameStore> &"},
    {kAppVarKeyConstructor,
     "CMetalSpawningDeviceSet, const CCountedPtr<CAbstractSupportFactory> &, "
     "const CCountedPtr<CAbstractLibraryLoaderSet> &, const CCountedPtr<CAbstractFrameDeviceSet> &, bool"},
    {kAppVarKeyConstructor, "CCudaLibrary, const CCountedPtr<CRelayLogger> &, unsigned int, int"},
    {kAppVarKeyConstructor, "CCudaLibrary, const CCountedPtr<CRelayLogger> &"},
    {kAppVarKeyConstructor,
     "CCudaAdapterID, const CAbstractGPUManufacturer &, const char *, const CCountedPtr<CCudaLibrary> &, int, "
     "const CCountedPtr<CRelayLogger> &"},
    {kAppVarKeyConstructor,
     "CCudaAdapterID, CAbstractGPUManufacturer &, const char *&, CCountedPtr<CCudaLibrary> &, int &, "
     "const CCountedPtr<CRelayLogger> &"},
    {kAppVarKeyConstructor, "CCudaFrameDevice, const CCountedPtr<CCudaAdapterID> &"},
    {kAppVarKeyConstructor, "CCudaFrameDevice, CCountedPtr<CCudaAdapterID> &"},
    {kAppVarKeyConstructor, "CCudaFrameDevice, const CCountedPtr<CCudaAdapterID> &, CUctx_st *"},
    {kAppVarKeyConstructor, "CCudaFrame, const CCountedPtr<CCudaFrameDevice> &, const CAbstractFrameSpec &"},
    {kAppVarKeyConstructor, "CCudaFrame, CCudaFrameDevice *, const CAbstractFrameSpec &"},
    {kAppVarKeyConstructor, "CCudaFrame, const CCountedPtr<CAbstractFrameStore> &"},
    {kAppVarKeyConstructor,
     "CHostMappedCudaFrame, const CCountedPtr<CCudaFrameDevice> &, const CCountedPtr<CAbstractFrame> &, "
     "const CAbstractFrameMapMode &"},
    {kAppVarKeyConstructor,
     "CCudaModule, const CCountedPtr<CAbstractFrameDeviceModulePars> &, CCudaFrameDevice *, const char *const *, int"},
    {kAppVarKeyConstructor, "CCudaLibraryLoaderSet, const CCountedPtr<CRelayLogger> &"},
    {kAppVarKeyConstructor,
     "CCudaSpawningDeviceSet, const CCountedPtr<CAbstractSupportFactory> &, "
     "const CCountedPtr<CAbstractLibraryLoaderSet> &, const CCountedPtr<CAbstractFrameDeviceSet> &, bool"},
    {kAppVarKeyConstructor,
     "CCudaSpawningDeviceSet, const CCountedPtr<CAbstractSupportFactory> &, "
     "const CCountedPtr<CAbstractLibraryLoaderSet> &, CCudaSpawningDeviceSet *, bool &"},
    {kAppVarKeyConstructor,
     "CIntelAdapterID, const CAbstractGPUManufacturer &, const char *, int, const CCountedPtr<CRelayLogger> &"},
    {kAppVarKeyConstructor, "CInteropLibraryLoaderSet, const CCountedPtr<CRelayLogger> &"},
    {kAppVarKeyConstructor,
     "CInteropSupportFactory, const CCountedPtr<CRelayLogger> &, const CCountedPtr<CAbstractAdapterID> &"},
    {kAppVarKeyConstructor,
     "CInteropSpawningDeviceSet, const CCountedPtr<CInteropSupportFactory> &, "
     "const CCountedPtr<CAbstractLibraryLoaderSet> &, const CCountedPtr<CAbstractFrameDeviceSet> &, bool"},
    {kAppVarKeyConstructor, "CInteropSpawningDeviceSet, const CCountedPtr<CInteropSpawningDeviceSet> &, bool"},
    {kAppVarKeyConstructor,
     "CInteropSpawningDeviceSet, CInteropSupportFactory *, const CCountedPtr<CAbstractLibraryLoaderSet> &"},
    {kAppVarKeyConstructor,
     "CInteropSpawningDeviceSet, CCountedPtr<CInteropSupportFactory>, const CCountedPtr<CAbstractLibraryLoaderSet> &, "
     "CInteropSpawningDeviceSet *, bool &"},
    {kAppVarKeyConstructor, "UInteropStatics, const CCountedPtr<CRelayLogger> &"},
    {kAppVarKeyConstructor, "UInteropHub, const CCountedPtr<CInteropSupportFactory> &"},
    {kAppVarKeyConstructor, "UInteropHub, CInteropSupportFactory *"},
    // Classes of the frame library below the backends, as the backends build them.
    {kAppVarKeyConstructor, "CAbstractAdapterIDSet"},
    {kAppVarKeyConstructor, "CMappedFrameBlock, CCountedPtr<CCoreVideoFrame> &, CAbstractFrameMapMode, long"},
    {kAppVarKeyConstructor, "CMemoryBufferFrame, CCountedPtr<CMappedFrameBlock> &, CCountedPtr<CMemoryBufferDevice> "},

    {kAppVarKeyDynamicCast, "CCoreVideoLibrary"},
    {kAppVarKeyDynamicCast, "CCoreVideoAdapterID"},
    {kAppVarKeyDynamicCast, "CCoreVideoFrameDevice"},
    {kAppVarKeyDynamicCast, "CCoreVideoPixelBufferFrame"},
    {kAppVarKeyDynamicCast, "CCoreVideoPixelBufferPoolStore"},
    {kAppVarKeyDynamicCast, "CCoreVideoLibraryLoaderSet"},
    {kAppVarKeyDynamicCast, "CCoreVideoSpawningDeviceSet"},
    {kAppVarKeyDynamicCast, "CMetalLibrary"},
    {kAppVarKeyDynamicCast, "CMetalLibraryLoaderSet"},
    {kAppVarKeyDynamicCast, "CMetalFrameDevice"},
    {kAppVarKeyDynamicCast, "CMetalCommandQueue"},
    {kAppVarKeyDynamicCast, "CMetalRenderPipeline"},
    {kAppVarKeyDynamicCast, "CMetalComputePipeline"},
    {kAppVarKeyDynamicCast, "CMetalSamplerModule"},
    {kAppVarKeyDynamicCast, "CMetalTargetRenderer"},
    {kAppVarKeyDynamicCast, "CMetalCoreVideoAliasingDevice"},
    {kAppVarKeyDynamicCast, "CMetalCoreVideoAliasedFrame"},
    {kAppVarKeyDynamicCast, "CMetalSpawningDeviceSet"},
    {kAppVarKeyDynamicCast, "CCudaLibrary"},
    {kAppVarKeyDynamicCast, "CCudaAdapterID"},
    {kAppVarKeyDynamicCast, "CCudaFrameDevice"},
    {kAppVarKeyDynamicCast, "CCudaFrame"},
    {kAppVarKeyDynamicCast, "CCudaModule"},
    {kAppVarKeyDynamicCast, "CCudaLibraryLoaderSet"},
    {kAppVarKeyDynamicCast, "CCudaSpawningDeviceSet"},
    {kAppVarKeyDynamicCast, "CIntelAdapterID"},
    {kAppVarKeyDynamicCast, "CInteropCudaFrameDevice"},
    {kAppVarKeyDynamicCast, "CInteropCudaMappedResource"},
    {kAppVarKeyDynamicCast, "CInteropAliasedCudaFrame"},
    {kAppVarKeyDynamicCast, "CInteropLibraryLoaderSet"},
    {kAppVarKeyDynamicCast, "CInteropSupportFactory"},
    {kAppVarKeyDynamicCast, "CInteropSpawningDeviceSet"},
    {kAppVarKeyDynamicCast, "UInteropStatics"},
    {kAppVarKeyDynamicCast, "UInteropHub"},
    {kAppVarKeyDynamicCast, "CAbstractFrameLibrary"},
    {kAppVarKeyDynamicCast, "CAbstractAdapterIDSet"},
    {kAppVarKeyDynamicCast, "CAbstractFrameCompletionMarker"},
    {kAppVarKeyDynamicCast, "CAbstractFrameStore"},
    {kAppVarKeyDynamicCast, "CAbstractFrameLibrarySet"},
    {kAppVarKeyDynamicCast, "CAbstractFrameDeviceSet"},
    {kAppVarKeyDynamicCast, "CMemoryBufferLibrary"},
    {kAppVarKeyDynamicCast, "CMemoryBufferAdapterID"},
    {kAppVarKeyDynamicCast, "CMemoryBufferBlock"},
    {kAppVarKeyDynamicCast, "CMappedFrameBlock"},
    {kAppVarKeyDynamicCast, "CMemoryBufferDevice"},
    {kAppVarKeyDynamicCast, "CMemoryBufferFrame"},
    {kAppVarKeyDynamicCast, "CAbstractLibraryLoaderSet"},
    {kAppVarKeyDynamicCast, "CAbstractSpawningDeviceSet"},
    {kAppVarKeyDynamicCast, "UAbstractStatics"},
    {kAppVarKeyDynamicCast, "UAbstractHub"},
    {kAppVarKeyDynamicCast, "CAbstractFrameConverter"},
};

// Classes that are built or cast only within their own module.
const CTestRegistryRow kNotRegistered[] = {
    {kAppVarKeyConstructor, "CCoreVideoPixelBufferPoolStore"},
    {kAppVarKeyConstructor, "CInteropCudaFrameDevice"},
    {kAppVarKeyDynamicCast, "CHostMappedCudaFrame"},
    {kAppVarKeyDynamicCast, "CRemoteVideoFrame"},
    {kAppVarKeyDynamicCast, "CCudaOnDeviceSpec"},
};

// Registrations live in the classes' own source files, and a program holds
// those of the files it links. Never run, these qualified calls make the
// linker take each such file.
void LinkRegisteringClasses(CLogText& text)
{
    // The pointers themselves are volatile, so the compiler has to read them and can't reason from
    // the null they hold. With a known null it could treat the calls below as unreachable and drop
    // them, and with them the references the linker needs. A class whose source file nothing else
    // refers to needs a pointer and a call here before its rows can be found.
    CIntelAdapterID* volatile intel = nullptr;
    // This class stands in both tables: its cast must be registered and its constructor must not.
    CInteropCudaFrameDevice* volatile interopDevice = nullptr;
    CInteropCudaMappedResource* volatile resource = nullptr;
    CInteropAliasedCudaFrame* volatile aliased = nullptr;
    // The reverse of the interop device: here the constructor must be registered and the cast must
    // not.
    CHostMappedCudaFrame* volatile hostMapped = nullptr;
    CCoreVideoPixelBufferPoolStore* volatile poolStore = nullptr;
    // Naming the class in the call binds it directly to that class's function. A plain virtual
    // call would go through the object's table at run time and leave no reference to the function
    // for the linker to resolve.
    intel->CIntelAdapterID::Print(text);
    // The destructor serves as the symbol to refer to. This works as long as it is defined in the
    // class's source file: once moved inline into the header, it would no longer pull that file
    // in, and another member would have to take its place.
    interopDevice->CInteropCudaFrameDevice::~CInteropCudaFrameDevice();
    // Only the cast of this class is listed, so without this reference its row could fail although
    // the class registers itself correctly.
    resource->CInteropCudaMappedResource::~CInteropCudaMappedResource();
    aliased->CInteropAliasedCudaFrame::~CInteropAliasedCudaFrame();
    hostMapped->CHostMappedCudaFrame::~CHostMappedCudaFrame();
    // A function defined in the class's source file does the job as well as a destructor. The file
    // matters to both tables, since the cast of this class must be present and its constructor
    // absent.
    poolStore->CCoreVideoPixelBufferPoolStore::PopFreeObject();
}

// Nothing sets this to true, and doing so would make the calls run on null pointers. It is
// volatile because the compiler could otherwise see that the value never changes, and remove the
// branch together with the references inside it.
volatile bool sRunLinks = false;

TEST(InteropRegistrations, TheFrameLibrariesRegisterTheirConstructorsAndCasts)
{
    // The branch has to stay in the test: it is what refers to LinkRegisteringClasses, and an
    // unused function in an unnamed namespace may be discarded.
    if (sRunLinks) {
        // Exists to give the Print call an argument.
        CLogText text;
        LinkRegisteringClasses(text);
    }
    // Fatal, like the check after it: if the conversion nodes are missing, the test stops here and
    // does not add a failure for each row.
    ASSERT_TRUE(AreCoreVideoConversionNodesRegistered());
    ASSERT_TRUE(AreMetalConversionNodesRegistered());
    // Checks go on after a miss, so one run lists all missing rows with their key and type list. A
    // row whose spelling differs from the registered text fails too, so a changed constructor
    // signature means changing its row.
    for (const CTestRegistryRow& row : kRegistered)
        EXPECT_TRUE(CTestIsRegistered(row.key, row.types, false)) << row.key << " " << row.types;
    // A misspelled row passes here, because an unknown text is absent as well, so new rows need
    // care. A row also passes when the class's file is not linked at all. For the pool store, the
    // interop device and the host-mapped frame, the references above rule that out.
    for (const CTestRegistryRow& row : kNotRegistered)
        EXPECT_FALSE(CTestIsRegistered(row.key, row.types, false)) << row.key << " " << row.types;
}

}  // namespace
