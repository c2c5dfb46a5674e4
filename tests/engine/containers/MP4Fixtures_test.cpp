// The atom readers and in-place writers on MP4 files made by ffmpeg, against
// ffprobe's reading of the same files: sample counts, sizes and positions,
// the decoder configurations and the AAC configuration; tables written back
// into their own room give the file's bytes again; configuration atoms built
// from the fixture streams read back to the same parameter sets.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/codecs/bitstream/AdtsHeader.h"
#include "engine/codecs/bitstream/H264AvcC.h"
#include "engine/codecs/bitstream/H264Parser.h"
#include "engine/codecs/bitstream/HEVCStreamInfo.h"
#include "engine/containers/CAvccAtom.h"
#include "engine/containers/CEsdsAtom.h"
#include "engine/containers/CHvccAtom.h"
#include "engine/containers/CStcoAtom.h"
#include "engine/containers/CStscAtom.h"
#include "engine/containers/CStssAtom.h"
#include "engine/containers/CStszAtom.h"
#include "engine/containers/CSttsAtom.h"
#include "tests/engine/containers/AtomTestBytes.h"
#include "tests/support/CTestMediaTools.h"

namespace {

// One ffmpeg-made MP4. The name without its extension finds the file and also names the test, so
// it must be unique and use only letters, digits and underscores. Any videoCodec other than "h264"
// is handled as HEVC.
struct Fixture {
    const char* name;
    const char* videoCodec;  // "h264" or "hevc"
    const char* stream;      // the elementary stream the MP4 was made from
    bool hasAudio;
};

const Fixture kFixtures[] = {
    {"h264_aac_720p50", "h264", "h264_720p50_baseline.264", true},
    {"h264_aac_576i25", "h264", "h264_576i25_tff.264", true},
    {"hevc_1080p5994_main", "hevc", "hevc_1080p5994_main.265", false},
    {"hevc_1080p5994_main10_pq", "hevc", "hevc_1080p5994_main10_pq.265", false},
    {"hevc_480p2997_window", "hevc", "hevc_480p2997_window.265", false},
    {"hevc_360p50_422", "hevc", "hevc_360p50_422.265", false},
};

void PrintTo(const Fixture& f, std::ostream* os) { *os << f.name; }

// A sample as ffprobe reports it, in bytes and as an absolute file position. SetUp fills it by
// position in braces, so the order of the fields matters.
struct Packet {
    uint64_t size;
    uint64_t pos;
};

// Holds the file's bytes beside ffprobe's view of them. mStreams and mPackets run in parallel:
// index i in both belongs to the same stream.
class MP4FixtureTest : public ::testing::TestWithParam<Fixture> {
protected:
    // Runs anew before each test and calls ffprobe twice, once for the streams and once for the
    // packets.
    void SetUp() override {
        const Fixture& f = GetParam();
        mPath = CTestMediaTools::FixturePath(std::string(f.name) + ".mp4");
        mFile = CTestMediaTools::ReadFile(mPath);
        // The list is copied into a local of its own, so the loop doesn't depend on how long the
        // object returned by Probe lives.
        const auto streams = CTestMediaTools::Probe("-show_streams", mPath)["streams"];
        for (const auto& stream : streams)
            mStreams.push_back(stream);
        const auto packets =
            CTestMediaTools::Probe("-show_packets -show_entries packet=stream_index,size,pos", mPath)["packets"];
        // Must come before the packet loop, which uses ffprobe's stream index directly as an index
        // into this vector.
        mPackets.resize(mStreams.size());
        for (const auto& p : packets)
            mPackets[p["stream_index"].get<size_t>()].push_back(
                {std::stoull(p["size"].get<std::string>()), std::stoull(p["pos"].get<std::string>())});
    }

    // Gives the first stream of a type. If there is none it throws, which fails the test at once
    // instead of letting it compare against nothing. The reference points into mStreams and lasts
    // as long as the fixture object.
    const nlohmann::json& Stream(const char* type) const {
        for (const auto& stream : mStreams)
            if (stream["codec_type"] == type)
                return stream;
        throw std::runtime_error("no stream of that type");
    }

    const std::vector<Packet>& Packets(const char* type) const {
        for (size_t i = 0; i < mStreams.size(); ++i)
            if (mStreams[i]["codec_type"] == type)
                return mPackets[i];
        throw std::runtime_error("no stream of that type");
    }

    // Gives a copy of the whole atom, its 8-byte header included, from the track with that
    // handler. An atom that isn't there gives empty bytes, which the callers test for. Since it is
    // a copy, a test may overwrite it without touching mFile.
    Bytes Atom(const char* handler, const char* type) const {
        CTestMP4Walker walker(mFile);
        const FoundAtom atom = walker.InTrack(handler, type);
        return atom.found() ? walker.Copy(atom) : Bytes();
    }

    std::string mPath;
    Bytes mFile;
    std::vector<nlohmann::json> mStreams;
    std::vector<std::vector<Packet>> mPackets;
};

// The track handlers to go through. Sound is listed only for fixtures that have it, as Packets()
// would throw for a missing stream.
std::vector<const char*> Handlers(const Fixture& f) {
    std::vector<const char*> handlers = {"vide"};
    if (f.hasAudio)
        handlers.push_back("soun");
    return handlers;
}

// Rebuilds every sample's size and position from four separate tables, the way a player has to,
// and compares them with ffprobe's packets. The counts are checked table by table first, so that a
// failure points to the table at fault.
TEST_P(MP4FixtureTest, TablesGiveFfprobesPackets) {
    for (const char* handler : Handlers(GetParam())) {
        SCOPED_TRACE(handler);
        // Wrapped in std::string because comparing two char pointers would compare addresses, not
        // text.
        const auto& packets = Packets(handler == std::string("vide") ? "video" : "audio");
        const Bytes stts = Atom(handler, "stts");
        const Bytes stsz = Atom(handler, "stsz");
        const Bytes stsc = Atom(handler, "stsc");
        const Bytes stco = Atom(handler, "stco");
        ASSERT_FALSE(stts.empty() || stsz.empty() || stsc.empty() || stco.empty());

        // 'stts' holds runs of samples with the same duration, so the counts of its runs must add
        // up to the number of packets: runs of 100 and 1 make 101 samples.
        uint64_t samples = 0;
        for (const MP4SttsEntry& entry : CSttsAtom::ReadEntries(stts.data()))
            samples += entry.fSampleCount;
        EXPECT_EQ(samples, packets.size());

        // A constant size other than 0 would mean that 'stsz' has no list of single sizes, and the
        // comparison below needs that list.
        ASSERT_EQ(CStszAtom::GetConstantSampleSize(stsz.data()), 0u);
        const auto sizes = CStszAtom::ReadEntries(stsz.data());
        ASSERT_EQ(sizes.size(), packets.size());

        const auto chunks = CStcoAtom::GetChunkOffsetList(stco.data());
        auto map = CStscAtom::ReadChunkMap(stsc.data(), static_cast<uint32_t>(chunks.size()));
        // The loop below looks up the map by chunk number, so it needs an entry for each chunk,
        // while 'stsc' stores only the changes. With six chunks, 3 samples from chunk 1 and 2 from
        // chunk 5, the full map is 3, 3, 3, 3, 2, 2, or 16 samples.
        ASSERT_TRUE(CStscAtom::ExtendChunkMap(map, static_cast<uint32_t>(chunks.size())));
        EXPECT_EQ(CStscAtom::CountSamples(map), packets.size());

        // Each sample lies at its chunk's offset plus the samples before it.
        size_t sample = 0;
        // A chunk at 1000 with samples of 300, 200 and 400 bytes puts them at 1000, 1300 and 1500.
        // The next chunk starts from its own offset again, as another track's data may lie
        // between. The bound on sample keeps a map that promises too much from reading past the
        // sizes.
        for (size_t chunk = 0; chunk < chunks.size(); ++chunk) {
            uint64_t pos = chunks[chunk].fFileOffset;
            for (uint32_t i = 0; i < map[chunk].fSamplesPerChunk && sample < packets.size(); ++i, ++sample) {
                EXPECT_EQ(sizes[sample], packets[sample].size) << "sample " << sample;
                EXPECT_EQ(pos, packets[sample].pos) << "sample " << sample;
                pos += sizes[sample];
            }
        }
        // Without this, a map that ends too early would pass, since the samples it misses are
        // never compared.
        EXPECT_EQ(sample, packets.size());
    }
}

TEST_P(MP4FixtureTest, TablesWrittenBackIntoTheirRoomGiveTheFileBytes) {
    for (const char* handler : Handlers(GetParam())) {
        SCOPED_TRACE(handler);
        // Pairs an atom type with a function that reads the entries from one buffer and writes
        // them into another. The lambdas capture nothing and so convert to plain function
        // pointers.
        struct Table {
            const char* type;
            KTAVResult (*rewrite)(const uint8_t* from, uint8_t* into, uint32_t room, bool dryRun);
        };
        // 'stsc' is missing here because it is written back in expanded form and can't give the
        // same bytes; it has its own check after the loop.
        const Table tables[] = {
            {"stts",
             [](const uint8_t* from, uint8_t* into, uint32_t room, bool dry) {
                 return CSttsAtom::SetDeltaList(into, CSttsAtom::ReadEntries(from), room, dry);
             }},
            {"stsz",
             [](const uint8_t* from, uint8_t* into, uint32_t room, bool dry) {
                 return CStszAtom::SetSampleSizeList(into, CStszAtom::ReadEntries(from), room, dry);
             }},
            {"stss",
             [](const uint8_t* from, uint8_t* into, uint32_t room, bool dry) {
                 return CStssAtom::SetSyncSampleList(into, CStssAtom::ReadEntries(from), room, dry);
             }},
            {"stco",
             [](const uint8_t* from, uint8_t* into, uint32_t room, bool dry) {
                 return CStcoAtom::SetChunkOffsetList(into, CStcoAtom::GetChunkOffsetList(from), room, dry);
             }},
        };
        for (const Table& table : tables) {
            const Bytes original = Atom(handler, table.type);
            if (original.empty()) {
                // Only video has sync samples; ffmpeg leaves 'stss' out when all are.
                EXPECT_STREQ(table.type, "stss");
                continue;
            }
            // The table is scribbled over first, so that only the writer can put it back.
            Bytes atom = original;
            // Overwrites everything from byte 12 on, the entry count included. The first 12 bytes,
            // which are size, type, version and flags, stay in place.
            std::memset(atom.data() + 12, 0xEE, atom.size() - 12);
            const Bytes scribbled = atom;
            const auto room = static_cast<uint32_t>(original.size());
            // The dry run comes first and must answer Ok without changing a byte, which the
            // comparison with the scribbled copy shows. The room is exactly the original's size,
            // so this also checks that a table with nothing to spare is accepted.
            ASSERT_EQ(table.rewrite(original.data(), atom.data(), room, true).GetCode(), KTAVResult::Ok) << table.type;
            EXPECT_EQ(atom, scribbled) << table.type;
            ASSERT_EQ(table.rewrite(original.data(), atom.data(), room, false).GetCode(), KTAVResult::Ok)
                << table.type;
            EXPECT_EQ(atom, original) << table.type;
        }

        // 'stsc' comes back expanded, one entry per chunk, in a room that holds it.
        const Bytes stsc = Atom(handler, "stsc");
        const auto chunkCount = static_cast<uint32_t>(CStcoAtom::GetChunkOffsetList(Atom(handler, "stco").data()).size());
        auto map = CStscAtom::ReadChunkMap(stsc.data(), chunkCount);
        ASSERT_TRUE(CStscAtom::ExtendChunkMap(map, chunkCount));
        // 16 bytes for the header, version and flags, and entry count, then 12 for each entry. Ten
        // chunks take 136 bytes.
        const uint32_t expandedSize = 16 + 12 * chunkCount;
        Bytes room = stsc;
        // Large enough for the bigger of the two tables, with 8 bytes over, so the later write
        // always has space.
        room.resize(std::max<size_t>(expandedSize, stsc.size()) + 8, 0);
        // Asks, as a dry run, whether the expanded table would fit where the original stood. An
        // original with two entries has 40 bytes, so ten chunks with their 136 must be refused
        // there.
        const KTAVResult ownRoom = CStscAtom::SetItemList(room.data(), map, static_cast<uint32_t>(stsc.size()), true);
        EXPECT_EQ(ownRoom.Succeeded(), expandedSize <= stsc.size());
        ASSERT_EQ(CStscAtom::SetItemList(room.data(), map, static_cast<uint32_t>(room.size()), false).GetCode(),
                  KTAVResult::Ok);
        // The atom must state the size of its table and not that of the larger room it was given.
        EXPECT_EQ(CQtAtom::ReadUInt32(room.data()), expandedSize);
        EXPECT_EQ(CStscAtom::ReadEntries(room.data()).size(), chunkCount);
        const auto back = CStscAtom::ReadChunkMap(room.data(), chunkCount);
        ASSERT_EQ(back.size(), map.size());
        for (size_t i = 0; i < map.size(); ++i)
            EXPECT_EQ(back[i].fSamplesPerChunk, map[i].fSamplesPerChunk) << "chunk " << i + 1;
    }
}

TEST_P(MP4FixtureTest, DecoderConfigurationGivesFfprobesPictureSize) {
    const Fixture& f = GetParam();
    const auto& video = Stream("video");
    const bool h264 = std::string(f.videoCodec) == "h264";
    const Bytes atom = Atom("vide", h264 ? "avcC" : "hvcC");
    ASSERT_FALSE(atom.empty());
    uint32_t size = 0;
    // Both functions have the same signature, so one call serves either codec. The payload comes
    // back as a separate buffer without the 8-byte header, and the test releases it with
    // std::free.
    uint8_t* payload = (h264 ? &CAvccAtom::CopyPayload : &CHvccAtom::CopyPayload)(atom.data(), &size);
    ASSERT_NE(payload, nullptr);
    EXPECT_EQ(size, atom.size() - 8);
    if (h264) {
        auto info = std::make_unique<H264StreamInfo>();
        // The parsers return 0 on success. The picture size then comes from the parameter sets
        // inside the configuration atom, independently of ffprobe's reading.
        EXPECT_EQ(H264ParseAvcC(payload, static_cast<int32_t>(size), *info), 0);
        EXPECT_EQ(info->width, video["width"].get<int>());
        EXPECT_EQ(info->height, video["height"].get<int>());
    } else {
        HEVCStreamInfo info;
        EXPECT_EQ(info.LoadHvcC(payload, static_cast<int32_t>(size)), 0);
        EXPECT_EQ(info.PictureWidth, video["width"].get<int>());
        EXPECT_EQ(info.PictureHeight, video["height"].get<int>());
    }
    std::free(payload);
}

// The fixtures with an audio track.
class MP4AudioFixtureTest : public MP4FixtureTest {};

// Picks out the fixtures with sound, since the 'esds' test needs an audio stream. Its class only
// inherits the set-up: the tests of MP4FixtureTest are not run a second time for it.
std::vector<Fixture> AudioFixtures() {
    std::vector<Fixture> audio;
    for (const Fixture& f : kFixtures)
        if (f.hasAudio)
            audio.push_back(f);
    return audio;
}

TEST_P(MP4AudioFixtureTest, EsdsGivesFfprobesAudioConfiguration) {
    const auto& audio = Stream("audio");
    const Bytes esds = Atom("soun", "esds");
    ASSERT_FALSE(esds.empty());
    const AdtsHeader info = CEsdsAtom::ReadAACInfo(esds.data());
    // Asserted before the fields are used, as they mean something only when the configuration
    // could be read.
    ASSERT_EQ(info.fValid, 1);
    EXPECT_EQ(audio["profile"], "LC");
    // Object type 2 is AAC LC, the profile ffprobe names in words. The rate and channels are
    // stored as codes and need a lookup first: index 3 stands for 48000 Hz.
    EXPECT_EQ(info.fAudioObjectType, 2);
    EXPECT_EQ(AacSampleRateFromIndex(info.fSamplingFrequencyIndex), std::stoi(audio["sample_rate"].get<std::string>()));
    EXPECT_EQ(AacChannelCountFromConfig(info.fChannelConfiguration), audio["channels"].get<int>());
}

// Goes full circle: the parameter sets are parsed from the elementary stream, built into a
// configuration atom, serialized and parsed again. ffmpeg's atom for the same stream is read too,
// as a check from outside.
TEST_P(MP4FixtureTest, BuiltConfigurationAtomsReadBackToTheStreamsParameterSets) {
    const Fixture& f = GetParam();
    const Bytes stream = CTestMediaTools::ReadFile(CTestMediaTools::FixturePath(f.stream));
    const Bytes theirs = Atom("vide", std::string(f.videoCodec) == "h264" ? "avcC" : "hvcC");
    if (std::string(f.videoCodec) == "h264") {
        auto info = std::make_unique<H264StreamInfo>();
        ASSERT_EQ(H264ParseAnnexB(stream.data(), static_cast<int32_t>(stream.size()), *info), 0);
        CAvccAtom avcC(*info);
        const Bytes ours = Serialized(avcC);
        uint32_t size = 0;
        uint8_t* payload = CAvccAtom::CopyPayload(ours.data(), &size);
        ASSERT_NE(payload, nullptr);
        // Our atom and ffmpeg's go through the same parser, starting after the 8-byte header, and
        // both must give the stream's parameter sets.
        for (const Bytes* atom : {&ours, &theirs}) {
            auto back = std::make_unique<H264StreamInfo>();
            ASSERT_EQ(H264ParseAvcC(atom->data() + 8, static_cast<int32_t>(atom->size() - 8), *back), 0);
            // Compares the structs byte by byte, so every member counts, even one this test
            // doesn't name. A member that is filled on only one of the two parsing paths would
            // make this fail.
            EXPECT_EQ(std::memcmp(&back->sps, &info->sps, sizeof info->sps), 0);
            EXPECT_EQ(std::memcmp(&back->pps[0], &info->pps[0], sizeof info->pps[0]), 0);
            EXPECT_EQ(back->width, info->width);
            EXPECT_EQ(back->height, info->height);
        }
        std::free(payload);
    } else {
        HEVCStreamInfo info;
        ASSERT_EQ(info.ParseAnnexB(stream.data(), static_cast<int32_t>(stream.size())), 0);
        CHvccAtom hvcC(info);
        const Bytes ours = Serialized(hvcC);
        // 8 bytes of atom header and the 23 fixed bytes of the HEVC configuration record. An atom
        // of just that size would carry no parameter sets.
        ASSERT_GT(ours.size(), 8u + 23u);
        uint32_t size = 0;
        uint8_t* payload = CHvccAtom::CopyPayload(ours.data(), &size);
        ASSERT_NE(payload, nullptr);
        HEVCStreamInfo back;
        ASSERT_EQ(back.LoadHvcC(payload, static_cast<int32_t>(size)), 0);
        // Both sides are written out as Annex B and compared as bytes, which covers the content
        // and order of the parameter sets.
        std::vector<uint8_t> sets;
        std::vector<uint8_t> setsBack;
        ASSERT_EQ(info.ParameterSetsToAnnexB(sets), 0);
        ASSERT_EQ(back.ParameterSetsToAnnexB(setsBack), 0);
        EXPECT_EQ(setsBack, sets);
        EXPECT_EQ(back.PictureWidth, info.PictureWidth);
        EXPECT_EQ(back.PictureHeight, info.PictureHeight);
        // ffmpeg's record carries the same size.
        HEVCStreamInfo fromFfmpeg;
        ASSERT_EQ(fromFfmpeg.LoadHvcC(theirs.data() + 8, static_cast<int32_t>(theirs.size() - 8)), 0);
        EXPECT_EQ(fromFfmpeg.PictureWidth, info.PictureWidth);
        EXPECT_EQ(fromFfmpeg.PictureHeight, info.PictureHeight);
        std::free(payload);
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, MP4FixtureTest, ::testing::ValuesIn(kFixtures),
                         [](const auto& info) { return std::string(info.param.name); });
// The prefix may be the same as above because the test class differs, which keeps the full names
// apart.
INSTANTIATE_TEST_SUITE_P(Fixtures, MP4AudioFixtureTest, ::testing::ValuesIn(AudioFixtures()),
                         [](const auto& info) { return std::string(info.param.name); });

// The 'esds' of an ADTS stream's configuration reads back to it.
TEST(MP4FixturesTest, EsdsOfAnAdtsStreamReadsBack) {
    for (const char* name : {"aac_48k_stereo.aac", "aac_44k1_mono.aac"}) {
        const Bytes adts = CTestMediaTools::ReadFile(CTestMediaTools::FixturePath(name));
        AdtsHeader header;
        // Reads the header at the start of the stream; its fields are the expected values for
        // everything below.
        ASSERT_TRUE(ParseAdtsHeader(header, adts.data(), static_cast<uint32_t>(adts.size())).Succeeded()) << name;
        // Only what the ADTS header supplied is compared afterwards; the second argument is not
        // read back.
        CEsdsAtom esds(header.fAudioObjectType, 320000, header.fSamplingFrequencyIndex, header.fChannelConfiguration);
        const Bytes bytes = Serialized(esds);
        // Takes the whole atom with its header, unlike the avcC and hvcC parsers, which start 8
        // bytes in.
        const AdtsHeader back = CEsdsAtom::ReadAACInfo(bytes.data());
        EXPECT_EQ(back.fValid, 1) << name;
        EXPECT_EQ(back.fAudioObjectType, header.fAudioObjectType) << name;
        EXPECT_EQ(back.fSamplingFrequencyIndex, header.fSamplingFrequencyIndex) << name;
        EXPECT_EQ(back.fChannelConfiguration, header.fChannelConfiguration) << name;
    }
}

}  // namespace
