// HEVCStreamInfo as a whole: splitting Annex B buffers, the store and its
// completeness, hvcC records in both directions, format questions and copies.

#include <gtest/gtest.h>

#include <cstring>

#include "engine/codecs/bitstream/HEVCDecoderConfigurationRecord.h"
#include "engine/codecs/bitstream/HEVCResult.h"
#include "engine/codecs/bitstream/HEVCStreamInfo.h"
#include "engine/codecs/bitstream/VideoBitstreamInfo.h"
#include "tests/engine/codecs/bitstream/HEVCTestStreams.h"
#include "tests/support/CTestGuardedBuffer.h"

namespace {

using namespace hevctest;

// The result is the error code of ParseAnnexB, 0 on success. Tests that only need a filled object
// drop it, so a helper that built a broken stream would show up there only in the later
// expectations.
int Parse(HEVCStreamInfo& info, const Bytes& data) {
    return info.ParseAnnexB(data.data(), static_cast<int32_t>(data.size()));
}

// A prefix SEI message whose payload is `size` bytes of 0x11.
Bytes UserDataSei(int payloadType, int size) {
    // The lambda returns bits, not bytes, because SeiNal rounds a bit count up to whole bytes. A
    // size of 20 returns 160 and becomes a payloadSize of 20.
    return SeiNal(payloadType, [&](CBitBuffer& p) {
        for (int i = 0; i < size; ++i)
            p.WriteBits(8, 0x11);
        return size * 8;
    });
}

// Completeness and the chain search are two different questions. IsMetadataComplete wants VPS 0,
// SPS 0 and PPS 0 that refer to each other, while FindParameterSetChain accepts other ids as long
// as the references join up.
TEST(HEVCStreamInfoTest, ParameterSetsMakeTheMetadataComplete) {
    HEVCStreamInfo info;
    EXPECT_FALSE(info.IsMetadataComplete());
    ASSERT_EQ(Parse(info, ParameterSets()), 0);
    EXPECT_TRUE(info.IsMetadataComplete());
    EXPECT_TRUE(info.HasCompleteFormat());
    EXPECT_EQ(info.LastNalKind, 4);
    // ParameterSets puts the PPS last, so the last unit type is 34.
    EXPECT_EQ(info.LastNalUnitType, 34);
    const HEVCVideoParameterSet* vps = nullptr;
    const HEVCSequenceParameterSet* sps = nullptr;
    const HEVCPictureParameterSet* pps = nullptr;
    ASSERT_TRUE(info.FindParameterSetChain(&vps, &sps, &pps));
    EXPECT_EQ(sps->pic_width_in_luma_samples, 1920);

    struct Case {
        const char* what;
        Bytes stream;
    };
    // Each of these streams parses without an error and still leaves the metadata incomplete, so a
    // return of 0 from the parser does not mean that a decoder could be set up. In the first case
    // the references do join up, from PPS 0 to SPS 0 to VPS 1, and only the VPS id keeps it from
    // counting. The last case shows that an SPS with layer id 1 does not stand in for one of the
    // base layer.
    const Case incomplete[] = {
        {"VPS of id 1 only", Concat({VpsNal({.id = 1}), SpsNal({.vpsId = 1}), PpsNal()})},
        {"no PPS", Concat({VpsNal(), SpsNal()})},
        {"SPS on another VPS", Concat({VpsNal(), VpsNal({.id = 1}), SpsNal({.vpsId = 1}), PpsNal()})},
        {"PPS on another SPS", Concat({VpsNal(), SpsNal(), SpsNal({.id = 1}), PpsNal({.spsId = 1})})},
        {"layer 1 SPS", Concat({VpsNal(), SpsNal({.layer = 1}), PpsNal()})},
    };
    for (const Case& c : incomplete) {
        SCOPED_TRACE(c.what);
        HEVCStreamInfo other;
        EXPECT_EQ(Parse(other, c.stream), 0);
        EXPECT_FALSE(other.IsMetadataComplete());
    }
    // A chain without id 0 is still found.
    HEVCStreamInfo chain;
    // The references run backwards from the last unit: PPS 5 names SPS 2, which names VPS 1. No
    // set here but these three exists, so an id of 0 cannot be found by accident.
    Parse(chain, Concat({VpsNal({.id = 1}), SpsNal({.vpsId = 1, .id = 2}), PpsNal({.id = 5, .spsId = 2})}));
    EXPECT_TRUE(chain.FindParameterSetChain(&vps, &sps, &pps));
    EXPECT_EQ(pps->pps_pic_parameter_set_id, 5);
    EXPECT_EQ(vps->vps_video_parameter_set_id, 1);
}

// The error code tells where splitting stopped, and units ahead of the bad one stay applied.
// Callers therefore have to expect a partly updated object after a non-zero result.
TEST(HEVCStreamInfoTest, SplittingAnnexB) {
    const Bytes sets = ParameterSets();
    HEVCStreamInfo info;
    EXPECT_EQ(info.ParseAnnexB(nullptr, 4), kHEVCErrInvalidParameter);

    // A stray byte at the end: the units before it stay applied.
    Bytes stray = Concat({sets, {0, 0, 1, 0x42}});
    // 0x42 is the first byte of an SPS header (33 << 1), but a NAL unit header takes two bytes. At
    // the end of the buffer this counts as running out of data, unlike the same byte followed by
    // another start code below.
    EXPECT_EQ(Parse(info, stray), kHEVCErrOutOfData);
    EXPECT_TRUE(info.IsMetadataComplete());

    // A NAL unit of one byte, invalid emulation prevention.
    HEVCStreamInfo other;
    // The one-byte unit is closed by the next start code, so more input could not complete it and
    // the result is invalid data. Parsing stops there: the VPS header that follows is not counted
    // either, as the total of 1 below shows.
    EXPECT_EQ(Parse(other, {0, 0, 1, 0x42, 0, 0, 1, 0x40, 0x01, 0x0C}), kHEVCErrInvalidData);
    // After 00 00 03 a NAL unit may go on only with a byte from 00 to 03, so the 04 makes the SPS
    // invalid.
    EXPECT_EQ(Parse(other, Concat({VpsNal(), {0, 0, 1, 0x42, 0x01, 0x01, 0x00, 0x00, 0x03, 0x04}})),
              kHEVCErrInvalidData);
    // The count covers both calls on this object. Only the whole VPS that opens the second buffer
    // was accepted.
    EXPECT_EQ(other.AllNalUnitStats.count, 1);
    EXPECT_TRUE(other.foundVPS);

    // No start code: one NAL unit. Zero bytes ahead of a start code are the
    // byte stream's.
    HEVCStreamInfo bare;
    const Bytes vps = VpsNal();
    // Skipping four bytes removes the start code that Nal puts in front, which leaves the bare
    // unit.
    EXPECT_EQ(bare.ParseAnnexB(vps.data() + 4, static_cast<int32_t>(vps.size()) - 4), 0);
    EXPECT_TRUE(bare.foundVPS);
    HEVCStreamInfo padded;
    // The five zeros after the VPS run into the SPS's own 00 00 00 01. They must neither become
    // part of the stored VPS nor form units of their own, hence the count of exactly 3.
    EXPECT_EQ(Parse(padded, Concat({VpsNal(), {0, 0, 0, 0, 0}, SpsNal(), {0, 0, 0}, PpsNal()})), 0);
    EXPECT_TRUE(padded.IsMetadataComplete());
    EXPECT_EQ(padded.AllNalUnitStats.count, 3);

    // End of sequence and end of bitstream: headers only.
    HEVCStreamInfo ends;
    // Types 36 and 37 consist of the two header bytes alone, so a general minimum length above two
    // bytes would wrongly refuse them.
    EXPECT_EQ(Parse(ends, Concat({sets, {0, 0, 1, 36 << 1, 1, 0, 0, 1, 37 << 1, 1}})), 0);
    EXPECT_EQ(ends.LastNalUnitType, 37);
    // A parameter set of its header alone is too short to parse, as for
    // ParseNalUnit, and is not counted.
    const int64_t counted = ends.AllNalUnitStats.count;
    // 33 << 1 is an SPS header with nothing behind it. The count and the last type are compared
    // with their earlier values because this refusal comes before any bookkeeping, unlike a set
    // that is refused for its content.
    EXPECT_EQ(Parse(ends, {0, 0, 1, 33 << 1, 1}), kHEVCErrInvalidParameter);
    EXPECT_EQ(ends.AllNalUnitStats.count, counted);
    EXPECT_EQ(ends.LastNalUnitType, 37);

    HEVCStreamInfo single;
    // The pointer is good and the length is the whole problem: two bytes hold the header and no
    // content.
    EXPECT_EQ(single.ParseNalUnit(vps.data() + 4, 2), kHEVCErrInvalidParameter);
    EXPECT_EQ(single.ParseNalUnit(nullptr, 10), kHEVCErrInvalidParameter);
}

// The store is keyed by id, so a second SPS 0 replaces the first and raises its count to 2 even
// though the content differs. The derived picture size has to follow the replacement.
TEST(HEVCStreamInfoTest, StoreKeepsTheLatestSetByIdWithRepeatCounts) {
    HEVCStreamInfo info;
    Parse(info, ParameterSets());
    // The default confBottom of 4 would crop eight luma lines at 4:2:0 and report a height of 712,
    // so it is cleared for a height that is already 720.
    ASSERT_EQ(Parse(info, SpsNal({.width = 1280, .height = 720, .confBottom = 0})), 0);
    EXPECT_EQ(info.SpsRepeatCounts.at(0), 2);
    EXPECT_EQ(info.SpsRecords.size(), 1u);
    EXPECT_EQ(info.SpsRecords.at(0).pic_width_in_luma_samples, 1280);
    EXPECT_EQ(info.PictureWidth, 1280);
    EXPECT_EQ(info.PictureHeight, 720);
    // The stored unit is the NAL unit as it travels.
    const Bytes again = SpsNal({.width = 1280, .height = 720, .confBottom = 0});
    // The first four bytes are the start code, which is not stored. Emulation prevention bytes are
    // kept, so the unit can be written out again without escaping it anew.
    EXPECT_EQ(info.SpsNalUnits.at(0).bytes, Bytes(again.begin() + 4, again.end()));

    // A refused set changes nothing but the counters.
    HEVCStreamInfo before = info;
    // chroma_format_idc runs from 0 to 3, so 7 is refused while the SPS is being read. The repeat
    // count and the width still belong to the 1280x720 set, but the unit statistics go up by one,
    // since they count units seen and not sets stored.
    EXPECT_EQ(Parse(info, SpsNal({.chroma = 7})), kHEVCErrInvalidData);
    EXPECT_EQ(info.SpsRepeatCounts.at(0), 2);
    EXPECT_EQ(info.PictureWidth, 1280);
    EXPECT_EQ(info.SpsNalUnitStats.count, before.SpsNalUnitStats.count + 1);
}

// Checks the hvcC layout byte by byte and then has the separate record parser read the same bytes,
// so that writer and reader cannot drift apart unnoticed.
TEST(HEVCStreamInfoTest, HvcCRecordAsWritten) {
    HEVCStreamInfo empty;
    uint8_t record[4096];
    // WriteHvcC reports failure as a length of 0 and gives no cause. BuildHvcC returns an error
    // code instead, which is how missing parameter sets can be told from other refusals.
    EXPECT_EQ(empty.WriteHvcC(record, sizeof record), 0);
    std::vector<uint8_t> built;
    EXPECT_EQ(empty.BuildHvcC(built), kHEVCErrMissingMetadata);

    const Bytes vps = VpsNal(), sps = SpsNal(), pps = PpsNal();
    HEVCStreamInfo info;
    Parse(info, Concat({vps, sps, pps}));
    // The fixed part of a record takes 23 bytes, so 22 cannot hold even a record without arrays.
    EXPECT_EQ(info.WriteHvcC(record, 22), 0);
    const int length = info.WriteHvcC(record, sizeof record);
    // The 12 bytes are three start codes of four bytes, which a record replaces with length
    // fields.
    const size_t sizes = vps.size() + sps.size() + pps.size() - 12;
    // 23 bytes of fixed part, three arrays with 3 bytes each for the type and the unit count, and
    // three units with a 2-byte length each.
    ASSERT_EQ(length, static_cast<int>(23 + 9 + 6 + sizes));
    // One byte too few gives 0, not a shortened record. The checks below read the same buffer
    // after this call, so the refusal must also leave the earlier record in place.
    EXPECT_EQ(info.WriteHvcC(record, length - 1), 0);
    EXPECT_EQ(record[0], 1);
    EXPECT_EQ(record[1], 0x01);  // profile space 0, tier 0, Main
    EXPECT_EQ(record[12], 93);
    // Reserved bits in the record are written as ones. Here the upper four are reserved and the
    // lower four are the top of min_spatial_segmentation_idc, which is 0. In the same way 0xFD
    // below is six reserved ones and chroma format 1, and 0xF8 is five reserved ones and a bit
    // depth of 8 stored as 0.
    EXPECT_EQ(record[13], 0xF0);
    EXPECT_EQ(record[15], 0xFC);
    EXPECT_EQ(record[16], 0xFD);
    EXPECT_EQ(record[17], 0xF8);
    // The rate is in units of 1/256 frame per second and is cut, not rounded: the exact quotient
    // is about 15344.66.
    EXPECT_EQ(record[19] << 8 | record[20], 15344);  // 60000 x 256 / 1001
    // The low two bits hold the NAL length size minus one, so 3 stands for four-byte lengths in
    // the samples. The bits above them are zero.
    EXPECT_EQ(record[21], 0x03);
    EXPECT_EQ(record[22], 3);
    // The array's first byte is the plain type 32, so its top bit, array_completeness, is clear.
    EXPECT_EQ(record[23], 32);
    EXPECT_EQ(record[24] << 8 | record[25], 1);
    EXPECT_EQ(record[26] << 8 | record[27], static_cast<int>(vps.size() - 4));
    EXPECT_EQ(0, std::memcmp(record + 28, vps.data() + 4, vps.size() - 4));

    HEVCDecoderConfigurationRecord decoded;
    ASSERT_EQ(HEVCParseHvcCRecord(&decoded, record, length, nullptr), 0);
    EXPECT_EQ(decoded.numOfArrays, 3);
    EXPECT_EQ(decoded.arrays[1].NAL_unit_type, 33);
    EXPECT_EQ(decoded.arrays[1].sizeNalus, static_cast<int64_t>(sps.size() - 4));
    // An array slot that the record does not fill is marked by a type of -1.
    EXPECT_EQ(decoded.arrays[3].NAL_unit_type, -1);
    EXPECT_EQ(decoded.avgFrameRate, 15344);
    EXPECT_EQ(decoded.lengthSizeMinusOne, 3);
}

// An SEI message that describes the whole stream may go into the record, while one that belongs to
// a single picture may not. User data (payload type 5) stands for the first kind and picture
// timing (type 1) for the second.
TEST(HEVCStreamInfoTest, HvcCCarriesDeclarativeSeiOnly) {
    HEVCStreamInfo info;
    SpsSettings s;
    // The flag makes picture timing messages begin with the 4-bit, 2-bit and 1-bit fields written
    // below. Without it the SPS would say that those fields are absent.
    s.frameFieldInfo = 1;
    const Bytes unregistered = UserDataSei(5, 20);
    const Bytes timing = SeiNal(1, [](CBitBuffer& p) {
        p.WriteBits(4, 0);
        p.WriteBits(2, 1);
        p.WriteBit(0);
        return 7;
    });
    ASSERT_EQ(Parse(info, Concat({ParameterSets(s), unregistered, timing})), 0);
    // Both messages are in the store, so the choice between them is made when the record is
    // written and not when the stream is parsed.
    EXPECT_EQ(info.PrefixSeiNalUnits.size(), 2u);
    std::vector<uint8_t> record;
    ASSERT_EQ(info.BuildHvcC(record), 0);
    HEVCDecoderConfigurationRecord decoded;
    ASSERT_EQ(HEVCParseHvcCRecord(&decoded, record.data(), static_cast<int32_t>(record.size()), nullptr), 0);
    ASSERT_EQ(decoded.numOfArrays, 4);
    EXPECT_EQ(decoded.arrays[3].NAL_unit_type, 39);
    EXPECT_EQ(decoded.arrays[3].numNalus, 1);
    EXPECT_EQ(decoded.arrays[3].sizeNalus, static_cast<int64_t>(unregistered.size() - 4));

    std::vector<uint8_t> annexB;
    ASSERT_EQ(info.ParameterSetsToAnnexB(annexB), 0);
    // The output ends in a start code with no unit behind it. The parse below has to accept that
    // as a normal end, in contrast to a start code followed by a single stray byte.
    EXPECT_EQ(Bytes(annexB.end() - 4, annexB.end()), (Bytes{0, 0, 0, 1}));
    HEVCStreamInfo back;
    ASSERT_EQ(back.ParseAnnexB(annexB.data(), static_cast<int32_t>(annexB.size())), 0);
    EXPECT_TRUE(back.IsMetadataComplete());
    EXPECT_EQ(back.PrefixSeiNalUnits.count(5), 1u);
    EXPECT_EQ(back.PrefixSeiNalUnits.count(1), 0u);
}

// A record stores each unit's length in 16 bits, so 65535 is the limit. The same unit is fine in
// Annex B, which has no length field, and parsing it succeeds.
TEST(HEVCStreamInfoTest, HvcCRefusesNalUnitsOver65535Bytes) {
    HEVCStreamInfo info;
    ASSERT_EQ(Parse(info, Concat({ParameterSets(), UserDataSei(5, 70000)})), 0);
    // 131072 bytes would hold the unit of about 70000, so the 0 that follows comes from the length
    // field and not from a full buffer.
    uint8_t record[1 << 17];
    EXPECT_EQ(info.WriteHvcC(record, sizeof record), 0);
    std::vector<uint8_t> built;
    EXPECT_EQ(info.BuildHvcC(built), kHEVCErrInvalidData);
}

// Loading replaces the object's whole state and keeps a copy of the record. Building again from
// the parsed sets must give the same bytes.
TEST(HEVCStreamInfoTest, LoadHvcC) {
    HEVCStreamInfo source;
    Parse(source, ParameterSets());
    std::vector<uint8_t> record;
    ASSERT_EQ(source.BuildHvcC(record), 0);

    HEVCStreamInfo loaded;
    // A first, different record is forgotten.
    HEVCStreamInfo small;
    Parse(small, ParameterSets(SpsSettings{.width = 640, .height = 360, .confBottom = 0, .timeScale = 25000}));
    std::vector<uint8_t> first;
    ASSERT_EQ(small.BuildHvcC(first), 0);
    ASSERT_EQ(loaded.LoadHvcC(first.data(), static_cast<int32_t>(first.size())), 0);
    EXPECT_EQ(loaded.PictureWidth, 640);
    ASSERT_EQ(loaded.LoadHvcC(record.data(), static_cast<int32_t>(record.size())), 0);
    EXPECT_EQ(loaded.PictureWidth, 1920);
    EXPECT_EQ(loaded.PictureHeight, 1080);
    // 90000 x 1001 / 60000 is 1501.5, and the fraction is dropped.
    EXPECT_EQ(loaded.GetFrameDuration90kHz(), 1501);
    // Both records carry an SPS 0, so a count of 2 here would mean that the second load had added
    // to the first.
    EXPECT_EQ(loaded.SpsRepeatCounts.at(0), 1);
    EXPECT_EQ(loaded.HvcCData, record);
    EXPECT_EQ(loaded.HvcCNalUnitCount, 3);
    std::vector<uint8_t> annexB;
    ASSERT_EQ(loaded.HvcCToAnnexB(annexB), 0);
    // Four bytes of start code for each of the three units, plus the closing start code that has
    // no unit.
    EXPECT_EQ(annexB.size(), static_cast<size_t>(loaded.HvcCNalUnitBytes + 4 * 3 + 4));
    std::vector<uint8_t> again;
    ASSERT_EQ(loaded.BuildHvcC(again), 0);
    EXPECT_EQ(again, record);

    EXPECT_EQ(loaded.LoadHvcC(nullptr, 100), kHEVCErrHvcCTooShort);
    EXPECT_EQ(loaded.LoadHvcC(record.data(), 22), kHEVCErrHvcCTooShort);
    // This object holds all the parameter sets but never loaded a record. HvcCToAnnexB works from
    // the loaded record, whereas ParameterSetsToAnnexB works from the store.
    EXPECT_EQ(source.HvcCToAnnexB(annexB), kHEVCErrMissingMetadata);

    // Arrays that claim more than the record holds: refused at every cut and
    // with a lying length, read only inside a guarded buffer.
    for (size_t cut = 23; cut < record.size(); ++cut) {
        CTestGuardedBuffer guarded(record.data(), cut);
        HEVCStreamInfo cutInfo;
        EXPECT_EQ(cutInfo.LoadHvcC(guarded.Data(), static_cast<int32_t>(cut)), kHEVCErrHvcCUnreadable) << cut;
        EXPECT_FALSE(cutInfo.foundVPS);
        HEVCDecoderConfigurationRecord decoded;
        EXPECT_EQ(HEVCParseHvcCRecord(&decoded, guarded.Data(), static_cast<int32_t>(cut), nullptr), kHEVCErrInvalidData);
    }
    std::vector<uint8_t> lying = record;
    // Byte 26 is the high byte of the first unit's length. With 0xFF there the unit claims at
    // least 65280 bytes, far more than the record has.
    lying[26] = 0xFF;
    CTestGuardedBuffer guarded(lying);
    EXPECT_EQ(loaded.LoadHvcC(guarded.Data(), static_cast<int32_t>(lying.size())), kHEVCErrHvcCUnreadable);
    // The object held a good record before this call. A load that fails this way leaves no record
    // behind, so the old one cannot be taken for the new.
    EXPECT_TRUE(loaded.HvcCData.empty());
    HEVCDecoderConfigurationRecord decoded;
    EXPECT_EQ(HEVCParseHvcCRecord(&decoded, record.data(), 2, nullptr), kHEVCErrInvalidParameter);
}

// Zero bytes at the end of a unit normally belong to the byte stream and are cut off. Here the
// closing 03 protects two zeros of payload, so it has to travel with the unit through store and
// record.
TEST(HEVCStreamInfoTest, RecordsKeepUnitsThatEndInZeros) {
    // User data whose payload ends in two zero bytes: the unit ends 00 00 03.
    Bytes sei = {0, 0, 1, 39 << 1, 1, 5, 18};
    // Sixteen bytes for the identifier that opens this kind of user data and two zeros make up the
    // payload size of 18. The 03 is not part of that size.
    sei.insert(sei.end(), 16, 0x42);
    sei.insert(sei.end(), {0x00, 0x00, 0x03});
    HEVCStreamInfo info;
    ASSERT_EQ(Parse(info, Concat({ParameterSets(), sei})), 0);
    EXPECT_EQ(info.PrefixSeiRecords.at(5).payloadSize, 18);
    std::vector<uint8_t> record;
    ASSERT_EQ(info.BuildHvcC(record), 0);
    HEVCStreamInfo loaded;
    ASSERT_EQ(loaded.LoadHvcC(record.data(), static_cast<int32_t>(record.size())), 0);
    EXPECT_EQ(loaded.PrefixSeiNalUnits.at(5).bytes, info.PrefixSeiNalUnits.at(5).bytes);
    std::vector<uint8_t> again;
    ASSERT_EQ(loaded.BuildHvcC(again), 0);
    EXPECT_EQ(again, record);
}

// One pair of timing values feeds three results: ticks of 90 kHz, a text and the record's rate in
// 1/256 frames. For 1/50 these are 90000 / 50 = 1800, "50" and 50 x 256 = 12800. For 1001/30000
// the tick value 3003 is exact, while the record's 7672 is cut from about 7672.3.
TEST(HEVCStreamInfoTest, TimingAndRateTexts) {
    struct Case {
        uint32_t units, scale;
        int ticks90k;
        const char* text;
        uint16_t avgFrameRate;
    };
    const Case cases[] = {{1001, 60000, 1501, "59.94", 15344},
                          {1, 50, 1800, "50", 12800},
                          {1001, 30000, 3003, "29.97", 7672},
                          {1, 24, 3750, "24", 6144}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        HEVCStreamInfo info;
        Parse(info, ParameterSets(SpsSettings{.unitsInTick = c.units, .timeScale = c.scale}));
        EXPECT_EQ(info.GetFrameDuration90kHz(), c.ticks90k);
        EXPECT_EQ(info.GetFrameRateText(), c.text);
        uint8_t record[512];
        ASSERT_GT(info.WriteHvcC(record, sizeof record), 0);
        EXPECT_EQ(record[19] << 8 | record[20], c.avgFrameRate);
    }
    // Both timing values must be above 0.
    HEVCStreamInfo zero;
    Parse(zero, ParameterSets(SpsSettings{.unitsInTick = 0, .timeScale = 50}));
    int ticks = 0;
    // The query form returns -1 so that a caller can tell an unknown duration from a value. The
    // plain getter turns the same case into 0.
    EXPECT_EQ(zero.QueryFrameDuration90kHz(ticks), -1);
    EXPECT_EQ(zero.GetFrameDuration90kHz(), 0);
    EXPECT_EQ(zero.GetFrameRateText(), "[UNKNOWN]");
    EXPECT_FALSE(zero.HasCompleteFormat());
    uint8_t record[512];
    // A missing frame rate does not stop the record from being written. Its rate field is 0, which
    // means unspecified.
    ASSERT_GT(zero.WriteHvcC(record, sizeof record), 0);
    EXPECT_EQ(record[19] << 8 | record[20], 0);
}

// The display ratio is width x sample width to height x sample height, reduced. For 1440x1080 with
// 4:3 samples that is 5760:3240, or 16:9, and for 720x576 with 16:15 it is 11520:8640, or 4:3. An
// index of -1 leaves the ratio out of the stream, and then the display ratio is unknown too,
// although the picture size is known.
TEST(HEVCStreamInfoTest, AspectRatiosAndFormatTexts) {
    struct Case {
        uint32_t width, height;
        int idc, sarW, sarH;
        const char* sar;
        const char* dar;
    };
    const Case cases[] = {{1920, 1080, 1, 0, 0, "1:1", "16:9"},
                          {1440, 1080, 14, 0, 0, "4:3", "16:9"},
                          {720, 576, 255, 16, 15, "16:15", "4:3"},
                          {854, 480, -1, 0, 0, "[UNKNOWN]", "[UNKNOWN]"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dar);
        HEVCStreamInfo info;
        Parse(info, ParameterSets(SpsSettings{.width = c.width, .height = c.height, .confBottom = 0,
                                              .aspectIdc = c.idc, .sarWidth = c.sarW, .sarHeight = c.sarH}));
        EXPECT_EQ(info.GetSampleAspectRatioText(), c.sar);
        EXPECT_EQ(info.GetDisplayAspectRatioText(), c.dar);
    }

    HEVCStreamInfo info;
    // The level value is thirty times the level, so 153 reads as 5.1. The bit depths are stored
    // less 8, so 2 gives 10.
    Parse(info, ParameterSets(SpsSettings{.profile = 2, .level = 153, .bitDepthLumaMinus8 = 2,
                                          .bitDepthChromaMinus8 = 2, .videoSignal = true, .fullRange = 1,
                                          .primaries = 9, .transfer = 18, .matrix = 9}));
    EXPECT_EQ(info.GetProfileText(), "Main10");
    EXPECT_EQ(info.GetLevelText(), "5.1");
    EXPECT_EQ(info.GetBitDepthText(), "10");
    EXPECT_EQ(info.GetBitDepthChromaText(), "10");
    EXPECT_EQ(info.GetRangeText(), "full");
    // The state getters answer 0 for yes and 2 for unknown, as the empty object below shows, so
    // their results must not be used as booleans.
    EXPECT_EQ(info.GetFullRangeState(), 0);
    EXPECT_EQ(info.GetHDRState(), 0);
    EXPECT_EQ(info.GetTransferCharacteristicsText(), "HLG");
    EXPECT_EQ(info.GetColorPrimariesText(), "BT2020");
    EXPECT_EQ(info.GetMatrixCoefficientsText(), "BT2020N");
    int samples = 0;
    EXPECT_EQ(info.GetLumaSamplesPerChromaSample(samples), 0);
    // At 4:2:0 chroma is halved in both directions, so one chroma sample covers 2 x 2 luma
    // samples.
    EXPECT_EQ(samples, 4);
    EXPECT_EQ(info.GetDescription(), "HEVC 1920x1080 at 59.94p 10bit (full range) 4:2:0 (BT2020 HLG)");

    HEVCStreamInfo unknown;
    // Every part that is unknown keeps its place in the text, except the scan letter after the
    // rate, which is empty.
    EXPECT_EQ(unknown.GetDescription(),
              "HEVC [UNKNOWN] at [UNKNOWN] [UNKNOWN]bit ([UNKNOWN] range) [UNKNOWN] ([UNKNOWN] [UNKNOWN])");
    EXPECT_EQ(unknown.GetHDRState(), 2);
    EXPECT_EQ(unknown.GetScanType(), 2);
    bool flag = false;
    EXPECT_EQ(unknown.IsInterlaced(flag), -1);
    EXPECT_EQ(unknown.GetLumaSamplesPerChromaSample(samples), -1);
}

// When exactly one of the two profile flags is set, it decides alone. With both set the answer
// comes from the source scan type: 0 is interlaced, 1 is progressive, and 2 stays unknown.
// IsInterlaced separates the unknown cases: -2 when the stream has spoken without settling it, and
// -1 when the scan type it depends on has not been seen.
TEST(HEVCStreamInfoTest, ScanType) {
    struct Case {
        int progressive, interlaced, sourceScanType;
        int scan;
        int interlacedResult;
        const char* text;
    };
    const Case cases[] = {
        {1, 0, -1, 1, 0, "p"},  {0, 1, -1, 0, 0, "i"},  {0, 0, -1, 2, -2, ""},
        {1, 1, 0, 0, 0, "i"},   {1, 1, 1, 1, 0, "p"},   {1, 1, 2, 2, -2, ""},
        {1, 1, -1, 2, -1, ""},
    };
    for (const Case& c : cases) {
        HEVCStreamInfo info;
        // The fields are set directly, so this tests the decision alone and not the parsing that
        // fills them.
        info.ProgressiveFlag = c.progressive;
        info.InterlacedFlag = c.interlaced;
        info.SourceScanType = c.sourceScanType;
        EXPECT_EQ(info.GetScanType(), c.scan);
        bool interlaced = false;
        EXPECT_EQ(info.IsInterlaced(interlaced), c.interlacedResult);
        EXPECT_EQ(info.GetScanTypeText(), c.text);
    }
}

TEST(HEVCStreamInfoTest, CopiesAreDeepAndCheap) {
    HEVCStreamInfo info;
    Parse(info, Concat({ParameterSets(), UserDataSei(5, 30)}));
    std::vector<uint8_t> record;
    info.BuildHvcC(record);
    // Parsing alone does not fill HvcCData. Loading the object's own record gives the copy both a
    // store and a record to duplicate.
    info.LoadHvcC(record.data(), static_cast<int32_t>(record.size()));
    HEVCStreamInfo copy(info);
    EXPECT_TRUE(copy.IsMetadataComplete());
    EXPECT_EQ(copy.VpsNalUnits.at(0).bytes, info.VpsNalUnits.at(0).bytes);
    // Equal bytes at a different address show that the copy has its own buffer.
    EXPECT_NE(copy.VpsNalUnits.at(0).bytes.data(), info.VpsNalUnits.at(0).bytes.data());
    EXPECT_NE(copy.HvcCData.data(), info.HvcCData.data());
    // Assigning an object to itself must not clear it before it is read.
    copy = copy;
    EXPECT_TRUE(copy.IsMetadataComplete());
    // Resetting the source is the real test of the copy: anything shared between the two would be
    // lost from both.
    info.Reset();
    EXPECT_FALSE(info.IsMetadataComplete());
    EXPECT_TRUE(info.HvcCData.empty());
    EXPECT_EQ(info.PictureWidth, -1);
    EXPECT_TRUE(copy.IsMetadataComplete());

    // A stored VPS costs what the set carries, not the capacity of every list.
    EXPECT_LT(sizeof(HEVCVideoParameterSet), 4096u);
    EXPECT_LT(sizeof(HEVCSequenceParameterSet), 4096u);
    EXPECT_LT(sizeof(HEVCStreamInfo), 4096u);

    // The holder of one track's description owns its copy.
    VideoBitstreamInfo holder;
    holder.SetCodecKind(2);
    // mHEVC is an owning pointer, so copying the holder has to clone what it points to. The
    // different address and the equal width below check both halves of that.
    holder.mHEVC = std::make_unique<HEVCStreamInfo>(copy);
    VideoBitstreamInfo other(holder);
    ASSERT_TRUE(other.mHEVC);
    EXPECT_NE(other.mHEVC.get(), holder.mHEVC.get());
    EXPECT_EQ(other.mHEVC->PictureWidth, 1920);
}

}  // namespace
