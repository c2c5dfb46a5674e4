// The host on the committed fixtures with a recording kernel: headers as
// ffmpeg's trace reads them, display order, references, slice copies, the
// damaged headers that keep the kernel from being called, open-loop
// references from the oracle decodes.
#include "tests/support/decoderkernels/CYuvComparison.h"
#include "tests/support/decoderkernels/mpegvideohost/CMpegFixtureDecodes.h"
#include "tests/support/decoderkernels/mpegvideohost/CMpegFrameBuffer.h"
#include "tests/support/decoderkernels/mpegvideohost/CMpegSliceCopy.h"
#include "tests/support/decoderkernels/mpegvideohost/CMpegStartCodeScanner.h"
#include "tests/support/decoderkernels/mpegvideohost/CMpegVideoHost.h"
#include "tests/support/decoderkernels/mpegvideohost/MpegMacroblockModeTables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Runs whole fixture streams through CMpegVideoHost and checks what reaches the kernel and what
// comes back as reports and frames. CRecordingKernel stands in for a real kernel: it stores each
// slice call and paints the slice's luma rows with a picture counter, so a test can follow a
// picture from decode order to its output frame. The damage tests edit a copy of a stream with
// SetBits or an inserted start code, at offsets found by UnitOffset, and then decode it. The
// remaining tests exercise the frame buffers, slice copies and start code scanner directly, and
// compare the two external decoders with each other.
const std::string kFixtures = PONTARO_DECODERKERNEL_FIXTURES;

// Reads in binary mode so that no byte is translated. A file that cannot be opened gives an empty
// vector.
std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Line ends are stripped, and a newline at the end of the file adds no empty line, so the number
// of lines equals the number of entries.
std::vector<std::string> ReadLines(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Records every call and marks the slice's macroblock row of luma with the
// picture's decode index, so that the output order shows which picture is where.
class CRecordingKernel : public IMpegSliceKernel {
public:
    struct Call {
        MpegPictureSetup setup;
        MpegSliceCall slice;
        uint8_t startCode[4];
        int picture;
        std::vector<uint16_t> modes;  // the mode table as it was during the call
        uint16_t fieldDctDescriptor;  // block list [1], third entry
        uint8_t weight1;              // weightingMatrices[1]
    };

    uint32_t DecodeSlice(const MpegPictureSetup& setup, const MpegSliceCall& slice) override
    {
        // Slices arrive without a picture number, so a new picture is inferred from another luma
        // plane, another structure, or a row that does not increase, such as row 1 after row 18.
        // The structure test separates two fields that share one frame buffer. Two slices on the
        // same row would count as two pictures, so this numbering relies on one slice a row. The
        // empty test must come first because back() needs an element.
        if (calls.empty() || calls.back().setup.picturePlanes[0] != setup.picturePlanes[0] ||
            calls.back().setup.pictureStructure != setup.pictureStructure ||
            slice.sliceVerticalPosition <= calls.back().slice.sliceVerticalPosition)
            ++pictures;
        // The table and the single entries are copied by value because the host may fill the same
        // storage again for a later picture. 512 entries cover the table's 9-bit index.
        Call call{setup, slice, {}, pictures - 1, std::vector<uint16_t>(setup.macroblockModes, setup.macroblockModes + 512),
                  setup.blockLists[1][2], setup.weightingMatrices[1]};
        std::memcpy(call.startCode, slice.data, 4);
        calls.push_back(call);
        // A macroblock row of a field picture spans 32 frame lines, since its 16 lines are every
        // second line of the frame. Both fields' lines are painted in that case.
        const int lines = setup.pictureStructure == 3 ? 16 : 32;
        uint8_t* row = setup.picturePlanes[0] + size_t(slice.sliceVerticalPosition - 1) * lines * setup.lumaPitch;
        for (int y = 0; y < lines; ++y)
            std::memset(row + size_t(y) * size_t(setup.lumaPitch), pictures - 1, size_t(setup.mbWidth) * 16);
        // The low bits hold the number of macroblocks up to the end of this row: row 3 of a
        // picture 22 macroblocks wide gives 66. The whole row is thus claimed as decoded, whatever
        // the slice holds.
        return 0x80000000u | uint32_t(slice.sliceVerticalPosition * setup.mbWidth);
    }

    std::vector<Call> calls;
    // The number of pictures seen so far; the current picture's index, which is also its paint
    // value, is one less.
    int pictures = 0;
};

struct Fixture {
    const char* name;
    bool mpeg1;
};
const Fixture kFixtureList[] = {
    {"mpeg1-352x288-intra.m1v", true},  {"mpeg1-352x288-ipb.m1v", true},  {"mpeg2-352x288-intra.m2v", false},
    {"mpeg2-352x288-ipb.m2v", false},   {"mpeg2-720x576-422-intra.m2v", false},
    {"mpeg2-720x576-422-ipb.m2v", false},
};

std::string Base(const char* name)
{
    const std::string path = kFixtures + "/" + name;
    return path.substr(0, path.rfind('.'));
}

TEST(MpegVideoHost, HeaderFieldsEqualFfmpegsTrace)
{
    for (const Fixture& f : kFixtureList) {
        CRecordingKernel kernel;
        // The second option turns on the recording of header fields that Trace() returns; the
        // first would supply reference pictures and stays null here.
        CMpegVideoHost host(kernel, {nullptr, true});
        host.Decode(ReadFile(kFixtures + "/" + f.name));
        const std::vector<std::string> expected = ReadLines(Base(f.name) + ".trace");
        // An absent or nearly empty listing fails here instead of matching an equally empty trace.
        ASSERT_GT(expected.size(), 20u) << f.name;
        std::vector<std::string> traced;
        for (const MpegTraceField& field : host.Trace())
            traced.push_back(field.name + " " + std::to_string(field.value));
        // Equal sizes are required before the loop, which indexes both lists with one counter.
        ASSERT_EQ(traced.size(), expected.size()) << f.name;
        for (size_t i = 0; i < traced.size(); ++i)
            ASSERT_EQ(traced[i], expected[i]) << f.name << " line " << i + 1;
    }
}

TEST(MpegVideoHost, FramesComeOutInDisplayOrderWithFfprobesPictureTypes)
{
    for (const Fixture& f : kFixtureList) {
        CRecordingKernel kernel;
        CMpegVideoHost host(kernel);
        host.Decode(ReadFile(kFixtures + "/" + f.name));
        const std::vector<std::string> types = ReadLines(Base(f.name) + ".types");
        // The lists below are indexed by display position, so a missing or extra frame has to end
        // the test here. The fixtures hold frame pictures, which give one report for each frame.
        ASSERT_EQ(host.Frames().size(), types.size()) << f.name;
        // Decode order from the reports; a frame's marked luma holds its decode index.
        std::vector<int> decodeIndexOfDisplay(types.size(), -1);
        // Inverts the reports' mapping from decode index to display index. A position that no
        // report names keeps -1, which no painted byte can equal.
        for (size_t i = 0; i < host.Pictures().size(); ++i)
            decodeIndexOfDisplay[size_t(host.Pictures()[i].displayIndex)] = int(i);
        for (size_t d = 0; d < types.size(); ++d) {
            const MpegDecodedFrame& frame = host.Frames()[d];
            // The coding type indexes the string, with 1 for I, 2 for P and 3 for B; the question
            // mark fills the unused position 0.
            EXPECT_EQ(std::string(1, "?IPB"[frame.pictureCodingType]), types[d]) << f.name << " frame " << d;
            EXPECT_EQ(frame.displayIndex, int(d)) << f.name;
            // In the coded order I P B B the P picture is painted with 1 but shown fourth, so
            // display frame 3 must hold 1. Frames put out in coded order would hold 3 there.
            EXPECT_EQ(frame.planes[0][0], decodeIndexOfDisplay[d]) << f.name << " frame " << d;
            EXPECT_FALSE(frame.damaged);
        }
        for (const MpegPictureReport& p : host.Pictures()) {
            EXPECT_EQ(p.status, MpegPictureStatus::Decoded) << f.name;
            EXPECT_EQ(p.damagedSlices, 0);
        }
    }
}

TEST(MpegVideoHost, InterlacedFixtureSetsThePictureFlagsAndTables)
{
    CRecordingKernel kernel;
    CMpegVideoHost host(kernel);
    host.Decode(ReadFile(kFixtures + "/mpeg2-720x576-422-ipb.m2v"));
    ASSERT_FALSE(kernel.calls.empty());
    for (const CRecordingKernel::Call& call : kernel.calls) {
        const MpegPictureSetup& s = call.setup;
        // picture_structure 3, top_field_first, q_scale_type 1, intra_vlc_format 1, alternate_scan 1, 4:2:2.
        EXPECT_EQ(s.pictureFlags, 3 | kMpeg2FlagQScaleType | kMpeg2FlagAlternateScan | kMpeg2FlagIntraVlcFormat |
                                      kMpeg2FlagFramePicture | kMpeg2FlagTopFieldFirst | kMpeg2FlagChromaHalfWidth |
                                      kMpeg2FlagStructureTop | kMpeg2FlagStructureBottom);
        EXPECT_EQ(s.chromaFormat, 2);
        // 720 / 16 is 45 and 576 / 16 is 36, which makes 1620 macroblocks for the whole frame.
        EXPECT_EQ(s.mbWidth, 45);
        EXPECT_EQ(s.mbHeight, 36);
        EXPECT_EQ(s.macroblockLimit, 45 * 36);
        // 4:2:2 halves chroma across but not down, so the chroma pitch is half the luma pitch.
        EXPECT_EQ(s.lumaPitch, 2 * s.chromaPitch);
        // frame_pred_frame_dct 0: the table sends motion type and dct_type.
        const auto expected = MpegMacroblockModeTables::Mpeg2Table(
            {MpegPictureCodingType(int(s.kind) + 1), 3, false});
        // The expected table is built from the kernel kind plus 1, which relies on the kinds S, A
        // and B standing in the same order as the coding types I, P and B.
        EXPECT_EQ(call.modes, expected);
        EXPECT_EQ(call.fieldDctDescriptor & 0x800, 0x800);  // field DCT rows
        // Alternate scan: position 1 weights raster 8, the zigzag matrix's entry 2.
        EXPECT_EQ(call.weight1, MpegVideoLookupTables::DefaultIntraMatrixZigzag()[2]);
        // Slices start with their start code; the first macroblock follows the 5-bit
        // quantiser code and extra_bit_slice; the non-linear scale maps the code.
        EXPECT_EQ(call.startCode[3], call.slice.sliceVerticalPosition);
        // 32 bits of start code, 5 of quantiser code and 1 of extra_bit_slice make 38.
        EXPECT_EQ(call.slice.bitOffset, 38);
        EXPECT_GE(call.slice.quantiserScale, 24);  // codes 16 to 28 map to 24 to 88
    }
    // Six pictures with one slice for each of their 36 rows; a refused or repeated slice would
    // change the total.
    EXPECT_EQ(kernel.calls.size(), size_t(6 * 36));
}

TEST(MpegVideoHost, ReferencesAreTheFramesTheStandardAssigns)
{
    CRecordingKernel kernel;
    CMpegVideoHost host(kernel);
    host.Decode(ReadFile(kFixtures + "/mpeg2-352x288-ipb.m2v"));
    // The two latest reference pictures in decode order. They are kept as addresses for comparison
    // and their samples are not read.
    const uint8_t* newer = nullptr;
    const uint8_t* older = nullptr;
    int lastPicture = -1;
    for (const CRecordingKernel::Call& call : kernel.calls) {
        // One setup serves all slices of a picture here, so its first slice is enough. Going on to
        // the later ones would also move the references forward several times within one picture.
        if (call.picture == lastPicture)
            continue;
        lastPicture = call.picture;
        const MpegPictureSetup& s = call.setup;
        if (s.kind == MpegSliceKernelKind::A) {
            ASSERT_NE(newer, nullptr);
            // The second index of referencePlanes is the field. Field 1 starts one line below
            // field 0, hence the added pitch.
            EXPECT_EQ(s.referencePlanes[0][0][0], newer);
            EXPECT_EQ(s.referencePlanes[0][1][0], newer + s.lumaPitch);
        } else if (s.kind == MpegSliceKernelKind::B) {
            EXPECT_EQ(s.referencePlanes[0][0][0], older);
            EXPECT_EQ(s.referencePlanes[1][0][0], newer);
            EXPECT_EQ(s.referencePlanes[1][1][1], s.referencePlanes[1][0][1] + s.chromaPitch);
        }
        // This update must follow the checks, or a P picture would be compared with itself. B
        // pictures are left out because other pictures do not predict from them.
        if (s.kind != MpegSliceKernelKind::B) {
            older = newer;
            newer = s.picturePlanes[0];
        }
    }
}

// A bit field of a unit of the stream, set in place.
void SetBits(std::vector<uint8_t>& stream, size_t unitOffset, int bit, int count, uint32_t value)
{
    // Bits are numbered from the top bit of the unit's first byte, and the value is written
    // highest bit first. Bit 42, count 3, value 4 touches byte 5: mask 0x20 is set, then 0x10 and
    // 0x08 are cleared. The caller must make sure that the field lies inside the stream.
    for (int i = 0; i < count; ++i) {
        const size_t b = unitOffset * 8 + size_t(bit + i);
        const uint8_t mask = uint8_t(0x80 >> (b & 7));
        if ((value >> (count - 1 - i)) & 1)
            stream[b >> 3] |= mask;
        else
            stream[b >> 3] &= uint8_t(~mask);
    }
}

// The largest size_t value cannot be an offset into a vector, so it can stand for a unit that was
// not found.
constexpr size_t kNoUnit = ~size_t(0);

// The offsets of the units with a code (and, for extensions, an identifier).
std::vector<size_t> UnitOffsets(const std::vector<uint8_t>& stream, uint8_t code, int extensionId = -1)
{
    std::vector<size_t> offsets;
    // The extension identifier is the upper half of the byte after the four-byte start code. With
    // a negative extensionId the test stops before that byte is read.
    for (const MpegStreamUnit& u : CMpegStartCodeScanner::Units(stream))
        if (u.code == code && (extensionId < 0 || (stream[u.offset + 4] >> 4) == extensionId))
            offsets.push_back(u.offset);
    return offsets;
}

// Counts matching units from 0 in stream order, so n = 1 with the picture start code finds the
// second coded picture.
size_t UnitOffset(const std::vector<uint8_t>& stream, uint8_t code, int n, int extensionId = -1)
{
    const std::vector<size_t> offsets = UnitOffsets(stream, code, extensionId);
    return size_t(n) < offsets.size() ? offsets[size_t(n)] : kNoUnit;
}

TEST(MpegVideoHost, DamagedHeadersReachNoKernel)
{
    const std::vector<uint8_t> original = ReadFile(kFixtures + "/mpeg2-352x288-ipb.m2v");
    // Coded order: I P B B P B B P B; picture 1 is the first P picture. Bit positions count
    // from the start code's first byte.
    struct Case {
        const char* what;
        uint8_t code;
        int extensionId;
        int bit, count;
        uint32_t value;
        int damagedPicture;  // -1: every picture (the sequence is damaged)
        // The damage hits one slice: its picture still decodes, with 17 slices accepted and 1
        // refused.
        bool sliceOnly;
    };
    // Each bit position is the sum of the fields before it, start code included. The aspect ratio
    // is at 56 after 32 bits of start code and 12 each of width and height; picture_coding_type is
    // at 42 after the 10-bit temporal reference. Slice row 19 is the first beyond the 18 rows of a
    // 288-line picture, and it is written into the start code's own last byte.
    const Case cases[] = {
        {"aspect_ratio_information 0", kMpegSequenceHeaderCode, -1, 56, 4, 0, -1, false},
        {"frame_rate_code 9", kMpegSequenceHeaderCode, -1, 60, 4, 9, -1, false},
        {"sequence header marker bit 0", kMpegSequenceHeaderCode, -1, 82, 1, 0, -1, false},
        {"chroma_format 0", kMpegExtensionStartCode, kMpegSequenceExtensionId, 45, 2, 0, -1, false},
        {"picture_coding_type 0", kMpegPictureStartCode, -1, 42, 3, 0, 1, false},
        {"picture_coding_type 4 (D)", kMpegPictureStartCode, -1, 42, 3, 4, 1, false},
        {"MPEG-1 forward_f_code not 7 in MPEG-2", kMpegPictureStartCode, -1, 62, 3, 3, 1, false},
        {"f_code[0][0] 0", kMpegExtensionStartCode, kMpegPictureCodingExtensionId, 36, 4, 0, 0, false},
        {"f_code[0][1] 12", kMpegExtensionStartCode, kMpegPictureCodingExtensionId, 40, 4, 12, 0, false},
        {"picture_structure 0", kMpegExtensionStartCode, kMpegPictureCodingExtensionId, 54, 2, 0, 0, false},
        {"quantiser_scale_code 0", 0x05, -1, 32, 5, 0, 0, true},
        {"slice row beyond the picture", 0x05, -1, 24, 8, 19, 0, true},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> stream = original;
        // The sequence extension and picture coding extensions are found by their identifiers;
        // picture-level cases hit the first unit of their kind after picture damagedPicture's header.
        const int n = c.code == kMpegPictureStartCode ? c.damagedPicture
                      : c.extensionId == kMpegPictureCodingExtensionId ? std::max(c.damagedPicture, 0)
                                                                       : 0;
        const size_t offset = UnitOffset(stream, c.code, n, c.extensionId);
        // Without this check a missing unit would send SetBits to an offset outside the stream.
        ASSERT_NE(offset, kNoUnit) << c.what;
        SetBits(stream, offset, c.bit, c.count, c.value);
        CRecordingKernel kernel;
        CMpegVideoHost host(kernel);
        host.Decode(stream);
        const auto& pictures = host.Pictures();
        // A damaged picture still gets its report, so the count stays at 9 and the index in the
        // list remains the coded index.
        ASSERT_EQ(pictures.size(), 9u) << c.what;
        for (size_t p = 0; p < pictures.size(); ++p) {
            const bool hit = c.damagedPicture < 0 || int(p) == c.damagedPicture;
            if (c.sliceOnly) {
                EXPECT_EQ(pictures[p].damagedSlices, hit ? 1 : 0) << c.what << " picture " << p;
                EXPECT_EQ(pictures[p].slices, hit ? 17 : 18) << c.what << " picture " << p;
            } else if (hit) {
                EXPECT_EQ(pictures[p].status, MpegPictureStatus::Damaged) << c.what << " picture " << p;
                EXPECT_EQ(pictures[p].slices, 0) << c.what << " picture " << p;
            } else {
                // Other pictures decode, from a gray reference where theirs was damaged.
                EXPECT_EQ(pictures[p].status, MpegPictureStatus::Decoded) << c.what << " picture " << p;
                EXPECT_EQ(pictures[p].slices, 18) << c.what << " picture " << p;
            }
        }
        // Only damage to the sequence rules out kernel calls altogether. For a single damaged
        // picture, the zero slice count above shows that none of its slices was decoded.
        if (c.damagedPicture < 0) {
            EXPECT_TRUE(kernel.calls.empty()) << c.what;
        }
    }
}

TEST(MpegVideoHost, TruncatedHeadersAreDamaged)
{
    const std::vector<uint8_t> original = ReadFile(kFixtures + "/mpeg2-352x288-ipb.m2v");
    // A start code inserted into a header ends its unit early.
    const uint8_t userData[4] = {0, 0, 1, kMpegUserDataStartCode};
    struct Case {
        const char* what;
        uint8_t code;
        int extensionId;
        // The cut counts the start code's four bytes. A picture header cut at 6 keeps 16 bits: the
        // temporal reference, the coding type and only 3 bits of the field that follows.
        size_t cut;  // bytes of the unit kept
        bool sequence;
    };
    const Case cases[] = {
        {"sequence header", kMpegSequenceHeaderCode, -1, 8, true},
        {"sequence extension", kMpegExtensionStartCode, kMpegSequenceExtensionId, 6, true},
        {"picture header", kMpegPictureStartCode, -1, 6, false},
        {"picture coding extension", kMpegExtensionStartCode, kMpegPictureCodingExtensionId, 7, false},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> stream = original;
        const size_t offset = UnitOffset(stream, c.code, 0, c.extensionId);
        // The rest of the header is not removed: it becomes the body of the user data unit, and
        // the units after it stay intact.
        stream.insert(stream.begin() + long(offset + c.cut), userData, userData + 4);
        CRecordingKernel kernel;
        CMpegVideoHost host(kernel);
        host.Decode(stream);
        ASSERT_FALSE(host.Pictures().empty()) << c.what;
        EXPECT_EQ(host.Pictures()[0].status, MpegPictureStatus::Damaged) << c.what;
        EXPECT_EQ(host.Pictures()[0].slices, 0) << c.what;
        if (c.sequence) {
            EXPECT_TRUE(kernel.calls.empty()) << c.what;
        } else {
            // Damage to one picture's headers must not carry over to the next picture, although
            // that one predicts from the damaged one.
            EXPECT_EQ(host.Pictures()[1].status, MpegPictureStatus::Decoded) << c.what;  // from the gray frame
        }
    }
    // A slice cut right after its start code is refused; the picture's other slices decode.
    std::vector<uint8_t> stream = original;
    // Keeping 4 bytes leaves the slice on row 3 with nothing but its start code, not even a
    // quantiser code.
    stream.insert(stream.begin() + long(UnitOffset(stream, 0x03, 0) + 4), userData, userData + 4);
    CRecordingKernel kernel;
    CMpegVideoHost host(kernel);
    host.Decode(stream);
    EXPECT_EQ(host.Pictures()[0].damagedSlices, 1);
    EXPECT_EQ(host.Pictures()[0].slices, 17);
}

TEST(MpegVideoHost, RandomlyDamagedStreamsGiveDamageNotFaults)
{
    // Bits flipped anywhere: the parsers never read outside a unit, every slice the kernel
    // gets is a guarded copy, and the host answers with reports and frames.
    const std::vector<uint8_t> original = ReadFile(kFixtures + "/mpeg2-720x576-422-ipb.m2v");
    // A fixed seed makes the rounds the same on each run, so a failing round can be repeated.
    std::mt19937 random(68);
    for (int round = 0; round < 40; ++round) {
        std::vector<uint8_t> stream = original;
        // Rounds make 1 to 7 flips, and two flips of the same bit cancel out. Every third round
        // draws from the whole stream instead of the first 64 bytes.
        for (int flip = 0; flip < 1 + round % 7; ++flip) {
            // Mostly near the headers at the front, sometimes anywhere.
            const size_t limit = round % 3 ? 64 : stream.size();
            stream[random() % limit] ^= uint8_t(1u << (random() % 8));
        }
        // Every fifth round also cuts the stream at a random length, which may fall inside a
        // header or a slice, or leave nothing at all.
        if (round % 5 == 4)
            stream.resize(random() % stream.size());
        CRecordingKernel kernel;
        CMpegVideoHost host(kernel);
        host.Decode(stream);
        for (const CRecordingKernel::Call& call : kernel.calls) {
            // Whatever the damage, a slice that reaches the kernel must begin with a start code
            // and lie on a row within the picture. CRecordingKernel writes to that row, so a row
            // too far down would already have hit memory outside the picture.
            EXPECT_EQ(call.startCode[2], 1);
            EXPECT_LE(call.slice.sliceVerticalPosition, call.setup.mbHeight);
        }
    }
}

TEST(MpegVideoHost, PitchesBeyondTheKernelsLimitAreDamaged)
{
    // 16383 samples wide: horizontal_size_value 4095 with the extension 3; the pitch would exceed 16383.
    std::vector<uint8_t> stream = ReadFile(kFixtures + "/mpeg2-352x288-intra.m2v");
    // All sequence headers and extensions are changed, so that a repeated one cannot bring the
    // real width back. The extension supplies the two bits above the header's twelve: 3 * 4096 +
    // 4095 = 16383.
    for (size_t offset : UnitOffsets(stream, kMpegSequenceHeaderCode))
        SetBits(stream, offset, 32, 12, 4095);
    for (size_t offset : UnitOffsets(stream, kMpegExtensionStartCode, kMpegSequenceExtensionId))
        SetBits(stream, offset, 47, 2, 3);
    CRecordingKernel kernel;
    CMpegVideoHost host(kernel);
    host.Decode(stream);
    EXPECT_TRUE(kernel.calls.empty());
    for (const MpegPictureReport& p : host.Pictures())
        EXPECT_EQ(p.status, MpegPictureStatus::Damaged);
}

TEST(MpegVideoHost, FrameBuffersHaveMarginsThatEndAtGuardPages)
{
    const CMpegFrameBuffer frame(22, 18, 1, 1);
    // 22 macroblocks give 352 samples, and a margin of 32 bytes on each side adds 64.
    EXPECT_EQ(frame.Pitch(0), 352 + 64);
    EXPECT_EQ(frame.Pitch(1), frame.Pitch(0) / 2);
    for (int c = 0; c < 3; ++c) {
        const int lines = 32, bytes = c == 0 ? 32 : 16;
        // The plane starts 32 lines down and one side margin in. For luma that is 32 * 416 + 32 =
        // 13344 bytes after the region's start.
        EXPECT_EQ(frame.Plane(c) - frame.RegionBegin(c), ptrdiff_t(lines) * frame.Pitch(c) + bytes);
        // The region ends with a full line, 32 lines below the picture. The side margin is
        // subtracted because the plane's own start already lies that far into its line.
        EXPECT_EQ(frame.RegionEnd(c) - frame.Plane(c),
                  ptrdiff_t(frame.Lines(c) + lines) * frame.Pitch(c) - bytes);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(frame.Plane(c)) % 16, 0u);
    }
    EXPECT_EQ(frame.Lines(1), 144);
    const CMpegFrameBuffer full(4, 2, 0, 0);
    // With no chroma shift, as in 4:4:4, all planes share one pitch.
    EXPECT_EQ(full.Pitch(1), full.Pitch(0));
    // The byte after a plane's region is the guard page.
    EXPECT_DEATH({ volatile uint8_t v = *frame.RegionEnd(0); (void)v; }, "");
}

TEST(MpegVideoHost, SliceCopiesEndWithTheirStartCodeAndZerosAtAGuardPage)
{
    const uint8_t slice[] = {0, 0, 1, 7, 0x2A, 0xFF, 0x13};
    const uint8_t next[4] = {0, 0, 1, 8};
    const CMpegSliceCopy copy(slice, next);
    // The copy is placed to end exactly at the guard page, so reading even one byte past Size()
    // faults. The start must be 16-byte aligned as well, and both can hold only because the
    // padding may grow, which is why the size below is a minimum.
    EXPECT_EQ(copy.Data() + copy.Size(), copy.Guard());
    EXPECT_EQ(reinterpret_cast<uintptr_t>(copy.Data()) % 16, 0u);
    EXPECT_EQ(0, std::memcmp(copy.Data(), slice, sizeof slice));
    EXPECT_EQ(0, std::memcmp(copy.Data() + sizeof slice, next, 4));
    EXPECT_GE(copy.Size(), sizeof slice + 4 + CMpegSliceCopy::kZeroPadding);
    // The 7 slice bytes and 4 start code bytes take positions 0 to 10, so the zeros run from 11 to
    // the end.
    for (size_t i = sizeof slice + 4; i < copy.Size(); ++i)
        ASSERT_EQ(copy.Data()[i], 0) << i;
    // The death test reads in a child process, so the fault does not end this one. The volatile
    // variable keeps the compiler from dropping the read.
    EXPECT_DEATH({ volatile uint8_t v = copy.Data()[copy.Size()]; (void)v; }, "");
}

TEST(MpegVideoHost, StartCodeUnitsAreThoseAByteLoopFinds)
{
    for (const Fixture& f : kFixtureList) {
        const std::vector<uint8_t> stream = ReadFile(kFixtures + "/" + f.name);
        std::vector<size_t> expected;
        // The bound asks for a code byte after the prefix, so a bare 0 0 1 at the very end does
        // not count as a unit.
        for (size_t p = 0; p + 3 < stream.size(); ++p)
            if (stream[p] == 0 && stream[p + 1] == 0 && stream[p + 2] == 1)
                expected.push_back(p);
        std::vector<size_t> found;
        size_t covered = 0;
        for (const MpegStreamUnit& u : CMpegStartCodeScanner::Units(stream)) {
            found.push_back(u.offset);
            covered += u.size;
        }
        EXPECT_EQ(found, expected) << f.name;
        // Together with the equal offsets, this shows that the units cover the stream from the
        // first start code to its end, without gaps or overlaps.
        EXPECT_EQ(covered, stream.size() - expected.front()) << f.name;
    }
    // Codes one byte apart and at the very end.
    const std::vector<uint8_t> dense = {0, 0, 1, 0xB3, 0, 0, 1, 0xB7, 0, 0, 0, 1, 0xB5};
    std::vector<size_t> found;
    for (const MpegStreamUnit& u : CMpegStartCodeScanner::Units(dense))
        found.push_back(u.offset);
    // The third prefix begins at 9, not 8: of the three zeros before the 1, the first belongs to
    // the unit before. The last unit is a bare start code of four bytes.
    EXPECT_EQ(found, (std::vector<size_t>{0, 4, 9}));
}

TEST(MpegVideoHost, OracleDecodesMatchTheirListingsAndEachOther)
{
    using D = CMpegFixtureDecodes::Decoder;
    if (!CMpegFixtureDecodes::Available(D::Ffmpeg) || !CMpegFixtureDecodes::Available(D::Mpeg2dec))
        GTEST_SKIP() << "ffmpeg or mpeg2dec is not installed (scripts/setup.sh installs both)";
    for (const Fixture& f : kFixtureList) {
        std::string error;
        const auto ffmpeg = CMpegFixtureDecodes::Decode(kFixtures + "/" + f.name, D::Ffmpeg, &error);
        ASSERT_TRUE(ffmpeg) << f.name << ": " << error;
        const auto mpeg2dec = CMpegFixtureDecodes::Decode(kFixtures + "/" + f.name, D::Mpeg2dec, &error);
        ASSERT_TRUE(mpeg2dec) << f.name << ": " << error;
        // Frames are compared by index, so both decoders have to deliver the same number of them.
        ASSERT_EQ(ffmpeg->size(), mpeg2dec->size());
        for (size_t i = 0; i < ffmpeg->size(); ++i) {
            const MpegDecodedFrame &a = (*ffmpeg)[i], &b = (*mpeg2dec)[i];
            ASSERT_EQ(a.width, b.width);
            ASSERT_EQ(a.chromaHeight, b.chromaHeight);
            for (int c = 0; c < 3; ++c) {
                ASSERT_EQ(a.planes[c].size(), b.planes[c].size());
                int worst = 0;
                for (size_t k = 0; k < a.planes[c].size(); ++k)
                    worst = std::max(worst, std::abs(int(a.planes[c][k]) - int(b.planes[c][k])));
                // Decoders may round the inverse DCT differently, and prediction carries the
                // differences on, so samples may differ by up to 3. The largest difference is
                // collected first, which gives one message a plane instead of one a sample.
                EXPECT_LE(worst, 3) << f.name << " frame " << i << " plane " << c;
            }
        }
    }
}

TEST(MpegVideoHost, OpenLoopReferencesAreTheOraclesPictures)
{
    using D = CMpegFixtureDecodes::Decoder;
    if (!CMpegFixtureDecodes::Available(D::Ffmpeg))
        GTEST_SKIP() << "ffmpeg is not installed";
    const std::string path = kFixtures + "/mpeg2-352x288-ipb.m2v";
    const auto references = CMpegFixtureDecodes::Decode(path, D::Ffmpeg);
    ASSERT_TRUE(references);
    // The kernel sees, through the forward reference of every P and B picture, the oracle's
    // picture of the reference frame; the output still holds the kernel's own samples.
    struct Checking : CRecordingKernel {
        const std::vector<MpegDecodedFrame>* oracle = nullptr;
        const CMpegVideoHost* host = nullptr;
        int checked = 0;
        uint32_t DecodeSlice(const MpegPictureSetup& s, const MpegSliceCall& slice) override
        {
            if (s.kind != MpegSliceKernelKind::S && slice.sliceVerticalPosition == 1) {
                // The forward reference is the newest reference decoded before this picture (P)
                // or the older of the two (B); find its display index among the reports.
                std::vector<int> referenceDisplay;
                for (const MpegPictureReport& p : host->Pictures())
                    if (p.pictureCodingType != 3)
                        referenceDisplay.push_back(p.displayIndex);
                // Relies on the current picture's report not being in the list yet. With
                // references at display positions 0 and 3, the next P picture takes the last
                // entry, 3, while a B picture goes back two entries to 0.
                const size_t back = s.kind == MpegSliceKernelKind::A ? 1 : 2;
                const MpegDecodedFrame& expected = (*oracle)[size_t(referenceDisplay[referenceDisplay.size() - back])];
                for (int y = 0; y < expected.height; y += 37)
                    for (int x = 0; x < expected.width; x += 11)
                        EXPECT_EQ(s.referencePlanes[0][y & 1][0][(y >> 1) * 2 * s.lumaPitch + x],
                                  expected.planes[0][size_t(y * expected.width + x)]);
                ++checked;
            }
            // The marks are painted after the check, by the base class, and go to the current
            // picture only.
            return CRecordingKernel::DecodeSlice(s, slice);
        }
    } kernel;
    kernel.oracle = &*references;
    CMpegVideoHost host(kernel, {&*references, false});
    // The host needs the kernel when it is built and the kernel reads the host's reports, so this
    // pointer can be set only now, before Decode makes the first call.
    kernel.host = &host;
    host.Decode(ReadFile(path));
    EXPECT_EQ(kernel.checked, 8);
    // Output frames hold what the kernel wrote (its marks), not the oracle's samples.
    EXPECT_EQ(host.Frames()[0].planes[0][0], 0);
    // Display frame 3 is the first P picture, decoded second, so it carries mark 1.
    EXPECT_EQ(host.Frames()[3].planes[0][0], 1);
}

}  // namespace
