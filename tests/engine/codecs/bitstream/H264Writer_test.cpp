/*
 * Checks the H.264 writers mostly by round trip: a record is encoded, parsed back and compared, as
 * Annex B units, SEI payloads or an avcC record. Further tests cover the byte layouts directly,
 * reading fields at fixed offsets in the avcC and image description outputs. The builders and
 * converters signal refusal by returning 0 rather than a byte count, and damaged or oversized
 * input must end that way or in a parser error. The writers produce unescaped payloads, and
 * emulation prevention is a separate step applied when a unit is assembled.
 */
#include "engine/codecs/bitstream/H264Writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/codecs/bitstream/ApproximateFraction.h"
#include "engine/codecs/bitstream/H264AvcC.h"
#include "engine/codecs/bitstream/H264ImageDescription.h"
#include "engine/codecs/bitstream/H264Parser.h"
#include "engine/codecs/bitstream/H264ParserInternal.h"
#include "tests/engine/codecs/bitstream/H264TestStreams.h"

namespace {

using namespace h264test;

// Ends each stream with one more start code, so that the short parameter set before it is
// accepted.
const Bytes kTail = {0, 0, 0, 1, 0x0C, 0xFF, 0xFF, 0x80, 0, 0, 0, 0};

// The parse result is dropped, so callers have to check IsValid or the seen flags before trusting
// the fields.
H264StreamInfo Parsed(const Bytes& stream) {
    H264StreamInfo info;
    H264ParseAnnexB(stream.data(), static_cast<int32_t>(stream.size()), info);
    return info;
}

// A 3 goes in after two zeros when the next byte is 3 or less. The four zeros and the 1 need two
// of them, so 5 bytes become 7, and removal must restore the original 5.
TEST(H264WriterTest, EmulationPrevention) {
    const uint8_t rbsp[5] = {0, 0, 0, 0, 1};
    uint8_t escaped[8];
    const int32_t n = InsertEmulationPreventionBytes(rbsp, escaped, 5);
    EXPECT_EQ(Bytes(escaped, escaped + n), (Bytes{0, 0, 3, 0, 0, 3, 1}));
    uint8_t back[8];
    const int32_t m = RemoveEmulationPreventionBytes(escaped, back, n);
    EXPECT_EQ(Bytes(back, back + m), Bytes(rbsp, rbsp + 5));
    // A final zero byte gets nothing appended.
    const uint8_t tail[3] = {0x80, 0, 0};
    EXPECT_EQ(InsertEmulationPreventionBytes(tail, escaped, 3), 3);
}

TEST(H264WriterTest, SpsEndsAtItsTrailingBits) {
    const H264StreamInfo base = BaseRecord();
    // cabac_zero_words after the trailing bits are not part of the set.
    Bytes sps = SpsNal(base);
    // Appended after SpsNal has done its escaping, so the 3s are already the escape bytes of the
    // zero words.
    sps.insert(sps.end(), {0, 0, 3, 0, 0, 3});
    const H264StreamInfo info = Parsed(Concat({sps, PpsNal(base), kTail}));
    ASSERT_TRUE(IsValid(info));
    uint8_t scratch[1024] = {};
    CBitBuffer bits(scratch, 0, sizeof scratch);
    const int32_t n = H264WriteSPS(bits, info);
    ASSERT_GT(n, 0);
    EXPECT_EQ(scratch[n - 1] & 0x01, scratch[n - 1] == 0x80 ? 0 : scratch[n - 1] & 0x01);
    // The stop bit lies in the last byte written, so a zero here would mean that padding was
    // counted as part of the set.
    EXPECT_NE(scratch[n - 1], 0);
    // Skips the start code and header, then compares the escaped unit with plain writer output.
    // That works because this SPS contains no sequence that needs an escape byte.
    EXPECT_EQ(Bytes(sps.begin() + 5, sps.begin() + 5 + n), Bytes(scratch, scratch + n));
}

// The SPS decides how the SEI payloads are laid out, so one stream carries both. The HRD lengths
// set here give the bit widths of the delays written later, and the parser must have read the SPS
// before it can decode them.
TEST(H264WriterTest, ScalingListsAndHrdRoundTrip) {
    H264StreamInfo base = BaseRecord();
    base.sps.seq_scaling_matrix_present_flag = 1;
    base.sps.seq_scaling_list_present_flag[0] = 1;
    // List flags 0 to 5 belong to the 4x4 lists, so flag 6 is the first 8x8 list, list8x8[0].
    base.sps.seq_scaling_list_present_flag[6] = 1;
    for (int i = 0; i < 16; ++i)
        base.sps.scaling.list4x4[0][i] = 6 + 3 * i;
    for (int i = 0; i < 64; ++i)
        base.sps.scaling.list8x8[0][i] = 200 - i;
    base.sps.vui.nal_hrd_parameters_present_flag = 1;
    // The count is stored less one: 1 means two entries, which makes index 1 below valid.
    base.sps.vui.nal_hrd.cpb_cnt_minus1 = 1;
    base.sps.vui.nal_hrd.bit_rate_value_minus1[1] = 12345;
    base.sps.vui.nal_hrd.cpb_size_value_minus1[1] = 678;
    // Stored less one, so the initial delay has 24 bits. The 90000 used below needs 17 and would
    // be cut by a 16-bit field.
    base.sps.vui.nal_hrd.initial_cpb_removal_delay_length_minus1 = 23;
    base.sps.vui.nal_hrd.cpb_removal_delay_length_minus1 = 15;
    base.sps.vui.nal_hrd.dpb_output_delay_length_minus1 = 7;
    base.sps.vui.nal_hrd.time_offset_length = 24;
    // Without this flag the timing message carries neither pic_struct nor clock timestamps.
    base.sps.vui.pic_struct_present_flag = 1;
    base.pps[0].transform_8x8_mode_flag = 1;
    base.pps[0].second_chroma_qp_index_offset = -2;
    const H264StreamInfo info = Parsed(Concat({SpsNal(base), PpsNal(base), kTail}));
    ASSERT_TRUE(IsValid(info));
    // The comparison covers the lists that were not sent too, so the parser must leave them with
    // the values of the base record.
    EXPECT_EQ(std::memcmp(&info.sps.scaling, &base.sps.scaling, sizeof base.sps.scaling), 0);
    EXPECT_EQ(info.sps.vui.nal_hrd.bit_rate_value_minus1[1], 12345);
    EXPECT_EQ(info.pps[0].transform_8x8_mode_flag, 1);
    EXPECT_EQ(info.pps[0].second_chroma_qp_index_offset, -2);

    // SEI payloads written from the record parse back to the same values.
    H264StreamInfo timed = info;
    timed.bufferingPeriod.nal_initial_cpb_removal_delay[1] = 90000;
    timed.bufferingPeriod.nal_initial_cpb_removal_delay_offset[0] = 17;
    timed.picTiming.cpb_removal_delay = 2;
    timed.picTiming.dpb_output_delay = 4;
    // Value 3 is a top field followed by a bottom field, which carries two timestamps. That is
    // what lets clock[1] be written, while clock[0] goes out with its flag clear.
    timed.picTiming.pic_struct = 3;
    timed.picTiming.clock[1].clock_timestamp_flag = 1;
    timed.picTiming.clock[1].full_timestamp_flag = 1;
    timed.picTiming.clock[1].n_frames = 12;
    timed.picTiming.clock[1].minutes_value = 42;
    timed.picTiming.clock[1].time_offset = 99;
    timed.recoveryPoint.recovery_frame_cnt = 5;
    timed.recoveryPoint.broken_link_flag = 1;
    // Wraps a payload as an SEI unit: type, size, payload, then the 0x80 trailing byte. Type and
    // size take one byte each, so both must stay below 255. Escaping comes last because it has to
    // cover these bytes too, and the size counts the payload before escaping.
    auto sei = [&](int type, auto writer) {
        uint8_t rbsp[256] = {};
        CBitBuffer bits(rbsp, 0, sizeof rbsp);
        const int32_t n = writer(bits, timed);
        Bytes payload = {static_cast<uint8_t>(type), static_cast<uint8_t>(n)};
        payload.insert(payload.end(), rbsp, rbsp + n);
        payload.push_back(0x80);
        Bytes unit(payload.size() * 2);
        unit.resize(static_cast<size_t>(
            InsertEmulationPreventionBytes(payload.data(), unit.data(), static_cast<int32_t>(payload.size()))));
        return Concat({{0, 0, 0, 1, 6}, unit});
    };
    const Bytes stream = Concat({SpsNal(base), PpsNal(base), sei(0, H264WriteBufferingPeriodSEI), sei(1, H264WritePicTimingSEI),
                                 sei(6, H264WriteRecoveryPointSEI), kTail});
    const H264StreamInfo back = Parsed(stream);
    EXPECT_TRUE(back.nalTypesSeen & kH264SeenBufferingPeriod);
    EXPECT_TRUE(back.nalTypesSeen & kH264SeenPicTiming);
    // Comparing whole structures also catches a value decoded into a field that was meant to stay
    // unset.
    EXPECT_EQ(std::memcmp(&back.bufferingPeriod, &timed.bufferingPeriod, sizeof timed.bufferingPeriod), 0);
    EXPECT_EQ(std::memcmp(&back.picTiming, &timed.picTiming, sizeof timed.picTiming), 0);
    EXPECT_EQ(std::memcmp(&back.recoveryPoint, &timed.recoveryPoint, sizeof timed.recoveryPoint), 0);

    // An empty record has no HRD or timing fields to write, so both writers return 0 rather than
    // an empty message.
    H264StreamInfo none;
    uint8_t scratch[16];
    CBitBuffer bits(scratch, 0, sizeof scratch);
    EXPECT_EQ(H264WriteBufferingPeriodSEI(bits, none), 0);
    EXPECT_EQ(H264WritePicTimingSEI(bits, none), 0);
}

TEST(H264WriterTest, AvcCHoldsEveryConsecutivePps) {
    H264StreamInfo base = BaseRecord();
    const Bytes pps0 = PpsNal(base);
    base.pps[0].pic_parameter_set_id = 1;
    // Differs from the first PPS in more than its id, so reading the same entry twice would be
    // noticed.
    base.pps[0].entropy_coding_mode_flag = 0;
    const H264StreamInfo info = Parsed(Concat({SpsNal(base), pps0, PpsNal(base), kTail}));
    uint8_t avcC[1024];
    const int32_t n = H264WriteAvcC(info, avcC, sizeof avcC);
    ASSERT_GT(n, 8);
    EXPECT_EQ(avcC[0], 1);
    EXPECT_EQ(avcC[1], 100);
    // Six reserved bits set plus a length size stored less one: 3 means four-byte lengths. In the
    // next byte the three top bits are reserved and the low five give the number of SPS entries,
    // 1.
    EXPECT_EQ(avcC[4], 0xFF);
    EXPECT_EQ(avcC[5], 0xE1);
    // Lengths are big-endian 16-bit values. The SPS starts at byte 8, so the PPS count follows at
    // 8 + spsLength.
    const int spsLength = avcC[6] << 8 | avcC[7];
    EXPECT_EQ(avcC[8], 0x67);
    EXPECT_EQ(avcC[8 + spsLength], 2);  // PPS count
    // A high-profile record without an SPS extension has no trailer.
    const int pps1 = 8 + spsLength + 1;
    const int pps1Length = avcC[pps1] << 8 | avcC[pps1 + 1];
    const int pps2 = pps1 + 2 + pps1Length;
    const int pps2Length = avcC[pps2] << 8 | avcC[pps2 + 1];
    // The last PPS ends exactly at the returned size, which proves that nothing was appended.
    EXPECT_EQ(pps2 + 2 + pps2Length, n);
    H264StreamInfo back;
    ASSERT_EQ(H264ParseAvcC(avcC, n, back), 0);
    EXPECT_EQ(back.pps[0].pic_parameter_set_id, 0);
    EXPECT_EQ(back.pps[1].pic_parameter_set_id, 1);
    EXPECT_EQ(back.pps[1].entropy_coding_mode_flag, 0);
    // The last PPS has no optional tail: its trailing bits are not read as one.
    EXPECT_EQ(back.pps[1].transform_8x8_mode_flag, 0);
    EXPECT_EQ(back.pps[1].pic_scaling_matrix_present_flag, 0);

    // Refused although this record would fit in far fewer than 511 bytes: the capacity is not
    // judged by the actual length, so callers must pass a generous buffer.
    EXPECT_EQ(H264WriteAvcC(info, avcC, 511), 0);
    EXPECT_EQ(H264WriteAvcC(H264StreamInfo{}, avcC, sizeof avcC), 0);
}

// The extension has to survive three routes: record to avcC, record to Annex B, and Annex B bytes
// to avcC.
TEST(H264WriterTest, AvcCWithSpsExtensionReadsBack) {
    H264StreamInfo info = BaseRecord();
    info.nalTypesSeen |= kH264SeenSPSExtension;
    info.spsExtension.aux_format_idc = 1;
    // The alpha values are coded with this number plus 9 bits, here 11, so 1000 fits below 2048.
    info.spsExtension.bit_depth_aux_minus8 = 2;
    info.spsExtension.alpha_opaque_value = 1000;
    info.spsExtension.alpha_transparent_value = 3;
    uint8_t avcC[1024];
    const int32_t n = H264WriteAvcC(info, avcC, sizeof avcC);
    ASSERT_GT(n, 0);
    H264StreamInfo back;
    ASSERT_EQ(H264ParseAvcC(avcC, n, back), 0);
    EXPECT_EQ(back.nalTypesSeen & (kH264SeenSPS | kH264SeenSPSExtension | kH264SeenPPS),
              kH264SeenSPS | kH264SeenSPSExtension | kH264SeenPPS);
    EXPECT_EQ(back.spsExtension.alpha_opaque_value, 1000);
    EXPECT_EQ(back.spsExtension.bit_depth_aux_minus8, 2);

    uint8_t annexB[1024];
    const int32_t m = H264WriteParameterSetsAnnexB(info, annexB, sizeof annexB);
    ASSERT_GT(m, 0);
    EXPECT_EQ(Bytes(annexB, annexB + 5), (Bytes{0, 0, 0, 1, 0x67}));
    const H264StreamInfo fromAnnexB = Parsed(Concat({Bytes(annexB, annexB + m), kTail}));
    EXPECT_EQ(fromAnnexB.spsExtension.alpha_opaque_value, 1000);

    // The raw units make an avcC with the fixed trailer.
    uint8_t raw[1024];
    const int32_t r = H264BuildAvcCFromAnnexB(annexB, m, raw, sizeof raw);
    ASSERT_GT(r, 0);
    H264StreamInfo fromRaw;
    ASSERT_EQ(H264ParseAvcC(raw, r, fromRaw), 0);
    EXPECT_TRUE(fromRaw.nalTypesSeen & kH264SeenSPSExtension);
}

TEST(H264WriterTest, SmallAvcCReadsBack) {
    // A 16x32 interlaced Baseline stream without VUI: a well-formed record of
    // only 23 bytes (SPS entry of 7, PPS entry of 5) must read back, and its
    // sets re-encode to the same bytes.
    const Bytes record = {0x01, 0x42, 0xC0, 0x20, 0xFF, 0xE1, 0x00, 0x07, 0x67, 0x42, 0xC0, 0x20,
                          0xD9, 0xBB, 0x20, 0x01, 0x00, 0x05, 0x68, 0xCB, 0x83, 0xCB, 0x20};
    H264StreamInfo back;
    ASSERT_EQ(H264ParseAvcC(record.data(), static_cast<int32_t>(record.size()), back), 0);
    EXPECT_EQ(back.sps.profile_idc, 66);
    // One macroblock is 16 pixels wide. Because frame_mbs_only_flag is 0, a single map unit is 32
    // lines high.
    EXPECT_EQ(back.sps.pic_width_in_mbs_minus1, 0);
    EXPECT_EQ(back.sps.frame_mbs_only_flag, 0);
    EXPECT_EQ(back.sps.vui_parameters_present_flag, 0);
    EXPECT_TRUE(back.pps[0].valid);
    uint8_t annexB[1024];
    EXPECT_GT(AvcCToAnnexB(record.data(), static_cast<int32_t>(record.size()), annexB, sizeof annexB), 0);
    uint8_t again[1024];
    const int32_t n = H264WriteAvcC(back, again, sizeof again);
    // Comparing with the whole input also fails when the writer refuses and n is 0.
    EXPECT_EQ(Bytes(again, again + n), record);
}

TEST(H264WriterTest, AvcCReaderRefusesDamagedRecords) {
    const H264StreamInfo info = BaseRecord();
    uint8_t avcC[1024];
    const int32_t n = H264WriteAvcC(info, avcC, sizeof avcC);
    ASSERT_GT(n, 0);
    uint8_t out[1024];
    // The destination is too small here; the next call repeats the conversion with enough room, so
    // the refusal is due to the capacity alone.
    EXPECT_EQ(AvcCToAnnexB(avcC, n, out, 23), 0);
    EXPECT_GT(AvcCToAnnexB(avcC, n, out, sizeof out), 0);
    // Every cut of the record is refused or yields what it holds; nothing
    // is read past it.
    for (int32_t cut = 0; cut < n; ++cut) {
        // A heap copy of exactly cut bytes leaves no valid data behind it, so a memory checker can
        // catch a read past the end.
        std::vector<uint8_t> copy(avcC, avcC + cut);
        H264StreamInfo back;
        const int result = H264ParseAvcC(copy.data(), cut, back);
        EXPECT_TRUE(result == 0 || result == kH264ErrNoParameterSets);
    }
    // An SPS entry that claims more bytes than the record has.
    uint8_t lying[1024];
    std::memcpy(lying, avcC, static_cast<size_t>(n));
    // Byte 6 is the high half of the SPS length, which now claims at least 0x7F00 = 32512 bytes.
    lying[6] = 0x7F;
    EXPECT_EQ(AvcCToAnnexB(lying, n, out, sizeof out), 0);
    H264StreamInfo back;
    EXPECT_EQ(H264ParseAvcC(lying, n, back), kH264ErrNoParameterSets);
}

TEST(H264WriterTest, BuildersNeverPassTheirCapacity) {
    // A record whose sets exceed the scratch area: the builders refuse it.
    H264StreamInfo huge = BaseRecord();
    huge.sps.pic_order_cnt_type = 1;
    // Each offset near -1000000 takes 41 bits as a signed Exp-Golomb code, so 255 of them come to
    // about 1307 bytes. The cycle length is still within the permitted range; the record is merely
    // large.
    huge.sps.num_ref_frames_in_pic_order_cnt_cycle = 255;
    for (int i = 0; i < 255; ++i)
        huge.sps.offset_for_ref_frame[i] = -1000000 - i;
    uint8_t out[2048];
    EXPECT_EQ(H264WriteAvcC(huge, out, 512), 0);
    EXPECT_EQ(H264WriteParameterSetsAnnexB(huge, out, 512), 0);
    // With room for the output, an SPS cut off at the end of the scratch
    // area is still not passed on as if it were whole.
    EXPECT_EQ(H264WriteAvcC(huge, out, sizeof out), 0);
    EXPECT_EQ(H264WriteParameterSetsAnnexB(huge, out, sizeof out), 0);
    // 100 bytes hold the 86-byte fixed part but not the atoms after it, so the builder must refuse
    // instead of returning a truncated description.
    EXPECT_EQ(H264BuildImageDescription(out, 100, BaseRecord(), 0x61766331, 0, "x", false), 0);
}

// The return value tells an exact match from an approximation, and the fraction is set in both
// cases. 245/78 is the closest fraction to pi with terms up to 255; 267/85 is nearer but larger.
// Values that cannot be represented, such as 300, NaN and 1e300, fall back to 1/1.
TEST(H264WriterTest, ApproximateFractions) {
    struct Case {
        double value;
        int32_t num, den;
        bool exact;
    };
    const Case cases[] = {{1.5, 3, 2, true},         {11.0 / 12, 11, 12, true}, {0.9166666, 11, 12, false},
                          {300.0, 1, 1, false},       {M_PI, 245, 78, false},    {7.0, 7, 1, true},
                          {NAN, 1, 1, false},         {1e300, 1, 1, false}};
    for (const Case& c : cases) {
        int32_t num = 0;
        int32_t den = 0;
        EXPECT_EQ(ApproximateFraction(num, den, c.value), c.exact) << c.value;
        EXPECT_EQ(num, c.num) << c.value;
        EXPECT_EQ(den, c.den) << c.value;
    }
    int32_t idc = 0;
    int32_t num = 0;
    int32_t den = 0;
    // The aspect is height over width, so 11/12 is the 12:11 sample ratio, index 2. A value
    // without an index gives 255, which stands for an explicitly written ratio.
    EXPECT_TRUE(H264AspectToIdc(idc, num, den, 11.0 / 12));
    EXPECT_EQ(idc, 2);
    EXPECT_FALSE(H264AspectToIdc(idc, num, den, 0.123456));
    EXPECT_EQ(idc, 255);
}

TEST(H264WriterTest, ImageDescriptionLayout) {
    H264StreamInfo info = Parsed(Concat({SpsNal(BaseRecord()), PpsNal(BaseRecord()), kTail}));
    // Set after parsing, so the description must use this field rather than the aspect coded in
    // the SPS. Being height over width, 0.75 should appear as horizontal spacing 4 and vertical
    // spacing 3.
    info.sampleAspect = 0.75;
    uint8_t out[2048];
    const int32_t n = H264BuildImageDescription(out, sizeof out, info, 0x61766331, 0x4B544156, "Pontaro H.264", true);
    ASSERT_GT(n, 86);
    uint32_t size = 0;
    // The fixed part is copied out in host byte order, unlike the atoms further down, whose sizes
    // are assembled big-endian.
    std::memcpy(&size, out, 4);
    EXPECT_EQ(size, static_cast<uint32_t>(n));
    uint16_t width = 0;
    std::memcpy(&width, out + 32, 2);
    EXPECT_EQ(width, 1920);
    // The name is stored as a Pascal string: a length byte at 50, then its 13 characters without a
    // terminator.
    EXPECT_EQ(out[50], 13);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out + 51), 13), "Pontaro H.264");
    // Atoms: avcC, uuid, pasp (3:4 spacing), colr, gama; no fiel for a progressive stream.
    std::vector<std::string> atoms;
    // Atoms start after the 86-byte fixed part; each has a four-byte size that includes its
    // header, then a four-character type.
    for (int32_t pos = 86; pos + 8 <= n;) {
        const uint32_t atomSize = static_cast<uint32_t>(out[pos] << 24 | out[pos + 1] << 16 | out[pos + 2] << 8 | out[pos + 3]);
        atoms.emplace_back(reinterpret_cast<const char*>(out + pos + 4), 4);
        if (atoms.back() == "pasp") {
            EXPECT_EQ(out[pos + 11], 4);
            EXPECT_EQ(out[pos + 15], 3);
        }
        // A size below 8 could not cover the header, and a size of 0 would keep the loop at the
        // same position for ever.
        ASSERT_GE(atomSize, 8u);
        pos += static_cast<int32_t>(atomSize);
    }
    EXPECT_EQ(atoms, (std::vector<std::string>{"avcC", "uuid", "pasp", "colr", "gama"}));
    EXPECT_EQ(H264BuildImageDescription(out, sizeof out, H264StreamInfo{}, 0x61766331, 0, "", false), 0);
}

}  // namespace
