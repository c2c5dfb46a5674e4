// The default registration's preview sink and renderers, and a preview
// pipeline on a machine whose software GPU presents no device.

#include "engine/manager/KTAVManager.h"
#include "engine/manager/testing/KTAVManagerTesting.h"
#include "engine/registration/KTAVEngineUnitRegistration.h"
#include "engine/sinks/KTAVSinkAudioRendererAudioUnit.h"
#include "engine/sinks/KTAVSinkPreview.h"
#include "engine/sinks/KTAVSinkVideoRendererMetal.h"
#include "engine/units/KTAVUnitTypeRegistry.h"
#include "platform/metal/testing/MTLSoftwareGPUTesting.h"
#include "tests/support/CTestSavedEnvironment.h"
#include "tests/support/CTestTemporaryFolder.h"
#include "tests/support/KTAVScopedPipelineUnits.h"
#include "tests/support/KTAVTestSourceUnits.h"

#include <gtest/gtest.h>

#include <stdlib.h>

namespace {

constexpr int32_t kTestGeneratorSourceType = 1;

// Members are constructed before SetUp runs, so mEnvironment is built while the three variables
// still have their outside values. mManager is also fetched before the reset in SetUp, so the
// tests rely on GetInstance naming the same object afterwards.
class KTAVPreviewSinkRegistrationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("HOME", mHome.Path("home").c_str(), 1);
        setenv("XDG_DATA_HOME", mHome.Path("home/data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", mHome.Path("home/config").c_str(), 1);
        KTAVRegisterEngineUnits();
        KTAVManagerTesting::TearDownAndReset();
    }
    void TearDown() override
    {
        // The manager goes first, while the test's own device list still applies. The default
        // devices then return, because one test empties the list and later tests in the process
        // need a GPU.
        KTAVManagerTesting::TearDownAndReset();
        MTLSoftwareGPUTesting::UseDefaultDevices();
    }

    CTestSavedEnvironment mEnvironment{"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"};
    CTestTemporaryFolder mHome{"preview-sink-registration"};
    KTAVManager* const mManager = KTAVManager::GetInstance();
    KTAVScopedPipelineUnits mPipelineUnits;
};

TEST_F(KTAVPreviewSinkRegistrationTest, TheDefaultRegistrationMakesThePreviewSinkAndItsRenderers)
{
    auto& registry = KTAVUnitTypeRegistry::GetInstance();
    // Only the tier and the type vary. The result is null where that tier makes nothing for the
    // type.
    const auto make = [&registry](KTAVUnitTypeRegistry::Tier tier, int32_t type) {
        return registry.MakeSink(tier, KTAVSinkCreationDescriptor{type, 0, false, false});
    };
    using Tier = KTAVUnitTypeRegistry::Tier;
    // The preview sink is portable; its renderers are the platform's.
    EXPECT_TRUE(std::dynamic_pointer_cast<KTAVSinkPreview>(make(Tier::Portable, 1)));
    // The cast gives null for a missing unit and for one of another class, so each check covers
    // both.
    EXPECT_TRUE(std::dynamic_pointer_cast<KTAVSinkVideoRendererMetal>(make(Tier::Platform, 3)));
    EXPECT_TRUE(std::dynamic_pointer_cast<KTAVSinkAudioRendererAudioUnit>(make(Tier::Platform, 5)));
    // The alternatives have none.
    for (const Tier tier : {Tier::Portable, Tier::Platform}) {
        EXPECT_FALSE(make(tier, 4));
        EXPECT_FALSE(make(tier, 6));
    }
    KTAVUnitPtr unit;
    // No tier is named here: the manager itself has to find the maker that the Platform tier holds
    // for type 5.
    ASSERT_TRUE(mManager->CreateSink(KTAVSinkCreationDescriptor{5, 0, false, false}, unit, nullptr, true).Succeeded());
    EXPECT_TRUE(std::dynamic_pointer_cast<KTAVSinkAudioRendererAudioUnit>(unit));
    // The local pointer keeps the unit alive after the manager lets it go, so Deinit can still be
    // called on it.
    mManager->ReleaseUnit(unit);
    unit->Deinit();
}

TEST_F(KTAVPreviewSinkRegistrationTest, WithoutAGPUThePreviewPipelineCannotInitialise)
{
    // The list is emptied before Init and InitPipeline, so neither of them meets a device.
    MTLSoftwareGPUTesting::SetDevices({});
    mManager->LoadEngineSettings(mHome.GetPath());
    mManager->Init();
    // The Metal renderer finds no Metal GPU object, so the preview sink and
    // with it the pipeline fail.
    EXPECT_EQ(mManager->InitPipeline(0, false, 0, kTestGeneratorSourceType).GetCode(), KTAVResult::ErrNullPointer);
    // A failed start must not leave a half-built preview pipeline (type 1) with the manager.
    EXPECT_FALSE(mManager->GetPipeline(1));
}

} // namespace
