#pragma once

// The fixture of the pipeline tests: the processor and the two mixer
// stand-ins registered, the engine manager's unit lists clean, "Settings.json"
// in a temporary data folder, and the manager's settings and test controls
// put back afterwards.

#include "engine/buffers/KTAVGPUMetal.h"
#include "engine/manager/KTAVManager.h"
#include "engine/manager/testing/KTAVManagerTesting.h"
#include "tests/support/CTestTemporaryFolder.h"
#include "tests/support/KTAVScopedPipelineUnits.h"
#include "tests/support/KTAVSoftwareGPUEnvironment.h"
#include "tests/support/KTAVTestPipeline.h"
#include "tests/support/KTAVTestSourceUnits.h"

#include <memory>
#include <vector>

class KTAVPipelineTest : public KTAVManagerUnitsTest {
protected:
    void SetUp() override
    {
        KTAVManagerUnitsTest::SetUp();
        mSavedSettings = std::make_unique<KTAVEngineSettings>(mManager->GetEngineSettings());
        KTAVManagerTesting::SetSettingsFilePath(SettingsPath());
    }

    void TearDown() override
    {
        mManager->SetEngineSettings(*mSavedSettings, false, false);
        KTAVManagerTesting::Reset();
        KTAVManagerUnitsTest::TearDown();
        mGPUs.reset();
    }

    std::string SettingsPath() const { return mFolder.Path("Settings.json"); }

    // The engine on the software GPU (its default device, of kind Intel,
    // unless devices are given).
    void UseSoftwareGPU(std::vector<MTLSoftwareGPUDeviceSpec> devices = {})
    {
        mGPUs.reset();
        mGPUs = std::make_unique<KTAVSoftwareGPUEnvironment>(std::move(devices));
    }
    std::shared_ptr<KTAVGPUInterface> GPU(int64_t id = 0) const { return mGPUs ? mGPUs->GetGPU(id) : nullptr; }

    // A test pipeline, with the GPU when there is one.
    std::shared_ptr<KTAVTestPipeline> MakePipeline(int32_t type = KTAVPipelineTypePreview)
    {
        auto pipeline = std::make_shared<KTAVTestPipeline>(type);
        if (auto gpu = GPU())
            pipeline->SetGPU(gpu);
        return pipeline;
    }

    KTAVManager* const mManager = KTAVManager::GetInstance();
    KTAVScopedPipelineUnits mUnits;
    CTestTemporaryFolder mFolder{"pipeline"};
    std::unique_ptr<KTAVEngineSettings> mSavedSettings;
    std::unique_ptr<KTAVSoftwareGPUEnvironment> mGPUs;
};
