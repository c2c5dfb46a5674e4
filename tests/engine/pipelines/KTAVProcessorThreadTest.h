#pragma once

// The fixture of the processor thread tests: a pipeline on the software
// GPU whose processor threads run, with the test sources and the level
// meter stand-in registered, a 60 fps canvas and a scripted source or push
// log sink made on request.

#include "engine/pipelines/KTAVProcessor.h"
#include "tests/engine/pipelines/KTAVPipelineTest.h"
#include "tests/support/KTAVPushLogSink.h"
#include "tests/support/KTAVScopedTestSourceUnits.h"
#include "tests/support/KTAVScriptedSource.h"

class KTAVProcessorThreadTest : public KTAVPipelineTest {
protected:
    using CallKind = KTAVScriptedSource::CallKind;

    void SetUp() override
    {
        KTAVPipelineTest::SetUp();
        UseSoftwareGPU();
        KTAVManagerTesting::SetCanvasFramerate(60.0);
    }

    void TearDown() override
    {
        if (mPipeline) {
            mPipeline->Deinit();
            mPipeline.reset();
        }
        KTAVPipelineTest::TearDown();
    }

    // The pipeline initialised and Paused, its processor threads waiting.
    std::shared_ptr<KTAVProcessor> Start(int32_t type = KTAVPipelineTypePreview)
    {
        mPipeline = MakePipeline(type);
        EXPECT_TRUE(mPipeline->InitPipeline(true).Succeeded());
        mProcessor = mPipeline->GetProcessor();
        return mProcessor;
    }
    void Run() { EXPECT_TRUE(mPipeline->SetUnitState(KTAVUnitStateRunning).Succeeded()); }
    void Pause() { EXPECT_TRUE(mPipeline->SetUnitState(KTAVUnitStatePaused).Succeeded()); }

    std::shared_ptr<KTAVScriptedSource> AddSource(const std::string& name, bool video, bool audio,
                                                  int32_t usageType = 1)
    {
        auto source = std::make_shared<KTAVScriptedSource>(name, video, audio, 7, usageType);
        mProcessor->AddSource(source);
        return source;
    }
    // A sink the engine manager knows (audio routes name registered units).
    std::shared_ptr<KTAVPushLogSink> AddSink(const std::string& name, bool video, bool audio)
    {
        auto sink = std::make_shared<KTAVPushLogSink>(name, video, audio);
        mManager->RegisterUnit(sink);
        std::weak_ptr<KTAVProcessor> processor = mProcessor;
        sink->SetDueTimeProbes(
            [processor] {
                auto locked = processor.lock();
                return locked ? locked->GetVideoDueTime().GetMicroseconds() : -1;
            },
            [processor] {
                auto locked = processor.lock();
                return locked ? locked->GetAudioDueTime().GetMicroseconds() : -1;
            });
        mProcessor->AddSink(sink);
        return sink;
    }
    static KTAVSourceDescriptor DescriptorOf(const KTAVUnitPtr& unit)
    {
        KTAVSourceDescriptor descriptor;
        descriptor.mID = unit->GetObjectID();
        return descriptor;
    }

    KTAVScopedTestSourceUnits mSourceUnits;
    std::shared_ptr<KTAVTestPipeline> mPipeline;
    std::shared_ptr<KTAVProcessor> mProcessor;
};
