// A timeshift reader on its own thread while the writer writes and the ring
// turns: read positions, positioning and sample reads never tear, nor do the
// HEVC parameter sets the writer stores anew at every IRAP picture and each
// HEVC sample read carries.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "engine/buffers/KTAVCompressedData.h"
#include "engine/codecs/bitstream/HEVCStreamInfo.h"
#include "engine/containers/KTAVMultiplexerMP4.h"
#include "engine/core/KTAVFile.h"
#include "engine/manager/KTAVManager.h"
#include "engine/manager/KTAVTimeshiftInformation.h"
#include "tests/support/CTestMediaTools.h"
#include "tests/support/CTestTemporaryFolder.h"
#include "tests/support/TestWaitUntil.h"
#include "tests/support/containers/CTestMP4Writer.h"

namespace {

struct Stream {
    const char* name;
    const char* video;
    bool hevc;
};

class MP4WriterReadBack : public ::testing::TestWithParam<Stream> {};

// A sample read back carries the parameter sets as a whole hvcC record.
bool CarriesWholeHvcC(const KTAVMediaBufferPtr& buffer) {
    auto data = std::dynamic_pointer_cast<KTAVCompressedData>(buffer);
    if (!data || data->GetCodecType() != KTAVCompressedData::CodecTypeHEVC || !data->GetCodecConfigData()) return false;
    HEVCStreamInfo loaded;
    return loaded.LoadHvcC(data->GetCodecConfigData(), static_cast<int32_t>(data->GetCodecConfigSize())) == 0 &&
           loaded.HasCompleteFormat();
}

TEST_P(MP4WriterReadBack, ReaderAndWriterShareTheFileWhileTheRingTurns) {
    const Stream& stream = GetParam();
    KTAVManager::GetInstance()->GetTimeshiftInformation()->SetTimeshiftState(2, true);
    CTestTemporaryFolder folder("mp4readback");
    const std::string path = folder.Path("Live_Tidebank.mp4");
    const auto video = CTestMP4Writer::VideoUnits(CTestMediaTools::FixturePath(stream.video), stream.hevc);
    const auto audio = CTestMP4Writer::AudioFrames(CTestMediaTools::FixturePath("aac_48k_stereo.aac"));
    const int32_t codecType = stream.hevc ? KTAVCompressedData::CodecTypeHEVC : KTAVCompressedData::CodecTypeH264;
    auto file = std::make_shared<KTAVFile>();
    file->Open(path, true);
    KTAVMultiplexerMP4 mux;
    if (stream.hevc) mux.SetVideoCodec(std::string("HEVC"));
    KTAVTimeshiftSettings settings;
    settings.mSize = KTAVDuration::OneSecond();
    ASSERT_TRUE(mux.Open(file, path, settings).Succeeded());

    std::atomic<int64_t> written{0};
    std::atomic<bool> done{false};
    std::atomic<int> roundsDone{0};
    std::thread writer([&] {
        int64_t tv = 0;
        int64_t ta = 0;
        size_t ia = 0;
        int seen = 0;
        for (size_t i = 0; tv < 3000000; ++i, tv += video.frameDuration) {
            // Once the reader is on, two pictures a reading round: unpaced,
            // the writer laps a slow reader (a loaded machine, a sanitizer)
            // and overwrites every sample a round reads.
            if (written.load(std::memory_order_relaxed) >= 400000 && i % 2 == 0) {
                TestWaitUntil([&] { return roundsDone.load(std::memory_order_acquire) > seen; },
                              std::chrono::seconds(10));
                seen = roundsDone.load(std::memory_order_acquire);
            }
            const KTAVDuration pv(tv);
            mux.WriteVideoBuffer(CTestMP4Writer::MakeBuffer(video.units[i % video.units.size()], tv, codecType), &pv);
            for (; ta <= tv; ta += audio.frameDuration, ++ia) {
                const KTAVDuration pa(ta);
                mux.WriteAudioBuffer(CTestMP4Writer::MakeBuffer(audio.units[ia % audio.units.size()], ta, -1), &pa);
            }
            written.store(tv, std::memory_order_release);
        }
        done.store(true, std::memory_order_release);
    });

    ASSERT_TRUE(TestWaitUntil([&] { return written.load(std::memory_order_acquire) >= 400000; }));
    ASSERT_TRUE(mux.InitTimeshiftBufferInterface(path).Succeeded());
    int64_t videoRead = 0;
    int64_t audioRead = 0;
    int rounds = 0;
    // A round ends also where it continues: the writer counts on it.
    for (; !done.load(std::memory_order_acquire) || rounds < 3; roundsDone.fetch_add(1, std::memory_order_release)) {
        ++rounds;
        const KTAVTimestamp mark(mux.GetTimeshiftOffset().GetMicroseconds());
        mux.SetReadPosition(mark);
        KTAVTimestamp position(mark);
        if (!mux.SetPosition(position).Succeeded()) continue;
        // A sample the ring has just overwritten may read as damaged; the
        // reader moves on past it.
        KTAVMediaBufferPtr buffer;
        for (int i = 0; i < 10; ++i) {
            if (mux.ReadVideo(buffer).Succeeded()) {
                EXPECT_GT(buffer->GetDataSize(), 4);
                if (stream.hevc) {
                    EXPECT_TRUE(CarriesWholeHvcC(buffer));
                }
                ++videoRead;
            }
            if (mux.ReadAudio(buffer).Succeeded()) {
                EXPECT_GT(buffer->GetDataSize(), 7);
                ++audioRead;
            }
        }
    }
    writer.join();
    EXPECT_GT(videoRead, 0);
    EXPECT_GT(audioRead, 0);
    EXPECT_GE(mux.GetWrapCount(), 2u);
    mux.DeinitTimeshiftBufferInterface();
    mux.Close("");
    file->Close();
    KTAVManager::GetInstance()->GetTimeshiftInformation()->SetTimeshiftState(0, true);
}

INSTANTIATE_TEST_SUITE_P(Codecs, MP4WriterReadBack,
                         ::testing::Values(Stream{"H264", "h264_720p50_baseline.264", false},
                                           Stream{"HEVC", "hevc_360p50_422.265", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
