// Slice setup: the sixteen kernel kinds, the refusals, the slice-level values
// a context takes (addresses, QP, flags, data, CABAC contexts), the slice
// group maps and the filled context.
#include "portable-core/decoderkernels/h264common/H2KernelKind.h"
#include "portable-core/decoderkernels/h264common/H2MbSummary.h"
#include "tests/support/decoderkernels/h264host/CH2HostCabacTables.h"
#include "tests/support/decoderkernels/h264host/CH2HostIntraShuffleTable.h"
#include "tests/support/decoderkernels/h264host/CH2HostSliceGroupMap.h"
#include "tests/support/decoderkernels/h264host/CH2HostSliceSetup.h"
#include "tests/support/decoderkernels/h264host/CH2HostStream.h"
#include "tests/support/decoderkernels/h264host/CH2HostSyntaxWriter.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The slash is added here, so PONTARO_H264_FIXTURES names the directory without one at its end and
// must expand to something a std::string can be built from.
std::string Fixture(const char* name) { return std::string(PONTARO_H264_FIXTURES) + "/" + name; }

// Each row goes through H2SelectKernelKind twice, and the name, CABAC and MBAFF queries on the
// result must agree with the inputs that selected it. The rows cover I, P, spatial B and temporal
// B, each with both entropy coders and with MBAFF on and off: 4 x 2 x 2 = 16.
TEST(H2KernelKinds, OneKindForEachCombination)
{
    const struct {
        bool cabac;
        uint32_t sliceType;
        bool spatial;
        bool mbaff;
        const char* kind;
    } kinds[] = {
        {false, 2, false, false, "CavlcI"},      {false, 0, false, false, "CavlcP"},
        {false, 1, true, false, "CavlcBSpatial"}, {false, 1, false, false, "CavlcBTemporal"},
        {true, 2, false, false, "CabacI"},       {true, 0, false, false, "CabacP"},
        {true, 1, true, false, "CabacBSpatial"}, {true, 1, false, false, "CabacBTemporal"},
        {false, 2, false, true, "CavlcIMbaff"},  {false, 0, false, true, "CavlcPMbaff"},
        {false, 1, true, true, "CavlcBSpatialMbaff"}, {false, 1, false, true, "CavlcBTemporalMbaff"},
        {true, 2, false, true, "CabacIMbaff"},   {true, 0, false, true, "CabacPMbaff"},
        {true, 1, true, true, "CabacBSpatialMbaff"}, {true, 1, false, true, "CabacBTemporalMbaff"},
    };
    // Indexed by the enum value, so the kinds must be numbered from 0 without gaps up to
    // kH2KernelKindCount - 1; a value outside that range would write past the vector.
    std::vector<bool> seen(kH2KernelKindCount);
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.kind);
        for (uint32_t type : {k.sliceType, k.sliceType + 5}) {
            const std::optional<H2KernelKind> kind = H2SelectKernelKind(k.cabac, type, k.spatial, k.mbaff);
            ASSERT_TRUE(kind.has_value());
            EXPECT_EQ(H2KernelKindName(*kind), k.kind);
            EXPECT_EQ(H2KernelKindIsCabac(*kind), k.cabac);
            EXPECT_EQ(H2KernelKindIsMbaff(*kind), k.mbaff);
            seen[size_t(*kind)] = true;
        }
        // The direct flag counts only in B slices.
        if (k.sliceType != 1) {
            EXPECT_EQ(H2SelectKernelKind(k.cabac, k.sliceType, !k.spatial, k.mbaff),
                      H2SelectKernelKind(k.cabac, k.sliceType, k.spatial, k.mbaff));
        }
    }
    // Two rows that selected the same kind would leave another entry false, so this count shows
    // that the rows reach different kinds and that no kind is left out. A new enum value needs a
    // new row.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), kH2KernelKindCount);
    // 3 and 4 are SP and SI, and 8 and 9 are their second forms. 10 and 0xFFFFFFFF are no slice
    // types at all, yet both are 0 modulo 5, so a selector that only reduced the value modulo 5
    // would take them for P.
    for (uint32_t type : {3u, 4u, 8u, 9u, 10u, 0xFFFFFFFFu})
        EXPECT_FALSE(H2SelectKernelKind(false, type, false, false).has_value()) << type;
}

// Runs the same selection from real streams: the flags now come from parsed parameter sets and
// slice headers, through CH2HostSliceSetup::Prepare, instead of being passed by hand.
TEST(H2KernelKinds, FixtureSlicesGetTheirKinds)
{
    const struct {
        const char* fixture;
        uint32_t sliceKind;  // slice_type % 5
        const char* kind;
    } cases[] = {
        {"cavlc-i-qp26.264", 2, "CavlcI"},          {"cabac-i-mbaff.264", 2, "CabacIMbaff"},
        {"cavlc-p-ref1.264", 0, "CavlcP"},          {"cabac-p-weightp.264", 0, "CabacP"},
        {"cavlc-b-spatial.264", 1, "CavlcBSpatial"}, {"cabac-b-temporal.264", 1, "CabacBTemporal"},
        {"cavlc-pb-mbaff.264", 0, "CavlcPMbaff"},   {"cabac-pb-mbaff.264", 1, "CabacBSpatialMbaff"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        const CH2HostStream stream = CH2HostStream::Load(Fixture(c.fixture));
        int found = 0;
        for (const CH2HostStream::Slice& slice : stream.Slices()) {
            // A stream mixes slice types, since even a P or B stream starts with intra slices.
            // Only slices of the wanted type are compared with the row's kind.
            if (slice.header.SliceKind() != c.sliceKind)
                continue;
            H2HostPreparedSlice prepared;
            ASSERT_TRUE(CH2HostSliceSetup::Prepare(slice, {}, prepared).IsOk());
            EXPECT_EQ(H2KernelKindName(prepared.kind), c.kind);
            ++found;
        }
        // Without this check a fixture holding no slice of the wanted type would pass with nothing
        // compared.
        EXPECT_GT(found, 0);
    }
}

// A 176x144 (11 x 9 macroblocks) stream of one parameter-set pair and slices.
struct Stream {
    H2HostSps sps;
    H2HostPps pps;
    // Written in this order after the parameter sets. The constructor puts one IDR slice at index
    // 0, which the tests change in place or copy.
    std::vector<H2HostSliceHeader> slices;
    // Complete NAL units, header byte included, appended after the slices. The last one therefore
    // becomes the unit that LastSliceResult reports on.
    std::vector<std::vector<uint8_t>> extraNals;

    // The defaults describe a stream the setup accepts, so that a test's single change alone
    // decides its outcome.
    Stream()
    {
        // Profile 100 is High, which permits the 8x8 transform and the picture parameter set
        // extension that some tests switch on.
        sps.profile_idc = 100;
        sps.level_idc = 30;
        sps.max_num_ref_frames = 2;
        sps.pic_width_in_mbs_minus1 = 10;
        sps.pic_height_in_map_units_minus1 = 8;
        // H.264 requires this flag whenever frame_mbs_only_flag is false, so tests can turn on
        // field or MBAFF coding without touching it.
        sps.direct_8x8_inference_flag = true;
        pps.deblocking_filter_control_present_flag = true;
        H2HostSliceHeader idr;
        idr.nal_ref_idc = 3;
        idr.nal_unit_type = 5;
        idr.slice_type = 7;
        slices.push_back(idr);
    }

    // The parameter sets come first because a slice header can only be parsed with them. The bytes
    // are built anew at each call, so a later change to a field does not reach a stream that was
    // already parsed.
    std::vector<uint8_t> AnnexB() const
    {
        std::vector<uint8_t> out;
        CH2HostSyntaxWriter::AppendAnnexB(out, CH2HostSyntaxWriter::SpsNal(sps));
        CH2HostSyntaxWriter::AppendAnnexB(out, CH2HostSyntaxWriter::PpsNal(pps, sps));
        for (const H2HostSliceHeader& h : slices)
            CH2HostSyntaxWriter::AppendAnnexB(out, CH2HostSyntaxWriter::SliceHeaderNal(h, sps, pps));
        for (const std::vector<uint8_t>& nal : extraNals)
            CH2HostSyntaxWriter::AppendAnnexB(out, nal);
        return out;
    }
};

// The status of the stream's last slice unit after parsing and setup.
H2HostResult LastSliceResult(const Stream& s, H2HostPreparedSlice* prepared = nullptr)
{
    // The parsed stream dies when this function returns, while callers go on reading *prepared. A
    // prepared slice must therefore hold its own data and address map and not point into the
    // stream.
    const CH2HostStream stream = CH2HostStream::Parse(s.AnnexB());
    // Only the last unit counts; failures of earlier units go unnoticed here.
    const CH2HostStream::Unit& unit = stream.Units().back();
    // A unit that failed in parsing, or that holds no slice, never gets to Prepare; its own status
    // and reason are the answer.
    if (!unit.result.IsOk() || unit.sliceIndex < 0)
        return unit.result;
    H2HostPreparedSlice local;
    return CH2HostSliceSetup::Prepare(stream.Slices()[size_t(unit.sliceIndex)], {}, prepared ? *prepared : local);
}

// Each row makes one change to the default stream and expects both the status and the exact reason
// text. Unsupported stands for valid streams the kernels do not cover, Damaged for values that
// cannot be right. The rows with Ok sit just inside the limits that the Damaged rows cross.
TEST(H2HostRefusals, SlicesOutsideTheKernelsGetNoKernel)
{
    using Change = std::function<void(Stream&)>;
    const struct {
        const char* name;
        Change change;
        H2HostStatus status;
        const char* reason;
    } cases[] = {
        {"4:2:2", [](Stream& s) { s.sps.profile_idc = 122; s.sps.chroma_format_idc = 2; },
         H2HostStatus::Unsupported, "chroma format other than 4:2:0"},
        {"monochrome", [](Stream& s) { s.sps.chroma_format_idc = 0; }, H2HostStatus::Unsupported,
         "chroma format other than 4:2:0"},
        {"10-bit luma", [](Stream& s) { s.sps.profile_idc = 110; s.sps.bit_depth_luma_minus8 = 2; },
         H2HostStatus::Unsupported, "bit depth above 8"},
        {"9-bit chroma", [](Stream& s) { s.sps.profile_idc = 110; s.sps.bit_depth_chroma_minus8 = 1; },
         H2HostStatus::Unsupported, "bit depth above 8"},
        {"transform bypass", [](Stream& s) { s.sps.profile_idc = 244; s.sps.qpprime_y_zero_transform_bypass_flag = true; },
         H2HostStatus::Unsupported, "transform bypass"},
        {"constrained intra", [](Stream& s) { s.pps.constrained_intra_pred_flag = true; }, H2HostStatus::Unsupported,
         "constrained intra prediction"},
        {"SP slice", [](Stream& s) { s.sps.profile_idc = 88; s.slices.push_back(s.slices[0]); s.slices[1].nal_unit_type = 1;
             s.slices[1].slice_type = 3; s.slices[1].frame_num = 1; },
         H2HostStatus::Unsupported, "SP or SI slice"},
        {"SI slice", [](Stream& s) { s.sps.profile_idc = 88; s.slices[0].slice_type = 9; }, H2HostStatus::Unsupported,
         "SP or SI slice"},
        {"data partition", [](Stream& s) { s.extraNals.push_back({0x42, 0x80}); }, H2HostStatus::Unsupported,
         "data partitioning"},
        {"first_mb_in_slice 99 of 99", [](Stream& s) { s.slices[0].first_mb_in_slice = 99; }, H2HostStatus::Damaged,
         "first_mb_in_slice beyond the picture"},
        {"MBAFF pair 99 of 99",
         [](Stream& s) { s.sps.frame_mbs_only_flag = false; s.sps.mb_adaptive_frame_field_flag = true;
             // In an MBAFF frame first_mb_in_slice counts macroblock pairs. With
             // frame_mbs_only_flag false the 9 map unit rows are 18 macroblock rows, giving 198
             // macroblocks or 99 pairs. Pair 99 would start at macroblock 198, the first one
             // outside.
             s.slices[0].first_mb_in_slice = 99; },
         H2HostStatus::Damaged, "first_mb_in_slice beyond the picture"},
        {"field macroblock 99 of 99",
         [](Stream& s) { s.sps.frame_mbs_only_flag = false; s.slices[0].field_pic_flag = true;
             // A field has half the frame's rows, 11 x 9 = 99 macroblocks, and its addresses are
             // not doubled, so 99 is again the first one outside.
             s.slices[0].first_mb_in_slice = 99; },
         H2HostStatus::Damaged, "first_mb_in_slice beyond the picture"},
        {"last macroblock", [](Stream& s) { s.slices[0].first_mb_in_slice = 98; }, H2HostStatus::Ok, ""},
        {"last MBAFF pair",
         [](Stream& s) { s.sps.frame_mbs_only_flag = false; s.sps.mb_adaptive_frame_field_flag = true;
             // Pair 98 starts at macroblock 196 and ends at 197, the last of 198.
             s.slices[0].first_mb_in_slice = 98; },
         H2HostStatus::Ok, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh stream for each row keeps one row's change from leaking into the next.
        Stream s;
        c.change(s);
        const H2HostResult result = LastSliceResult(s);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.reason, c.reason);
    }
    // Every refusal of the list appears above, in the order it is checked.
    const auto refusals = CH2HostSliceSetup::Refusals();
    // Pins the length of the list: a new refusal must change this number and needs its own row in
    // the table.
    EXPECT_EQ(refusals.size(), 6u);
    EXPECT_EQ(std::string(refusals.back().reason), "first_mb_in_slice beyond the picture");

    // x264's --constrained-intra stream: no slice is prepared.
    const CH2HostStream constrained = CH2HostStream::Load(Fixture("cavlc-p-constrained-intra.264"));
    // Guards the loop below, which would check nothing if the stream had no slices.
    ASSERT_FALSE(constrained.Slices().empty());
    for (const CH2HostStream::Slice& slice : constrained.Slices()) {
        H2HostPreparedSlice prepared;
        EXPECT_EQ(CH2HostSliceSetup::Prepare(slice, {}, prepared).status, H2HostStatus::Unsupported);
    }
}

// Follows one slice from header fields to prepared values, then varies the caller's options and
// the profile on the same stream description.
TEST(H2HostSliceSetup, SliceValuesFollowTheHeader)
{
    Stream s;
    s.pps.pic_init_qp_minus26 = -3;
    s.pps.transform_8x8_mode_flag = true;
    // transform_8x8_mode_flag and the second chroma offset are carried in the extension of the
    // picture parameter set. Without the extension the decoder takes the second offset to be equal
    // to the first, and the 4 below would be lost.
    s.pps.has_extension = true;
    s.pps.chroma_qp_index_offset = -2;
    s.pps.second_chroma_qp_index_offset = 4;
    s.slices[0].first_mb_in_slice = 20;
    s.slices[0].slice_qp_delta = 5;
    H2HostPreparedSlice p;
    ASSERT_TRUE(LastSliceResult(s, &p).IsOk());
    EXPECT_EQ(p.kind, H2KernelKind::CavlcI);
    EXPECT_EQ(p.mbAddr, 20);
    EXPECT_EQ(p.endMbAddr, 99);
    EXPECT_EQ(p.picSizeInMbs, 99);
    EXPECT_EQ(p.picHeightInMbs, 9);
    // 26 + pic_init_qp_minus26 + slice_qp_delta = 26 - 3 + 5 = 28.
    EXPECT_EQ(p.qpY, 28);
    EXPECT_EQ(p.chromaQpIndexOffset, -2);
    EXPECT_EQ(p.secondChromaQpIndexOffset, 4);
    EXPECT_EQ(p.flags, kH2FlagInterModeDc | kH2FlagDirect8x8Inference | kH2FlagTransform8x8 | kH2FlagLongLevelPrefix);
    for (int32_t addr = 0; addr < 99; ++addr)
        EXPECT_EQ(p.nextMbAddr[size_t(addr)], addr + 1);
    // The data: the RBSP after the header byte and 8 zero bytes; an empty
    // slice's data is its stop bit.
    EXPECT_EQ(p.bitLimit % 8, 0);
    // bitLimit ends before the 8 zero bytes, which are padding and no part of the slice's bits.
    EXPECT_EQ(size_t(p.bitLimit / 8 + 8), p.data.size());
    // The shift binds tighter than the mask: the bits before bitPos are pushed out and dropped,
    // and 0x80 means a 1 at bitPos followed by zeros. With bitPos % 8 = 3, for example, the byte
    // 0x10 gives 0x80.
    EXPECT_EQ(p.data[size_t(p.bitPos / 8)] << (p.bitPos % 8) & 0xFF, 0x80);
    EXPECT_EQ(p.bitLimit - p.bitPos, 8 - p.bitPos % 8);
    EXPECT_TRUE(std::all_of(p.data.end() - 8, p.data.end(), [](uint8_t b) { return b == 0; }));

    // The end address is clamped to the picture.
    const CH2HostStream stream = CH2HostStream::Parse(s.AnnexB());
    // 500 is cut to the 99 macroblocks and -3 is raised to 0. An end of 0 lies before the slice's
    // first macroblock 20, and Prepare still succeeds.
    for (const auto& [requested, clamped] : {std::pair{50, 50}, {500, 99}, {-3, 0}, {99, 99}}) {
        CH2HostSliceSetup::Options options;
        options.endMbAddr = requested;
        ASSERT_TRUE(CH2HostSliceSetup::Prepare(stream.Slices()[0], options, p).IsOk());
        EXPECT_EQ(p.endMbAddr, clamped) << requested;
    }
    // Baseline and Main keep level_prefix at 15; the byte-shuffle flag is the caller's.
    s.sps.profile_idc = 77;
    // The extension goes together with the 8x8 transform flag it carries, as Main profile has
    // neither.
    s.pps.has_extension = false;
    s.pps.transform_8x8_mode_flag = false;
    s.sps.direct_8x8_inference_flag = false;
    // The stream above was parsed before these changes, so the description has to be written out
    // and parsed again.
    const CH2HostStream main = CH2HostStream::Parse(s.AnnexB());
    CH2HostSliceSetup::Options shuffles;
    shuffles.byteShuffles = true;
    shuffles.sliceTag = 0x1B;
    ASSERT_TRUE(CH2HostSliceSetup::Prepare(main.Slices()[0], shuffles, p).IsOk());
    EXPECT_EQ(p.flags, kH2FlagInterModeDc | kH2FlagByteShuffles);
    EXPECT_EQ(p.sliceTag, 0x1Bu);
}

// Prepares the same slice first as part of an MBAFF frame and then as a bottom field.
// first_mb_in_slice stays 7 throughout, but means macroblock 14 in the first case and 7 in the
// second.
TEST(H2HostSliceSetup, MbaffAndFieldSlices)
{
    Stream s;
    s.sps.frame_mbs_only_flag = false;
    s.sps.mb_adaptive_frame_field_flag = true;
    s.slices[0].first_mb_in_slice = 7;
    H2HostPreparedSlice p;
    ASSERT_TRUE(LastSliceResult(s, &p).IsOk());
    EXPECT_TRUE(p.mbaff);
    EXPECT_EQ(p.kind, H2KernelKind::CavlcIMbaff);
    EXPECT_EQ(p.mbAddr, 14);
    EXPECT_EQ(p.picSizeInMbs, 198);
    EXPECT_EQ(p.picHeightInMbs, 18);
    // The two macroblocks of a pair have consecutive addresses, so the second one of pair 7
    // follows at 15.
    EXPECT_EQ(p.nextMbAddr[14], 15);
    EXPECT_EQ(p.view, 0);

    // The sequence's MBAFF flag stays set; field_pic_flag overrides it, because only frame
    // pictures can mix frame and field pairs. The kind therefore loses its Mbaff form.
    s.slices[0].field_pic_flag = true;
    s.slices[0].bottom_field_flag = true;
    s.pps.entropy_coding_mode_flag = true;
    ASSERT_TRUE(LastSliceResult(s, &p).IsOk());
    EXPECT_FALSE(p.mbaff);
    EXPECT_EQ(p.kind, H2KernelKind::CabacI);
    EXPECT_EQ(p.view, 2);
    EXPECT_EQ(p.mbAddr, 7);
    EXPECT_EQ(p.picHeightInMbs, 9);
    EXPECT_EQ(p.picSizeInMbs, 99);
    EXPECT_NE(p.flags & kH2FlagFieldPicture, 0u);
    EXPECT_NE(p.flags & kH2FlagBottomField, 0u);
    // CABAC: the contexts of the I column at SliceQPY, the data at the alignment bits.
    uint8_t expected[kH2CabacContextCount];
    // SliceQPY is 26 because the initial QP offset and the slice delta are both left at 0 here.
    CH2HostCabacTables::InitContexts(true, 0, 26, expected);
    EXPECT_TRUE(std::equal(expected, expected + kH2CabacContextCount, p.cabacContexts));
}

// SliceData takes the NAL unit and the bit offset in it where the header ended, and returns a
// padded copy without the NAL header byte, with start and limit counted in that copy.
TEST(H2HostSliceSetup, SliceDataNeedsAStopBitAfterTheHeader)
{
    std::vector<uint8_t> data;
    int32_t pos = 0;
    int32_t limit = 0;
    const uint8_t nal[] = {0x65, 0x88, 0x84, 0x00, 0x00};
    EXPECT_TRUE(CH2HostSliceSetup::SliceData(nal, 12, data, pos, limit).IsOk());
    // Bit 12 of the unit is bit 12 - 8 = 4 once the header byte is gone. The two trailing zero
    // bytes are dropped as well, which leaves 0x88 0x84 and a limit of 16 bits, followed by 8 zero
    // bytes of padding.
    EXPECT_EQ(pos, 4);
    EXPECT_EQ(limit, 16);
    EXPECT_EQ(data, (std::vector<uint8_t>{0x88, 0x84, 0, 0, 0, 0, 0, 0, 0, 0}));
    // The stop bit (bit 21 of the unit) must not precede the data.
    EXPECT_TRUE(CH2HostSliceSetup::SliceData(nal, 21, data, pos, limit).IsOk());
    // 0x84 is 1000 0100 and starts at bit 16, so its last 1 is bit 21. A start at 21 leaves an
    // empty slice, whereas 22 is already past the stop bit.
    EXPECT_EQ(CH2HostSliceSetup::SliceData(nal, 22, data, pos, limit).status, H2HostStatus::Damaged);
    const uint8_t zeros[] = {0x65, 0x00, 0x00};
    // A payload of zeros has no stop bit, so there is no end to find; the unit below, a lone
    // header byte, has no payload at all.
    EXPECT_EQ(CH2HostSliceSetup::SliceData(zeros, 8, data, pos, limit).status, H2HostStatus::Damaged);
    const uint8_t header[] = {0x65};
    EXPECT_EQ(CH2HostSliceSetup::SliceData(header, 8, data, pos, limit).status, H2HostStatus::Damaged);
}

// Turns a drawn map into a vector with one entry for each digit. Anything else is skipped, so the
// spaces only mark rows and group numbers must stay below 10.
std::vector<int> Map(const char* rows)
{
    std::vector<int> map;
    for (const char* c = rows; *c; ++c)
        if (*c >= '0' && *c <= '9')
            map.push_back(*c - '0');
    return map;
}

// Draws the expected map for each slice group type, one digit per map unit in raster order. The
// cycle matters only to types 3 to 5, where it sets how many units group 0 holds.
TEST(H2HostSliceGroups, MapTypesOnHandMadeMaps)
{
    // 4 x 3 map units.
    H2HostSps sps;
    sps.pic_width_in_mbs_minus1 = 3;
    sps.pic_height_in_map_units_minus1 = 2;
    const auto pps = [](uint32_t groups, uint32_t type) {
        H2HostPps p;
        p.num_slice_groups_minus1 = groups - 1;
        p.slice_group_map_type = type;
        return p;
    };
    H2HostPps interleaved = pps(2, 0);
    // Runs are stored minus 1: 2 units of group 0, then 3 of group 1, repeated over row ends until
    // the 12 units are used up.
    interleaved.run_length_minus1 = {1, 2};
    H2HostPps foreground = pps(3, 2);
    // The corners are unit addresses. Group 0 spans units 5 to 6, group 1 the rectangle from 0 to
    // 9 (columns 0 and 1, all rows), and group 2 is the rest. Unit 5 lies in both rectangles and
    // goes to the lower group.
    foreground.top_left = {5, 0};
    foreground.bottom_right = {6, 9};
    // The box grows in a spiral from the middle. With a cycle of 5 group 0 takes units 6, 5, 1, 2
    // and 3; the other direction starts at unit 5 and goes on to 9 and 10.
    H2HostPps boxOut = pps(2, 3);
    H2HostPps boxOutOther = pps(2, 3);
    boxOutOther.slice_group_change_direction_flag = true;
    // Group 0 takes the first 5 units in raster order. With the direction flag set it takes the
    // last 5, and the first 12 - 5 = 7 go to group 1.
    H2HostPps raster = pps(2, 4);
    H2HostPps rasterOther = pps(2, 4);
    rasterOther.slice_group_change_direction_flag = true;
    // Counts down the columns instead of along the rows: 5 units fill column 0 and the top two of
    // column 1.
    H2HostPps wipe = pps(2, 5);
    H2HostPps explicitMap = pps(3, 6);
    explicitMap.slice_group_id = {2, 2, 1, 0, 0, 1, 2, 2, 1, 1, 0, 0};
    const struct {
        const char* name;
        H2HostPps pps;
        uint32_t cycle;
        const char* map;
    } cases[] = {
        {"one group", pps(1, 0), 0, "0000 0000 0000"},
        {"interleaved", interleaved, 0, "0011 1001 1100"},
        {"dispersed", pps(2, 1), 0, "0101 1010 0101"},
        {"foreground", foreground, 0, "1122 1002 1122"},
        {"box-out clockwise", boxOut, 5, "1000 1001 1111"},
        {"box-out counter-clockwise", boxOutOther, 3, "1111 1011 1001"},
        {"raster", raster, 5, "0000 0111 1111"},
        {"raster reversed", rasterOther, 5, "1111 1110 0000"},
        {"wipe", wipe, 5, "0011 0011 0111"},
        {"explicit", explicitMap, 0, "2210 0122 1100"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CH2HostSliceGroupMap::MapUnits(sps, c.pps, c.cycle), Map(c.map)) << c.name;
}

// Checks the links between macroblocks of one group, then the step from map units to macroblocks,
// and last both together through Prepare.
TEST(H2HostSliceGroups, NextAddressesFollowEachGroupUpToThePictureSize)
{
    const std::vector<int> checkerboard = Map("0101 1010 0101");
    const std::vector<int32_t> next = CH2HostSliceGroupMap::NextAddresses(checkerboard);
    // Each entry is the next higher address in the same group: from 2 the walk skips 3 and 4,
    // which are group 1, to 5. The last member of each group points to 12, the map's size, which
    // marks the end.
    EXPECT_EQ(next, (std::vector<int32_t>{2, 3, 5, 4, 6, 7, 9, 8, 10, 11, 12, 12}));
    // Frames of field pairs: an MBAFF frame maps pairs, a field map units, a
    // frame without MBAFF two rows of macroblocks to one unit row.
    H2HostSps sps;
    sps.pic_width_in_mbs_minus1 = 1;
    sps.pic_height_in_map_units_minus1 = 1;
    sps.frame_mbs_only_flag = false;
    const std::vector<int> units = Map("01 10");
    // Pair order puts addresses 2n and 2n + 1 in unit n, so each digit is doubled in place. In the
    // frame without MBAFF the rows are doubled instead: address 2, in row 1, still belongs to unit
    // 0.
    EXPECT_EQ(CH2HostSliceGroupMap::Macroblocks(sps, units, false, true), Map("0011 1100"));
    EXPECT_EQ(CH2HostSliceGroupMap::Macroblocks(sps, units, true, false), Map("01 10"));
    EXPECT_EQ(CH2HostSliceGroupMap::Macroblocks(sps, units, false, false), Map("01 01 10 10"));
    // Through the setup: a dispersed map of 11 x 9.
    Stream s;
    s.pps.num_slice_groups_minus1 = 1;
    s.pps.slice_group_map_type = 1;
    s.slices[0].first_mb_in_slice = 1;
    H2HostPreparedSlice p;
    ASSERT_TRUE(LastSliceResult(s, &p).IsOk());
    EXPECT_EQ(p.nextMbAddr[1], 3);
    EXPECT_EQ(p.nextMbAddr[9], 11);  // row 1 starts with group 1
    EXPECT_EQ(p.nextMbAddr[98], 99);
    // Links that strictly rise cannot loop, so a walk along them ends. The check covers both
    // groups, although the slice itself starts in group 1.
    for (int32_t addr = 0; addr < 99; ++addr)
        EXPECT_GT(p.nextMbAddr[size_t(addr)], addr);
}

TEST(H2HostSliceSetup, ContextCarriesTheSliceAndThePicture)
{
    const CH2HostStream stream = CH2HostStream::Load(Fixture("cabac-i-slices3.264"));
    // The second slice is taken so that its first macroblock is not 0 and a start address that was
    // never filled in would show.
    const CH2HostStream::Slice& slice = stream.Slices()[1];
    H2HostPreparedSlice p;
    CH2HostSliceSetup::Options options;
    options.sliceTag = 5;
    ASSERT_TRUE(CH2HostSliceSetup::Prepare(slice, options, p).IsOk());
    // The context keeps plain pointers to these tables, the picture, the arrays and the reader, so
    // all of them must outlive it.
    const CH2HostDecodeTables decode;
    auto sliceTables = std::make_unique<H2SliceTables>();
    CH2HostSliceSetup::FillSliceTables(p, *sliceTables);
    H2IntraShuffleTable shuffles;
    CH2HostIntraShuffleTable::Fill(shuffles);
    CH2HostPicture picture(slice.sps.PicWidthInMbs(), slice.sps.FrameHeightInMbs());
    CH2HostNeighbourArrays arrays(picture.WidthInMbs(), picture.MbStride());
    H2BitReader reader;
    auto context = std::make_unique<H2SliceContext>();
    CH2HostSliceSetup::FillContext(p, decode, *sliceTables, shuffles, picture, arrays, reader, *context);

    const H2SliceContext& c = *context;
    EXPECT_EQ(c.mMbAddr, int32_t(slice.header.first_mb_in_slice));
    EXPECT_GT(c.mMbAddr, 0);
    EXPECT_EQ(c.mEndMbAddr, 99);
    EXPECT_EQ(c.mPrevColumn, 12);  // above every column: the slice starts a row
    // Worked out from the header again instead of being read from the prepared slice, so an error
    // in either step shows.
    EXPECT_EQ(c.mQpY, 26 + slice.pps.pic_init_qp_minus26 + slice.header.slice_qp_delta);
    EXPECT_EQ(c.mSliceTag, 5u);
    EXPECT_EQ(c.mQpDeltaHistory, 2);
    // Nothing to the left of a slice's first macroblock belongs to the slice, so its neighbours
    // start out as unavailable.
    EXPECT_EQ(c.mLeftSummary[0], kH2SummaryUnavailable);
    EXPECT_EQ(c.mTopLeftSummary[1], kH2SummaryUnavailable);
    EXPECT_EQ(c.mMbStride, picture.MbStride());
    EXPECT_EQ(c.mPicWidthInMbs, 11);
    EXPECT_EQ(c.mPicHeightInMbs, 9);
    EXPECT_EQ(c.mBitReader, &reader);
    // The reader points into p's own buffer. Preparing p again, or destroying it, would leave the
    // reader with a stale pointer.
    EXPECT_EQ(reader.mData, p.data.data());
    EXPECT_EQ(reader.mBitPos, p.bitPos);
    EXPECT_EQ(reader.mBitLimit, p.bitLimit);
    EXPECT_EQ(c.mDecodeTables, &decode.Tables());
    EXPECT_EQ(c.mSliceTables, sliceTables.get());
    EXPECT_EQ(c.mIntraShuffles, &shuffles);
    EXPECT_EQ(c.mPicture, &picture.Record(0));
    EXPECT_EQ(c.mNextMbAddr, p.nextMbAddr.data());
    EXPECT_EQ(c.mScratch, arrays.Scratch());
    EXPECT_EQ(c.mTopSummaries, arrays.TopSummaries());
    EXPECT_EQ(c.mTopCoeffCounts[0], 0x44);  // CABAC marks
    EXPECT_EQ(c.mMbWork, arrays.MbWork());
    EXPECT_EQ(c.mCabacStateRows[0].mRangeLps[0], 128);
    // Compares the context values element by element, whereas the checks on the tables above
    // compare addresses.
    EXPECT_TRUE(std::equal(p.cabacContexts, p.cabacContexts + kH2CabacContextCount, c.mCabacContexts));
    EXPECT_EQ(c.mLumaInterp[1], nullptr);
    // The level scales of the slice's (flat) lists.
    EXPECT_EQ(sliceTables->mLevelScale4x4.mScale[0][0][0][0], 160);
}

}  // namespace
