// The host's parsing: NAL units and escapes, and every parameter set and slice
// header of every fixture against ffmpeg's trace_headers, element by element.
#include "tests/support/CTestMediaTools.h"
#include "tests/support/decoderkernels/CFrameMd5File.h"
#include "tests/support/decoderkernels/CKernelBitWriter.h"
#include "tests/support/decoderkernels/CKernelGuardedBuffer.h"
#include "tests/support/decoderkernels/h264host/CH2HostNalSplitter.h"
#include "tests/support/decoderkernels/h264host/CH2HostStream.h"
#include "tests/support/decoderkernels/h264host/CH2HostSyntaxWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// A directory iterator gives its entries in no fixed order; sorting keeps the order of the tests,
// and the stream named by a failure, the same on each machine.
std::vector<std::string> FixtureStreams()
{
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::directory_iterator(PONTARO_H264_FIXTURES))
        if (entry.path().extension() == ".264")
            paths.push_back(entry.path().string());
    std::sort(paths.begin(), paths.end());
    return paths;
}

// The kernels' fixtures and the bitstream tests' streams (1080p with
// cropping, Baseline with four slices, interlaced 576 lines).
std::vector<std::string> AllStreams()
{
    // Only the trace comparison uses this longer list. The picture count test stays with the
    // fixtures, which have a .framemd5 file beside each stream.
    std::vector<std::string> paths = FixtureStreams();
    for (const char* name : {"h264_1080p5994_high.264", "h264_720p50_baseline.264", "h264_576i25_tff.264"})
        paths.push_back(CTestMediaTools::FixturePath(name));
    return paths;
}

// One stream a test: every parameter set and slice header equals what
// trace_headers prints, element by element.
class H2HostTraceHeaders : public testing::TestWithParam<std::string> {};

// Both sides are cut down to the three header kinds and stay in stream order, so unit u of one
// list belongs to unit u of the other.
TEST_P(H2HostTraceHeaders, EveryHeaderEqualsTraceHeaders)
{
    const std::string& path = GetParam();
    const CH2HostStream stream = CH2HostStream::Load(path);
    std::vector<CTestMediaTools::TraceUnit> expected;
    for (CTestMediaTools::TraceUnit& unit : CTestMediaTools::TraceHeaders(path))
        if (unit.kind == "Sequence Parameter Set" || unit.kind == "Picture Parameter Set" || unit.kind == "Slice Header")
            expected.push_back(std::move(unit));
    // These pointers go into the stream's own units, so the stream has to outlive the list.
    std::vector<const CH2HostStream::Unit*> actual;
    for (const CH2HostStream::Unit& unit : stream.Units())
        if (unit.kind != CH2HostStream::Kind::Other)
            actual.push_back(&unit);
    // A stream that can be decoded has at least one sequence set, one picture set and one slice;
    // fewer would mean that the comparison proves little.
    ASSERT_GE(actual.size(), 3u);
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t u = 0; u < actual.size(); ++u) {
        SCOPED_TRACE("unit " + std::to_string(u) + " " + expected[u].kind);
        ASSERT_TRUE(actual[u]->result.IsOk()) << actual[u]->result.reason;
        EXPECT_EQ(CH2HostStream::Heading(actual[u]->kind), expected[u].kind);
        const auto& mine = actual[u]->trace;
        const auto& theirs = expected[u].fields;
        // The common part is compared before the lengths, so a failure names the first element
        // that differs instead of only two counts.
        const size_t common = std::min(mine.size(), theirs.size());
        for (size_t f = 0; f < common; ++f) {
            // This stops at the first wrong name: once an element is missing or extra, the
            // following ones are shifted and their messages would mislead.
            ASSERT_EQ(mine[f].name, theirs[f].first) << "element " << f;
            ASSERT_EQ(mine[f].value, theirs[f].second) << mine[f].name;
        }
        ASSERT_EQ(mine.size(), theirs.size());
    }
}

// Test names may hold only letters, digits and underscores, so cabac-b-spatial becomes
// cabac_b_spatial. Names must also be unique: two streams that differ only in '-' against '_'
// would clash.
std::string StreamName(const testing::TestParamInfo<std::string>& info)
{
    std::string name = std::filesystem::path(info.param).stem().string();
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

// The streams are listed when the tests are registered, before one of them runs; the directory
// iterator throws if the fixture folder does not exist.
INSTANTIATE_TEST_SUITE_P(Streams, H2HostTraceHeaders, testing::ValuesIn(AllStreams()), StreamName);

TEST(H2HostParsing, EveryFixtureHasFfmpegsPicturesOfItsCodedSize)
{
    const std::vector<std::string> paths = FixtureStreams();
    // The loop below would pass on an empty folder; this lower bound makes missing fixtures a
    // failure.
    EXPECT_GE(paths.size(), 50u);
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        const CH2HostStream stream = CH2HostStream::Load(path);
        ASSERT_FALSE(stream.Slices().empty());
        const H2HostSps& sps = stream.Slices().front().sps;
        // A slice that starts at macroblock 0 opens a picture, and further slices of the picture
        // add nothing. The two fields of a frame would count as two, so the comparison with
        // ffmpeg's frames suits streams coded as frames.
        int pictures = 0;
        for (const CH2HostStream::Slice& slice : stream.Slices())
            pictures += slice.header.first_mb_in_slice == 0;
        std::string error;
        // The checksum file has the stream's name with the four characters of ".264" replaced.
        const std::optional<CFrameMd5File> md5 =
            CFrameMd5File::Load(path.substr(0, path.size() - 4) + ".framemd5", &error);
        ASSERT_TRUE(md5.has_value()) << error;
        ASSERT_EQ(int(md5->Frames().size()), pictures);
        // A macroblock takes 256 luma and two times 64 chroma bytes in 8-bit 4:2:0, together 384.
        // A 176x144 picture has 11 * 9 macroblocks and so 38016 bytes.
        const int64_t size = 384 * int64_t(sps.PicWidthInMbs()) * sps.FrameHeightInMbs();
        for (const CFrameMd5File::Frame& frame : md5->Frames())
            EXPECT_EQ(frame.size, size);
        // The dimensions are counted in whole macroblocks, without regard to a cropping window.
        EXPECT_EQ(md5->HeaderValue("dimensions 0"),
                  std::to_string(16 * sps.PicWidthInMbs()) + "x" + std::to_string(16 * sps.FrameHeightInMbs()));
    }
}

}  // namespace

namespace {

std::vector<uint8_t> ReadFile(const std::string& path) { return CTestMediaTools::ReadFile(path); }

TEST(H2HostNalSplitter, UnitsAndEscapesOfHandMadeStreams)
{
    // Three- and four-byte start codes, trailing zeros, escapes followed by
    // 00..03 and by other bytes, leading garbage, and an escape that straddles
    // the scanner's 32-byte blocks (bytes 30..32).
    std::vector<uint8_t> stream = {0x12, 0x00, 0x00, 0x03, 0x00, 0x00, 0x01, 0x67, 0x00, 0x00, 0x03, 0x01, 0x00,
                                   0x00, 0x00, 0x01, 0x68, 0x00, 0x00, 0x03, 0x03, 0x00, 0x00};
    // The literal has 23 bytes; seven bytes of filler bring it to 30, so that the tail's 00 00 03
    // lands on bytes 30..32. A change to the literal's length is absorbed here as long as it stays
    // below 30.
    stream.resize(30, 0x44);
    const uint8_t tail[] = {0x00, 0x00, 0x03, 0x02, 0x45, 0x00, 0x00, 0x01, 0x65, 0x80, 0x00, 0x00};
    stream.insert(stream.end(), tail, tail + sizeof tail);
    const std::vector<H2HostNalUnit> units = CH2HostNalSplitter::Split(stream);
    ASSERT_EQ(units.size(), 3u);
    // The zeros before the next start code belong to no unit, and the escape-like 00 00 03 in the
    // leading garbage is not counted. The offset is that of the header byte 0x67: four bytes of
    // garbage and a three-byte start code come before it.
    EXPECT_EQ(units[0].bytes, (std::vector<uint8_t>{0x67, 0x00, 0x00, 0x01}));
    EXPECT_EQ(units[0].removedEscapes, 1u);
    EXPECT_EQ(units[0].streamOffset, 7u);
    // The first escape is followed by 03, which must stay: 00 00 03 03 becomes 00 00 03. With the
    // two zeros that makes 6 bytes, the seven filler bytes bring it to 13, and the straddling
    // escape then disappears from between 00 00 and 02.
    std::vector<uint8_t> second = {0x68, 0x00, 0x00, 0x03, 0x00, 0x00};
    second.resize(13, 0x44);
    second.insert(second.end(), {0x00, 0x00, 0x02, 0x45});
    EXPECT_EQ(units[1].bytes, second);
    EXPECT_EQ(units[1].removedEscapes, 2u);
    EXPECT_EQ(units[2].bytes, (std::vector<uint8_t>{0x65, 0x80}));  // trailing zeros dropped
    EXPECT_EQ(units[2].NalUnitType(), 5);

    EXPECT_TRUE(CH2HostNalSplitter::Split({}).empty());
    // An escape sequence is no start code, and zeros at the end without a following 01 open no
    // unit either.
    const uint8_t noStartCode[] = {0x00, 0x00, 0x03, 0x01, 0x00, 0x00};
    EXPECT_TRUE(CH2HostNalSplitter::Split(noStartCode).empty());
}

TEST(H2HostNalSplitter, FixtureUnitsEqualAByteLoop)
{
    // The escape-rich stream of the start-code scanners, and an H.264 fixture.
    for (const std::string& path : {std::string(PONTARO_H264_FIXTURES) + "/../h264-352x288-4slices.264",
                                   std::string(PONTARO_H264_FIXTURES) + "/cabac-b-spatial.264"}) {
        SCOPED_TRACE(path);
        const std::vector<uint8_t> bytes = ReadFile(path);
        const std::vector<H2HostNalUnit> units = CH2HostNalSplitter::Split(bytes);
        // The reference splitter leaves the escapes in, so they are removed unit by unit here;
        // that also gives the number to compare for each unit.
        const std::vector<CTestMediaTools::Bytes> reference = CTestMediaTools::SplitAnnexB(bytes);
        ASSERT_EQ(units.size(), reference.size());
        size_t escapes = 0;
        for (size_t i = 0; i < units.size(); ++i) {
            size_t removed = 0;
            EXPECT_EQ(units[i].bytes, CH2HostNalSplitter::RemoveEscapes(reference[i], &removed));
            EXPECT_EQ(units[i].removedEscapes, removed);
            escapes += removed;
        }
        // Counted over the raw stream, independently of the unit borders: each 00 00 03 has to be
        // removed exactly once, so none may be lost between units or counted twice.
        size_t sequences = 0;
        for (size_t i = 2; i < bytes.size(); ++i)
            sequences += bytes[i - 2] == 0 && bytes[i - 1] == 0 && bytes[i] == 3;
        EXPECT_EQ(escapes, sequences);
    }
}

}  // namespace

namespace {

using Flush = CKernelGuardedBuffer::Flush;

// Parses one unit from a buffer that ends at a guard page.
H2HostResult ParseGuarded(CH2HostHeaderParser& parser, CH2HostStream::Kind kind, std::span<const uint8_t> bytes)
{
    // The data is pushed against the end of the buffer, so a read of even one byte past it hits
    // the guard page and ends the test. The buffer lives only during this call, so the result must
    // not refer to its bytes.
    const CKernelGuardedBuffer buffer(bytes, Flush::End, 1);
    const std::span<const uint8_t> guarded(buffer.Data(), buffer.Size());
    if (kind == CH2HostStream::Kind::Sps)
        return parser.ParseSps(guarded);
    if (kind == CH2HostStream::Kind::Pps)
        return parser.ParsePps(guarded);
    // The parsed header is dropped; the callers look only at the status.
    H2HostSliceHeader header;
    return parser.ParseSliceHeader(guarded, header);
}

// Each unit is parsed once for each shorter length and once for each flipped bit, with the
// parameter sets it needs given intact. The guard page catches reads outside the unit, the status
// checks catch damage that is accepted.
TEST(H2HostDamagedHeaders, TruncatedAndBitFlippedUnitsStayInsideTheirBytes)
{
    int damaged = 0;
    int cases = 0;
    for (const std::string& path : FixtureStreams()) {
        SCOPED_TRACE(path);
        const CH2HostStream stream = CH2HostStream::Load(path);
        int slices = 0;
        for (const CH2HostStream::Unit& unit : stream.Units()) {
            if (unit.kind == CH2HostStream::Kind::Other || !unit.result.IsOk())
                continue;
            // The count goes up for slices only, because the kind is tested first. Three slices a
            // stream keep the number of cases bounded, while parameter sets are all tried.
            if (unit.kind == CH2HostStream::Kind::Slice && ++slices > 3)
                continue;
            // A parser keeps the sets it accepts, including those from flipped bytes, so each unit
            // starts with a new one.
            CH2HostHeaderParser parser;
            size_t headerBytes = unit.nal.bytes.size();
            if (unit.kind != CH2HostStream::Kind::Sps) {
                // A picture set is refused while its sequence set is unknown, so one has to be
                // there before the first cut is tried.
                parser.AddSps(stream.Slices().front().sps);
                if (unit.kind == CH2HostStream::Kind::Slice) {
                    // A slice is parsed with the very sets it was coded with, as they decide which
                    // elements its header has and how wide they are.
                    const CH2HostStream::Slice& own = stream.Slices()[size_t(unit.sliceIndex)];
                    parser.AddSps(own.sps);
                    parser.AddPps(own.pps);
                    // Rounded up to whole bytes: a header of 45 bits takes 6. Cuts and flips stay
                    // within these bytes, since the macroblock data behind them is not parsed
                    // here.
                    headerBytes = (own.header.headerBits + 7) / 8;
                }
            }
            const std::vector<uint8_t>& bytes = unit.nal.bytes;
            // Cut inside the unit: a parameter set or a slice header that ends
            // early is damaged; a slice cut after its header parses.
            for (size_t length = 1; length < std::min(bytes.size(), headerBytes + 1); ++length) {
                // The length never reaches the whole unit. For a slice of 30 bytes with a 6-byte
                // header it runs from 1 to 6, so the last cut keeps the full header and must
                // parse.
                SCOPED_TRACE(std::string(CH2HostStream::Heading(unit.kind)) + " cut to " + std::to_string(length));
                const H2HostResult result = ParseGuarded(parser, unit.kind, std::span(bytes.data(), length));
                ++cases;
                damaged += result.status == H2HostStatus::Damaged;
                if (unit.kind == CH2HostStream::Kind::Slice) {
                    // The bits count from the start of the unit. With 45 header bits, 5 bytes (40
                    // bits) are too short and 6 bytes (48 bits) are enough.
                    const bool whole = length * 8 >= stream.Slices()[size_t(unit.sliceIndex)].header.headerBits;
                    EXPECT_EQ(result.status, whole ? H2HostStatus::Ok : H2HostStatus::Damaged);
                } else if (unit.kind == CH2HostStream::Kind::Sps) {
                    // Each optional part of a sequence set is announced by a flag, so no shorter
                    // piece can pass for a complete one.
                    EXPECT_EQ(result.status, H2HostStatus::Damaged);
                } else if (result.IsOk()) {
                    // A picture parameter set cut after a 1 bit can end there:
                    // its optional tail is then absent.
                    H2HostPps shorter;
                    // Parsed a second time because the guarded helper does not hand out the
                    // record.
                    ASSERT_TRUE(parser.ParsePps(std::span(bytes.data(), length), &shorter).IsOk());
                    EXPECT_FALSE(shorter.has_extension);
                }
            }
            // Every single bit flipped: damaged or a unit that parses, never a read outside.
            for (size_t bit = 0; bit < 8 * std::min(bytes.size(), headerBytes); ++bit) {
                std::vector<uint8_t> flipped = bytes;
                // Bits count from the most significant one, as the parser reads them: bit 10 is
                // mask 0x20 of byte 1.
                flipped[bit / 8] ^= uint8_t(0x80u >> (bit % 8));
                const H2HostResult result = ParseGuarded(parser, unit.kind, flipped);
                ++cases;
                damaged += result.status == H2HostStatus::Damaged;
                // Flips may turn up any value in the header, yet the outcome expected is only a
                // parsed or a damaged unit.
                EXPECT_NE(result.status, H2HostStatus::Unsupported);
                // forbidden_zero_bit, and a parameter set's nal_unit_type.
                if (bit == 0 || (bit >= 3 && bit < 8 && unit.kind != CH2HostStream::Kind::Slice)) {
                    // Bits 1 and 2 are nal_ref_idc, where other values can be valid. Slices are
                    // left out for bits 3..7 because types 1 and 5 are a single bit apart, so a
                    // flip can give another kind of slice that still parses.
                    EXPECT_EQ(result.status, H2HostStatus::Damaged) << "bit " << bit;
                }
            }
        }
    }
    // Guards against a parser that accepts nearly everything. It also fails if no case ran, as 0
    // is not greater than 0.
    EXPECT_GT(damaged, cases / 4);
}

}  // namespace

namespace {

// A 176x144 High profile set of frames, its picture set and an IDR slice
// header: the base of the damaged-header table.
H2HostSps BaseSps()
{
    H2HostSps sps;
    sps.profile_idc = 100;
    sps.level_idc = 30;
    sps.log2_max_pic_order_cnt_lsb_minus4 = 2;
    sps.max_num_ref_frames = 4;
    // 11 by 9 macroblocks, so 99 map units. The table's slice group cases are built on this
    // number: a run_length_minus1 of 99 is one above the largest, and a
    // pic_size_in_map_units_minus1 of 97 is one below the only right value, 98.
    sps.pic_width_in_mbs_minus1 = 10;
    sps.pic_height_in_map_units_minus1 = 8;
    sps.direct_8x8_inference_flag = true;
    return sps;
}

H2HostPps BasePps()
{
    H2HostPps pps;
    // Without this flag a slice header has no deblocking elements, and the three cases that damage
    // them would write nothing wrong.
    pps.deblocking_filter_control_present_flag = true;
    // Writes the optional tail, which the case for second_chroma_qp_index_offset needs to reach
    // its element.
    pps.has_extension = true;
    pps.transform_8x8_mode_flag = true;
    return pps;
}

H2HostSliceHeader BaseSlice()
{
    H2HostSliceHeader h;
    h.nal_ref_idc = 3;
    h.nal_unit_type = 5;
    h.slice_type = 7;
    return h;
}

// Replaces the whole header when a case assigns it, so a case has to do that before it sets its
// own values. The picture is no IDR picture, since there a P slice would be refused before the
// element under test is read.
H2HostSliceHeader PSlice()
{
    H2HostSliceHeader h = BaseSlice();
    h.nal_unit_type = 1;
    h.slice_type = 5;
    h.frame_num = 1;
    return h;
}

std::vector<uint8_t> SliceNal(const H2HostSliceHeader& h, const H2HostSps& sps, const H2HostPps& pps)
{
    return CH2HostSyntaxWriter::SliceHeaderNal(h, sps, pps);
}

// Each case changes one thing in valid records, lets the writer code it and expects the parser to
// refuse the result. Most values lie just past the end of their range, so the limit itself is
// tested and not only wild values.
TEST(H2HostDamagedHeaders, ValuesOutsideTheirRangesAreDamaged)
{
    using Change = std::function<void(H2HostSps&, H2HostPps&, H2HostSliceHeader&)>;
    enum Unit { Sps, Pps, Slice };
    const struct {
        Unit unit;
        const char* element;  // named in the reason
        // Gets all three records because a slice case often needs a flag in the picture set to
        // have its element coded at all.
        Change change;
    } cases[] = {
        {Sps, "seq_parameter_set_id", [](auto& s, auto&, auto&) { s.seq_parameter_set_id = 32; }},
        {Sps, "chroma_format_idc", [](auto& s, auto&, auto&) { s.chroma_format_idc = 4; }},
        {Sps, "bit_depth_luma_minus8", [](auto& s, auto&, auto&) { s.bit_depth_luma_minus8 = 7; }},
        {Sps, "log2_max_frame_num_minus4", [](auto& s, auto&, auto&) { s.log2_max_frame_num_minus4 = 13; }},
        {Sps, "pic_order_cnt_type", [](auto& s, auto&, auto&) { s.pic_order_cnt_type = 3; }},
        {Sps, "log2_max_pic_order_cnt_lsb_minus4", [](auto& s, auto&, auto&) { s.log2_max_pic_order_cnt_lsb_minus4 = 13; }},
        {Sps, "num_ref_frames_in_pic_order_cnt_cycle",
         [](auto& s, auto&, auto&) { s.pic_order_cnt_type = 1; s.offset_for_ref_frame.assign(256, 1); }},
        {Sps, "max_num_ref_frames", [](auto& s, auto&, auto&) { s.max_num_ref_frames = 17; }},
        {Sps, "pic_width_in_mbs_minus1", [](auto& s, auto&, auto&) { s.pic_width_in_mbs_minus1 = 1024; }},
        {Sps, "direct_8x8_inference_flag",
         [](auto& s, auto&, auto&) { s.frame_mbs_only_flag = false; s.direct_8x8_inference_flag = false; }},
        {Sps, "cropping window",
         [](auto& s, auto&, auto&) { s.frame_cropping_flag = true; s.frame_crop_left_offset = 44; s.frame_crop_right_offset = 44; }},
        {Sps, "chroma_sample_loc_type_top_field",
         [](auto& s, auto&, auto&) { s.vui_parameters_present_flag = true; s.vui.chroma_loc_info_present_flag = true; s.vui.chroma_sample_loc_type_top_field = 6; }},
        {Sps, "num_units_in_tick",
         [](auto& s, auto&, auto&) { s.vui_parameters_present_flag = true; s.vui.timing_info_present_flag = true; s.vui.time_scale = 50; }},
        {Sps, "max_num_reorder_frames",
         [](auto& s, auto&, auto&) { s.vui_parameters_present_flag = true; s.vui.bitstream_restriction_flag = true; s.vui.max_dec_frame_buffering = 2; s.vui.max_num_reorder_frames = 3; }},
        {Sps, "cpb_cnt_minus1",
         [](auto& s, auto&, auto&) { s.vui_parameters_present_flag = true; s.vui.nal_hrd_parameters_present_flag = true; s.vui.nal_hrd.cpb_cnt_minus1 = 32;
             // 32 stands for 33 entries, one more than allowed. The three lists have that length
             // so that the writer has a value for each entry it codes.
             s.vui.nal_hrd.bit_rate_value_minus1.assign(33, 0); s.vui.nal_hrd.cpb_size_value_minus1.assign(33, 0); s.vui.nal_hrd.cbr_flag.assign(33, 0); }},
        {Pps, "pic_parameter_set_id", [](auto&, auto& p, auto&) { p.pic_parameter_set_id = 256; }},
        {Pps, "sequence parameter set 5 is missing", [](auto&, auto& p, auto&) { p.seq_parameter_set_id = 5; }},
        {Pps, "num_slice_groups_minus1", [](auto&, auto& p, auto&) { p.num_slice_groups_minus1 = 8; p.slice_group_map_type = 1; }},
        {Pps, "slice_group_map_type", [](auto&, auto& p, auto&) { p.num_slice_groups_minus1 = 1; p.slice_group_map_type = 7; }},
        {Pps, "run_length_minus1",
         [](auto&, auto& p, auto&) { p.num_slice_groups_minus1 = 1; p.run_length_minus1 = {99, 0}; }},
        {Pps, "not a rectangle",
         [](auto&, auto& p, auto&) { p.num_slice_groups_minus1 = 1; p.slice_group_map_type = 2; p.top_left = {13}; p.bottom_right = {23}; }},
        {Pps, "slice_group_id",
         [](auto&, auto& p, auto&) { p.num_slice_groups_minus1 = 2; p.slice_group_map_type = 6; p.pic_size_in_map_units_minus1 = 98;
             // Three groups have the ids 0..2. An id takes two bits here, so the wrong value 3 can
             // be coded and reaches the range check.
             p.slice_group_id.assign(99, 3); }},
        {Pps, "pic_size_in_map_units_minus1",
         [](auto&, auto& p, auto&) { p.num_slice_groups_minus1 = 1; p.slice_group_map_type = 6; p.pic_size_in_map_units_minus1 = 97;
             // 98 ids for a picture of 99 map units: the ids are fine, the count is what must be
             // refused.
             p.slice_group_id.assign(98, 0); }},
        {Pps, "num_ref_idx_l0_default_active_minus1", [](auto&, auto& p, auto&) { p.num_ref_idx_l0_default_active_minus1 = 32; }},
        {Pps, "weighted_bipred_idc", [](auto&, auto& p, auto&) { p.weighted_bipred_idc = 3; }},
        {Pps, "pic_init_qp_minus26", [](auto&, auto& p, auto&) { p.pic_init_qp_minus26 = 26; }},
        {Pps, "pic_init_qp_minus26", [](auto&, auto& p, auto&) { p.pic_init_qp_minus26 = -27; }},
        {Pps, "pic_init_qs_minus26", [](auto&, auto& p, auto&) { p.pic_init_qs_minus26 = 26; }},
        {Pps, "chroma_qp_index_offset", [](auto&, auto& p, auto&) { p.chroma_qp_index_offset = 13; }},
        {Pps, "second_chroma_qp_index_offset", [](auto&, auto& p, auto&) { p.second_chroma_qp_index_offset = -13; }},
        {Slice, "slice_type", [](auto&, auto&, auto& h) { h.slice_type = 10; }},
        {Slice, "IDR picture with a P or B slice", [](auto&, auto&, auto& h) { h.slice_type = 0; }},
        {Slice, "picture parameter set 3 is missing", [](auto&, auto&, auto& h) { h.pic_parameter_set_id = 3; }},
        {Slice, "idr_pic_id", [](auto&, auto&, auto& h) { h.idr_pic_id = 65536; }},
        {Slice, "redundant_pic_cnt",
         [](auto&, auto& p, auto& h) { p.redundant_pic_cnt_present_flag = true; h.redundant_pic_cnt = 128; }},
        {Slice, "num_ref_idx_l0_active_minus1",
         [](auto&, auto&, auto& h) { h = PSlice(); h.num_ref_idx_active_override_flag = true; h.num_ref_idx_l0_active_minus1 = 16; }},
        {Slice, "more active references",
         [](auto&, auto& p, auto& h) { h = PSlice(); p.num_ref_idx_l0_default_active_minus1 = 20; }},
        {Slice, "modification_of_pic_nums_idc",
         [](auto&, auto&, auto& h) { h = PSlice(); h.ref_pic_list_modification_flag[0] = true; h.modifications[0] = {{4, 0, 0}}; }},
        {Slice, "more reference list modifications",
         [](auto&, auto&, auto& h) { h = PSlice(); h.ref_pic_list_modification_flag[0] = true;
             // Three modifications come before the closing 3, more than the slice has active
             // references.
             h.modifications[0].assign(3, {0, 0, 0}); h.modifications[0].push_back({3, 0, 0}); }},
        {Slice, "abs_diff_pic_num_minus1",
         [](auto&, auto&, auto& h) { h = PSlice(); h.ref_pic_list_modification_flag[0] = true; h.modifications[0] = {{0, 16, 0}, {3, 0, 0}}; }},
        {Slice, "luma_log2_weight_denom",
         [](auto&, auto& p, auto& h) { h = PSlice(); p.weighted_pred_flag = true; h.luma_log2_weight_denom = 8; h.weights[0].resize(1); }},
        {Slice, "luma_weight_l0[0]",
         [](auto&, auto& p, auto& h) { h = PSlice(); p.weighted_pred_flag = true; h.weights[0].resize(1);
             // One above the largest weight, 127; the name in the reason carries the index of the
             // reference.
             h.weights[0][0].luma_weight_flag = true; h.weights[0][0].luma_weight = 128; }},
        {Slice, "chroma_offset_l0[0][1]",
         [](auto&, auto& p, auto& h) { h = PSlice(); p.weighted_pred_flag = true; h.weights[0].resize(1);
             // One below the smallest offset, -128; the second index picks Cr, so the reason must
             // tell the two chroma planes apart.
             h.weights[0][0].chroma_weight_flag = true; h.weights[0][0].chroma_offset[1] = -129; }},
        {Slice, "memory_management_control_operation",
         [](auto&, auto&, auto& h) { h = PSlice(); h.adaptive_ref_pic_marking_mode_flag = true; h.markings = {{7, 0, 0, 0, 0}}; }},
        {Slice, "too many memory management",
         [](auto&, auto&, auto& h) { h = PSlice(); h.adaptive_ref_pic_marking_mode_flag = true; h.markings.assign(40, {5, 0, 0, 0, 0}); }},
        {Slice, "long_term_frame_idx",
         [](auto&, auto&, auto& h) { h = PSlice(); h.adaptive_ref_pic_marking_mode_flag = true; h.markings = {{6, 0, 0, 4, 0}, {0, 0, 0, 0, 0}}; }},
        {Slice, "cabac_init_idc",
         [](auto&, auto& p, auto& h) { h = PSlice(); p.entropy_coding_mode_flag = true; h.cabac_init_idc = 3; }},
        {Slice, "slice_qp_delta", [](auto&, auto&, auto& h) { h.slice_qp_delta = 26; }},
        {Slice, "disable_deblocking_filter_idc", [](auto&, auto&, auto& h) { h.disable_deblocking_filter_idc = 3; }},
        {Slice, "slice_alpha_c0_offset_div2", [](auto&, auto&, auto& h) { h.slice_alpha_c0_offset_div2 = 7; }},
        {Slice, "slice_beta_offset_div2", [](auto&, auto&, auto& h) { h.slice_beta_offset_div2 = -7; }},
        {Slice, "slice_group_change_cycle",
         [](auto&, auto& p, auto& h) { p.num_slice_groups_minus1 = 1; p.slice_group_map_type = 4; p.slice_group_change_rate_minus1 = 9;
             // The change rate is 10, so 99 map units allow cycles up to 10, which is 99 / 10
             // rounded up. The element then takes 4 bits, enough to carry the wrong value 11.
             h.slice_group_change_cycle = 11; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.element);
        // New records for each case, so that no change leaks into the next one.
        H2HostSps sps = BaseSps();
        H2HostPps pps = BasePps();
        H2HostSliceHeader header = BaseSlice();
        c.change(sps, pps, header);
        CH2HostHeaderParser parser;
        H2HostResult result;
        if (c.unit == Sps) {
            result = parser.ParseSps(CH2HostSyntaxWriter::SpsNal(sps));
        } else {
            // The parser knows the unchanged sequence set here; that fits because no picture set
            // or slice case changes it.
            parser.AddSps(BaseSps());
            if (c.unit == Pps) {
                result = parser.ParsePps(CH2HostSyntaxWriter::PpsNal(pps, BaseSps()));
            } else {
                // Added as a record, without being parsed, so the changed set goes straight to the
                // slice header. A default of 21 active references, for instance, is valid in the
                // set and only too many for a slice of a frame.
                parser.AddPps(pps);
                H2HostSliceHeader parsed;
                result = parser.ParseSliceHeader(SliceNal(header, sps, pps), parsed);
            }
        }
        EXPECT_EQ(result.status, H2HostStatus::Damaged);
        // The status alone would also hold if some other check had refused the unit; the name
        // shows that the intended one did.
        EXPECT_NE(result.reason.find(c.element), std::string::npos) << result.reason;
    }

    // The unchanged records parse; the unit's first bits decide the rest.
    CH2HostHeaderParser parser;
    // The order matters: the parser keeps each set it accepts, the picture set needs the sequence
    // set, and the slice header needs both.
    EXPECT_TRUE(parser.ParseSps(CH2HostSyntaxWriter::SpsNal(BaseSps())).IsOk());
    EXPECT_TRUE(parser.ParsePps(CH2HostSyntaxWriter::PpsNal(BasePps(), BaseSps())).IsOk());
    H2HostSliceHeader parsed;
    EXPECT_TRUE(parser.ParseSliceHeader(SliceNal(BaseSlice(), BaseSps(), BasePps()), parsed).IsOk());
    // An Exp-Golomb code of 32 leading zeros, a missing stop bit.
    CKernelBitWriter bits;
    // Header byte, profile, constraint flags and level come first, so that the run of zeros is
    // read as seq_parameter_set_id, the first Exp-Golomb code of the set.
    bits.PutBits(0x67, 8);
    bits.PutBits(100, 8);
    bits.PutBits(0, 8);
    bits.PutBits(30, 8);
    bits.PutBits(0, 32);
    bits.PutBits(3, 2);
    // The reason is checked and not only the status, since these few bytes would be damaged anyway
    // for ending too early.
    EXPECT_NE(parser.ParseSps(bits.Bytes()).reason.find("31 leading zeros"), std::string::npos);
    std::vector<uint8_t> noStop = CH2HostSyntaxWriter::SpsNal(BaseSps());
    // Subtracting 1 flips the lowest 1 bit and the zeros below it, so the AND removes just that
    // bit: 0x88 & 0x87 = 0x80. The last 1 bit of the unit is its stop bit.
    noStop.back() &= uint8_t(noStop.back() - 1);  // clears the last 1 bit
    EXPECT_EQ(parser.ParseSps(noStop).status, H2HostStatus::Damaged);
}

}  // namespace

#include "tests/support/CTestTemporaryFolder.h"
#include "tests/support/decoderkernels/h264host/CH2HostCavlcMbWriter.h"
#include "tests/support/decoderkernels/h264host/CH2HostScalingMatrices.h"

namespace {

// A slice unit of a header and one byte of slice data: trace_headers reads
// only slices that have data.
std::vector<uint8_t> SliceWithData(const H2HostSliceHeader& header, const H2HostSps& sps, const H2HostPps& pps)
{
    // The unit is returned without a start code and in its plain form, as the parser sees it; the
    // write-back test compares it with the split unit byte for byte.
    CKernelBitWriter bits;
    CH2HostSyntaxWriter writer(bits);
    writer.NalHeader(header.nal_ref_idc, header.nal_unit_type);
    writer.SliceHeader(header, sps, pps);
    // Follows the header directly, without alignment. The header parser never gets to it, but it
    // must stay the same for both uses of this function.
    writer.U(0xA5, 8);
    writer.TrailingBits();
    return bits.Bytes();
}

// Every element that the fixtures leave out: HRD and the rest of the VUI,
// POC type 1, scaling lists of both sets, slice groups of three map types,
// field and MBAFF slices, explicit weights of both lists, every reference
// list modification and marking operation, SP and SI slices.
std::vector<uint8_t> HeaderStream()
{
    // Frames and fields may mix in this set, and its pictures have 5 by 6 macroblocks. The picture
    // sets 0, 1 and 2 belong to it, and their slice group maps are laid out for its 15 map units.
    H2HostSps interlaced;
    interlaced.profile_idc = 100;
    interlaced.level_idc = 31;
    interlaced.seq_scaling_matrix_present_flag = true;
    uint8_t list16[16], list64[64];
    for (int i = 0; i < 16; ++i)
        list16[i] = uint8_t(10 + 3 * i);
    for (int i = 0; i < 64; ++i)
        list64[i] = uint8_t(20 + i);
    // Lists 0 to 5 are 4x4 and lists 6 and 7 are 8x8, hence the two array sizes. Lists 0, 3 and 6
    // are coded, 2 asks for the default, and the ones not named here are left as absent.
    CH2HostScalingMatrices::SetList(interlaced.scaling, 0, list16);
    CH2HostScalingMatrices::SetUseDefault(interlaced.scaling, 2);
    CH2HostScalingMatrices::SetList(interlaced.scaling, 3, list16);
    CH2HostScalingMatrices::SetList(interlaced.scaling, 6, list64);
    interlaced.log2_max_frame_num_minus4 = 2;
    // With type 1 the slices of this set code delta_pic_order_cnt instead of pic_order_cnt_lsb.
    interlaced.pic_order_cnt_type = 1;
    interlaced.offset_for_non_ref_pic = -4;
    interlaced.offset_for_top_to_bottom_field = 1;
    // The number of entries is also the coded cycle length, here 3.
    interlaced.offset_for_ref_frame = {3, -2, 5};
    interlaced.max_num_ref_frames = 4;
    interlaced.pic_width_in_mbs_minus1 = 4;
    // Without frame_mbs_only_flag a map unit is two macroblocks high, so 3 map units are 6
    // macroblock rows.
    interlaced.pic_height_in_map_units_minus1 = 2;
    interlaced.frame_mbs_only_flag = false;
    interlaced.mb_adaptive_frame_field_flag = true;
    // Required as soon as frame_mbs_only_flag is false; the parser refuses the set otherwise.
    interlaced.direct_8x8_inference_flag = true;
    interlaced.frame_cropping_flag = true;
    interlaced.frame_crop_right_offset = 3;
    interlaced.frame_crop_bottom_offset = 2;
    interlaced.vui_parameters_present_flag = true;
    H2HostVui& v = interlaced.vui;
    v.aspect_ratio_info_present_flag = true;
    // 255 is the extended ratio, the only value for which width and height are coded.
    v.aspect_ratio_idc = 255;
    v.sar_width = 16;
    v.sar_height = 11;
    v.overscan_info_present_flag = true;
    v.overscan_appropriate_flag = true;
    v.video_signal_type_present_flag = true;
    v.video_format = 2;
    v.video_full_range_flag = true;
    v.colour_description_present_flag = true;
    v.colour_primaries = 1;
    v.transfer_characteristics = 6;
    v.matrix_coefficients = 5;
    v.chroma_loc_info_present_flag = true;
    v.chroma_sample_loc_type_top_field = 2;
    v.chroma_sample_loc_type_bottom_field = 3;
    v.timing_info_present_flag = true;
    v.num_units_in_tick = 1001;
    v.time_scale = 60000;
    v.nal_hrd_parameters_present_flag = true;
    // Two entries, so each of the three lists below has two values. The second HRD keeps its count
    // and has one value in each list.
    v.nal_hrd.cpb_cnt_minus1 = 1;
    v.nal_hrd.bit_rate_scale = 2;
    v.nal_hrd.cpb_size_scale = 3;
    v.nal_hrd.bit_rate_value_minus1 = {999, 4999};
    v.nal_hrd.cpb_size_value_minus1 = {100, 200};
    v.nal_hrd.cbr_flag = {0, 1};
    v.vcl_hrd_parameters_present_flag = true;
    v.vcl_hrd.bit_rate_value_minus1 = {7};
    v.vcl_hrd.cpb_size_value_minus1 = {8};
    v.vcl_hrd.cbr_flag = {1};
    // Coded only if at least one of the two HRD blocks is there.
    v.low_delay_hrd_flag = true;
    v.pic_struct_present_flag = true;
    v.bitstream_restriction_flag = true;
    // Must not exceed max_dec_frame_buffering, or the set counts as damaged.
    v.max_num_reorder_frames = 2;
    v.max_dec_frame_buffering = 4;

    H2HostSps extended;
    // The Extended profile, the one that has SP and SI slices. Its pictures have 4 by 3
    // macroblocks.
    extended.profile_idc = 88;
    extended.level_idc = 30;
    extended.seq_parameter_set_id = 1;
    extended.max_num_ref_frames = 2;
    extended.pic_width_in_mbs_minus1 = 3;
    extended.pic_height_in_map_units_minus1 = 2;

    H2HostPps boxOut;
    // Makes frame slices code a second delta_pic_order_cnt, for the bottom field; field slices
    // still have only the first.
    boxOut.bottom_field_pic_order_in_frame_present_flag = true;
    boxOut.num_slice_groups_minus1 = 1;
    boxOut.slice_group_map_type = 3;
    boxOut.slice_group_change_direction_flag = true;
    // The rate is 3, so with 15 map units slice_group_change_cycle may go up to 5. The slices
    // below use 4 and 5.
    boxOut.slice_group_change_rate_minus1 = 2;
    boxOut.weighted_pred_flag = true;
    // Value 1 means explicit weights, so B slices carry a table for both lists.
    boxOut.weighted_bipred_idc = 1;
    boxOut.pic_init_qp_minus26 = -4;
    boxOut.pic_init_qs_minus26 = 3;
    boxOut.chroma_qp_index_offset = 2;
    boxOut.deblocking_filter_control_present_flag = true;
    boxOut.redundant_pic_cnt_present_flag = true;
    boxOut.has_extension = true;
    // Without it the picture set would have only the six 4x4 lists, and list 7 set below could not
    // be coded.
    boxOut.transform_8x8_mode_flag = true;
    boxOut.pic_scaling_matrix_present_flag = true;
    CH2HostScalingMatrices::SetList(boxOut.scaling, 1, list16);
    CH2HostScalingMatrices::SetUseDefault(boxOut.scaling, 7);
    boxOut.second_chroma_qp_index_offset = -3;

    H2HostPps foreground;
    foreground.pic_parameter_set_id = 1;
    foreground.entropy_coding_mode_flag = true;
    foreground.num_slice_groups_minus1 = 2;
    foreground.slice_group_map_type = 2;
    // Corners are map unit numbers in rows of 5. Units 0 and 6 span columns 0..1 of rows 0..1,
    // units 6 and 13 columns 1..3 of rows 1..2. The third group is what remains and has no
    // corners.
    foreground.top_left = {0, 6};
    foreground.bottom_right = {6, 13};
    // Three active references for list 0 and two for list 1, used by slices that do not override
    // the counts.
    foreground.num_ref_idx_l0_default_active_minus1 = 2;
    foreground.num_ref_idx_l1_default_active_minus1 = 1;

    H2HostPps explicitMap;
    explicitMap.pic_parameter_set_id = 2;
    explicitMap.num_slice_groups_minus1 = 2;
    explicitMap.slice_group_map_type = 6;
    // Has to match the sequence set: 5 * 3 map units less 1, with one id for each unit below.
    explicitMap.pic_size_in_map_units_minus1 = 14;
    explicitMap.slice_group_id = {0, 1, 2, 2, 1, 0, 0, 1, 2, 2, 1, 0, 0, 0, 1};

    H2HostPps interleaved;
    interleaved.pic_parameter_set_id = 3;
    interleaved.seq_parameter_set_id = 1;
    interleaved.num_slice_groups_minus1 = 1;
    interleaved.slice_group_map_type = 0;
    // Runs of three and two map units in turn, one entry for each of the two groups.
    interleaved.run_length_minus1 = {2, 1};
    interleaved.deblocking_filter_control_present_flag = true;

    std::vector<uint8_t> stream;
    const auto add = [&](const std::vector<uint8_t>& nal) { CH2HostSyntaxWriter::AppendAnnexB(stream, nal); };
    // ffmpeg decodes no picture of slice groups: a plain I_PCM picture comes
    // first, so that it learns the stream's size.
    H2HostPps plain;
    // Its own id next to 0..3, so the later picture sets do not replace it.
    plain.pic_parameter_set_id = 4;
    plain.seq_parameter_set_id = 1;
    add(CH2HostSyntaxWriter::SpsNal(extended));
    add(CH2HostSyntaxWriter::PpsNal(plain, extended));
    {
        H2HostSliceHeader first;
        first.nal_ref_idc = 3;
        first.nal_unit_type = 5;
        first.slice_type = 7;
        first.pic_parameter_set_id = 4;
        // Written step by step instead of with SliceWithData, because this slice needs real
        // macroblocks for ffmpeg to decode.
        CKernelBitWriter bits;
        CH2HostSyntaxWriter writer(bits);
        writer.NalHeader(3, 5);
        writer.SliceHeader(first, extended, plain);
        // The size has to be that of the extended set, 4 by 3, and the loop below fills all 12
        // macroblocks.
        CH2HostCavlcMbWriter mbs(4, 3);
        mbs.StartSlice(bits, {});
        H2HostMacroblock pcm;
        pcm.mbType = 25;
        for (int i = 0; i < 12; ++i)
            mbs.Macroblock(pcm);
        // Must come before the bytes are taken, as the slice data is not closed until then.
        mbs.EndSlice();
        add(bits.Bytes());
    }
    // The sequence set goes before its picture sets, which cannot be parsed without it.
    add(CH2HostSyntaxWriter::SpsNal(interlaced));
    add(CH2HostSyntaxWriter::PpsNal(boxOut, interlaced));
    add(CH2HostSyntaxWriter::PpsNal(foreground, interlaced));
    add(CH2HostSyntaxWriter::PpsNal(explicitMap, interlaced));
    add(CH2HostSyntaxWriter::PpsNal(interleaved, extended));

    H2HostSliceHeader idr;
    idr.nal_ref_idc = 3;
    idr.nal_unit_type = 5;
    idr.slice_type = 2;
    idr.idr_pic_id = 7;
    idr.delta_pic_order_cnt[0] = -5;
    // Coded because the picture set asks for the bottom field's order and the slice is a frame.
    idr.delta_pic_order_cnt[1] = 2;
    // Exists only in IDR slices; other reference slices have the marking operations in its place.
    idr.long_term_reference_flag = true;
    idr.slice_qp_delta = 3;
    idr.disable_deblocking_filter_idc = 2;
    idr.slice_alpha_c0_offset_div2 = -3;
    idr.slice_beta_offset_div2 = 4;
    idr.slice_group_change_cycle = 4;
    add(SliceWithData(idr, interlaced, boxOut));

    H2HostSliceHeader p;
    p.nal_ref_idc = 1;
    p.first_mb_in_slice = 2;
    p.slice_type = 0;
    p.frame_num = 1;
    // A bottom field, so only the first delta_pic_order_cnt is written.
    p.field_pic_flag = true;
    p.bottom_field_flag = true;
    p.delta_pic_order_cnt[0] = 1;
    p.redundant_pic_cnt = 1;
    p.num_ref_idx_active_override_flag = true;
    // Four active references, so the weight table must have four entries; the loop below makes
    // them.
    p.num_ref_idx_l0_active_minus1 = 3;
    p.ref_pic_list_modification_flag[0] = true;
    // Each of the three modification kinds once; the entry with 3 ends the list and has to be
    // there.
    p.modifications[0] = {{0, 2, 0}, {1, 0, 0}, {2, 0, 3}, {3, 0, 0}};
    // The denominators also set the weight of references without a coded one: 2^5 = 32 for luma
    // and 2^3 = 8 for chroma.
    p.luma_log2_weight_denom = 5;
    p.chroma_log2_weight_denom = 3;
    for (int i = 0; i < 4; ++i) {
        H2HostSliceHeader::Weight w;
        // Reference 1 has no coded luma weight and references 0 and 1 no chroma weights. The
        // values set for them are not written, so the parser must fill in 32 and 8 instead of the
        // 31 and 7 in this record.
        w.luma_weight_flag = i != 1;
        w.luma_weight = 30 + i;
        w.luma_offset = -i;
        w.chroma_weight_flag = i >= 2;
        w.chroma_weight[0] = 7;
        w.chroma_weight[1] = -9;
        w.chroma_offset[0] = 3;
        // The smallest offset allowed, so the lower limit is seen to be accepted as well.
        w.chroma_offset[1] = -128;
        p.weights[0].push_back(w);
    }
    p.adaptive_ref_pic_marking_mode_flag = true;
    // All six operations and the closing 0. Only the coding of the elements is tested; no
    // operation is carried out on pictures.
    p.markings = {{1, 2, 0, 0, 0}, {2, 0, 1, 0, 0}, {3, 0, 0, 2, 0}, {4, 0, 0, 0, 3},
                  {6, 0, 0, 1, 0}, {5, 0, 0, 0, 0}, {0, 0, 0, 0, 0}};
    p.slice_qp_delta = -2;
    p.slice_group_change_cycle = 5;
    add(SliceWithData(p, interlaced, boxOut));

    // Starts as a copy of the P slice, so what is not reset below stays. As it is no reference
    // picture, the copied marking operations are not written.
    H2HostSliceHeader b = p;
    b.nal_ref_idc = 0;
    b.slice_type = 6;
    // Back to a frame slice: with the sequence set's mb_adaptive_frame_field_flag this is the
    // MBAFF case, and the second delta_pic_order_cnt is coded again.
    b.field_pic_flag = false;
    b.bottom_field_flag = false;
    b.delta_pic_order_cnt[1] = -1;
    b.direct_spatial_mv_pred_flag = true;
    b.num_ref_idx_l0_active_minus1 = 1;
    b.num_ref_idx_l1_active_minus1 = 0;
    b.modifications[0] = {{1, 1, 0}, {3, 0, 0}};
    b.ref_pic_list_modification_flag[1] = true;
    b.modifications[1] = {{0, 0, 0}, {3, 0, 0}};
    // Cut to the two active references of list 0; the table's length must follow the count.
    b.weights[0].resize(2);
    // The fourth weight of the P slice has both luma and chroma coded, so list 1 covers all weight
    // elements with one entry.
    b.weights[1] = {p.weights[0][3]};
    add(SliceWithData(b, interlaced, boxOut));

    H2HostSliceHeader cabac;
    cabac.nal_ref_idc = 2;
    cabac.first_mb_in_slice = 1;
    cabac.slice_type = 5;
    cabac.frame_num = 2;
    cabac.pic_parameter_set_id = 1;
    cabac.cabac_init_idc = 2;
    cabac.slice_qp_delta = 7;
    add(SliceWithData(cabac, interlaced, foreground));

    // Covers the set with one id for each map unit. With nal_ref_idc 0 there is no marking part,
    // and the active reference counts come from the set.
    H2HostSliceHeader bExplicit;
    bExplicit.nal_ref_idc = 0;
    bExplicit.slice_type = 1;
    bExplicit.frame_num = 3;
    bExplicit.pic_parameter_set_id = 2;
    add(SliceWithData(bExplicit, interlaced, explicitMap));

    H2HostSliceHeader sp;
    sp.nal_ref_idc = 1;
    sp.slice_type = 3;
    sp.frame_num = 1;
    sp.pic_parameter_set_id = 3;
    // The extended set keeps picture order count type 0, so this is the element its slices code.
    sp.pic_order_cnt_lsb = 4;
    // Coded for SP slices only, whereas slice_qs_delta is there for SP and SI slices.
    sp.sp_for_switch_flag = true;
    sp.slice_qs_delta = -5;
    add(SliceWithData(sp, extended, interleaved));
    // The copy still has sp_for_switch_flag set, but an SI slice does not write it.
    H2HostSliceHeader si = sp;
    si.slice_type = 9;
    si.first_mb_in_slice = 3;
    si.slice_qs_delta = 2;
    add(SliceWithData(si, extended, interleaved));
    return stream;
}

TEST(H2HostParsing, WriterHeadersEqualTraceHeadersAndWriteBackToTheirBytes)
{
    CTestTemporaryFolder folder("h264-headers");
    const std::string path = folder.Path("headers.264");
    const std::vector<uint8_t> bytes = HeaderStream();
    // trace_headers needs a file, while the parser takes the same bytes from memory.
    CTestMediaTools::WriteFile(path, bytes);
    const CH2HostStream stream = CH2HostStream::Parse(bytes);
    std::vector<CTestMediaTools::TraceUnit> expected;
    for (CTestMediaTools::TraceUnit& unit : CTestMediaTools::TraceHeaders(path))
        if (unit.kind == "Sequence Parameter Set" || unit.kind == "Picture Parameter Set" || unit.kind == "Slice Header")
            expected.push_back(std::move(unit));
    // Two sequence sets, five picture sets and eight slices. No other unit kind occurs, so the
    // units need no filter here.
    ASSERT_EQ(stream.Units().size(), 15u);
    ASSERT_EQ(expected.size(), stream.Units().size());
    for (size_t u = 0; u < expected.size(); ++u) {
        SCOPED_TRACE("unit " + std::to_string(u));
        const CH2HostStream::Unit& unit = stream.Units()[u];
        ASSERT_TRUE(unit.result.IsOk()) << unit.result.reason;
        ASSERT_EQ(unit.trace.size(), expected[u].fields.size());
        for (size_t f = 0; f < unit.trace.size(); ++f) {
            EXPECT_EQ(unit.trace[f].name, expected[u].fields[f].first);
            EXPECT_EQ(unit.trace[f].value, expected[u].fields[f].second) << unit.trace[f].name;
        }
    }
    // The records the parser made write back to the same units.
    CH2HostHeaderParser parser;
    size_t sliceIndex = 0;
    for (const CH2HostStream::Unit& unit : stream.Units()) {
        if (unit.kind == CH2HostStream::Kind::Sps) {
            H2HostSps sps;
            // Parsed again in stream order, because the picture sets below look up their sequence
            // set in this parser.
            ASSERT_TRUE(parser.ParseSps(unit.nal.bytes, &sps).IsOk());
            // Writing the parsed record must give the same bytes: this catches an element that is
            // traced correctly but stored in the wrong field or not at all.
            EXPECT_EQ(CH2HostSyntaxWriter::SpsNal(sps), unit.nal.bytes);
        } else if (unit.kind == CH2HostStream::Kind::Pps) {
            H2HostPps pps;
            ASSERT_TRUE(parser.ParsePps(unit.nal.bytes, &pps).IsOk());
            // The lookup may be dereferenced because the picture set has just parsed, which it
            // does not without its sequence set.
            EXPECT_EQ(CH2HostSyntaxWriter::PpsNal(pps, *parser.Sps(pps.seq_parameter_set_id)), unit.nal.bytes);
        } else if (sliceIndex++ > 0) {  // the first slice carries macroblocks
            // The condition has already raised the index, so the current slice is one below it.
            // The raise also happens for the first slice, which keeps the count in step.
            const CH2HostStream::Slice& slice = stream.Slices()[sliceIndex - 1];
            EXPECT_EQ(SliceWithData(slice.header, slice.sps, slice.pps), unit.nal.bytes);
        }
    }
    // Values the parser derived for the writer's records.
    const CH2HostStream::Slice& p = stream.Slices()[2];
    EXPECT_EQ(p.header.weights[0].size(), 4u);
    EXPECT_EQ(p.header.weights[0][1].luma_weight, 32);  // not coded: 2^5
    // Also not coded: 2^3, although the written record held 7.
    EXPECT_EQ(p.header.weights[0][0].chroma_weight[0], 8);
    // The closing 0 is kept as an entry, so six operations give seven.
    EXPECT_EQ(p.header.markings.size(), 7u);
    EXPECT_EQ(p.sps.scaling.useDefault[2], true);
    EXPECT_EQ(p.pps.second_chroma_qp_index_offset, -3);
    EXPECT_EQ(stream.Slices()[4].header.num_ref_idx_l0_active_minus1, 2u);  // the set's default
}

}  // namespace
