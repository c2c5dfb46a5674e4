/*
 * Sets up a VideoToolbox decoder inside a test pipeline. Construction connects environment,
 * pipeline and decoder; Start then initialises the decoder, attaches the receiver and sets it
 * running, so a test can still adjust the parts in between.
 */
#pragma once

#include "engine/buffers/KTAVBufferGPU.h"
#include "engine/buffers/KTAVGPUMetal.h"
#include "engine/buffers/KTAVMediaBufferReadLock.h"
#include "engine/buffers/Metal_GPUBuffer.h"
#include "engine/codecs/KTAVVideoDecoderVideoToolbox.h"
#include "tests/support/KTAVSoftwareGPUEnvironment.h"
#include "tests/support/KTAVTestPipeline.h"
#include "tests/support/KTAVTestReceiver.h"

#include <memory>

// A VideoToolbox decoder owned by a test pipeline on the software GPU,
// running, its output collected.
class CTestDecoderPipeline {
public:
    CTestDecoderPipeline()
    {
        pipeline->SetGPU(environment.GetGPU(0));
        decoder->SetOwner(pipeline->GetSelfUnit());
    }
    // Runs before the members are destroyed, so the decoder shuts down while its pipeline and GPU
    // still exist.
    ~CTestDecoderPipeline() { decoder->Deinit(); }
    CTestDecoderPipeline(const CTestDecoderPipeline&) = delete;
    CTestDecoderPipeline& operator=(const CTestDecoderPipeline&) = delete;

    KTAVResult Start()
    {
        const KTAVResult result = decoder->Init();
        // On failure the decoder is neither connected nor started.
        if (!result.Succeeded())
            return result;
        decoder->ConnectOutputPin(0, output);
        return decoder->SetUnitState(KTAVUnitStateRunning);
    }

    // The pixel buffer a decoded picture holds (not retained).
    static CVPixelBufferRef PixelBufferOf(const KTAVMediaBufferPtr& picture)
    {
        std::shared_ptr<KTAVBufferGPU> gpu;
        KTAVResult result = KTAVResult::Ok;
        KTAVMediaBufferReadLock lock(picture, &gpu, &result);
        // Null covers both a failed lock and a picture without GPU storage. The lock ends on
        // return, so the caller must keep the picture while using the result.
        if (!result.Succeeded() || !gpu || gpu->mGPUBuffer == nullptr)
            return nullptr;
        return gpu->mGPUBuffer->GetPixelBuffer();
    }

    // Declared first so that it is destroyed last, after the pipeline and decoder that use its
    // GPU.
    KTAVSoftwareGPUEnvironment environment;
    std::shared_ptr<KTAVTestPipeline> pipeline = std::make_shared<KTAVTestPipeline>();
    std::shared_ptr<KTAVVideoDecoderVideoToolbox> decoder =
        std::make_shared<KTAVVideoDecoderVideoToolbox>(KTAVFilterCreationDescriptor{20, false});
    std::shared_ptr<KTAVTestReceiver> output = std::make_shared<KTAVTestReceiver>("decoder output");
};
