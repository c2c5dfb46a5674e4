#include <gtest/gtest.h>

#include <string>

#include "portable-core/frames/core/CAbstractAdapterIDSet.h"
#include "portable-core/frames/core/CAbstractFrameLibrarySet.h"
#include "portable-core/frames/corevideo/CCoreVideoPixelBufferFrame.h"
#include "portable-core/frames/corevideo/CCoreVideoPixelBufferPoolStore.h"
#include "portable-core/frames/memory/CMappedFrameBlock.h"
#include "portable-core/frames/memory/CMemoryBufferDevice.h"
#include "portable-core/frames/memory/CMemoryBufferFrame.h"
#include "portable-core/frames/memory/CMemoryBufferLibrary.h"
#include "portable-core/objects/AppVarModule.h"
#include "portable-core/objects/CAppVarRegistry.h"
#include "tests/support/CTestAppVarRegistered.h"
#include "portable-core/objects/CrossModuleConstructor.h"
#include "portable-core/objects/RegistrationKeys.h"
#include "portable-core/threads/CSpinLockGuard.h"

namespace {

// The registrations of the frame-library classes built so far: constructors
// by argument list, and casts.
const CTestRegistryRow kRows[] = {
    {kAppVarKeyConstructor, "CCoreVideoLibrary, const CCountedPtr<CRelayLogger> &"},
    {kAppVarKeyDynamicCast, "CCoreVideoLibrary"},
    {kAppVarKeyConstructor,
     "CCoreVideoAdapterID, const CAbstractGPUManufacturer &, const char *, const CCountedPtr<CCoreVideoLibrary> &, "
     "unsigned long long, const CCountedPtr<CRelayLogger> &"},
    {kAppVarKeyConstructor,
     "CCoreVideoAdapterID, CAbstractGPUManufacturer, const char (&)[20], CCountedPtr<CCoreVideoLibrary> &, "
     "unsigned long long, const CCountedPtr<CRelayLogger> &"},
    {kAppVarKeyConstructor,
     "CCoreVideoAdapterID, const CAbstractGPUManufacturer &, const char *, CCountedPtr<CCoreVideoLibrary> &, "
     "const unsigned long long &, const CCountedPtr<CRelayLogger> &"},
    {kAppVarKeyDynamicCast, "CCoreVideoAdapterID"},
    {kAppVarKeyConstructor, "CCoreVideoFrameDevice, const CCountedPtr<CCoreVideoAdapterID> &"},
    {kAppVarKeyConstructor, "CCoreVideoFrameDevice, CCountedPtr<CCoreVideoAdapterID> &"},
    {kAppVarKeyDynamicCast, "CCoreVideoFrameDevice"},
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
    {kAppVarKeyDynamicCast, "CCoreVideoPixelBufferFrame"},
    {kAppVarKeyDynamicCast, "CCoreVideoPixelBufferPoolStore"},
    // Classes of the frame library below the backends.
    {kAppVarKeyDynamicCast, "CAbstractFrameLibrary"},
    {kAppVarKeyDynamicCast, "CAbstractAdapterIDSet"},
    {kAppVarKeyConstructor, "CAbstractAdapterIDSet"},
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
};

// Registrations live in the classes' own source files, and a program holds
// those of the files it links. Never run, these qualified calls make the
// linker take each class's source file.
void LinkRegisteringClasses(CLogText& text)
{
    CAbstractAdapterIDSet* volatile adapterSet = nullptr;
    CAbstractFrameLibrarySet* volatile librarySet = nullptr;
    CMemoryBufferLibrary* volatile library = nullptr;
    CMemoryBufferBlock* volatile block = nullptr;
    CMappedFrameBlock* volatile mapped = nullptr;
    CMemoryBufferDevice* volatile device = nullptr;
    CMemoryBufferFrame* volatile frame = nullptr;
    adapterSet->CAbstractAdapterIDSet::Print(text);
    librarySet->CAbstractFrameLibrarySet::GetLibrary(0);
    library->CMemoryBufferLibrary::SupportsFrameType(kFrameTypeAny, kFrameSubtypeAny);
    block->CMemoryBufferBlock::GetSize();
    mapped->CMappedFrameBlock::Print(text);
    device->CMemoryBufferDevice::Print(text);
    frame->CMemoryBufferFrame::DoUnmap();
}

volatile bool sRunLinks = false;

TEST(CoreVideoRegistrations, EveryRowIsRegisteredUnderItsKeyAndSignature)
{
    if (sRunLinks) {
        CLogText text;
        LinkRegisteringClasses(text);
    }
    for (const CTestRegistryRow& row : kRows)
        EXPECT_TRUE(CTestIsRegistered(row.key, row.types)) << row.key << " " << row.types;
}

TEST(CoreVideoRegistrations, ArgumentFormsAreRegistrationsOfTheirOwn)
{
    // A device by pointer, or a library by value, was never registered.
    EXPECT_FALSE(CTestIsRegistered(kAppVarKeyConstructor, "CCoreVideoFrameDevice, CCoreVideoAdapterID *"));
    EXPECT_FALSE(CTestIsRegistered(kAppVarKeyConstructor, "CCoreVideoLibrary, CCountedPtr<CRelayLogger>"));
    // The pool store is cast but never built through the registry.
    EXPECT_FALSE(CTestIsRegistered(kAppVarKeyConstructor, "CCoreVideoPixelBufferPoolStore"));
    EXPECT_FALSE(CTestIsRegistered(kAppVarKeyDynamicCast, "CCoreVideoFrame"));
}

TEST(CoreVideoRegistrations, LookupsYieldTheExecutablesOwnFunction)
{
    using Ctor = CrossModuleConstructor<CCoreVideoPixelBufferFrame, CCoreVideoFrameDevice*, const CAbstractFrameSpec&>;
    using Local = TGenericConstructionLocal<CCoreVideoPixelBufferFrame, CCoreVideoFrameDevice*, const CAbstractFrameSpec&>;
    EXPECT_EQ(Ctor::_GetExeConstructor(), &Local::Construct);
}

}  // namespace
