// Writer-made streams decoded by ffmpeg into the pictures they were made to
// be (constant blocks, and predictions by whole-sample vectors from them),
// before any kernel exists: this proves the writer and the code tables
// together. Plus the invalid codes, looked up in the built tables.
#include "portable-core/decoderkernels/common/KernelBitCursor.h"
#include "tests/support/decoderkernels/mpegvideohost/CMpegFixtureDecodes.h"
#include "tests/support/decoderkernels/mpegvideohost/CMpegSyntheticStreamWriter.h"
#include "tests/support/decoderkernels/mpegvideohost/CMpegVideoHost.h"
#include "tests/support/decoderkernels/mpegvideohost/MpegMacroblockModeTables.h"
#include "tests/support/decoderkernels/mpegvideohost/MpegVideoLookupTables.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

namespace L = MpegVideoLookupTables;

// A picture to expect: planar samples given by a function of (plane, x, y).
std::vector<uint8_t> Expected(int width, int height, int shiftX, int shiftY,
                              const std::function<int(int, int, int)>& sample)
{
    std::vector<uint8_t> out;
    for (int c = 0; c < 3; ++c) {
        const int w = c == 0 ? width : width >> shiftX, h = c == 0 ? height : height >> shiftY;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                out.push_back(uint8_t(sample(c, x, y)));
    }
    return out;
}

// Intra blocks of the given component values, DC differentials chained from the
// slice's predictors (reset to 128 at each slice, 8-bit DC precision).
struct DcChain {
    int predictor[3] = {128, 128, 128};
    std::vector<MpegSyntheticBlock> Blocks(int blockCount, const int value[3])
    {
        std::vector<MpegSyntheticBlock> blocks;
        for (int k = 0; k < blockCount; ++k) {
            const int component = k < 4 ? 0 : 1 + ((k - 4) & 1);
            MpegSyntheticBlock b;
            b.dcDifferential = value[component] - predictor[component];
            predictor[component] = value[component];
            blocks.push_back(b);
        }
        return blocks;
    }
};

void ExpectDecodesTo(const std::vector<uint8_t>& stream, const std::vector<uint8_t>& expected, const char* what)
{
    if (!CMpegFixtureDecodes::Available(CMpegFixtureDecodes::Decoder::Ffmpeg))
        GTEST_SKIP() << "ffmpeg is not installed (scripts/setup.sh installs it)";
    std::string error;
    const auto decoded = CMpegFixtureDecodes::FfmpegRawVideo(stream, &error);
    ASSERT_TRUE(decoded) << what << ": " << error;
    ASSERT_EQ(decoded->size(), expected.size()) << what;
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(int((*decoded)[i]), int(expected[i])) << what << " byte " << i;
}

// Field f, macroblock row r and column c of the two-field picture.
int FieldValue(int plane, int f, int r, int c)
{
    return plane == 0 ? 16 + 30 * c + 20 * r + 90 * f : plane == 1 ? 64 + 20 * c + 30 * f : 200 - 25 * c - 40 * f + 5 * r;
}

TEST(CMpegSyntheticStreamWriter, IntraFrameAsTwoFieldPicturesDecodesToConstantBlocks)
{
    const MpegSyntheticSequence sequence{false, 64, 64, 1, false};
    CMpegSyntheticStreamWriter w(sequence);
    w.SequenceHeader();
    w.GopHeader();
    for (int f = 0; f < 2; ++f) {
        MpegSyntheticPicture picture;
        picture.pictureStructure = 1 + f;
        w.PictureHeader(picture);
        for (int r = 0; r < 2; ++r) {  // a field has half the frame's macroblock rows
            w.SliceHeader(r + 1, 8);
            DcChain chain;
            for (int c = 0; c < 4; ++c) {
                MpegSyntheticMacroblock mb;
                if (c == 1) {
                    mb.type = kMpegMbQuant | kMpegMbIntra;
                    mb.quantiserScaleCode = 4;
                }
                const int value[3] = {FieldValue(0, f, r, c), FieldValue(1, f, r, c), FieldValue(2, f, r, c)};
                mb.blocks = chain.Blocks(w.BlockCount(), value);
                w.Macroblock(mb);
            }
        }
    }
    w.SequenceEnd();
    const std::vector<uint8_t> stream = w.Bytes();

    // Frame line y belongs to field y & 1, field line y >> 1; chroma likewise in chroma lines.
    ExpectDecodesTo(stream, Expected(64, 64, 1, 1, [](int plane, int x, int y) {
                        const int rowLines = plane == 0 ? 16 : 8, columns = plane == 0 ? 16 : 8;
                        return FieldValue(plane, y & 1, (y >> 1) / rowLines, x / columns);
                    }), "two fields");

    // The host pairs the fields into one frame: half the macroblocks each, the second
    // field's structure bits, no references.
    struct Kernel : IMpegSliceKernel {
        std::vector<MpegPictureSetup> setups;
        uint32_t DecodeSlice(const MpegPictureSetup& s, const MpegSliceCall&) override
        {
            setups.push_back(s);
            return 0x80000000u;
        }
    } kernel;
    CMpegVideoHost host(kernel);
    host.Decode(stream);
    ASSERT_EQ(host.Pictures().size(), 2u);
    EXPECT_EQ(host.Pictures()[0].pictureStructure, 1);
    EXPECT_EQ(host.Pictures()[1].pictureStructure, 2);
    EXPECT_EQ(host.Frames().size(), 1u);
    ASSERT_EQ(kernel.setups.size(), 4u);
    EXPECT_EQ(kernel.setups[0].macroblockLimit, 8);
    EXPECT_EQ(kernel.setups[0].pictureFlags & 0xC40, kMpeg2FlagStructureTop);
    EXPECT_EQ(kernel.setups[3].pictureFlags & 0xC40, kMpeg2FlagStructureBottom);
    EXPECT_EQ(kernel.setups[3].picturePlanes[0], kernel.setups[0].picturePlanes[0]);
    EXPECT_EQ(kernel.setups[3].qvMpeg1Flags & kQvMpeg1FlagSecondFieldLines, kQvMpeg1FlagSecondFieldLines);
}

int Mpeg1Value(int plane, int r, int c)
{
    return plane == 0 ? 20 + 9 * c + 40 * r : plane == 1 ? 60 + 8 * c + 10 * r : 180 - 7 * c - 12 * r;
}

TEST(CMpegSyntheticStreamWriter, Mpeg1FullPelVectorsStuffingEscapesAndSkipsDecodeAsPlanned)
{
    // 11 x 4 macroblocks, one slice a picture.
    const MpegSyntheticSequence sequence{true, 176, 64, 1, true};
    CMpegSyntheticStreamWriter w(sequence);
    w.SequenceHeader();
    w.GopHeader();
    MpegSyntheticPicture intra;
    w.PictureHeader(intra);
    w.SliceHeader(1, 6);
    DcChain chain;
    for (int a = 0; a < 44; ++a) {
        MpegSyntheticMacroblock mb;
        mb.stuffing = a % 5 == 0 ? 2 : 0;
        const int value[3] = {Mpeg1Value(0, a / 11, a % 11), Mpeg1Value(1, a / 11, a % 11), Mpeg1Value(2, a / 11, a % 11)};
        mb.blocks = chain.Blocks(6, value);
        w.Macroblock(mb);
    }
    // P: full-pel vectors (f_code 2: -32..31 samples). Macroblocks 0 and 1 copy their right
    // neighbours, 2 to 36 are skipped (an increment of 36: escape and 3), 37 to 43 copy the
    // macroblock up and to the left; the skipped run resets the predictor to 0.
    MpegSyntheticPicture predicted;
    predicted.type = MpegPictureCodingType::P;
    predicted.temporalReference = 1;
    predicted.fullPelForwardVector = true;
    predicted.forwardFCode = 2;
    w.PictureHeader(predicted);
    w.SliceHeader(1, 6);
    auto vectorMacroblock = [&](int increment, int stuffing, int dx, int dy) {
        MpegSyntheticMacroblock mb;
        mb.increment = increment;
        mb.stuffing = stuffing;
        mb.type = kMpegMbForward;
        mb.vectors[0][0].delta[0] = dx;
        mb.vectors[0][0].delta[1] = dy;
        w.Macroblock(mb);
    };
    vectorMacroblock(1, 0, 16, 0);
    vectorMacroblock(1, 1, 0, 0);
    vectorMacroblock(36, 2, -16, -16);
    for (int a = 38; a < 44; ++a)
        vectorMacroblock(1, a == 40 ? 3 : 0, 0, 0);
    w.SequenceEnd();

    const auto source = [](int a) { return a <= 1 ? a + 1 : a <= 36 ? a : a - 12; };
    std::vector<uint8_t> expected = Expected(176, 64, 1, 1, [](int p, int x, int y) {
        const int size = p == 0 ? 16 : 8;
        return Mpeg1Value(p, y / size, x / size);
    });
    const std::vector<uint8_t> second = Expected(176, 64, 1, 1, [&](int p, int x, int y) {
        const int size = p == 0 ? 16 : 8;
        const int a = source((y / size) * 11 + x / size);
        return Mpeg1Value(p, a / 11, a % 11);
    });
    expected.insert(expected.end(), second.begin(), second.end());
    ExpectDecodesTo(w.Bytes(), expected, "MPEG-1 I and P");

    // The host reads the MPEG-1 fields the kernels need: the full-pel mode word and r_size.
    struct Kernel : IMpegSliceKernel {
        std::vector<MpegPictureSetup> setups;
        uint32_t DecodeSlice(const MpegPictureSetup& s, const MpegSliceCall&) override
        {
            setups.push_back(s);
            return 0x80000000u;
        }
    } kernel;
    CMpegVideoHost host(kernel);
    host.Decode(w.Bytes());
    ASSERT_EQ(kernel.setups.size(), 2u);
    EXPECT_TRUE(kernel.setups[1].mpeg1);
    EXPECT_EQ(kernel.setups[1].vectorModeWord, 0x22u);
    EXPECT_EQ(kernel.setups[1].rSizeNibbles & 0xFF, 0x11u);
    EXPECT_EQ(kernel.setups[1].qvMpeg1Flags, 3u | 0x40 | 0x100 | 0x200);
}

TEST(CMpegSyntheticStreamWriter, FourFourFourIntraWithConcealmentVectorsDecodesToConstantBlocks)
{
    const MpegSyntheticSequence sequence{false, 32, 32, 3, true};
    CMpegSyntheticStreamWriter w(sequence);
    w.SequenceHeader();
    w.GopHeader();
    MpegSyntheticPicture picture;
    picture.concealmentMotionVectors = true;
    picture.fCode[0][0] = picture.fCode[0][1] = 2;
    w.PictureHeader(picture);
    auto value = [](int p, int r, int c) { return 50 + 60 * p + 30 * r + 17 * c; };
    for (int r = 0; r < 2; ++r) {
        w.SliceHeader(r + 1, 3);
        DcChain chain;
        for (int c = 0; c < 2; ++c) {
            MpegSyntheticMacroblock mb;
            mb.vectors[0][0].delta[0] = 3 - 7 * c;  // concealment vectors: read and discarded
            mb.vectors[0][0].delta[1] = -2;
            const int v[3] = {value(0, r, c), value(1, r, c), value(2, r, c)};
            mb.blocks = chain.Blocks(w.BlockCount(), v);
            w.Macroblock(mb);
        }
    }
    w.SequenceEnd();
    ExpectDecodesTo(w.Bytes(), Expected(32, 32, 0, 0, [&](int p, int x, int y) { return value(p, y / 16, x / 16); }),
                    "4:4:4 with concealment vectors");
}

// Top and bottom field values of the reference frame, per macroblock (field rows of 16 lines).
int RefValue(int plane, int field, int r, int c)
{
    return plane == 0 ? 30 + 40 * c + 25 * r + 11 * field : plane == 1 ? 90 + 15 * c + 9 * field : 140 - 20 * c + 13 * field;
}

TEST(CMpegSyntheticStreamWriter, FieldPredictionWith16x8AndDualPrimeDecodesAsPlanned)
{
    // Frame 0: two intra fields. Frame 1: a top P field of 16x8 macroblocks (upper halves
    // from the top reference field, lower halves from the bottom one), then a bottom P field
    // of dual-prime macroblocks whose dmvectors cancel the parity offset, so both of their
    // predictions are whole-sample: the average of frame 0's bottom field (the same parity)
    // and frame 1's top field (the opposite parity, the frame's own first field).
    const MpegSyntheticSequence sequence{false, 64, 64, 1, false};
    CMpegSyntheticStreamWriter w(sequence);
    w.SequenceHeader();
    w.GopHeader();
    for (int f = 0; f < 2; ++f) {
        MpegSyntheticPicture picture;
        picture.pictureStructure = 1 + f;
        w.PictureHeader(picture);
        for (int r = 0; r < 2; ++r) {
            w.SliceHeader(r + 1, 8);
            DcChain chain;
            for (int c = 0; c < 4; ++c) {
                MpegSyntheticMacroblock mb;
                const int v[3] = {RefValue(0, f, r, c), RefValue(1, f, r, c), RefValue(2, f, r, c)};
                mb.blocks = chain.Blocks(6, v);
                w.Macroblock(mb);
            }
        }
    }
    // Columns 0-2 take the macroblock to the right (+16 samples, 32 half samples), column 3
    // the one to the left; f_code 3 covers the step of 64 between them.
    auto shift = [](int c) { return c < 3 ? 1 : -1; };
    for (int f = 0; f < 2; ++f) {
        MpegSyntheticPicture picture;
        picture.type = MpegPictureCodingType::P;
        picture.temporalReference = 1;
        picture.pictureStructure = 1 + f;
        picture.fCode[0][0] = picture.fCode[0][1] = 3;
        w.PictureHeader(picture);
        for (int r = 0; r < 2; ++r) {
            w.SliceHeader(r + 1, 8);
            int previous = 0;
            for (int c = 0; c < 4; ++c) {
                MpegSyntheticMacroblock mb;
                mb.type = kMpegMbForward;
                const int x = 32 * shift(c);
                if (f == 0) {
                    mb.motionType = 2;  // 16x8
                    for (int half = 0; half < 2; ++half) {
                        mb.vectors[0][half].fieldSelect = half;  // upper: top field, lower: bottom field
                        mb.vectors[0][half].delta[0] = x - previous;
                    }
                } else {
                    mb.motionType = 3;  // dual prime: e = +1 in a bottom field, cancelled by dmvector -1
                    mb.vectors[0][0].delta[0] = x - previous;
                    mb.vectors[0][0].dmv[1] = -1;
                }
                previous = x;
                w.Macroblock(mb);
            }
        }
    }
    w.SequenceEnd();

    // Frame 1's top field: field line fy of macroblock row r; the half decides the reference field.
    auto top1 = [&](int p, int x, int fy) {
        const int size = p == 0 ? 16 : 8, halfLines = size / 2;
        const int r = fy / size, c = x / size;
        const int referenceField = (fy % size) < halfLines ? 0 : 1;
        return RefValue(p, referenceField, r, c + shift(c));
    };
    auto bottom1 = [&](int p, int x, int fy) {
        const int size = p == 0 ? 16 : 8;
        const int r = fy / size, c = x / size;
        const int same = RefValue(p, 1, r, c + shift(c));
        // The opposite-parity vector of a field picture is the vector scaled by 1/2
        // (R(v, 1) = (v + 1) >> 1): half a macroblock across.
        const int opposite = top1(p, x + shift(c) * size / 2, fy);
        return (same + opposite + 1) >> 1;
    };
    std::vector<uint8_t> expected = Expected(64, 64, 1, 1, [](int p, int x, int y) {
        const int size = p == 0 ? 16 : 8;
        return RefValue(p, y & 1, (y >> 1) / size, x / size);
    });
    const std::vector<uint8_t> frame1 = Expected(64, 64, 1, 1, [&](int p, int x, int y) {
        return (y & 1) ? bottom1(p, x, y >> 1) : top1(p, x, y >> 1);
    });
    expected.insert(expected.end(), frame1.begin(), frame1.end());
    ExpectDecodesTo(w.Bytes(), expected, "16x8 and dual prime");

    // The host gives the same references: the first P field both fields of frame 0, the
    // second its own frame's top field and frame 0's bottom field.
    struct Kernel : IMpegSliceKernel {
        std::vector<MpegPictureSetup> setups;
        uint32_t DecodeSlice(const MpegPictureSetup& s, const MpegSliceCall&) override
        {
            setups.push_back(s);
            return 0x80000000u;
        }
    } kernel;
    CMpegVideoHost host(kernel);
    host.Decode(w.Bytes());
    ASSERT_EQ(kernel.setups.size(), 8u);
    const MpegPictureSetup &frame0 = kernel.setups[0], &top = kernel.setups[4], &bottom = kernel.setups[6];
    for (int c = 0; c < 3; ++c) {
        const int pitch = c == 0 ? frame0.lumaPitch : frame0.chromaPitch;
        EXPECT_EQ(top.referencePlanes[0][0][c], frame0.picturePlanes[c]);
        EXPECT_EQ(top.referencePlanes[0][1][c], frame0.picturePlanes[c] + pitch);
        EXPECT_EQ(bottom.referencePlanes[0][0][c], top.picturePlanes[c]);
        EXPECT_EQ(bottom.referencePlanes[0][1][c], frame0.picturePlanes[c] + pitch);
    }
    EXPECT_NE(top.picturePlanes[0], frame0.picturePlanes[0]);
    EXPECT_EQ(host.Frames().size(), 2u);
}

// Looks up what the kernels would see at a code written by the writer.
TEST(CMpegSyntheticStreamWriter, InvalidCodesLookUpToTheirTablesInvalidValues)
{
    auto window = [](MpegSyntheticInvalidCode code) {
        CMpegSyntheticStreamWriter w(MpegSyntheticSequence{});
        w.Bits(0x5, 3);  // off the byte boundary
        w.InvalidCode(code);
        w.Bits(0xFFFFFFFF, 32);
        w.Bits(0, 32);
        return KernelBitWindow32(w.Bytes().data(), 3);
    };
    EXPECT_EQ(L::AddressIncrementCodes()[window(MpegSyntheticInvalidCode::AddressIncrement) >> 21],
              L::kInvalidAddressIncrement);
    for (MpegPictureCodingType type : {MpegPictureCodingType::I, MpegPictureCodingType::P, MpegPictureCodingType::B})
        for (int structure = 1; structure <= 3; ++structure)
            EXPECT_EQ(MpegMacroblockModeTables::Mpeg2Table({type, structure, false})
                          [window(MpegSyntheticInvalidCode::MacroblockType) >> 23],
                      MpegMacroblockModeTables::kInvalid);
    EXPECT_EQ(L::MotionCodes()[(window(MpegSyntheticInvalidCode::MotionCode) >> 21) & 1023], L::kInvalidMotionCode);
    EXPECT_EQ(L::CodedBlockPatternCodes()[window(MpegSyntheticInvalidCode::CodedBlockPattern) >> 23],
              L::kInvalidCodedBlockPattern);
    EXPECT_EQ(L::CoefficientTable(1)[size_t(L::CoefficientIndex(window(MpegSyntheticInvalidCode::Coefficient)))],
              L::kInvalidEntry);
}

TEST(CMpegSyntheticStreamWriter, EscapesAndRunLevelCodesReadBackThroughTheTables)
{
    // A non-intra block: first coefficient "1s", a B-14 code, an MPEG-2 escape, end of block.
    const MpegSyntheticSequence sequence{false, 16, 16, 1, true};
    CMpegSyntheticStreamWriter w(sequence);
    MpegSyntheticPicture picture;
    picture.type = MpegPictureCodingType::P;
    picture.fCode[0][0] = picture.fCode[0][1] = 1;
    w.PictureHeader(picture);
    const size_t start = w.BitCount();
    MpegSyntheticMacroblock mb;
    mb.type = kMpegMbPattern;
    mb.codedBlockPattern = 0x20;  // the first luma block only
    mb.blocks.push_back({0, {{0, -1}, {2, 3}, {5, -300}}});
    w.Macroblock(mb);
    w.Bits(0, 32);
    const std::vector<uint8_t> bytes = w.Bytes();
    int bit = int(start);
    auto peek = [&] { return KernelBitWindow32(bytes.data(), bit); };
    EXPECT_EQ(peek() >> 31, 1u);  // increment 1
    bit += 1;
    EXPECT_EQ(peek() >> 30, 1u);  // No MC coded: 01
    bit += 2;
    const uint8_t cbp = L::CodedBlockPatternCodes()[peek() >> 23];
    EXPECT_EQ(cbp, 32);
    bit += L::CodedBlockPatternLengths()[cbp];
    const auto b14 = L::CoefficientTable(0);
    EXPECT_EQ(b14[size_t(L::CoefficientIndex(peek()))], L::kCoefficientRun0Level1);  // first: 11 = -1
    bit += 2;
    const uint16_t e = b14[size_t(L::CoefficientIndex(peek()))];
    ASSERT_LT(e, L::kCoefficientEscape);
    EXPECT_EQ(e & 31, 2);
    EXPECT_EQ((e >> 5) & 63, 3);
    bit += (e >> 11) + 1;
    EXPECT_EQ(b14[size_t(L::CoefficientIndex(peek()))], L::kCoefficientEscape);
    bit += 6;
    EXPECT_EQ(peek() >> 26, 5u);  // run
    bit += 6;
    EXPECT_EQ(int32_t(peek()) >> 20, -300);  // 12-bit level
    bit += 12;
    EXPECT_EQ(b14[size_t(L::CoefficientIndex(peek()))], L::kCoefficientEndOfBlock2);
}

}  // namespace
