// The syntax writer's streams, decoded live by ffmpeg: what no encoder makes
// (I_PCM, field pictures, long-term references, P_8x8ref0, sub-8x8 B
// partitions) comes out as the pictures the syntax describes, and random
// macroblocks keep the stream in step up to an I_PCM macroblock at the end
// of every slice.
#include "tests/support/CTestMediaTools.h"
#include "tests/support/CTestTemporaryFolder.h"
#include "tests/support/decoderkernels/h264host/CH2HostAnnexBWriter.h"
#include "tests/support/decoderkernels/h264host/CH2HostCavlcMbWriter.h"
#include "tests/support/decoderkernels/h264host/CH2HostRbspReader.h"
#include "tests/support/decoderkernels/h264host/CH2HostStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

// A picture of w x h macroblocks as Y, Cb, Cr planes.
struct Frame {
    // Both sizes must stay declared ahead of bytes: members are initialised in declaration order,
    // and the size of bytes is worked out from them.
    int w = 0, h = 0;
    std::vector<uint8_t> bytes;

    // A macroblock takes 384 bytes in 4:2:0: 256 luma, 64 Cb and 64 Cr. For 3 x 2 macroblocks that
    // puts luma at 0..1535, Cb at 1536..1919 and Cr at 1920..2303, the same layout as the yuv420p
    // rawvideo that ffmpeg writes, so pictures can be compared byte by byte.
    Frame(int widthInMbs, int heightInMbs, uint8_t y = 0, uint8_t cb = 0, uint8_t cr = 0)
        : w(widthInMbs), h(heightInMbs), bytes(size_t(384 * w * h))
    {
        std::fill(bytes.begin(), bytes.begin() + 256 * w * h, y);
        std::fill(bytes.begin() + 256 * w * h, bytes.begin() + 320 * w * h, cb);
        std::fill(bytes.begin() + 320 * w * h, bytes.end(), cr);
    }
    uint8_t& Y(int x, int y) { return bytes[size_t(y * 16 * w + x)]; }
    // Plane 0 is Cb and 1 is Cr; x and y count chroma samples, with 8 per macroblock in each
    // direction. Neither accessor checks its range, so a column past the right edge lands in the
    // next row.
    uint8_t& C(int plane, int x, int y) { return bytes[size_t(256 * w * h + plane * 64 * w * h + y * 8 * w + x)]; }
    // Copies a macroblock's I_PCM samples in.
    void PutPcm(int mbX, int mbY, const uint8_t* pcm)
    {
        for (int i = 0; i < 256; ++i)
            Y(16 * mbX + i % 16, 16 * mbY + i / 16) = pcm[i];
        for (int plane = 0; plane < 2; ++plane)
            for (int i = 0; i < 64; ++i)
                C(plane, 8 * mbX + i % 8, 8 * mbY + i / 8) = pcm[256 + 64 * plane + i];
    }
    // Fills a luma 4x4 block and its chroma 2x2 samples, positions in 4x4 blocks.
    void Fill4x4(int x4, int y4, uint8_t y, uint8_t cb, uint8_t cr)
    {
        // Luma covers 4x4 samples and each chroma plane 2x2, as chroma has half the resolution
        // both ways. Block (5, 2) is luma columns 20..23, rows 8..11, and chroma columns 10..11,
        // rows 4..5.
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i)
                Y(4 * x4 + i, 4 * y4 + j) = y;
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 2; ++i) {
                C(0, 2 * x4 + i, 2 * y4 + j) = cb;
                C(1, 2 * x4 + i, 2 * y4 + j) = cr;
            }
    }
};

// ffmpeg's pictures of a stream in output order, and what it reported while
// decoding (nothing for a clean decode).
struct Decoded {
    std::vector<uint8_t> frames;
    std::string errors;
};

// Runs ffmpeg's decoder over the stream twice: once for its messages, once for the pictures. The
// folder object has to stay in scope until the second run has read the file. Passthrough keeps
// ffmpeg from repeating or dropping pictures to hold a frame rate, so the output has one picture
// for each one decoded.
Decoded DecodeWithFfmpeg(const std::vector<uint8_t>& stream)
{
    CTestTemporaryFolder folder("h264-writer");
    const std::string path = folder.Path("stream.264");
    CTestMediaTools::WriteFile(path, stream);
    Decoded out;
    out.errors = CTestMediaTools::DecodeErrors(path, "h264");
    int status = 0;
    const std::string frames = CTestMediaTools::Run(
        "ffmpeg -v error -nostdin -threads 1 -f h264 -i '" + path + "' -fps_mode passthrough -f rawvideo -pix_fmt yuv420p -",
        status);
    EXPECT_EQ(status, 0);
    out.frames.assign(frames.begin(), frames.end());
    return out;
}

// High profile at level 4.0, which allows the 8x8 transform that the random stream turns on. Order
// count type 2 makes output order equal decoding order, so tests with B pictures must pass type 0
// and set pic_order_cnt_lsb themselves; the lsb then has 8 bits, 0..255. With frame_mbs_only_flag
// cleared, a map unit is two macroblocks high and the frame twice heightInMapUnits.
H2HostSps Sps(int widthInMbs, int heightInMapUnits, uint32_t pocType = 2)
{
    H2HostSps sps;
    sps.profile_idc = 100;
    sps.level_idc = 40;
    sps.pic_order_cnt_type = pocType;
    sps.log2_max_pic_order_cnt_lsb_minus4 = 4;
    sps.max_num_ref_frames = 3;
    sps.pic_width_in_mbs_minus1 = uint32_t(widthInMbs - 1);
    sps.pic_height_in_map_units_minus1 = uint32_t(heightInMapUnits - 1);
    sps.direct_8x8_inference_flag = true;
    return sps;
}

H2HostPps Pps()
{
    H2HostPps pps;
    // Without this flag a slice header has no place for disable_deblocking_filter_idc, and the
    // value set in Header() could not reach the decoder.
    pps.deblocking_filter_control_present_flag = true;
    return pps;
}

// A slice header without deblocking; I slices of IDR pictures by default.
H2HostSliceHeader Header(uint32_t sliceType = 7, uint32_t frameNum = 0, bool idr = true, uint32_t refIdc = 1)
{
    H2HostSliceHeader h;
    // A refIdc of 0 makes the picture a non-reference one, which later pictures cannot predict
    // from and which carries no reference marking syntax.
    h.nal_ref_idc = refIdc;
    h.nal_unit_type = idr ? 5 : 1;
    h.slice_type = sliceType;
    h.frame_num = frameNum;
    // The loop filter would smooth block edges, and the expected pictures, computed from
    // prediction and residual alone, would no longer match exactly.
    h.disable_deblocking_filter_idc = 1;
    return h;
}

// An I_PCM macroblock of the slice kind (I 0, P 1, B 2) holding the samples.
H2HostMacroblock Pcm(int kind, const uint8_t* samples)
{
    H2HostMacroblock mb;
    mb.mbType = kind == 0 ? 25 : kind == 1 ? 30 : 48;
    std::copy(samples, samples + 384, mb.pcm);
    return mb;
}

// One value per plane makes the picture a label: whatever motion vector reads from it,
// interpolation and edge extension return the same value. Tests can therefore use arbitrary
// vectors and still tell from the output which reference was used.
H2HostMacroblock FlatPcm(int kind, uint8_t y, uint8_t cb, uint8_t cr)
{
    uint8_t samples[384];
    std::fill(samples, samples + 256, y);
    std::fill(samples + 256, samples + 320, cb);
    std::fill(samples + 320, samples + 384, cr);
    return Pcm(kind, samples);
}

std::vector<uint8_t> RandomSamples(std::mt19937& random)
{
    std::vector<uint8_t> samples(384);
    for (uint8_t& s : samples)
        s = uint8_t(random());
    return samples;
}

// Compares messages, then total size, then samples. The size has to match before the loop indexes
// both arrays. A failing byte index divided by 384 * w * h gives the picture in output order, and
// the remainder the place within its planes.
void ExpectFrames(const Decoded& decoded, const std::vector<Frame>& expected)
{
    EXPECT_EQ(decoded.errors, "");
    std::vector<uint8_t> all;
    for (const Frame& f : expected)
        all.insert(all.end(), f.bytes.begin(), f.bytes.end());
    ASSERT_EQ(decoded.frames.size(), all.size());
    for (size_t i = 0; i < all.size(); ++i)
        ASSERT_EQ(int(decoded.frames[i]), int(all[i])) << "byte " << i;
}

uint8_t Clip(int v) { return uint8_t(std::clamp(v, 0, 255)); }

// Goes by the bit count and not by whole bytes, so padding in the last byte does not show. Bits
// come out most significant first, the order in which they are sent.
std::string BitString(const CKernelBitWriter& bits)
{
    std::string out;
    for (size_t i = 0; i < bits.BitCount(); ++i)
        out += (bits.Bytes()[i / 8] >> (7 - i % 8)) & 1 ? '1' : '0';
    return out;
}

TEST(H2HostSyntaxWriter, DescriptorsWriteTheStandardsCodes)
{
    // ue(v) writes v + 1 in binary behind one zero fewer than it has digits: 7 becomes 8, 1000,
    // giving 0001000. se(v) maps v > 0 to 2v - 1 and the rest to -2v, so -2 becomes 4 and is sent
    // as 00101. te(v) sends nothing for range 0, one inverted bit for range 1, and ue(v) above
    // that. The largest values give the longest codes, 63 bits.
    const struct {
        char descriptor;  // 'u' ue, 's' se, 't' te
        int64_t value;
        uint32_t range;
        std::string bits;
    } cases[] = {
        {'u', 0, 0, "1"},          {'u', 1, 0, "010"},        {'u', 2, 0, "011"},
        {'u', 7, 0, "0001000"},    {'u', 0xFFFFFFFE, 0, std::string(31, '0') + "1" + std::string(31, '1')},
        {'s', 0, 0, "1"},          {'s', 1, 0, "010"},        {'s', -1, 0, "011"},
        {'s', 2, 0, "00100"},      {'s', -2, 0, "00101"},     {'s', -2147483647, 0, std::string(31, '0') + "1" + std::string(31, '1')},
        {'t', 0, 0, ""},           {'t', 0, 1, "1"},          {'t', 1, 1, "0"},
        {'t', 2, 2, "011"},        {'t', 0, 5, "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(1, c.descriptor) + " " + std::to_string(c.value));
        CKernelBitWriter bits;
        CH2HostSyntaxWriter writer(bits);
        if (c.descriptor == 'u')
            writer.Ue(uint32_t(c.value));
        else if (c.descriptor == 's')
            writer.Se(int32_t(c.value));
        else
            writer.Te(uint32_t(c.value), c.range);
        EXPECT_EQ(BitString(bits), c.bits);
        // The te codes are checked as bit strings alone; the others are also read back.
        if (c.descriptor == 't')
            continue;
        // Eight further bits ending in a 1 follow the code, so that the code is not the tail of
        // the data. Position() below must still equal the code's own length, which shows that the
        // reader stopped in the right place.
        bits.PutBits(1, 8);
        CH2HostRbspReader reader(bits.Bytes());
        if (c.descriptor == 'u')
            EXPECT_EQ(reader.Ue("v", 0, 0xFFFFFFFE), uint32_t(c.value));
        else
            EXPECT_EQ(reader.Se("v", INT32_MIN + 1, INT32_MAX), int32_t(c.value));
        EXPECT_EQ(reader.Position(), c.bits.size());
    }
    CKernelBitWriter bits;
    CH2HostSyntaxWriter writer(bits);
    // A range of 1 leaves a single bit, which cannot hold 2. For ue(v), 0xFFFFFFFF + 1 no longer
    // fits in 32 bits.
    EXPECT_THROW(writer.Te(2, 1), std::invalid_argument);
    EXPECT_THROW(writer.Ue(0xFFFFFFFF), std::invalid_argument);
}

TEST(H2HostSyntaxWriter, PcmAndIntra16x16MacroblocksWithDcResiduals)
{
    std::mt19937 random(1);
    H2HostPps pps = Pps();
    CH2HostAnnexBWriter writer(Sps(3, 2), pps);
    writer.StartPicture(false);
    H2HostSliceHeader header = Header();
    // At QP 28 the scale is 16 * 16 = 256. A lone luma DC level d spreads to all sixteen blocks as
    // (256d + 2) >> 2 = 64d, and the inverse transform's (64d + 32) >> 6 gives d. Chroma DC scales
    // to (256d << 4) >> 5 = 128d, which ends as 2d. Another QP would invalidate the constants 10,
    // 6, -4 and -7 below.
    header.slice_qp_delta = 2;  // QP 28: a DC level d gives the residual d
    CH2HostCavlcMbWriter& mbs = writer.StartSlice(header);
    Frame expected(3, 2);
    std::vector<uint8_t> pcm[4];
    for (int i = 0; i < 3; ++i) {
        pcm[i] = RandomSamples(random);
        mbs.Macroblock(Pcm(0, pcm[i].data()));
        expected.PutPcm(i, 0, pcm[i].data());
    }
    // Vertical luma with DC level 10, vertical chroma with chroma DC levels 3
    // and -2 (residuals 6 and -4 at QP'c 28).
    H2HostMacroblock vertical;
    // The type is 1 + prediction mode + 4 * chroma pattern + 12 * luma AC flag: 1 + 0 + 4 = 5
    // means vertical prediction with chroma DC but no AC.
    vertical.mbType = 5;  // I_16x16_0_1_0
    vertical.lumaDc[0] = 10;
    vertical.chromaDc[0][0] = 3;
    vertical.chromaDc[1][0] = -2;
    // Chroma modes are numbered unlike the luma ones: 0 is DC, 1 horizontal, 2 vertical and 3
    // plane, while for 16x16 luma 0 is vertical, 1 horizontal and 2 DC.
    vertical.intraChromaPredMode = 2;
    mbs.Macroblock(vertical);
    // Row 15 belongs to the I_PCM macroblock above, so PutPcm must have filled it by now. The
    // residual is added first and the sum clipped to 0..255 afterwards, as a decoder does it;
    // random samples near 255 reach the clip.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            expected.Y(x, 16 + y) = Clip(expected.Y(x, 15) + 10);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            expected.C(0, x, 8 + y) = Clip(expected.C(0, x, 7) + 6);
            expected.C(1, x, 8 + y) = Clip(expected.C(1, x, 7) - 4);
        }
    // DC luma with level -7 from the PCM macroblock above and the one on the
    // left; horizontal chroma.
    H2HostMacroblock dc;
    // 1 + 2 + 0 + 0 = 3: DC prediction without any chroma residual, which is why the chroma
    // expectation is a plain copy of the left neighbour's last column.
    dc.mbType = 3;  // I_16x16_2_0_0
    dc.lumaDc[0] = -7;
    dc.intraChromaPredMode = 1;
    mbs.Macroblock(dc);
    // Starts at 16 to round the division by 32. The sixteen samples on the left come from the
    // vertical macroblock just computed, so its expectation must be written before this one.
    int sum = 16;
    for (int i = 0; i < 16; ++i)
        sum += expected.Y(16 + i, 15) + expected.Y(15, 16 + i);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            expected.Y(16 + x, 16 + y) = Clip((sum >> 5) - 7);
    for (int plane = 0; plane < 2; ++plane)
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                expected.C(plane, 8 + x, 8 + y) = expected.C(plane, 7, 8 + y);
    // This macroblock shows its samples intact only if the decoder consumed exactly the bits of
    // the two residual macroblocks before it.
    pcm[3] = RandomSamples(random);
    mbs.Macroblock(Pcm(0, pcm[3].data()));
    expected.PutPcm(2, 1, pcm[3].data());
    writer.EndSlice();
    ExpectFrames(DecodeWithFfmpeg(writer.Bytes()), {expected});
}

TEST(H2HostSyntaxWriter, FieldPicturesFillTheirOwnRows)
{
    std::mt19937 random(2);
    H2HostSps sps = Sps(2, 1);
    // One map unit now stands for two macroblock rows, so the frame is 2 x 2 macroblocks and each
    // field picture 2 x 1.
    sps.frame_mbs_only_flag = false;
    CH2HostAnnexBWriter writer(sps, Pps());
    Frame first(2, 2);
    // Frame 0: an I_PCM top field (IDR), then a P bottom field that copies
    // it, vector (0, 0).
    writer.StartPicture(true);
    H2HostSliceHeader top = Header();
    top.field_pic_flag = true;
    CH2HostCavlcMbWriter& topMbs = writer.StartSlice(top);
    std::vector<uint8_t> topPcm[2];
    for (int i = 0; i < 2; ++i) {
        topPcm[i] = RandomSamples(random);
        topMbs.Macroblock(Pcm(0, topPcm[i].data()));
    }
    writer.EndSlice();
    writer.StartPicture(true);
    // frame_num stays 0 so that the decoder pairs this field with the top field into one frame.
    // The second field of an IDR picture may be a non-IDR P field, and its list 0 then holds the
    // first field.
    H2HostSliceHeader bottom = Header(5, 0, false);
    bottom.field_pic_flag = true;
    bottom.bottom_field_flag = true;
    CH2HostCavlcMbWriter& bottomMbs = writer.StartSlice(bottom);
    H2HostMacroblock copy;
    copy.mbType = 0;  // P_L0_16x16
    // The first macroblock has no neighbours, so its vector predictor is zero and a zero
    // difference means vector (0, 0).
    copy.mvd[0] = {{0, 0}};
    bottomMbs.Macroblock(copy);
    // P_Skip takes the zero vector whenever the left or upper neighbour is missing; in this single
    // macroblock row the upper one is.
    bottomMbs.Skip();  // P_Skip: the same vector and reference
    writer.EndSlice();
    // Field rows interleave: frame row 2r is top field row r, row 2r + 1 the
    // bottom's. A bottom field predicted from a top field moves its chroma a
    // quarter chroma sample down (vertical chroma vector +2 eighths).
    for (int mb = 0; mb < 2; ++mb) {
        Frame field(1, 1);
        field.PutPcm(0, 0, topPcm[mb].data());
        for (int r = 0; r < 16; ++r)
            for (int x = 0; x < 16; ++x)
                first.Y(16 * mb + x, 2 * r) = first.Y(16 * mb + x, 2 * r + 1) = field.Y(x, r);
        for (int plane = 0; plane < 2; ++plane)
            for (int r = 0; r < 8; ++r)
                for (int x = 0; x < 8; ++x) {
                    first.C(plane, 8 * mb + x, 2 * r) = field.C(plane, x, r);
                    // The field has eight chroma rows, and a reference row below the last repeats
                    // it, hence the limit of 7. Two eighths down weighs the rows 6 to 2: with 100
                    // above 140 the result is (600 + 280 + 4) >> 3 = 110.
                    const int below = field.C(plane, x, std::min(r + 1, 7));
                    first.C(plane, 8 * mb + x, 2 * r + 1) = uint8_t((6 * field.C(plane, x, r) + 2 * below + 4) >> 3);
                }
    }
    // Frame 1: the bottom field first, both I_PCM.
    Frame second(2, 2);
    // Both fields carry frame_num 1 and so form a single frame although the bottom one is sent
    // first. The bool doubles as the row offset, 1 for bottom and 0 for top.
    for (bool isBottom : {true, false}) {
        writer.StartPicture(true);
        H2HostSliceHeader h = Header(7, 1, false);
        h.field_pic_flag = true;
        h.bottom_field_flag = isBottom;
        CH2HostCavlcMbWriter& mbs = writer.StartSlice(h);
        for (int mb = 0; mb < 2; ++mb) {
            const std::vector<uint8_t> samples = RandomSamples(random);
            mbs.Macroblock(Pcm(0, samples.data()));
            Frame field(1, 1);
            field.PutPcm(0, 0, samples.data());
            for (int r = 0; r < 16; ++r)
                for (int x = 0; x < 16; ++x)
                    second.Y(16 * mb + x, 2 * r + isBottom) = field.Y(x, r);
            for (int plane = 0; plane < 2; ++plane)
                for (int r = 0; r < 8; ++r)
                    for (int x = 0; x < 8; ++x)
                        second.C(plane, 8 * mb + x, 2 * r + isBottom) = field.C(plane, x, r);
        }
        writer.EndSlice();
    }
    ExpectFrames(DecodeWithFfmpeg(writer.Bytes()), {first, second});
}

TEST(H2HostSyntaxWriter, LongTermReferencesThroughMarkingAndListModification)
{
    CH2HostAnnexBWriter writer(Sps(2, 2), Pps());
    // Writes one picture as a single slice. The listed macroblocks and the trailing skips together
    // must come to four, the size of the 2 x 2 picture.
    const auto picture = [&](const H2HostSliceHeader& h, const std::vector<H2HostMacroblock>& mbs, int skips = 0) {
        writer.StartPicture(false);
        CH2HostCavlcMbWriter& out = writer.StartSlice(h);
        for (const H2HostMacroblock& mb : mbs)
            out.Macroblock(mb);
        out.Skip(skips);
        writer.EndSlice();
    };
    // Frame 0 (IDR) becomes long-term 0 at once; frame 1 long-term 1 through
    // operations 4 and 6.
    H2HostSliceHeader idr = Header();
    // An IDR picture marked this way gets long-term index 0 and also caps the long-term indexes at
    // 0.
    idr.long_term_reference_flag = true;
    picture(idr, std::vector<H2HostMacroblock>(4, FlatPcm(0, 40, 50, 60)));
    H2HostSliceHeader second = Header(7, 1, false);
    second.adaptive_ref_pic_marking_mode_flag = true;
    // Operation 4 raises the limit to two indexes, 0 and 1; operation 6 gives index 1 to the
    // current picture; 0 ends the list. Operation 4 has to come first, as index 1 is out of range
    // until then.
    second.markings = {{4, 0, 0, 0, 2}, {6, 0, 0, 1, 0}, {0, 0, 0, 0, 0}};
    picture(second, std::vector<H2HostMacroblock>(4, FlatPcm(0, 140, 150, 160)));
    // Frame 2: list 0 is the long-term pictures by LongTermPicNum, A then B.
    H2HostSliceHeader p = Header(5, 2, false);
    // Two active entries make ref_idx part of the macroblock syntax; with one entry it is not
    // sent, and picture B could not be chosen.
    p.num_ref_idx_active_override_flag = true;
    p.num_ref_idx_l0_active_minus1 = 1;
    H2HostMacroblock fromB;
    fromB.mbType = 0;
    fromB.refIdx[0][0] = 1;
    fromB.mvd[0] = {{5, -3}};
    H2HostMacroblock quadrants;
    quadrants.mbType = 3;  // P_8x8
    const uint32_t refs[4] = {1, 0, 0, 1};
    for (int q = 0; q < 4; ++q) {
        quadrants.subMbType[q] = uint32_t(q);
        quadrants.refIdx[0][q] = refs[q];
    }
    // Nine differences in quadrant order, for the sub types 0 to 3: one for 8x8, two for 8x4, two
    // for 4x8 and four for 4x4. The count has to follow subMbType; the values are free because
    // both references are flat.
    quadrants.mvd[0] = {{1, 1}, {0, 2}, {3, 0}, {0, 0}, {2, 2}, {-1, 0}, {0, 0}, {4, 4}, {0, -4}};
    H2HostMacroblock fromA;
    fromA.mbType = 0;
    fromA.mvd[0] = {{0, 0}};
    picture(p, {fromA, fromB, quadrants}, 1);  // the last one P_Skip: reference 0
    // Frame 3: list 0 starts with long-term picture 1 (B).
    H2HostSliceHeader modified = Header(5, 3, false, 0);
    modified.ref_pic_list_modification_flag[0] = true;
    // Operation 2 moves the picture with LongTermPicNum 1 to the front, and 3 ends the list.
    modified.modifications[0] = {{2, 0, 1}, {3, 0, 0}};
    picture(modified, {fromA}, 3);

    Frame a(2, 2, 40, 50, 60), b(2, 2, 140, 150, 160);
    Frame mixed = a;
    for (int y4 = 0; y4 < 8; ++y4)
        for (int x4 = 0; x4 < 8; ++x4) {
            // Finds the macroblock and quadrant of a 4x4 block. For x4 = 3, y4 = 7 this gives mb =
            // 2 + 0 = 2 and q = 2 + 1 = 3; refs[3] is 1, so the block shows B.
            const int mb = (y4 / 4) * 2 + x4 / 4;
            const int q = ((y4 % 4) / 2) * 2 + (x4 % 4) / 2;
            if (mb == 1 || (mb == 2 && refs[q] == 1))
                mixed.Fill4x4(x4, y4, 140, 150, 160);
        }
    ExpectFrames(DecodeWithFfmpeg(writer.Bytes()), {a, b, mixed, b});
}

TEST(H2HostSyntaxWriter, P8x8Ref0AndP8x8SubPartitions)
{
    std::mt19937 random(3);
    CH2HostAnnexBWriter writer(Sps(2, 1), Pps());
    writer.StartPicture(false);
    CH2HostCavlcMbWriter& a = writer.StartSlice(Header());
    a.Macroblock(FlatPcm(0, 30, 40, 50));
    a.Macroblock(FlatPcm(0, 30, 40, 50));
    writer.EndSlice();
    writer.StartPicture(false);
    CH2HostCavlcMbWriter& b = writer.StartSlice(Header(7, 1, false));
    b.Macroblock(FlatPcm(0, 200, 210, 220));
    b.Macroblock(FlatPcm(0, 200, 210, 220));
    writer.EndSlice();
    // List 0 is B (PicNum 1), then A. P_8x8ref0 reads no ref_idx: every
    // quadrant B; P_8x8 with refs 1, 0, 1, 1.
    writer.StartPicture(false);
    H2HostSliceHeader p = Header(5, 2, false, 0);
    p.num_ref_idx_active_override_flag = true;
    p.num_ref_idx_l0_active_minus1 = 1;
    CH2HostCavlcMbWriter& mbs = writer.StartSlice(p);
    // Needs subMbType filled in beforehand, because the number of vectors per quadrant depends on
    // it. Each component lies in -20..20 quarter samples, which the flat references make invisible
    // in the output.
    const auto randomMvds = [&](H2HostMacroblock& mb) {
        for (int q = 0; q < 4; ++q) {
            const int parts = mb.subMbType[q] == 0 ? 1 : mb.subMbType[q] == 3 ? 4 : 2;
            for (int i = 0; i < parts; ++i)
                mb.mvd[0].push_back({int32_t(random() % 41) - 20, int32_t(random() % 41) - 20});
        }
    };
    H2HostMacroblock ref0;
    ref0.mbType = 4;  // P_8x8ref0
    for (int q = 0; q < 4; ++q)
        ref0.subMbType[q] = uint32_t(3 - q);
    randomMvds(ref0);
    mbs.Macroblock(ref0);
    H2HostMacroblock split;
    split.mbType = 3;
    const uint32_t refs[4] = {1, 0, 1, 1};
    for (int q = 0; q < 4; ++q) {
        split.subMbType[q] = uint32_t(q);
        split.refIdx[0][q] = refs[q];
    }
    randomMvds(split);
    mbs.Macroblock(split);
    writer.EndSlice();

    // Starts out as all B, which is already right for the P_8x8ref0 macroblock. The quadrants of
    // the second macroblock with reference 1 then get A's values; the 4 + skips the first
    // macroblock's four block columns.
    Frame mixed(2, 1, 200, 210, 220);
    for (int q = 0; q < 4; ++q)
        if (refs[q] == 1)
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 2; ++x)
                    mixed.Fill4x4(4 + 2 * (q % 2) + x, 2 * (q / 2) + y, 30, 40, 50);
    ExpectFrames(DecodeWithFfmpeg(writer.Bytes()), {Frame(2, 1, 30, 40, 50), Frame(2, 1, 200, 210, 220), mixed});
}

TEST(H2HostSyntaxWriter, BSubPartitionsDirectAndSkipped)
{
    // List 0 holds A (POC 0), list 1 B (POC 16); the B picture lies between.
    CH2HostAnnexBWriter writer(Sps(3, 2, 0), Pps());
    // Writes a reference picture of six flat macroblocks whose chroma is y + 10 and y + 20. The
    // order count is explicit because B is decoded before the picture that is shown ahead of it.
    const auto reference = [&](uint32_t frameNum, uint32_t poc, bool idr, uint8_t y) {
        writer.StartPicture(false);
        H2HostSliceHeader h = Header(7, frameNum, idr);
        h.pic_order_cnt_lsb = poc;
        CH2HostCavlcMbWriter& mbs = writer.StartSlice(h);
        for (int i = 0; i < 6; ++i)
            mbs.Macroblock(FlatPcm(0, y, uint8_t(y + 10), uint8_t(y + 20)));
        writer.EndSlice();
    };
    reference(0, 0, true, 50);
    reference(1, 16, false, 150);
    // Each macroblock its own slice, so that direct prediction sees no
    // neighbour: both lists, reference 0, vector 0.
    const uint32_t subTypes[6][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {8, 9, 10, 11}, {12, 0, 3, 4}, {1, 1, 2, 2}, {11, 10, 9, 8}};
    writer.StartPicture(false);
    Frame expected(3, 2);
    for (int mb = 0; mb < 6; ++mb) {
        H2HostSliceHeader h = Header(6, 2, false, 0);
        h.pic_order_cnt_lsb = 8;
        h.first_mb_in_slice = uint32_t(mb);
        // In spatial direct mode, when no neighbour supplies a reference index in either list,
        // both become 0 with zero vectors. The prediction is the average of the two references,
        // (50 + 150 + 1) >> 1 = 100, and likewise 110 and 120 for chroma.
        h.direct_spatial_mv_pred_flag = true;
        CH2HostCavlcMbWriter& mbs = writer.StartSlice(h);
        H2HostMacroblock b8x8;
        b8x8.mbType = 22;  // B_8x8
        for (int q = 0; q < 4; ++q) {
            const uint32_t s = subTypes[mb][q];
            b8x8.subMbType[q] = s;
            // Lists of B sub types 0..12: direct, L0, L1, Bi, then pairs and 4x4s.
            static const char kLists[13] = {'D', '0', '1', 'B', '0', '0', '1', '1', 'B', 'B', '0', '1', 'B'};
            // Type 0 is direct and sends no vector; 1..3 are whole 8x8 blocks, 4..9 split in two,
            // and 10..12 in four.
            const int parts = s == 0 ? 0 : s <= 3 ? 1 : s <= 9 ? 2 : 4;
            // Vectors are kept per list in quadrant order, so a bi-predicted quadrant adds its
            // full count to both lists. Type 8, for example, puts two into each.
            for (int list = 0; list < 2; ++list)
                if (kLists[s] == 'B' || kLists[s] == char('0' + list))
                    for (int i = 0; i < parts; ++i)
                        b8x8.mvd[list].push_back({int32_t(3 * i - q), int32_t(q + i)});
            const int value = kLists[s] == '0' ? 50 : kLists[s] == '1' ? 150 : 100;
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 2; ++x)
                    expected.Fill4x4(4 * (mb % 3) + 2 * (q % 2) + x, 4 * (mb / 3) + 2 * (q / 2) + y, uint8_t(value),
                                     uint8_t(value + 10), uint8_t(value + 20));
        }
        if (mb == 4) {
            // The slice's data is nothing but a skip run that reaches to its end.
            mbs.Skip();  // B_Skip, then nothing else in the slice
        } else if (mb == 5) {
            // A default-constructed macroblock has type 0, which in a B slice is direct for all
            // 16x16 samples.
            H2HostMacroblock direct;  // B_Direct_16x16
            mbs.Macroblock(direct);
        } else {
            mbs.Macroblock(b8x8);
        }
        // Macroblocks 4 and 5 do not send b8x8, so what the quadrant loop wrote for them is
        // replaced here by the direct prediction. This has to come after that loop. Both lie in
        // the second macroblock row, hence the 4 + y4.
        if (mb >= 4)
            for (int y4 = 0; y4 < 4; ++y4)
                for (int x4 = 0; x4 < 4; ++x4)
                    expected.Fill4x4(4 * (mb % 3) + x4, 4 + y4, 100, 110, 120);
        writer.EndSlice();
    }
    // Output goes by order count, 0, 8, 16, so the picture decoded last comes second.
    ExpectFrames(DecodeWithFfmpeg(writer.Bytes()),
                 {Frame(3, 2, 50, 60, 70), expected, Frame(3, 2, 150, 160, 170)});
}

}  // namespace

#include "portable-core/decoderkernels/h264common/H2CavlcResidual.h"
#include "portable-core/decoderkernels/h264common/H2KernelConfig.h"
#include "portable-core/decoderkernels/h264common/H2PixelSink.h"
#include "portable-core/decoderkernels/h264common/H2ScalarOps.h"
#include "tests/support/decoderkernels/h264host/CH2HostDecodeTables.h"

namespace {

using KernelResidual = H2CavlcResidual<H2KernelConfig<H2KernelKind::CavlcP, H2PixelSink, H2ScalarOps>>;

// residual_block_cavlc() read through the kernels' lookups, as the CAVLC
// kernels read it: the levels in parse order and the bits used.
class CTableResidualReader {
public:
    // Keeps references to both arguments, so the tables and the bytes must outlive the reader.
    CTableResidualReader(const H2DecodeTables& tables, const std::vector<uint8_t>& bytes) : t(tables), mBytes(bytes) {}

    // Fills levels in scan order and returns the number of non-zero ones, or -1 when the bits
    // cannot be a block of this size. After -1 the position and the levels are not meaningful.
    int Read(int nC, int maxNumCoeff, int16_t* levels, bool longLevelPrefix)
    {
        std::fill(levels, levels + maxNumCoeff, int16_t(0));
        // Table 0 is for chroma DC, nC = -1. The rest follow nC from 1 on, and everything from 8
        // upwards shares table 9.
        const H2CoeffTokenTable* table = t.mCoeffTokenTables[nC < 0 ? 0 : 1 + std::min(nC, 8)];
        const uint16_t token = (&table->mEntries[0][0])[Run(14, 6)];
        const int totalCoeff = (token >> 4) & 31;
        const int trailingOnes = (token >> 9) & 3;
        if (totalCoeff > maxNumCoeff)
            return -1;
        // The low four bits hold the code length less one, so lengths up to 16 fit. Bits 4..8 are
        // the coefficient count and bits 9..10 the trailing ones.
        mPos += (token & 15) + 1;
        if (totalCoeff == 0)
            return 0;
        int value[16];
        for (int k = 0; k < trailingOnes; ++k)
            value[k] = Bits(1) ? -1 : 1;
        int suffixLength = totalCoeff > 10 && trailingOnes < 3 ? 1 : 0;
        for (int k = trailingOnes; k < totalCoeff; ++k) {
            int prefix = 0;
            while (Bits(1) == 0)
                if (++prefix > 19)
                    return -1;
            // Prefixes of 16 and more extend the level range and are accepted only when the caller
            // permits them.
            if (prefix >= 16 && !longLevelPrefix)
                return -1;
            const int suffixSize = prefix == 14 && suffixLength == 0 ? 4 : prefix >= 15 ? prefix - 3 : suffixLength;
            // The test for a zero size matters: Peek(0) would shift a 32-bit value by 32, which is
            // undefined.
            int levelCode = (std::min(15, prefix) << suffixLength) + (suffixSize ? int(Bits(suffixSize)) : 0);
            if (prefix >= 15 && suffixLength == 0)
                levelCode += 15;
            // Each longer prefix continues where the one before ended. Prefix 15 has 12 suffix
            // bits, 4096 codes; prefix 16 has 13 and adds 8192 - 4096 = 4096.
            if (prefix >= 16)
                levelCode += (1 << (prefix - 3)) - 4096;
            // With fewer than three trailing ones, the first remaining level cannot be 1 or -1, as
            // it would have been counted among them. The codes shift by two, so code 0 becomes 2
            // and means level 2.
            if (k == trailingOnes && trailingOnes < 3)
                levelCode += 2;
            // Even codes are positive and odd ones negative: 0, 1, 2, 3 give 1, -1, 2, -2.
            value[k] = levelCode % 2 == 0 ? (levelCode + 2) >> 1 : (-levelCode - 1) >> 1;
            if (suffixLength == 0)
                suffixLength = 1;
            // The step from 0 to 1 above comes first, so one large level can raise the length
            // twice: a first level of 4 exceeds 3 and leaves it at 2. The length stops at 6.
            if (std::abs(value[k]) > (3 << (suffixLength - 1)) && suffixLength < 6)
                ++suffixLength;
        }
        int zeros = 0;
        // A full block has no room for zeros, and total_zeros is then not sent.
        if (totalCoeff < maxNumCoeff) {
            uint8_t entry;
            if (maxNumCoeff == 4) {
                entry = t.mTotalZerosChromaDc[totalCoeff - 1][Peek(3)];
                mPos += entry >> 4;
            } else if (totalCoeff > 10) {
                entry = t.mTotalZerosDirect[totalCoeff - 11][Peek(4)];
                mPos += entry >> 4;
            } else {
                entry = (&t.mTotalZerosRun[totalCoeff - 1][0][0])[Run(8, 4)];
                mPos += (entry >> 4) + 1;
            }
            zeros = entry & 15;
        }
        // Blocks of 15 coefficients use the same tables as those of 16, so a code may claim more
        // than fits: 1 coefficient with 15 zeros is fine for 16 but not for 15. Returning here
        // keeps the writes below within levels.
        if (totalCoeff + zeros > maxNumCoeff)
            return -1;
        // Levels arrive from the highest frequency down. With two coefficients and three zeros the
        // first goes to position 4; a run of 1 puts the second at 4 - 2 = 2, and the two zeros
        // left over lie below it without being coded.
        int p = totalCoeff + zeros - 1;
        for (int k = 0; k < totalCoeff; ++k) {
            levels[p] = int16_t(value[k]);
            int run = 0;
            if (zeros > 0 && k + 1 < totalCoeff) {
                uint8_t entry;
                if (zeros <= 6) {
                    entry = t.mRunBeforeDirect[zeros - 1][Peek(3)];
                    mPos += entry >> 4;
                } else {
                    entry = (&t.mRunBeforeRun[0][0])[Run(10, 3)];
                    mPos += (entry >> 4) + 1;
                }
                run = entry & 15;
                // A run longer than the zeros left would take p below 0 at a later coefficient.
                if (run > zeros)
                    return -1;
            }
            p -= run + 1;
            zeros -= run;
        }
        return totalCoeff;
    }

    size_t Position() const { return mPos; }

private:
    // Builds the next 32 bits without moving, most significant first, with zeros past the end of
    // the data, so lookups near the end do not read out of bounds.
    uint32_t Window() const
    {
        uint32_t w = 0;
        for (int i = 0; i < 32; ++i) {
            const size_t bit = mPos + size_t(i);
            w = (w << 1) | (bit / 8 < mBytes.size() ? (mBytes[bit / 8] >> (7 - bit % 8)) & 1 : 0);
        }
        return w;
    }
    uint32_t Peek(int n) const { return Window() >> (32 - n); }
    uint32_t Bits(int n)
    {
        const uint32_t v = Peek(n);
        mPos += size_t(n);
        return v;
    }
    // Counts the equal bits at the front, up to cap, and makes a table index of that count and the
    // window that starts at the last of them. For 00010110 with window 6 the run is 3, the window
    // 010110 = 22 and the index 2 * 64 + 22 = 150. The window's first bit tells runs of ones from
    // runs of zeros.
    int Run(int cap, int window) const
    {
        const uint32_t w = Window();
        const uint32_t first = w >> 31;
        int run = 1;
        while (run < cap && ((w >> (31 - run)) & 1) == first)
            ++run;
        return (run - 1) * (1 << window) + int((w << (run - 1)) >> (32 - window));
    }

    const H2DecodeTables& t;
    const std::vector<uint8_t>& mBytes;
    size_t mPos = 0;
};

TEST(H2HostSyntaxWriter, RandomResidualBlocksReadBackThroughTheLookups)
{
    const CH2HostDecodeTables tables;
    std::mt19937 random(4);
    for (int trial = 0; trial < 20000; ++trial) {
        const int kind = int(random() % 4);
        const int maxNumCoeff = kind == 0 ? 4 : kind == 1 ? 15 : 16;
        // Chroma DC has its own nC of -1. The others draw 0..16, the range of coefficient counts
        // that nC is derived from.
        const int nC = maxNumCoeff == 4 ? -1 : int(random() % 17);
        const bool longPrefix = random() % 2 == 0;
        int16_t levels[16] = {};
        // A coefficient stays when a draw from 0..3 does not exceed the density: one in four at 0,
        // all of them at 3 and 4. Full blocks, which carry no total_zeros, thus come up often.
        const int density = int(random() % 5);
        for (int i = 0; i < maxNumCoeff; ++i) {
            if (int(random() % 4) > density)
                continue;
            // Two thirds are 1..3, which exercises trailing ones and short suffixes. Without long
            // prefixes the largest magnitude that can be coded is 2063, so 2000 fits; 8000 needs
            // prefix 17.
            const int magnitude = random() % 3 ? 1 + int(random() % 3) : 1 + int(random() % (longPrefix ? 8000 : 2000));
            levels[i] = int16_t(random() % 2 ? magnitude : -magnitude);
        }
        CKernelBitWriter bits;
        CH2HostSyntaxWriter out(bits);
        const int written = CH2HostCavlcMbWriter::ResidualBlock(out, std::span(levels, size_t(maxNumCoeff)), nC, longPrefix);
        // Taken before the filler goes in, since this is the length that both readers must arrive
        // at.
        const size_t length = bits.BitCount();
        // Room after the block: the kernel reads its windows unclamped when
        // the limit lies far enough on, clamped when it is the block's end.
        for (int i = 0; i < 36; ++i)
            bits.PutBits(0xA5A5A5A5u, 32);
        CTableResidualReader reader(tables.Tables(), bits.Bytes());
        int16_t read[16];
        ASSERT_EQ(reader.Read(nC, maxNumCoeff, read, longPrefix), written) << trial;
        ASSERT_EQ(reader.Position(), length) << trial;
        ASSERT_TRUE(std::equal(levels, levels + maxNumCoeff, read)) << trial;
        // An identity scan makes the kernel store its levels in parse order, directly comparable
        // with the input.
        static constexpr uint8_t kInOrder[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
        for (const size_t limit : {bits.BitCount(), length}) {
            KernelResidual::Reader kernelBits(bits.Bytes().data(), 0, int32_t(limit));
            int16_t parsed[16] = {};
            int total = -1;
            ASSERT_TRUE(KernelResidual::Block(kernelBits, tables.Tables(), nC, maxNumCoeff, longPrefix, parsed, kInOrder,
                                              total))
                << trial;
            ASSERT_EQ(total, written) << trial;
            // The position must be the same under both limits: a limit right at the block's end
            // may change how windows are read but not how many bits are used.
            ASSERT_EQ(size_t(kernelBits.mPos), length) << trial;
            ASSERT_TRUE(std::equal(levels, levels + maxNumCoeff, parsed)) << trial << " limit " << limit;
        }
    }
}

// Random macroblocks of every kind the writer takes, each slice closed by an
// I_PCM macroblock: ffmpeg must decode without complaint and show every
// closing macroblock's samples, which it finds only if it read every bit
// before them as the writer meant them.
class CRandomStream {
public:
    // The seed determines the whole stream, so a failure can be repeated with the same test
    // parameter.
    explicit CRandomStream(uint32_t seed) : mRandom(seed) {}

    // Gives 0..n - 1; n must be positive because it is used as a divisor.
    int Value(int n) { return int(mRandom() % uint32_t(n)); }

    // Writes just the entries it picks and leaves the others as they were, so the arrays are
    // expected to start out zero. Density 0..3 keeps one to four quarters of them.
    void Levels(int16_t* levels, int count, int step)
    {
        const int density = Value(4);
        for (int i = 0; i < count; i += step) {
            if (Value(4) > density)
                continue;
            const int magnitude = Value(3) ? 1 + Value(2) : 1 + Value(Value(8) == 0 ? 3000 : 40);
            levels[i] = int16_t(Value(2) ? magnitude : -magnitude);
        }
    }

    // A coded macroblock of a slice kind (0 P, 1 B, 2 I) at a position whose
    // left and upper neighbours are available or not.
    H2HostMacroblock Macroblock(int kind, bool neighbours, bool transform8x8Mode, int references)
    {
        H2HostMacroblock mb;
        const int choice = Value(kind == 2 ? 2 : 4);
        // Offset of the intra types in this slice kind. The largest Intra_16x16 type is base + 1 +
        // 3 + 8 + 12, which is 24, 29 or 47, each one below I_PCM, so no I_PCM is produced by
        // chance.
        const int intraBase = kind == 0 ? 5 : kind == 1 ? 23 : 0;
        if (choice == 0) {  // I_NxN
            mb.mbType = uint32_t(intraBase);
            mb.transformSize8x8 = transform8x8Mode && Value(2) == 0;
            // Mode 2, DC, is the one that needs no neighbouring samples; the directional modes
            // would refer to samples that are not available.
            for (int& mode : mb.intraModes)
                mode = neighbours ? Value(9) : 2;
            // Four luma bits plus 16 times a chroma value of 0..2 make 48 patterns.
            mb.codedBlockPattern = uint32_t(Value(48));
        } else if (choice == 1) {  // Intra_16x16 with the prediction its neighbours allow
            const int pred = neighbours ? Value(4) : 2;
            const int chroma = Value(3);
            const int luma = Value(2);
            mb.mbType = uint32_t(intraBase + 1 + pred + 4 * chroma + 12 * luma);
            Levels(mb.lumaDc, 16, 1);
            if (luma)
                for (auto& block : mb.luma)
                    Levels(block + 1, 15, 1);
        } else {
            Inter(mb, kind, references);
            mb.codedBlockPattern = uint32_t(Value(48));
            // The syntax has no transform flag for inter macroblocks without luma residual or with
            // partitions below 8x8, so a random true also meets macroblocks that cannot carry it.
            mb.transformSize8x8 = Value(2) == 0;
        }
        if (choice != 1) {
            for (auto& block : mb.luma)
                Levels(block, 16, 1);
            for (auto& block : mb.luma8x8)
                Levels(block, 64, 1);
        }
        // Without neighbours this must be chroma DC, which is 0 here and not 2 as for luma.
        mb.intraChromaPredMode = neighbours ? uint32_t(Value(4)) : 0;
        for (auto& dc : mb.chromaDc)
            Levels(dc, 4, 1);
        for (auto& component : mb.chromaAc)
            for (auto& block : component)
                Levels(block + 1, 15, 1);
        // Differences of -3..3 add up from one macroblock to the next within a slice; the standard
        // wraps the resulting QP modulo 52.
        mb.mbQpDelta = Value(7) - 3;
        return mb;
    }

private:
    // Draws type, references and vectors so that each list has as many vectors as the type's
    // partitions use. The references argument is the number of active list 0 entries; list 1
    // indexes stay at their default, as that list has a single entry.
    void Inter(H2HostMacroblock& mb, int kind, int references)
    {
        const auto mvd = [&](int list) {
            mb.mvd[list].push_back({Value(129) - 64, Value(65) - 32});
        };
        if (kind == 0) {
            mb.mbType = uint32_t(Value(5));  // P_L0_16x16 .. P_8x8ref0
            if (mb.mbType >= 3) {
                for (int q = 0; q < 4; ++q) {
                    mb.subMbType[q] = uint32_t(Value(4));
                    mb.refIdx[0][q] = uint32_t(Value(references));
                    const int parts = mb.subMbType[q] == 0 ? 1 : mb.subMbType[q] == 3 ? 4 : 2;
                    for (int i = 0; i < parts; ++i)
                        mvd(0);
                }
            } else {
                for (int p = 0; p < (mb.mbType == 0 ? 1 : 2); ++p) {
                    mb.refIdx[0][p] = uint32_t(Value(references));
                    mvd(0);
                }
            }
            return;
        }
        // One character per partition names the list it uses: 0, 1 or B for both. Type 14 is "1B",
        // so list 0 gets one vector and list 1 two. Types 0 (direct) and 22 (B_8x8) are empty.
        static const char* const kParts[23] = {"",   "0",  "1",  "B",  "00", "00", "11", "11", "01", "01", "10", "10",
                                               "0B", "0B", "1B", "1B", "B0", "B0", "B1", "B1", "BB", "BB", ""};
        mb.mbType = uint32_t(Value(23));
        if (mb.mbType == 22) {
            static const char kLists[13] = {'D', '0', '1', 'B', '0', '0', '1', '1', 'B', 'B', '0', '1', 'B'};
            for (int list = 0; list < 2; ++list)
                for (int q = 0; q < 4; ++q) {
                    // Sub types are drawn in the list 0 pass alone; the list 1 pass has to see the
                    // same ones, or the two lists would describe different partitions.
                    if (list == 0) {
                        mb.subMbType[q] = uint32_t(Value(13));
                        mb.refIdx[0][q] = uint32_t(Value(references));
                    }
                    const int s = int(mb.subMbType[q]);
                    const int parts = s == 0 ? 0 : s <= 3 ? 1 : s <= 9 ? 2 : 4;
                    if (kLists[s] == 'B' || kLists[s] == char('0' + list))
                        for (int i = 0; i < parts; ++i)
                            mvd(list);
                }
            return;
        }
        const std::string parts = kParts[mb.mbType];
        for (size_t p = 0; p < parts.size(); ++p)
            mb.refIdx[0][p] = uint32_t(Value(references));
        for (int list = 0; list < 2; ++list)
            for (char mode : parts)
                if (mode == 'B' || mode == char('0' + list))
                    mvd(list);
    }

    std::mt19937 mRandom;
};

class H2HostRandomStream : public testing::TestWithParam<uint32_t> {};

TEST_P(H2HostRandomStream, MacroblocksStayInStepWithFfmpeg)
{
    const int w = 5;
    const int h = 4;
    H2HostSps sps = Sps(w, h, 0);
    H2HostPps pps = Pps();
    // transform_8x8_mode_flag sits in the optional tail of the parameter set, so the extension
    // must be present for it to be sent.
    pps.has_extension = true;
    pps.transform_8x8_mode_flag = true;
    pps.num_ref_idx_l0_default_active_minus1 = 1;
    CH2HostAnnexBWriter writer(sps, pps);
    CRandomStream random(GetParam());
    // I (POC 0), P (POC 16, references I), B (POC 8, between them): output I, B, P.
    const struct {
        // In decoding order. The first P has one earlier picture to refer to and the second has
        // two; the B picture is not a reference and lies between order counts 0 and 16.
        uint32_t sliceType, frameNum, poc, refIdc;
        bool idr;
    } pictures[] = {{7, 0, 0, 1, true}, {5, 1, 32, 1, false}, {5, 2, 16, 1, false}, {6, 3, 8, 0, false}};
    std::vector<std::vector<std::pair<int, std::vector<uint8_t>>>> sentinels(4);
    for (int picture = 0; picture < 4; ++picture) {
        writer.StartPicture(false);
        int addr = 0;
        while (addr < w * h) {
            H2HostSliceHeader header = Header(pictures[picture].sliceType, pictures[picture].frameNum,
                                              pictures[picture].idr, pictures[picture].refIdc);
            header.pic_order_cnt_lsb = pictures[picture].poc;
            header.first_mb_in_slice = uint32_t(addr);
            header.slice_qp_delta = random.Value(20) - 10;
            header.direct_spatial_mv_pred_flag = random.Value(2) == 0;
            if (header.IsP()) {
                header.num_ref_idx_active_override_flag = true;
                header.num_ref_idx_l0_active_minus1 = uint32_t(picture == 1 ? 0 : 1);
            }
            header.num_ref_idx_l1_active_minus1 = 0;
            CH2HostCavlcMbWriter& mbs = writer.StartSlice(header);
            // A slice gets 2 to 10 macroblocks, cut off at the picture's end. If a single
            // macroblock is left over, the loop below does not run and the slice is its I_PCM
            // macroblock alone.
            const int end = std::min(w * h, addr + 2 + random.Value(9));
            const int sliceStart = addr;
            const int kind = int(header.SliceKind());
            for (; addr < end - 1; ++addr) {
                if (kind != 2 && random.Value(4) == 0) {
                    mbs.Skip();
                    continue;
                }
                const int x = addr % w;
                // If the upper-left macroblock belongs to this slice, the upper and left ones,
                // with higher addresses, do too. With w = 5 and a slice starting at 3, address 9
                // qualifies (9 - 6 = 3) and address 8 does not (2). The first column has no left
                // neighbour, hence the test on x.
                const bool neighbours = x > 0 && addr - w - 1 >= sliceStart;
                mbs.Macroblock(random.Macroblock(kind, neighbours, true, int(header.num_ref_idx_l0_active_minus1) + 1));
            }
            std::vector<uint8_t> samples(384);
            for (uint8_t& s : samples)
                s = uint8_t(random.Value(256));
            // The two numberings differ: SliceKind() has P 0, B 1, I 2, while Pcm() takes I 0, P
            // 1, B 2.
            mbs.Macroblock(Pcm(kind == 2 ? 0 : kind == 0 ? 1 : 2, samples.data()));
            sentinels[size_t(picture)].push_back({addr, samples});
            ++addr;
            writer.EndSlice();
        }
    }
    const Decoded decoded = DecodeWithFfmpeg(writer.Bytes());
    EXPECT_EQ(decoded.errors, "");
    const size_t frameBytes = size_t(384 * w * h);
    // Has to stop the test on a mismatch, because the copies below read four whole pictures.
    ASSERT_EQ(decoded.frames.size(), 4 * frameBytes);
    const int outputOrder[4] = {0, 3, 2, 1};  // by POC: 0, 8, 16, 32
    int checked = 0;
    for (int slot = 0; slot < 4; ++slot) {
        Frame frame(w, h);
        std::copy(decoded.frames.begin() + ptrdiff_t(slot * frameBytes),
                  decoded.frames.begin() + ptrdiff_t((slot + 1) * frameBytes), frame.bytes.begin());
        for (const auto& [addr, samples] : sentinels[size_t(outputOrder[slot])]) {
            // Patching the expected samples into a copy of the decoded picture leaves it unchanged
            // exactly when they were already there. Other macroblocks are thus not compared.
            Frame expected = frame;
            expected.PutPcm(addr % w, addr / w, samples.data());
            EXPECT_EQ(frame.bytes, expected.bytes) << "picture " << outputOrder[slot] << " macroblock " << addr;
            ++checked;
        }
    }
    // Guards against a loop that compared nothing. With at most 10 of 20 macroblocks in a slice,
    // each picture has two slices or more, so eight checks are the minimum and this asks for more.
    EXPECT_GT(checked, 8);
}

INSTANTIATE_TEST_SUITE_P(Seeds, H2HostRandomStream, testing::Values(5u, 6u, 7u));

}  // namespace
