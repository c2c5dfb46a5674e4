// Multiplexers across threads: a GOP-cache master flushing on its video
// producer's thread while two followers' mux threads run and the master's
// first GOP starts them; the MPEG-TS multiplexer fed on both pin workers.

#include <gtest/gtest.h>

#include <thread>

#include "engine/buffers/KTAVBufferRAM.h"
#include "engine/buffers/KTAVMediaBufferReadLock.h"
#include "engine/containers/KTAVMultiplexer.h"
#include "engine/containers/KTAVMultiplexerMpegTs.h"
#include "engine/containers/KTAVMultiplexerStrategyMP4.h"
#include "tests/support/KTAVUnitHarness.h"
#include "tests/support/TestWaitUntil.h"
#include "tests/support/containers/CTestMP4Writer.h"

namespace {

constexpr int64_t kDv = 33333;
constexpr int64_t kDa = 21333;

// Counts what it is handed and answers totals from the counts.
class CountingContainer : public KTAVMultiplexer {
public:
    explicit CountingContainer(const KTAVFilterCreationDescriptor& d = KTAVFilterCreationDescriptor())
        : KTAVMultiplexer("CountingContainer", nullptr, d, 2, 1) {}
    ~CountingContainer() override { Deinit(); }
    int GetTrackSelection() const override { return 1; }
    KTAVResult MultiplexVideoBuffer(std::shared_ptr<KTAVCompressedData> buffer) override {
        int64_t unset = -1;
        if (buffer) firstVideo.compare_exchange_strong(unset, buffer->GetTimestamp().GetMicroseconds());
        ++video;
        return KTAVResult(KTAVResult::Ok);
    }
    KTAVResult MultiplexAudioBuffer(std::shared_ptr<KTAVCompressedData>) override {
        ++audio;
        return KTAVResult(KTAVResult::Ok);
    }
    void ConfigureMultiplexMode() override {
        SetMultiplexMode(GetEnableGOPCache() ? 1 : 0, std::make_shared<KTAVMultiplexerStrategyMP4>());
    }
    bool IsMultiplexModeSupported(int mode) override { return mode == 0 || mode == 1; }
    KTAVResult GetWrittenTotals(KTAVMultiplexerTotals& totals) override {
        totals.videoFrames = video.load();
        totals.audioFrames = audio.load();
        totals.videoDuration = KTAVDuration(kDv * video.load());
        totals.audioDuration = KTAVDuration(kDa * audio.load());
        return KTAVResult(KTAVResult::Ok);
    }
    KTAVResult CreateSilentAudioBuffer(KTAVDuration duration, KTAVMediaBufferPtr* output) override {
        auto buffer = KTAVCompressedData::GetDataBuffer("silence", 4, "\0\0\0");
        buffer->SetDuration(duration);
        *output = buffer;
        return KTAVResult(KTAVResult::Ok);
    }
    std::atomic<int> video{0};
    std::atomic<int> audio{0};
    std::atomic<int64_t> firstVideo{-1};
};

KTAVCompressedDataPtr Frame(int64_t time, int64_t duration, bool key) {
    auto buffer = CTestMP4Writer::MakeBuffer({0, 0, 0, 1, 9}, time, KTAVCompressedData::CodecTypeNone);
    buffer->SetDuration(KTAVDuration(duration));
    buffer->SetKeyFrame(key);
    return buffer;
}

TEST(MultiplexerThreads, MasterFlushStartsFollowersWhileTheirThreadsRun) {
    CTestMP4Writer::MakeBuffer({0}, 0, -1);
    KTAVUnitHarness<CountingContainer> master;
    KTAVUnitHarness<CountingContainer> followers[2];
    master->SetEnableGOPCache(true);
    ASSERT_TRUE(master.Init().Succeeded());
    master.Run();
    master->SetEnableMultiplexer(true);
    for (auto& follower : followers) {
        ASSERT_TRUE(follower.Init().Succeeded());
        follower.Run();
        master->AddTracksyncPartner(follower.Ptr());
        follower->SetEnableMultiplexer(true);
    }
    // The followers' queues hold their first 100 pictures while their mux
    // threads wait; the master's video and audio come from producers of
    // their own, and its flushes run on the video producer.
    for (auto& follower : followers) {
        for (int i = 0; i < 100; ++i) follower.Write(0, Frame(i * kDv, kDv, i % 30 == 0));
        for (int64_t t = 0; t < 100 * kDv; t += kDa) follower.Write(1, Frame(t, kDa, false));
    }
    constexpr int kPictures = 150;
    std::thread video([&] {
        for (int i = 0; i < kPictures; ++i) master.Write(0, Frame(i * kDv, kDv, i % 30 == 0));
    });
    std::thread audio([&] {
        for (int64_t t = 0; t < kPictures * kDv; t += kDa) master.Write(1, Frame(t, kDa, false));
    });
    video.join();
    audio.join();
    ASSERT_TRUE(TestWaitUntil([&] { return master->video.load() > 0; }));
    for (auto& follower : followers) {
        EXPECT_TRUE(follower->IsMultiplexerEnabled());
        ASSERT_TRUE(TestWaitUntil([&] { return follower->video.load() > 0 && follower->audio.load() > 0; }));
        // Started at the end of the first written GOP: older pictures are
        // dropped, from the one that reaches that time on they are written.
        EXPECT_GE(follower->firstVideo.load(), 59 * kDv);
    }
}

TEST(MultiplexerThreads, MpegTsTakesBuffersOnBothPinWorkers) {
    CTestMP4Writer::MakeBuffer({0}, 0, -1);
    KTAVFilterCreationDescriptor blocking;
    blocking.blockingInput = true;  // writers wait for the workers, nothing is dropped
    KTAVUnitHarness<KTAVMultiplexerMpegTs> mux{blocking};
    ASSERT_TRUE(mux.Init().Succeeded());
    auto& out = mux.Collect(0);
    mux.Run();
    constexpr int kBuffers = 200;
    std::thread video([&] {
        for (int i = 0; i < kBuffers; ++i)
            mux.Write(0, CTestMP4Writer::MakeBuffer(std::vector<uint8_t>(500, 1), 1000000 + i * kDv, 0));
    });
    std::thread audio([&] {
        for (int i = 0; i < kBuffers; ++i)
            mux.Write(1, CTestMP4Writer::MakeBuffer(std::vector<uint8_t>(300, 2), 1000000 + i * kDa, -1));
    });
    video.join();
    audio.join();
    // Every PES but the last of each stream, plus the tables.
    ASSERT_TRUE(out.WaitFor(2 * (kBuffers - 1)));
    mux->Deinit();
    size_t bytes = 0;
    for (const auto& d : out.Deliveries()) {
        std::shared_ptr<KTAVBufferRAM> ram;
        KTAVResult result(KTAVResult::Ok);
        KTAVMediaBufferReadLock lock(d.buffer, &ram, &result);
        ASSERT_TRUE(result.Succeeded());
        EXPECT_EQ(ram->GetSize() % 188, 0);
        EXPECT_EQ(ram->GetData()[0], 0x47);
        bytes += static_cast<size_t>(ram->GetSize());
    }
    EXPECT_GE(bytes, static_cast<size_t>(kBuffers) * 2 * 188);
}

} // namespace
