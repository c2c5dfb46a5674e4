#include "engine/buffers/KTAVAudioBuffer.h"
#include "engine/buffers/KTAVBufferRAM.h"
#include "engine/buffers/KTAVMediaBufferReadLock.h"
#include "engine/buffers/KTAVVideoBuffer.h"
#include "engine/devices/KTAVSourceTest.h"
#include "engine/processing/KTAVAudioLevelmeter.h"
#include "engine/processing/KTAVAudioMixerPCM.h"
#include "tests/engine/pipelines/KTAVProcessorThreadTest.h"
#include "tests/support/KTAVWavFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>

namespace {

constexpr size_t kVideoTicks = 180; // 3 s at 60 fps
constexpr size_t kAudioTicks = 150; // 3 s of 20 ms blocks

// The first line a command prints; empty when it cannot run.
std::string FirstLineOf(const std::string& command)
{
    std::array<char, 256> line{};
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return {};
    std::string text = fgets(line.data(), line.size(), pipe) != nullptr ? line.data() : "";
    pclose(pipe);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

template <class Unit>
KTAVScopedUnitType RealFilter(int32_t type)
{
    return KTAVScopedUnitType::Filter(type, [](const KTAVFilterCreationDescriptor& descriptor) {
        return std::shared_ptr<KTAVFilter>(std::make_shared<Unit>(descriptor));
    });
}

float PeakOf(const KTAVAudioBufferPtr& block)
{
    std::shared_ptr<KTAVBufferRAM> storage;
    KTAVMediaBufferReadLock lock(block, &storage);
    if (!lock.IsLocked() || !storage)
        return 0.0f;
    const auto* samples = reinterpret_cast<const float*>(storage->GetData());
    float peak = 0.0f;
    for (int64_t i = 0; i < storage->GetSize() / int64_t(sizeof(float)); ++i)
        peak = std::max(peak, std::fabs(samples[i]));
    return peak;
}

using KTAVTestGeneratorPipelineTest = KTAVProcessorThreadTest;

// The real A/V test generator, a real processor, the real PCM audio mixer
// and level meter, with only the video mixer standing in, deliver to a
// recording sink.
TEST_F(KTAVTestGeneratorPipelineTest, DeliversOnePicturePerCanvasFrameAndOneBlockPerTwentyMilliseconds)
{
    const KTAVScopedUnitType audioMixer = RealFilter<KTAVAudioMixerPCM>(8);
    const KTAVScopedUnitType levelmeter = RealFilter<KTAVAudioLevelmeter>(10);
    mPipeline = MakePipeline();
    std::shared_ptr<KTAVPushLogSink> sink;
    mPipeline->SetUnitsHook([this, &sink](KTAVTestPipeline& pipeline) {
        mProcessor = pipeline.GetProcessor();
        KTAVUnitPtr source;
        KTAVResult result = mManager->CreateSource({1, 4}, source, pipeline.GetSelfUnit(), true);
        if (!result.Succeeded())
            return result;
        mProcessor->AddSource(std::dynamic_pointer_cast<KTAVSource>(source));
        sink = AddSink("recorder", true, true);
        return mProcessor->RouteAudioSources({DescriptorOf(source)}, "", sink->GetObjectID());
    });
    ASSERT_TRUE(mPipeline->InitPipeline(true).Succeeded());
    Run();
    ASSERT_TRUE(sink->WaitForVideo(kVideoTicks + 2));
    ASSERT_TRUE(sink->WaitForAudio(kAudioTicks + 2));
    ASSERT_TRUE(std::dynamic_pointer_cast<KTAVAudioMixerPCM>(mProcessor->GetAudioMixer()));
    // The source's own meter has measured the tone.
    std::shared_ptr<KTAVAudioLevelmeter> meter;
    for (const auto& unit : mManager->GetAllUnits()) {
        if (auto found = std::dynamic_pointer_cast<KTAVAudioLevelmeter>(unit))
            meter = found;
    }
    ASSERT_TRUE(meter);
    EXPECT_GT(meter->GetVULevelChannel1(), -144.0);
    mPipeline->Deinit();

    const auto pictures = sink->VideoPushes();
    const int64_t start = mProcessor->GetStartTime().GetMicroseconds();
    int64_t previousFrames = -1;
    for (size_t i = 0; i < kVideoTicks; ++i) {
        SCOPED_TRACE(i);
        auto picture = std::dynamic_pointer_cast<KTAVVideoBuffer>(pictures[i].buffer);
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->GetName(), "KTAVVideoFrameGeneratorSimple");
        EXPECT_EQ(picture->GetVideoFormat()->mFourCC, KTAVMakeFourCC("NV12"));
        EXPECT_EQ(pictures[i].durationUs, 16667);
        // The picture belongs to its tick: it does not start after the due time.
        EXPECT_LE(pictures[i].timestampUs, pictures[i].dueUs);
        // Whole canvas frames after the start, the frame time's fraction of a
        // microsecond carried: one frame a tick, but where a stall of the
        // host made the processor skip the ticks it missed.
        const double sinceStart = static_cast<double>(pictures[i].dueUs - start);
        const auto frames = static_cast<int64_t>(std::llround(sinceStart * 60.0 / 1e6));
        EXPECT_GT(frames, previousFrames);
        EXPECT_NEAR(sinceStart, static_cast<double>(frames) * 1e6 / 60.0, 1.0);
        previousFrames = frames;
    }

    const auto blocks = sink->AudioPushes();
    std::vector<KTAVAudioBufferPtr> audio;
    std::set<KTAVAudioBuffer*> distinct;
    for (size_t i = 0; i < kAudioTicks; ++i) {
        SCOPED_TRACE(i);
        auto block = std::dynamic_pointer_cast<KTAVAudioBuffer>(blocks[i].buffer);
        ASSERT_TRUE(block);
        EXPECT_NE(block->GetName(), "_GetSilentBuffer");
        EXPECT_EQ(block->GetSampleCount(), 960 * 2);
        EXPECT_EQ(block->GetAudioFormat()->GetChannelCount(), 2u);
        EXPECT_EQ(block->GetAudioFormat()->GetSampleType(), KTAVAudioSampleTypeFloat);
        // The tone (0.2, beeps 0.8) comes through the mix.
        EXPECT_GT(PeakOf(block), 0.1f);
        EXPECT_TRUE(distinct.insert(block.get()).second) << "the same block twice";
        if (i > 0) {
            // Whole blocks apart: one, but where a stall of the host made the
            // processor skip the blocks it missed.
            for (const int64_t step : {blocks[i].dueUs - blocks[i - 1].dueUs,
                                       blocks[i].timestampUs - blocks[i - 1].timestampUs}) {
                EXPECT_GT(step, 0);
                EXPECT_EQ(step % 20000, 0) << step;
            }
        }
        audio.push_back(block);
    }
    const std::string wav = mFolder.Path("tone.wav");
    ASSERT_TRUE(KTAVWriteFloatWavFile(wav, audio));
    ASSERT_FALSE(FirstLineOf("command -v sox").empty()) << "sox is needed (scripts/packages.txt)";
    EXPECT_EQ(FirstLineOf("sox --i -r '" + wav + "'"), "48000");
    EXPECT_EQ(FirstLineOf("sox --i -c '" + wav + "'"), "2");
    EXPECT_EQ(FirstLineOf("sox --i -s '" + wav + "'"), std::to_string(kAudioTicks * 960));
}

} // namespace
