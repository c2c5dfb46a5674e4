// The VideoToolbox encoder unit on the libavcodec backend: the streams it
// makes, checked with ffmpeg, ffprobe and trace_headers.

#include "engine/codecs/KTAVVideoEncoderVideoToolbox.h"
#include "engine/core/KTAVConstantsProperties.h"
#include "tests/engine/codecs/CTestEncoderDataFolder.h"
#include "tests/engine/codecs/CTestNV12Frames.h"
#include "tests/engine/codecs/CTestVideoToolbox.h"
#include "tests/support/CTestMediaTools.h"
#include "tests/support/CTestTemporaryFolder.h"
#include "tests/support/KTAVTestReceiver.h"
#include "tests/support/KTAVTestSourceUnits.h"
#include "tests/support/KTAVTestUnits.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

// libx265 keeps a few small blocks of every encoder it opens until the
// process ends; they are the library's, not ours.
extern "C" const char* __lsan_default_suppressions()
{
    // LeakSanitizer looks this function up by its C name. The pattern is matched against the
    // modules, functions and files in a leak's stack, so leaks that do not involve libx265 are
    // still reported.
    return "leak:libx265.so\n";
}

namespace {

using namespace CTestVideoToolbox;

// Runs once for each compression value, 1 for H.264 and 2 for HEVC. Filter type 2 is registered as
// a plain test filter for as long as the fixture lives.
class KTAVVideoEncoderVideoToolboxStreamTest : public KTAVManagerUnitsTest,
                                               public testing::WithParamInterface<int32_t> {
protected:
    void SetUp() override
    {
        KTAVManagerUnitsTest::SetUp();
        VTTestingReset();
    }

    CTestEncoderDataFolder data;
    KTAVScopedUnitType scaler = KTAVScopedUnitType::Filter(2, [](const KTAVFilterCreationDescriptor&) {
        return std::shared_ptr<KTAVFilter>(std::make_shared<KTAVTestFilter>("scaler", 2));
    });
    std::shared_ptr<KTAVTestReceiver> output = std::make_shared<KTAVTestReceiver>("VideoToolbox output");
    CTestTemporaryFolder folder{"videotoolbox-stream"};
};

TEST_P(KTAVVideoEncoderVideoToolboxStreamTest, StreamDecodesCleanlyWithItsKeyFramesAndTiming)
{
    const int32_t compression = GetParam();
    const bool hevc = compression == 2;
    // With a GOP of 15, forty pictures give key frames at 0, 15 and 30, so the stream has two full
    // groups and a partial one.
    constexpr int kPictures = 40;
    KTAVVideoEncoderConfiguration configuration;
    configuration.mWidth = 320;
    configuration.mHeight = 192;
    configuration.mCompression = compression;
    configuration.mFramerateFps = 59.94;
    configuration.mGOPLength = 15;
    configuration.mBitrateBps = 2000000;
    auto encoder =
        std::make_shared<KTAVVideoEncoderVideoToolbox>(KTAVFilterCreationDescriptor{5, false});
    // The configuration is set before Init, so the encoder opens with it.
    encoder->SetJsonProperty(kKTAVPropVideoEncoderConfiguration, configuration.ToJSON());
    ASSERT_TRUE(encoder->Init().Succeeded());
    ASSERT_TRUE(encoder->ConnectOutputPin(0, output).Succeeded());
    ASSERT_TRUE(encoder->SetUnitState(KTAVUnitStateRunning).Succeeded());
    CTestNV12Frames frames(configuration.mWidth, configuration.mHeight, 60, kPictures);
    int64_t time = 0;
    for (auto frame = frames.Next(336); frame; frame = frames.Next(336)) {
        // Gives the frame the same rate as the configuration, so source and target agree.
        frame->GetVideoFormat()->mFrameRate = 59.94;
        frame->SetTimestamp(KTAVTimestamp(time));
        frame->SetDuration(KTAVDuration(16683));
        // 16683 microseconds is one picture at 59.94 per second, rounded down. Whole numbers are
        // added, so picture 39 is at exactly 650637 and the check below can ask for equality.
        time += 16683;
        ASSERT_TRUE(encoder->EncodeFrame(frame).Succeeded());
    }
    // The output is read after Deinit, so pictures the encoder might still hold at the end of the
    // loop are included in the forty.
    encoder->Deinit();

    const auto deliveries = output->Deliveries();
    // Stops the test on a wrong count, because entries 0 and 15 are indexed further down.
    ASSERT_EQ(deliveries.size(), static_cast<size_t>(kPictures));
    Bytes stream;
    std::vector<bool> keyFlags;
    for (size_t i = 0; i < deliveries.size(); ++i) {
        // Rising time stamps in delivery order also show that no picture was reordered.
        EXPECT_EQ(deliveries[i].buffer->GetTimestamp().GetMicroseconds(), static_cast<int64_t>(i) * 16683);
        const Bytes unit = BytesOf(deliveries[i].buffer);
        // The units joined end to end form a raw elementary stream without a container, which is
        // why the decoder is told the format by name.
        stream.insert(stream.end(), unit.begin(), unit.end());
        keyFlags.push_back(deliveries[i].buffer->IsKeyFrame());
    }
    EXPECT_TRUE(keyFlags[0]);
    EXPECT_TRUE(keyFlags[15]);
    const std::string path = folder.Path(hevc ? "out.265" : "out.264");
    CTestMediaTools::WriteFile(path, stream);
    EXPECT_EQ(CTestMediaTools::DecodeErrors(path, hevc ? "hevc" : "h264"), "");
    const nlohmann::json probed =
        CTestMediaTools::Probe("-show_frames -show_entries frame=key_frame", path)["frames"];
    ASSERT_EQ(probed.size(), static_cast<size_t>(kPictures));
    // Compares the flags the encoder put on its buffers with what ffprobe finds in the stream
    // itself, picture by picture.
    for (size_t i = 0; i < probed.size(); ++i)
        EXPECT_EQ(probed[i]["key_frame"].get<int>() == 1, keyFlags[i]) << "picture " << i;
    if (!hevc) {
        int spsCount = 0;
        for (const auto& unit : CTestMediaTools::TraceHeaders(path)) {
            if (unit.kind != "Sequence Parameter Set")
                continue;
            ++spsCount;
            EXPECT_EQ(unit.Get("num_units_in_tick"), 1001);
            // H.264 counts two ticks per frame, so 120000 / (2 * 1001) gives 59.94 pictures per
            // second.
            EXPECT_EQ(unit.Get("time_scale"), 120000);
            EXPECT_EQ(unit.Get("fixed_frame_rate_flag"), 1);
        }
        // One parameter set for each of the key frames at 0, 15 and 30, so a decoder can start at
        // any of them.
        EXPECT_EQ(spsCount, 3);
    }
}

INSTANTIATE_TEST_SUITE_P(Codecs, KTAVVideoEncoderVideoToolboxStreamTest, testing::Values(1, 2),
                         [](const testing::TestParamInfo<int32_t>& info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so "H.264" with its dot would be rejected.
                             return info.param == 2 ? std::string("HEVC") : std::string("H264");
                         });

} // namespace
