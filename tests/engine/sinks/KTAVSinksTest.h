#pragma once

#include "engine/buffers/KTAVAudioBuffer.h"
#include "engine/buffers/KTAVBufferRAM.h"
#include "engine/buffers/KTAVGPUMetal.h"
#include "engine/buffers/KTAVMediaBufferWriteLock.h"
#include "engine/buffers/KTAVVideoBuffer.h"
#include "engine/manager/KTAVManager.h"
#include "engine/registration/KTAVEngineUnitRegistration.h"
#include "engine/sinks/metallayer/KTAVMetalLayer.h"
#include "engine/units/KTAVUnitInputPin.h"
#include "platform/audiotoolbox/testing/AudioToolboxTesting.h"
#include "platform/coreaudio/testing/CoreAudioHALTesting.h"
#include "platform/metal/testing/MTLSoftwareGPUTesting.h"
#include "platform/quartzcore/CALayer.h"
#include "tests/support/KTAVManualMainLoop.h"
#include "tests/support/KTAVSoftwareGPUEnvironment.h"
#include "tests/support/KTAVTestPipeline.h"
#include "tests/support/KTAVTestSourceUnits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

// The sinks of the preview on the software GPU and the AudioToolbox stand-in
// (manual clock): the default registration, a registered preview pipeline
// on GPU 0 and a host layer of 320 x 180 points that the pipeline hands out
// once a test gives it.
class KTAVSinksTest : public KTAVManagerUnitsTest {
protected:
    void SetUp() override
    {
        KTAVManagerUnitsTest::SetUp();
        KTAVRegisterEngineUnits();
        AudioToolboxTesting::Reset();
        AudioToolboxTesting::UseManualClock(true);
        mPipeline = std::make_shared<KTAVTestPipeline>();
        // If registration fails, ASSERT_TRUE leaves SetUp here, so the pipeline has no GPU and the
        // host layer no frame. gtest then skips the test body but still runs TearDown.
        ASSERT_TRUE(KTAVManager::GetInstance()->RegisterUnit(mPipeline).Succeeded());
        mPipeline->SetGPU(mEnvironment.GetGPU(0));
        mHost->setFrame(CGRectMake(0, 0, 320, 180));
    }
    void TearDown() override
    {
        KTAVManagerUnitsTest::TearDown();
        MTLSoftwareGPUTesting::WaitUntilIdle();
        mLoop.RunPending();
        AudioToolboxTesting::Reset();
        CoreAudioTestingReset();
    }

    // The pipeline answers the host layer from now on.
    void GiveHostLayer()
    {
        KTAVPipelinePreviewParams parameters;
        // The layer travels as a plain integer, which holds no reference; mHost is what keeps it
        // alive.
        parameters.previewTarget = reinterpret_cast<uintptr_t>(mHost.get());
        mPipeline->SetPreviewParameters(parameters);
    }

    // A sink of the type made by the manager, owned by the pipeline.
    KTAVResult MakeSink(int32_t type, KTAVUnitPtr& sink)
    {
        // The target goes into the descriptor whether or not GiveHostLayer was called.
        const uintptr_t target = reinterpret_cast<uintptr_t>(mHost.get());
        return KTAVManager::GetInstance()->CreateSink(KTAVSinkCreationDescriptor{type, target, false, false}, sink,
                                                      mPipeline->GetSelfUnit(), true);
    }

    std::shared_ptr<KTAVMetalLayer> MetalLayer() const { return mEnvironment.GetGPU(0)->GetLayer(); }

    // The aspect ratio is set apart from the size: 720 x 576 stays 16:9 unless the caller passes
    // another ratio.
    static KTAVVideoFormat VideoFormat(KTAVFourCC fourCC, int32_t width, int32_t height, int32_t aspectX = 16,
                                       int32_t aspectY = 9, int32_t colorValue = 709)
    {
        KTAVVideoFormat format(KTAVVideoFormat::MakeSize(width, height), fourCC, colorValue, 60.0);
        format.mAspectNumerator = aspectX;
        format.mAspectDenominator = aspectY;
        return format;
    }
    static std::shared_ptr<KTAVVideoBuffer> ColourPicture(const KTAVVideoFormat& format, uint8_t r, uint8_t g,
                                                          uint8_t b)
    {
        auto picture = KTAVVideoBuffer::GetVideoBuffer_RAM("picture", format, 0, false);
        if (picture)
            picture->FillWithColor(r, g, b, 255);
        return picture;
    }
    // Null comes back for a null picture, a failed copy or a copy that is no video buffer, so the
    // result of ColourPicture can be passed straight in.
    static std::shared_ptr<KTAVVideoBuffer> OnGPU(const std::shared_ptr<KTAVVideoBuffer>& picture)
    {
        KTAVMediaBufferPtr copy;
        if (!picture || !picture->CopyToGPU(-1, 0, KTAVBufferGPUConfig::GPUBufferTypeDefault, &copy).Succeeded())
            return nullptr;
        return std::dynamic_pointer_cast<KTAVVideoBuffer>(copy);
    }

    // An audio block of frames frames; sample(frame, channel) gives each.
    static std::shared_ptr<KTAVAudioBuffer> Block(const KTAVAudioFormat& format, uint32_t frames,
                                                  const std::function<float(uint32_t, uint32_t)>& sample)
    {
        const uint32_t channels = format.GetChannelCount();
        const bool isFloat = format.GetSampleType() == KTAVAudioSampleTypeFloat;
        // Everything but float is written as 2-byte integers, so the format must be float or
        // 16-bit.
        const size_t bytesPerSample = isFloat ? 4 : 2;
        std::vector<uint8_t> bytes(static_cast<size_t>(frames) * channels * bytesPerSample);
        for (uint32_t f = 0; f < frames; ++f) {
            for (uint32_t c = 0; c < channels; ++c) {
                // With 480 frames and 2 channels, frame 10 of channel 1 lands at 1 * 480 + 10 =
                // 490 when planar and at 10 * 2 + 1 = 21 when interleaved.
                const size_t index = format.IsPlanar() ? static_cast<size_t>(c) * frames + f
                                                       : static_cast<size_t>(f) * channels + c;
                const float value = sample(f, c);
                if (isFloat) {
                    std::memcpy(bytes.data() + index * 4, &value, 4);
                } else {
                    // 1.0 becomes 32767, -1.0 becomes -32767 and 0.5 rounds from 16383.5 to 16384.
                    // Samples have to stay within -1 to 1 to fit 16 bits.
                    const auto s = static_cast<int16_t>(std::lround(value * 32767.0f));
                    std::memcpy(bytes.data() + index * 2, &s, 2);
                }
            }
        }
        return KTAVAudioBuffer::GetAudioBuffer("block", static_cast<int64_t>(bytes.size()), format, bytes.data(),
                                               static_cast<int64_t>(bytes.size()));
    }

    // The sinks take up to 64 channels; more are refused.
    static KTAVAudioFormat AudioFormat(uint32_t rate, uint32_t channels, bool planar = true,
                                       KTAVAudioSampleType type = KTAVAudioSampleTypeFloat)
    {
        // The channel count is not checked here, so a test can also build a format that a sink has
        // to refuse.
        return KTAVAudioFormat(rate, channels, type, 0, planar);
    }

    // Declared first and so destroyed last, after the host layer, the pipeline and the loop.
    KTAVSoftwareGPUEnvironment mEnvironment;
    KTAVManualMainLoop mLoop;
    std::shared_ptr<KTAVTestPipeline> mPipeline;
    std::shared_ptr<CALayer> mHost = CALayer::layer();
};
