#include "portable-core/frames/conversion/UAbstractHub.h"

#include <gtest/gtest.h>

#include <string>

#include "portable-core/frames/conversion/CAbstractFrameConverter.h"
#include "portable-core/frames/conversion/CAbstractLibraryLoaderSet.h"
#include "portable-core/frames/conversion/CAbstractSpawningDeviceSet.h"
#include "portable-core/frames/core/AFResult.h"
#include "portable-core/frames/memory/CMemoryBufferAdapterID.h"
#include "portable-core/frames/memory/CMemoryBufferDevice.h"
#include "portable-core/frames/memory/CMemoryBufferLibrary.h"
#include "tests/support/frames/CTestAdapterID.h"
#include "tests/support/frames/CTestCPUHub.h"
#include "tests/support/frames/FrameTestSpecs.h"
#include "tests/support/imageconversion/CCapturingRelayLogger.h"

namespace {

class FrameSetup : public ::testing::Test {
protected:
    CCountedPtr<CCapturingRelayLogger> mLogger{new CCapturingRelayLogger()};
};

TEST_F(FrameSetup, LoaderSetLoadsOnlyTheMemoryBufferLibrary)
{
    const CAbstractLibraryLoaderSetPtr loader(new CAbstractLibraryLoaderSet(mLogger));
    for (CAbstractFrameSubtype subtype : {kFrameSubtypeAny, kFrameSubtypeDefault, kFrameSubtypeSlowMemory}) {
        const CAbstractFrameLibraryPtr library = loader->AttemptToLoadNewLibrary(kFrameTypeMemoryBuffer, subtype);
        EXPECT_NE(dynamic_cast<CMemoryBufferLibrary*>(library.get()), nullptr) << subtype;
    }
    EXPECT_TRUE(mLogger->GetLines().empty());

    EXPECT_EQ(loader->AttemptToLoadNewLibrary(kFrameTypeMemoryBuffer, kFrameSubtypeD3D9VideoProcessor), nullptr);
    EXPECT_EQ(mLogger->CountLines(4, "Cannot load new frame library of type MemoryBuffer / D3D9VideoProcessor (2 / 3)."),
              1u);
    EXPECT_EQ(loader->AttemptToLoadNewLibrary(kFrameTypeMetal, kFrameSubtypeDefault), nullptr);
    EXPECT_EQ(loader->FindOrLoadLibrary(kFrameTypeCoreVideo, kFrameSubtypeDefault), nullptr);
    EXPECT_EQ(loader->GetLibraryCount(), 0);

    // Through the set, the library is loaded once and then found.
    const CAbstractFrameLibraryPtr first = loader->FindOrLoadLibrary(kFrameTypeMemoryBuffer, kFrameSubtypeDefault);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(loader->FindOrLoadLibrary(kFrameTypeMemoryBuffer, kFrameSubtypeDefault), first);
    EXPECT_EQ(loader->GetLibraryCount(), 1);
}

TEST_F(FrameSetup, SpawningSetMakesCPUDevicesOnly)
{
    const CAbstractSpawningDeviceSetPtr set = CTestCPUHub::MakeDeviceSet(mLogger, nullptr);
    // The base set ignores the lock it is handed.
    pthread_mutex_t unused = PTHREAD_MUTEX_INITIALIZER;
    StAnyMutex lock(unused);

    const CAbstractFrameDevicePtr device =
        set->AttemptToMakeNewDeviceLocked(MakeTestSpec(kFrameTypeMemoryBuffer), true, true, lock);
    auto* cpu = dynamic_cast<CMemoryBufferDevice*>(device.get());
    ASSERT_NE(cpu, nullptr);
    EXPECT_TRUE(cpu->GetAdapterID()->IsSameAdapter(GetCPUAdapterID().get()));
    EXPECT_EQ(cpu->GetAlignmentBitsForPlanes(), 4);
    EXPECT_EQ(cpu->GetAlignmentBitsForOuterBlock(), 6);
    EXPECT_EQ(cpu->GetLogger(), CRelayLoggerPtr(mLogger));

    CAbstractFrameSpec onCPU = MakeTestSpec(kFrameTypeMemoryBuffer);
    onCPU.SetAdapterID(GetCPUAdapterID());
    EXPECT_NE(set->AttemptToMakeNewDeviceLocked(onCPU, false, false, lock), nullptr);
    EXPECT_TRUE(mLogger->GetLines().empty());

    const CCountedPtr<CAbstractAdapterID> gpu(new CTestAdapterID(false, kGPUManufacturerUnknown, "GPU"));
    CAbstractFrameSpec onGPU = MakeTestSpec(kFrameTypeMemoryBuffer);
    onGPU.SetAdapterID(gpu);
    const CAbstractFrameSpec refused[] = {onGPU, MakeTestSpec(kFrameTypeMetal)};
    for (const CAbstractFrameSpec& spec : refused) {
        mLogger->Clear();
        EXPECT_EQ(set->AttemptToMakeNewDeviceLocked(spec, true, true, lock), nullptr);
        CLogText printed;
        spec.Print(printed);
        EXPECT_EQ(mLogger->CountLines(5, std::string("Cannot spawn new frame device for spec: ") + printed.GetText()),
                  1u);
    }
}

TEST_F(FrameSetup, SpawningChildSharesFactoryAndLibrarySet)
{
    const CAbstractLibraryLoaderSetPtr loader(new CAbstractLibraryLoaderSet(mLogger));
    const CAbstractSpawningDeviceSetPtr root = CTestCPUHub::MakeDeviceSet(mLogger, loader);
    const CAbstractFrameDevicePtr made = root->MakeNewDevice(true);
    auto* child = dynamic_cast<CAbstractSpawningDeviceSet*>(made.get());
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->GetSupportFactory(), root->GetSupportFactory());
    EXPECT_EQ(child->GetLibrarySet(), loader);
    EXPECT_EQ(child->GetParentSet().get(), root.get());
    EXPECT_TRUE(child->GetNewDevicesFromParentSet());

    // The child takes the device from its parent, which spawns it.
    const CAbstractFrameDevicePtr device = child->GetDeviceForSpec(MakeTestSpec(kFrameTypeMemoryBuffer), true, true);
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(root->ContainsDevice(device, false));

    CLogText text;
    child->Print(text);
    const std::string printed = text.GetText();
    EXPECT_EQ(printed.rfind("[[", 0), 0u) << printed;
    EXPECT_NE(printed.find(" LibrarySet:"), std::string::npos) << printed;
    EXPECT_NE(printed.find(" SupportFactory:"), std::string::npos) << printed;
    EXPECT_EQ(printed.back(), ']');
}

TEST_F(FrameSetup, SpawningSetNeedsASupportFactory)
{
    EXPECT_THROW(CAbstractSpawningDeviceSet(nullptr, nullptr, nullptr, false), int);
}

TEST_F(FrameSetup, StaticsAnswerTheCPUAdapterFirst)
{
    const CTestCPUStaticsPtr statics(new CTestCPUStatics(mLogger));
    ASSERT_NE(statics->GetFirstAdapterID(), nullptr);
    EXPECT_TRUE(statics->GetFirstAdapterID()->IsCPU());
    EXPECT_EQ(statics->GetLibrarySet()->GetLibraryCount(), 1);
    EXPECT_EQ(statics->GetLogger(), CRelayLoggerPtr(mLogger));
}

TEST_F(FrameSetup, HubCountsItsConstructionsAndLogsThem)
{
    const int before = UAbstractHub::GetConstructionCount();
    {
        const CTestCPUHubPtr hub(new CTestCPUHub(mLogger));
        ASSERT_NE(hub->GetConverter(), nullptr);
        EXPECT_EQ(hub->GetConverter()->GetDeviceSet().get(), hub->GetDeviceSet().get());
        EXPECT_EQ(hub->GetConverter()->GetLogger(), CRelayLoggerPtr(mLogger));
        const std::string line = "Instantiating abstract hub (times=" + std::to_string(before + 1) + ").";
        EXPECT_EQ(mLogger->CountLines(3, line), 1u);
    }
    EXPECT_EQ(mLogger->CountLines(3, "Unreferencing video device set and frame converter."), 1u);

    const CTestCPUHubPtr second(new CTestCPUHub(mLogger));
    EXPECT_EQ(UAbstractHub::GetConstructionCount(), before + 2);
    EXPECT_EQ(mLogger->CountLines(3, "Instantiating abstract hub (times=" + std::to_string(before + 2) + ")."), 1u);
}

TEST_F(FrameSetup, HubWithoutDeviceSetOrStaticsHasNoConverter)
{
    const CTestCPUStaticsPtr statics(new CTestCPUStatics(mLogger));
    const int before = UAbstractHub::GetConstructionCount();
    mLogger->Clear();
    {
        const CTestCPUHubPtr noSet(new CTestCPUHub(statics, nullptr));
        EXPECT_EQ(noSet->GetStatics(), UAbstractStaticsPtr(statics));
        EXPECT_EQ(noSet->GetDeviceSet(), nullptr);
        EXPECT_EQ(noSet->GetConverter(), nullptr);
    }
    EXPECT_TRUE(mLogger->GetLines().empty());

    const CTestCPUHubPtr noStatics(new CTestCPUHub(nullptr, CTestCPUHub::MakeDeviceSet(mLogger, nullptr)));
    EXPECT_NE(noStatics->GetDeviceSet(), nullptr);
    EXPECT_EQ(noStatics->GetConverter(), nullptr);
    EXPECT_EQ(UAbstractHub::GetConstructionCount(), before);
}

TEST_F(FrameSetup, ChildConverterNeedsTheParentsDeviceSet)
{
    const CTestCPUHubPtr hub(new CTestCPUHub(mLogger));
    const CAbstractFrameConverterPtr& root = hub->GetConverter();
    ASSERT_NE(root, nullptr);

    const CAbstractFrameConverterPtr child(new CAbstractFrameConverter(root, nullptr, true));
    EXPECT_EQ(child->GetDeviceSet()->GetParentSet().get(), root->GetDeviceSet().get());
    EXPECT_TRUE(child->GetDeviceSet()->GetNewDevicesFromParentSet());
    EXPECT_EQ(child->GetLogger(), root->GetLogger());
    EXPECT_EQ(child->GetParentConverter(), root);

    const CAbstractFrameDeviceSetPtr stranger = CTestCPUHub::MakeDeviceSet(mLogger, nullptr);
    try {
        CAbstractFrameConverter mismatched(root, stranger, false);
        ADD_FAILURE() << "a foreign device set was accepted";
    } catch (int hr) {
        EXPECT_EQ(hr, kAFResultDeviceSetMismatch);
    }
}

TEST_F(FrameSetup, ConversionErrorsLogTheFileName)
{
    struct Case {
        const char* path;
        const char* file;
    };
    const Case cases[] = {{"a/b/Node.cpp", "Node.cpp"}, {"C:\\src\\Blit.cpp", "Blit.cpp"}, {"Plain.cpp", "Plain.cpp"}};
    for (const Case& c : cases) {
        mLogger->Clear();
        EXPECT_EQ(CAbstractFrameConverter::LogConversionError(kAFResultTempFrameFailed, mLogger, "f", c.path, 12),
                  kAFResultTempFrameFailed);
        EXPECT_EQ(mLogger->CountLines(5, std::string("Error 8BF50006 during conversion (") + c.file + ":12)."), 1u);
    }
    mLogger->Clear();
    EXPECT_EQ(CAbstractFrameConverter::LogConversionError(0, mLogger, "f", "x.cpp", 1), 0);
    EXPECT_EQ(CAbstractFrameConverter::LogConversionError(kAFResultTempFrameFailed, nullptr, "f", "x.cpp", 1),
              kAFResultTempFrameFailed);
    EXPECT_TRUE(mLogger->GetLines().empty());
}

} // namespace
