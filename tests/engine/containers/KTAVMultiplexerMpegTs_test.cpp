// The MPEG-TS multiplexer: the packets of its first buffers byte by byte,
// PCR and table timing, the stop, and a whole stream written to a file and
// read by ffprobe, tstools and ffmpeg, and by a walk over its packets.

#include <gtest/gtest.h>

#include <map>

#include "engine/buffers/KTAVBufferRAM.h"
#include "engine/buffers/KTAVMediaBufferReadLock.h"
#include "engine/containers/KTAVMultiplexerMpegTs.h"
#include "portable-core/base/NoxCrc.h"
#include "tests/support/CTestMediaTools.h"
#include "tests/support/CTestTemporaryFolder.h"
#include "tests/support/KTAVUnitHarness.h"
#include "tests/support/containers/CTestMP4Writer.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Copies the bytes out while the read lock is held, so the result stays valid after the buffer is
// released. A failed lock or a buffer without RAM gives an empty vector, which the callers notice
// as a wrong size.
Bytes BytesOf(const KTAVMediaBufferPtr& buffer) {
    std::shared_ptr<KTAVBufferRAM> ram;
    KTAVResult result(KTAVResult::Ok);
    KTAVMediaBufferReadLock lock(buffer, &ram, &result);
    if (!result.Succeeded() || !ram) return {};
    return Bytes(ram->GetData(), ram->GetData() + ram->GetSize());
}

// A running multiplexer fed straight into its buffer operation, so that each
// step's output can be read at once.
class MpegTs : public ::testing::Test {
protected:
    void SetUp() override {
        CTestMP4Writer::MakeBuffer({0}, 0, -1);  // the RAM pool
        ASSERT_TRUE(mux.Init().Succeeded());
        out = &mux.Collect(0);
        mux.Run();
    }
    // Times are microseconds. The call bypasses the pin queues, so whatever the buffer releases is
    // in the receiver on return. A failed ASSERT here leaves only this helper, and the test goes
    // on.
    void Give(int pin, int64_t time, const Bytes& bytes) {
        ASSERT_EQ(mux->InputMediaBufferReceived(nullptr, pin, CTestMP4Writer::MakeBuffer(bytes, time, -1)).GetCode(),
                  KTAVResult::Ok);
    }
    std::vector<Bytes> Outputs() {
        std::vector<Bytes> all;
        for (const auto& d : out->Deliveries()) all.push_back(BytesOf(d.buffer));
        return all;
    }
    KTAVUnitHarness<KTAVMultiplexerMpegTs> mux{KTAVFilterCreationDescriptor()};
    KTAVTestReceiver* out = nullptr;
};

// The 33-bit base starts at byte 6, after four header bytes, the adaptation length and the flags.
// Its lowest bit is the top bit of the fifth byte, and the 27 MHz extension is left out. The
// caller must know that the packet carries a PCR.
int64_t PcrBase(const uint8_t* packet) {
    const uint8_t* p = packet + 6;
    return (int64_t(p[0]) << 25) | (int64_t(p[1]) << 17) | (int64_t(p[2]) << 9) | (int64_t(p[3]) << 1) | (p[4] >> 7);
}

// Expects the first of the five PTS bytes, nine bytes into the PES. The 33 bits are split 3, 15
// and 15 with a marker bit after each group, hence the shifts by one.
int64_t Pts(const uint8_t* p) {
    return (int64_t((p[0] >> 1) & 7) << 30) | (int64_t(p[1]) << 22) | (int64_t(p[2] >> 1) << 15) |
           (int64_t(p[3]) << 7) | (p[4] >> 1);
}

// A unit is written only when the next one arrives on its pin, so the second Give brings out the
// first unit, with the tables as a delivery of their own ahead of it.
TEST_F(MpegTs, FirstVideoBufferWaitsSecondBringsTablesAndItsPackets) {
    Give(0, 1000000, Bytes(300, 0xAB));
    EXPECT_EQ(out->Count(), 0u);
    Give(0, 1040000, Bytes(300, 0xCD));
    const auto outputs = Outputs();
    ASSERT_EQ(outputs.size(), 2u);
    const Bytes& tables = outputs[0];
    ASSERT_EQ(tables.size(), 376u);
    // A PAT on PID 0 with counter 0: section length 0x0D, stream 1, version 0, and program 2 with
    // its PMT on PID 0x32, which is 50.
    EXPECT_EQ(Bytes(tables.begin(), tables.begin() + 17),
              (Bytes{0x47, 0x40, 0x00, 0x10, 0x00, 0x00, 0xB0, 0x0D, 0x00, 0x01, 0xC1, 0x00, 0x00, 0x00, 0x02, 0xE0,
                     0x32}));
    EXPECT_EQ(Bytes(tables.begin() + 188, tables.begin() + 188 + 4), (Bytes{0x47, 0x40, 0x32, 0x10}));
    // PMT: PCR on 100, H.264 on 100, AAC on 101 in English.
    EXPECT_EQ(Bytes(tables.begin() + 188 + 13, tables.begin() + 188 + 17 + 5 + 11),
              (Bytes{0xE0, 0x64, 0xF0, 0x00, 0x1B, 0xE0, 0x64, 0xF0, 0x00, 0x0F, 0xE0, 0x65, 0xF0, 0x06, 0x0A, 0x04,
                     'e', 'n', 'g', 0x00}));
    const Bytes& packets = outputs[1];
    // The PES has 14 + 300 = 314 bytes. The first packet takes 188 - 12 = 176 of them, and the
    // remaining 138 need a second one.
    ASSERT_EQ(packets.size(), 2 * 188u);
    EXPECT_EQ(Bytes(packets.begin(), packets.begin() + 6), (Bytes{0x47, 0x40, 0x64, 0x30, 0x07, 0x10}));
    // 1,000,000 us is 90000 ticks at 90 kHz. The PCR runs 9000 ticks, or 100 ms, ahead of the PTS
    // to give the decoder time to buffer.
    EXPECT_EQ(PcrBase(packets.data()), 81000);
    const uint8_t* pes = packets.data() + 12;
    // The PES length 0x0134 is 308: 300 data bytes, three bytes of flags and header length, and
    // five of PTS.
    EXPECT_EQ(Bytes(pes, pes + 9), (Bytes{0x00, 0x00, 0x01, 0xE0, 0x01, 0x34, 0x80, 0x80, 0x05}));
    EXPECT_EQ(Pts(pes + 9), 90000);
}

// Three units share one timestamp. The second PCR would repeat 81000, so it is moved on by a
// single tick.
TEST_F(MpegTs, PcrNeverStandsStillAndAudioPacketsAreStuffed) {
    Give(0, 1000000, Bytes(10, 1));
    Give(0, 1000000, Bytes(10, 2));
    Give(0, 1000000, Bytes(10, 3));
    auto outputs = Outputs();
    ASSERT_EQ(outputs.size(), 3u);
    EXPECT_EQ(PcrBase(outputs[1].data()), 81000);
    EXPECT_EQ(PcrBase(outputs[2].data()), 81001);
    // Drops the tables and video packets, so that the audio packet is the only delivery left to
    // count.
    out->Clear();
    Give(1, 1000000, Bytes(100, 0x5A));
    Give(1, 1021333, Bytes(100, 0x5B));
    outputs = Outputs();
    ASSERT_EQ(outputs.size(), 1u);
    const Bytes& packet = outputs[0];
    ASSERT_EQ(packet.size(), 188u);
    // Header and data take 14 + 100 = 114 bytes of the 184, so the adaptation field fills 70: its
    // length byte, holding 69, a flags byte without PCR, and 68 stuffing bytes. The PES then
    // begins at 4 + 70 = 74.
    EXPECT_EQ(Bytes(packet.begin(), packet.begin() + 6), (Bytes{0x47, 0x40, 0x65, 0x30, 69, 0x00}));
    EXPECT_EQ(Bytes(packet.begin() + 6, packet.begin() + 74), Bytes(68, 0xFF));
    EXPECT_EQ(Bytes(packet.begin() + 74, packet.begin() + 83),
              (Bytes{0x00, 0x00, 0x01, 0xC1, 0x00, 108, 0x80, 0x80, 0x05}));
    EXPECT_EQ(Bytes(packet.begin() + 88, packet.end()), Bytes(100, 0x5A));
}

TEST_F(MpegTs, LargeAccessUnitHasAnUnboundedPesAndStopWritesWhatWaits) {
    Give(0, 1000000, Bytes(70000, 0x11));
    Give(1, 1000000, Bytes(50, 0x22));
    EXPECT_EQ(out->Count(), 0u);
    // Both units are still held back here, as neither pin has had a second one. Deinit has to
    // write them, tables first.
    mux->Deinit();
    const auto outputs = Outputs();
    ASSERT_EQ(outputs.size(), 3u);
    EXPECT_EQ(outputs[0].size(), 376u);
    // 14 bytes of PES header and 8 of PCR adaptation field join the data: 70022 / 184 is 380 and a
    // remainder, so 381 packets.
    EXPECT_EQ(outputs[1].size(), ((70000 + 14 + 8) / 184 + 1) * 188u);
    // These two bytes are the PES length. 70008 does not fit 16 bits, so it is written as 0, which
    // MPEG-TS allows for video.
    EXPECT_EQ(outputs[1][12 + 4], 0x00);
    EXPECT_EQ(outputs[1][12 + 5], 0x00);
    EXPECT_EQ(outputs[2].size(), 188u);
    // Not running: buffers are refused.
    EXPECT_EQ(mux->InputMediaBufferReceived(nullptr, 0, CTestMP4Writer::MakeBuffer({1}, 0, -1)).GetCode(),
              KTAVResult::ErrNotInitialized);
}

TEST_F(MpegTs, EachOutputIsAsLargeAsWhatItCarries) {
    // One audio packet, the tables, one video packet and a PES of 381 packets.
    Give(0, 1000000, Bytes(100, 1));
    Give(1, 1000000, Bytes(100, 2));
    // Releases the first audio unit while the first video unit is still waiting, so audio goes out
    // before the tables, which come with video.
    Give(1, 1021333, Bytes(100, 3));
    Give(0, 1016683, Bytes(70000, 4));
    Give(0, 1033367, Bytes(10, 5));
    const auto& deliveries = out->Deliveries();
    ASSERT_EQ(deliveries.size(), 4u);
    std::vector<int64_t> sizes;
    for (const auto& d : deliveries) {
        std::shared_ptr<KTAVBufferRAM> ram;
        KTAVMediaBufferReadLock lock(d.buffer, &ram);
        ASSERT_TRUE(ram);
        sizes.push_back(ram->GetSize());
        // At most the two packets of slack the packetizer's bound leaves.
        EXPECT_LE(ram->GetCapacity(), ram->GetSize() + 2 * 188) << ram->GetSize();
    }
    EXPECT_EQ(sizes, (std::vector<int64_t>{188, 376, 188, 381 * 188}));
}

// Both tables count up once per repetition, whatever number of video packets lies between, because
// continuity counters belong to a PID.
TEST_F(MpegTs, TablesRepeatEveryHalfSecondWithTheirOwnCounters) {
    // Video every 100 ms from 1 s: tables with the PES of 1.0, 1.6, 2.1 ...
    std::vector<int64_t> tableTimes;
    for (int i = 0; i <= 100; ++i) {
        const size_t before = out->Count();
        // Buffer i releases the unit of buffer i - 1, which is why the table time is taken from i
        // - 1. A ten-byte unit fits one packet, so a delivery of 376 bytes can only be the tables.
        Give(0, 1000000 + i * 100000, Bytes(10, 7));
        const auto outputs = Outputs();
        for (size_t k = before; k < outputs.size(); ++k)
            if (outputs[k].size() == 376) tableTimes.push_back(1000000 + (i - 1) * 100000);
    }
    ASSERT_GE(tableTimes.size(), 18u);
    EXPECT_EQ(tableTimes[0], 1000000);
    EXPECT_EQ(tableTimes[1], 1600000);
    EXPECT_EQ(tableTimes[2], 2100000);
    int n = 0;
    for (const auto& bytes : Outputs()) {
        if (bytes.size() != 376) continue;
        EXPECT_EQ(bytes[3], 0x10 | (n & 0x0F));
        EXPECT_EQ(bytes[188 + 3], 0x10 | (n & 0x0F));
        ++n;
    }
    // More than 16 repetitions prove that the four-bit counter was seen to wrap from 15 to 0.
    EXPECT_GT(n, 16);
}

// The whole stream of a fixed run, held to the checksums of what the
// multiplexer wrote before its packet cut read ahead of the data: unit sizes
// at the packet edges (the first packet carries 162 bytes of a video unit
// after its PCR and PES header, 170 of an audio one; the rest 184 each), a
// unit of one byte, a large one, and random sizes and bytes, on both pins.
TEST_F(MpegTs, StreamIsTheSameByteForByteAsRecorded) {
    // The fixed seed and wrapping 32-bit arithmetic give the same units on each run. The order of
    // the calls to next is part of the recorded result: one more call or a swapped one changes the
    // checksums.
    uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    auto unit = [&next](size_t size) {
        Bytes bytes(size);
        // Takes the top byte, since the low bits of such a generator repeat after short periods.
        for (auto& b : bytes) b = static_cast<uint8_t>(next() >> 24);
        return bytes;
    };
    // The sizes sit one below, at and one above a full packet: 162 and 170 for the first, 346 and
    // 354 with a second, 530 with a third for video. 184 * 40 + 162 fills 41 video packets
    // exactly.
    const size_t edges[] = {1, 161, 162, 163, 169, 170, 171, 345, 346, 347, 353, 354, 355, 529, 530, 531, 184 * 40,
                            184 * 40 + 162, 300000};
    int64_t time = 1000000;
    for (size_t size : edges) {
        Give(0, time, unit(size));
        Give(1, time, unit(size));
        time += 16683;
    }
    for (int i = 0; i < 200; ++i) {
        Give(0, time, unit(1 + next() % 60000));
        Give(1, time + 5000, unit(1 + next() % 800));
        time += 16683;
    }
    mux->Deinit();
    uint32_t streamCrc = 0xFFFFFFFFu;
    // The stream checksum runs on across deliveries and cannot tell where one ends. This one takes
    // in the delivery sizes, so a moved boundary shows even if the bytes are the same.
    uint32_t splitCrc = 0xFFFFFFFFu;
    size_t total = 0;
    for (const auto& bytes : Outputs()) {
        streamCrc = Crc32Mpeg2(bytes.data(), static_cast<int>(bytes.size()), streamCrc);
        const uint32_t size = static_cast<uint32_t>(bytes.size());
        splitCrc = Crc32Mpeg2(reinterpret_cast<const uint8_t*>(&size), 4, splitCrc);
        total += bytes.size();
    }
    // 19 + 200 units on two pins make 438 deliveries, and the tables account for the other 8.
    EXPECT_EQ(out->Count(), 446u);
    EXPECT_EQ(total, 6935508u);
    EXPECT_EQ(streamCrc, 0x0CDB1F5Bu);
    EXPECT_EQ(splitCrc, 0x6ACCEFB9u);
}

TEST_F(MpegTs, FileReadByFfprobeTstoolsAndFfmpeg) {
    CTestTemporaryFolder folder("mpegts");
    const std::string path = folder.Path("out.ts");
    const auto video = CTestMP4Writer::VideoUnits(CTestMediaTools::FixturePath("h264_360p30_ip.264"), false).units;
    const auto audio = CTestMP4Writer::AudioFrames(CTestMediaTools::FixturePath("aac_48k_stereo.aac")).units;
    const int pictures = 72;
    int64_t audioIndex = 0;
    for (int i = 0; i < pictures; ++i) {
        const int64_t t = 1000000 + i * 1000000 / 30;
        // Feeds the audio due before the next picture, then the picture, to interleave them as a
        // live source would. An AAC frame lasts 1024 / 48000 s, or 64000 / 3 us; multiplying by
        // the index first keeps the thirds from adding up to drift. The first picture is preceded
        // by the frames at 1,000,000 and 1,021,333.
        for (int64_t ta = 1000000 + audioIndex * 64000 / 3; ta < t + 33333; ta = 1000000 + ++audioIndex * 64000 / 3)
            Give(1, ta, audio[static_cast<size_t>(audioIndex) % audio.size()]);
        Give(0, t, video[static_cast<size_t>(i) % video.size()]);
    }
    // Writes the last unit of each pin, without which the picture counts below would be one short.
    mux->Deinit();
    Bytes file;
    for (const auto& bytes : Outputs()) file.insert(file.end(), bytes.begin(), bytes.end());
    CTestMediaTools::WriteFile(path, file);
    // Has to stop the test on failure, because the packet walk reads whole packets at steps of
    // 188.
    ASSERT_EQ(file.size() % 188, 0u);

    const auto programs = CTestMediaTools::Probe("-show_programs", path);
    ASSERT_EQ(programs["programs"].size(), 1u);
    const auto& program = programs["programs"][0];
    EXPECT_EQ(program["program_num"], 2);
    EXPECT_EQ(program["pmt_pid"], 50);
    std::map<int, std::string> codecs;
    for (const auto& stream : program["streams"]) {
        codecs[std::stoi(stream["id"].get<std::string>(), nullptr, 16)] = stream["codec_name"];
        if (stream["codec_type"] == "audio") {
            EXPECT_EQ(stream["tags"]["language"], "eng");
        }
    }
    EXPECT_EQ(codecs, (std::map<int, std::string>{{100, "h264"}, {101, "aac"}}));

    int status = 0;
    const std::string info = CTestMediaTools::Run("tsinfo " + path + " 2>&1", status, true);
    for (const char* line : {"Program 2 -> PID 0032 (50)", "Program 2, version 0, PCR PID 0064 (100)",
                             "PID 0064 ( 100) -> Stream type 1b", "PID 0065 ( 101) -> Stream type 0f",
                             "Languages: eng"}) {
        EXPECT_NE(info.find(line), std::string::npos) << line << "\n" << info;
    }
    // tsreport: no PCR gap above 100 ms, video PTS at least 100 ms after its PCR.
    const std::string report = CTestMediaTools::Run("tsreport -b " + path + " 2>&1", status, true);
    EXPECT_EQ(status, 0) << report;
    EXPECT_NE(report.find("Bad (>.1s) gaps: 0,"), std::string::npos) << report;
    const size_t minimum = report.find("Minimum difference was ");
    ASSERT_NE(minimum, std::string::npos) << report;
    // 23 is the length of the searched text, so the number after it is parsed; 9000 ticks are 100
    // ms.
    EXPECT_GE(std::stoll(report.substr(minimum + 23)), 9000) << report;

    // The packet walk: PCR steps, PTS after PCR, continuity, section CRCs.
    std::map<int, int> lastCounter;
    int64_t lastPcr = -1;
    int64_t pcr = -1;
    int checkedSections = 0;
    int videoPes = 0;
    for (size_t at = 0; at < file.size(); at += 188) {
        const uint8_t* p = file.data() + at;
        ASSERT_EQ(p[0], 0x47);
        const int pid = ((p[1] & 0x1F) << 8) | p[2];
        const bool start = (p[1] & 0x40) != 0;
        const int control = (p[3] >> 4) & 3;
        // The low control bit means that the packet has a payload, and only such packets advance
        // the counter. The first one of a PID has nothing to be compared with.
        if (control & 1) {
            if (lastCounter.count(pid)) {
                EXPECT_EQ(p[3] & 0x0F, (lastCounter[pid] + 1) & 0x0F) << "PID " << pid;
            }
            lastCounter[pid] = p[3] & 0x0F;
        }
        // The length byte does not count itself, so a field of length 69 moves the payload by 70.
        const int adaptation = (control & 2) ? p[4] + 1 : 0;
        // A field of length 0 has no flags byte, and p[5] would then already be payload; hence the
        // check for more than 1.
        if (pid == 100 && adaptation > 1 && (p[5] & 0x10)) {
            pcr = PcrBase(p);
            if (lastPcr >= 0) {
                EXPECT_LE(pcr - lastPcr, 9000);
            }
            lastPcr = pcr;
        }
        const uint8_t* payload = p + 4 + adaptation;
        if (pid == 100 && start) {
            ++videoPes;
            // The PCR of this same packet has been read above, so the PTS is compared with the
            // current clock and not with that of the previous picture.
            EXPECT_GE(Pts(payload + 9) - pcr, 9000);
        }
        if ((pid == 0 || pid == 50) && start) {
            const uint8_t* section = payload + 1 + payload[0];
            // The 12-bit length counts what follows it, so the three bytes up to its end are added
            // for the whole section: 13 + 3 = 16 for the PAT.
            const int length = ((section[1] & 0x0F) << 8) | section[2];
            // Running the CRC over a section together with its stored CRC leaves 0 when they
            // agree.
            EXPECT_EQ(Crc32Mpeg2(section, length + 3, 0xFFFFFFFFu), 0u);
            ++checkedSections;
        }
    }
    EXPECT_EQ(videoPes, pictures);
    // 72 pictures last 2.4 s, enough for five repetitions of two sections.
    EXPECT_GT(checkedSections, 8);
    EXPECT_EQ(CTestMediaTools::DecodeErrors(path), "");
    const std::string frames = CTestMediaTools::Run(
        "ffprobe -v error -count_frames -select_streams v -show_entries stream=nb_read_frames -of csv=p=0 " + path,
        status);
    EXPECT_EQ(std::stoi(frames), pictures);
}

} // namespace
