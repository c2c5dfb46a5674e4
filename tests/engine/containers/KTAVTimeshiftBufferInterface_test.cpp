// The reading operations every MP4 reader shares, over an implementer whose
// tables and bytes the test lays out.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/buffers/KTAVBufferRAM.h"
#include "engine/buffers/KTAVCompressedData.h"
#include "engine/buffers/KTAVFourCC.h"
#include "engine/buffers/KTAVMediaBufferReadLock.h"
#include "engine/containers/KTAVTimeshiftBufferInterface.h"
#include "engine/manager/KTAVManager.h"

namespace {

// Video and audio tracks of one chunk each (or several), sample sizes as
// given, the bytes of sample i all equal to i.
class FakeReader : public KTAVTimeshiftBufferInterface {
public:
    // The manager is shared by the whole process, so the pool is created only if an earlier test
    // has not done so.
    FakeReader() {
        KTAVManager* manager = KTAVManager::GetInstance();
        if (!manager->GetMemoryPoolRAM()) manager->CreateMemoryPoolRAM();
        mVideoFormat.mFourCC = KTAVMakeFourCC("H264");
        mVideoFormat.mFrameRate = 25.0;
    }

    // Lays out one track: chunks holds the sample count of each chunk, and their sum must not
    // exceed the number of sizes. The offset is advanced past the samples, so a second call with
    // the same variable places its track behind the first.
    static void Fill(KTAV_MP4::MP4Track& track, const std::vector<uint32_t>& sizes, const std::vector<uint32_t>& chunks,
                     uint64_t& offset) {
        size_t at = 0;
        for (uint32_t count : chunks) {
            track.fTables.fChunks.push_back(MP4ChunkEntry{0, offset});
            // Chunk numbers start at 1, and the size is read before the push: {10, 10, 10, 10}
            // gives runs starting at chunks 1, 2, 3 and 4. Each chunk gets a run of its own, even
            // if the count repeats.
            track.fTables.fChunkMap.push_back(MP4StscEntry{static_cast<uint32_t>(track.fTables.fChunkMap.size() + 1), count, 1});
            for (uint32_t i = 0; i < count; ++i, ++at) {
                track.fTables.fSampleSizes.push_back(sizes[at]);
                offset += sizes[at];
            }
        }
        // The read position depends on the tables, so it is reset once they are complete.
        track.ResetPosition();
    }

    // The open state follows the result of the shared initialization. The sample bytes come from
    // ReadData below.
    KTAVResult Open() {
        KTAVResult result = KTAVTimeshiftBufferInterface::InitTimeshiftBufferInterface("");
        SetOpen(result.Succeeded());
        return result;
    }

    KTAVVideoFormat GetVideoFormat() const override { return mVideoFormat; }
    KTAVAudioFormat GetAudioFormat() const override { return mAudioFormat; }
    // With no codec info, the video samples are expected to carry no codec config, which
    // SamplesAreStampedByIndex checks.
    const void* GetCodecInfo() const override { return nullptr; }
    size_t GetCodecInfoSize() const override { return 0; }
    KTAVDuration GetTimeshiftOffset() const override { return KTAVDuration(0); }
    KTAVDuration GetRecordedDuration() const override { return KTAVDuration(0); }
    KTAV_MP4::MP4Track& GetVideoTrack() override { return mVideo; }
    KTAV_MP4::MP4Track& GetAudioTrack() override { return mAudio; }
    // Sample bytes are a length prefix for the rest of the sample, then the
    // fill byte.
    KTAVResult ReadData(uint64_t offset, uint8_t* destination, uint64_t size) override {
        // The fill byte is the low seven bits of the file offset, so it depends on where the
        // sample lies.
        std::memset(destination, static_cast<int>(offset & 0x7F), static_cast<size_t>(size));
        if (mLengthPrefixed && size >= 4) {
            // The prefix is right only if the read covers one whole sample from its start. For 64
            // bytes it is 60, written big-endian as 00 00 00 3C.
            const uint32_t n = static_cast<uint32_t>(size - 4);
            destination[0] = static_cast<uint8_t>(n >> 24);
            destination[1] = static_cast<uint8_t>(n >> 16);
            destination[2] = static_cast<uint8_t>(n >> 8);
            destination[3] = static_cast<uint8_t>(n);
        }
        return KTAVResult(KTAVResult::Ok);
    }

    KTAV_MP4::MP4Track mVideo{1};
    KTAV_MP4::MP4Track mAudio{2};
    KTAVVideoFormat mVideoFormat;
    KTAVAudioFormat mAudioFormat{48000, 2, KTAVAudioSampleTypeFloat, 0, false};
    bool mLengthPrefixed = true;
};

// Takes the count from the buffer's data size, not from the RAM block, and copies before the lock
// goes out of scope.
std::vector<uint8_t> BytesOf(const KTAVMediaBufferPtr& buffer) {
    std::shared_ptr<KTAVBufferRAM> ram;
    KTAVMediaBufferReadLock lock(buffer, &ram);
    const uint8_t* data = ram->GetData();
    return std::vector<uint8_t>(data, data + buffer->GetDataSize());
}

TEST(TimeshiftBufferInterface, SetPositionSnapsVideoToItsChunkEndAndPlacesAudioThere) {
    FakeReader reader;
    uint64_t offset = 0;
    // Video chunks of 10 samples: sample 25 lies in the chunk ending at 29.
    FakeReader::Fill(reader.mVideo, std::vector<uint32_t>(40, 100), {10, 10, 10, 10}, offset);
    FakeReader::Fill(reader.mAudio, std::vector<uint32_t>(100, 10), {50, 50}, offset);
    // The position is passed in and out: the request goes in, and the time actually reached comes
    // back. It is set before Open, which must leave it as it is.
    KTAVTimestamp position(1000000);
    ASSERT_TRUE(reader.SetPosition(position).Succeeded());
    // 1 s at 25 frames per second is sample 25, and the chunk's last sample 29 starts at 29 *
    // 40,000 us. Audio is then placed by this time and not by the one asked for.
    EXPECT_EQ(position.GetMicroseconds(), 1160000);
    ASSERT_TRUE(reader.Open().Succeeded());
    KTAVMediaBufferPtr audio;
    ASSERT_TRUE(reader.ReadAudio(audio).Succeeded());
    // 1,160,000 / 21,333 = frame 54.
    EXPECT_EQ(audio->GetTimestamp().GetMicroseconds(), 54 * 21333);
}

TEST(TimeshiftBufferInterface, SamplesAreStampedByIndex) {
    FakeReader reader;
    reader.mAudioFormat = KTAVAudioFormat(44100, 1, KTAVAudioSampleTypeFloat, 0, false);
    uint64_t offset = 0;
    FakeReader::Fill(reader.mVideo, std::vector<uint32_t>(25, 64), {25}, offset);
    FakeReader::Fill(reader.mAudio, std::vector<uint32_t>(10, 20), {10}, offset);
    ASSERT_TRUE(reader.Open().Succeeded());
    KTAVMediaBufferPtr buffer;
    for (int i = 0; i < 25; ++i) ASSERT_TRUE(reader.ReadVideo(buffer).Succeeded());
    // The loop leaves the last sample in the buffer: index 24 times 40,000 us.
    EXPECT_EQ(buffer->GetTimestamp().GetMicroseconds(), 960000);
    EXPECT_EQ(buffer->GetDuration().GetMicroseconds(), 40000);
    const auto bytes = BytesOf(buffer);
    ASSERT_EQ(bytes.size(), 64u);
    // The length prefix of 60 has been replaced by a start code of the same four bytes, so the
    // sample keeps its size of 64.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4), (std::vector<uint8_t>{0, 0, 0, 1}));
    auto data = std::dynamic_pointer_cast<KTAVCompressedData>(buffer);
    EXPECT_EQ(data->GetCodecConfigData(), nullptr);
    EXPECT_EQ(reader.ReadVideo(buffer).GetCode(), KTAVResult::ErrNoData);

    for (int i = 0; i < 10; ++i) ASSERT_TRUE(reader.ReadAudio(buffer).Succeeded());
    // A frame of 1024 samples at 44.1 kHz lasts 23219.95 us, cut to 23219. The stamp is the index
    // times the cut value, 9 * 23219, and not the 208,979 that exact division would give.
    EXPECT_EQ(buffer->GetTimestamp().GetMicroseconds(), 208971);
    EXPECT_EQ(buffer->GetDuration().GetMicroseconds(), 23219);
    const auto adts = BytesOf(buffer);
    // The 20 bytes of the sample follow a seven-byte ADTS header, which opens with twelve set
    // bits.
    ASSERT_EQ(adts.size(), 27u);
    EXPECT_EQ(adts[0], 0xFF);
    EXPECT_EQ(adts[1] & 0xF0, 0xF0);
}

TEST(TimeshiftBufferInterface, SamplesTooLargeForTheBufferAreSkipped) {
    FakeReader reader;
    uint64_t offset = 0;
    const uint32_t full = static_cast<uint32_t>(KTAVTimeshiftBufferInterface::kReadBufferSize);
    // The first sample fills the read buffer to the last byte and the second is one byte too long.
    // The third shows that the failed read has moved on, so that one bad sample does not block the
    // track.
    FakeReader::Fill(reader.mVideo, {full, full + 1, 8}, {3}, offset);
    // An AAC payload beyond what an ADTS header can describe.
    FakeReader::Fill(reader.mAudio, {8184, 8185, 0, 5}, {4}, offset);
    ASSERT_TRUE(reader.Open().Succeeded());
    KTAVMediaBufferPtr buffer;
    EXPECT_TRUE(reader.ReadVideo(buffer).Succeeded());
    EXPECT_EQ(buffer->GetDataSize(), full);
    EXPECT_EQ(reader.ReadVideo(buffer).GetCode(), KTAVResult::ErrUnknown);
    ASSERT_TRUE(reader.ReadVideo(buffer).Succeeded());
    EXPECT_EQ(buffer->GetDataSize(), 8);
    EXPECT_TRUE(reader.ReadAudio(buffer).Succeeded());
    // The ADTS frame length has 13 bits and includes the header: 8184 + 7 = 8191 is the largest
    // that fits, and 8185 is one too many.
    EXPECT_EQ(buffer->GetDataSize(), 8191);
    EXPECT_EQ(reader.ReadAudio(buffer).GetCode(), KTAVResult::ErrUnknown);
    // This is the sample of size 0, refused with the same code as the oversized one and skipped in
    // the same way.
    EXPECT_EQ(reader.ReadAudio(buffer).GetCode(), KTAVResult::ErrUnknown);
    EXPECT_TRUE(reader.ReadAudio(buffer).Succeeded());
}

TEST(TimeshiftBufferInterface, ClosedOrDamagedReadsFail) {
    FakeReader reader;
    uint64_t offset = 0;
    FakeReader::Fill(reader.mVideo, {16, 16}, {2}, offset);
    KTAVMediaBufferPtr buffer;
    // The tables are already filled, so the error comes from the reader not having been opened
    // yet.
    EXPECT_EQ(reader.ReadVideo(buffer).GetCode(), KTAVResult::ErrNullPointer);
    ASSERT_TRUE(reader.Open().Succeeded());
    ASSERT_TRUE(reader.Open().Succeeded());  // a second init keeps the buffer
    reader.mLengthPrefixed = false;          // fill bytes make a prefix past the end
    EXPECT_EQ(reader.ReadVideo(buffer).GetCode(), KTAVResult::ErrNoData);
    reader.DeinitTimeshiftBufferInterface();
    EXPECT_FALSE(reader.IsTimeshiftBufferOpen());
    // After the deinit a read fails just as it did before the first Open, although a table with
    // samples is still there.
    EXPECT_EQ(reader.ReadVideo(buffer).GetCode(), KTAVResult::ErrNullPointer);
}

TEST(TimeshiftBufferInterface, WithoutVideoTheAudioIsPositionedByTime) {
    FakeReader reader;
    // Kind 0 makes the video track count as absent, so SetPosition has no video chunk to go by.
    reader.mVideo.SetTrackKind(0);
    uint64_t offset = 0;
    FakeReader::Fill(reader.mAudio, std::vector<uint32_t>(100, 10), {100}, offset);
    // Frame 46 starts at 981,318 us and frame 47 only at 1,002,651, so the request is rounded down
    // to a frame start. It is not moved to the end of the chunk, which would be frame 99.
    KTAVTimestamp position(1000000);
    ASSERT_TRUE(reader.SetPosition(position).Succeeded());
    // 1,000,000 / 21,333 = frame 46.
    EXPECT_EQ(position.GetMicroseconds(), 46 * 21333);
    ASSERT_TRUE(reader.Open().Succeeded());
    KTAVMediaBufferPtr buffer;
    ASSERT_TRUE(reader.ReadAudio(buffer).Succeeded());
    // The first frame read has the very time that SetPosition reported, so Open has not rewound
    // the track.
    EXPECT_EQ(buffer->GetTimestamp().GetMicroseconds(), 46 * 21333);
}

}  // namespace
