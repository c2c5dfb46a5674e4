#include "engine/buffers/KTAVAudioBuffer.h"
#include "engine/buffers/KTAVVideoBuffer.h"
#include "engine/devices/KTAVSourceTest.h"
#include "tests/engine/pipelines/KTAVProcessorThreadTest.h"
#include "tests/support/KTAVWavFile.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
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

using KTAVTestGeneratorPipelineTest = KTAVProcessorThreadTest;

// The real A/V test generator and a real processor, with only the mixers
// and the level meter standing in, deliver to a recording sink.
TEST_F(KTAVTestGeneratorPipelineTest, DeliversOnePicturePerCanvasFrameAndOneBlockPerTwentyMilliseconds)
{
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
    mPipeline->Deinit();

    const auto pictures = sink->VideoPushes();
    for (size_t i = 0; i < kVideoTicks; ++i) {
        SCOPED_TRACE(i);
        auto picture = std::dynamic_pointer_cast<KTAVVideoBuffer>(pictures[i].buffer);
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->GetName(), "KTAVVideoFrameGeneratorSimple");
        EXPECT_EQ(picture->GetVideoFormat()->mFourCC, KTAVMakeFourCC("NV12"));
        EXPECT_EQ(pictures[i].durationUs, 16667);
        // The picture belongs to its tick: it does not start after the due time.
        EXPECT_LE(pictures[i].timestampUs, pictures[i].dueUs);
        if (i > 0) {
            EXPECT_EQ(pictures[i].dueUs - pictures[i - 1].dueUs, 16667);
        }
    }

    const auto blocks = sink->AudioPushes();
    std::vector<KTAVAudioBufferPtr> audio;
    for (size_t i = 0; i < kAudioTicks; ++i) {
        SCOPED_TRACE(i);
        auto block = std::dynamic_pointer_cast<KTAVAudioBuffer>(blocks[i].buffer);
        ASSERT_TRUE(block);
        EXPECT_NE(block->GetName(), "_GetSilentBuffer");
        EXPECT_EQ(block->GetSampleCount(), 960 * 2);
        EXPECT_EQ(block->GetAudioFormat()->GetSampleType(), KTAVAudioSampleTypeFloat);
        if (i > 0) {
            EXPECT_EQ(blocks[i].dueUs - blocks[i - 1].dueUs, 20000);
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
