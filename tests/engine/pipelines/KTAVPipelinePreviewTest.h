#pragma once

// The fixture of the preview pipeline tests: the software GPU, a 60 fps
// canvas, the stand-ins of the preview pipeline's units, the test sources
// (with the level meter stand-in) and a capture source of type 20 with
// video and audio; preview pipelines made here are registered with the
// engine manager and deinitialised afterwards.

#include "engine/pipelines/KTAVPipelinePreview.h"
#include "tests/engine/pipelines/KTAVPipelineTest.h"
#include "tests/support/KTAVScopedPreviewPipelineUnits.h"
#include "tests/support/KTAVScopedTestSourceUnits.h"
#include "tests/support/KTAVTestCaptureSource.h"

class KTAVPipelinePreviewTest : public KTAVPipelineTest {
protected:
    static constexpr int32_t kCaptureSourceType = 20;

    void SetUp() override
    {
        KTAVPipelineTest::SetUp();
        UseSoftwareGPU();
        KTAVManagerTesting::SetCanvasFramerate(60.0);
    }

    void TearDown() override
    {
        for (auto& pipeline : mPipelines)
            pipeline->Deinit();
        mPipelines.clear();
        KTAVPipelineTest::TearDown();
    }

    static KTAVPipelinePreviewParams Params(int32_t mainSourceType, int32_t outputSinks)
    {
        KTAVPipelinePreviewParams params;
        params.mainSourceType = mainSourceType;
        params.outputSinks = outputSinks;
        return params;
    }

    // Constructed with the GPU and registered; initialised Paused unless asked not to.
    std::shared_ptr<KTAVPipelinePreview> MakePreview(const KTAVPipelinePreviewParams& params,
                                                     KTAVResult* initResult = nullptr)
    {
        auto pipeline = std::make_shared<KTAVPipelinePreview>(params);
        if (auto gpu = GPU())
            pipeline->SetGPU(gpu);
        mManager->RegisterUnit(pipeline);
        const KTAVResult result = pipeline->InitPipeline(true);
        if (initResult != nullptr)
            *initResult = result;
        else
            EXPECT_TRUE(result.Succeeded()) << result.GetCode();
        mPipelines.push_back(pipeline);
        return pipeline;
    }

    template <class Unit>
    static std::shared_ptr<Unit> FindSink(int32_t sinkType, const KTAVUnitPtr& owner)
    {
        KTAVUnitPtr sink;
        KTAVManager::GetInstance()->FindSink(sinkType, sink, owner, std::string());
        return std::dynamic_pointer_cast<Unit>(sink);
    }

    template <class Unit>
    static std::shared_ptr<Unit> FindSource(int32_t sourceType, int32_t usageType, const KTAVUnitPtr& owner)
    {
        KTAVUnitPtr source;
        KTAVManager::GetInstance()->FindSource(sourceType, usageType, source, owner);
        return std::dynamic_pointer_cast<Unit>(source);
    }

    // The manager's settings with a change, taken without telling anybody.
    void SetManagerSettings(const std::function<void(KTAVEngineSettings&)>& change)
    {
        KTAVEngineSettings settings = mManager->GetEngineSettings();
        change(settings);
        mManager->SetEngineSettings(settings, false, false);
    }

    KTAVScopedTestSourceUnits mSourceUnits;
    KTAVScopedPreviewPipelineUnits mPreviewUnits;
    KTAVScopedUnitType mCaptureSource = KTAVTestCaptureSource::Register(kCaptureSourceType, true, true);
    std::vector<std::shared_ptr<KTAVPipelinePreview>> mPipelines;
};
