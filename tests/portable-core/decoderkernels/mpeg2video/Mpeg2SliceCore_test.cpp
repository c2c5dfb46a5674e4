// The stages of the slice core under the MPEG-2 rules, on bits written by
// the test bit writer, through a view that the MPEG-2 kernel front fills from
// the unit's records over the host's tables: intra DC sizes and
// differentials, every kind of coefficient table entry, dequantisation,
// saturation and mismatch control, the scan and matrix order, the
// first-coefficient rule of non-intra blocks, coded_block_pattern, and the
// reading of concealment vectors.
#include "portable-core/decoderkernels/mpeg2video/Mpeg2SliceFront.h"
#include "portable-core/decoderkernels/mpegvideocommon/MpegCoefficientRulesMpeg2.h"
#include "portable-core/decoderkernels/mpegvideocommon/MpegKernelFormScalar.h"
#include "portable-core/decoderkernels/mpegvideocommon/TMpegSliceDecoder.h"
#include "tests/support/decoderkernels/CKernelBitWriter.h"
#include "tests/support/decoderkernels/CKernelGuardedBuffer.h"
#include "tests/support/decoderkernels/mpeg2video/CMpeg2SliceKernelAdapter.h"
#include "tests/support/decoderkernels/mpegvideohost/MpegMacroblockModeTables.h"
#include "tests/support/decoderkernels/mpegvideohost/MpegVideoLookupTables.h"
#include "tests/support/decoderkernels/mpegvideohost/MpegVideoStandardTables.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

using Core = TMpegSliceDecoder<MpegKernelFormScalar, MpegCoefficientRulesMpeg2>;
namespace F = Mpeg2PictureFlags;
namespace S = MpegVideoStandardTables;

// One picture's records over the host's tables, and bits to decode.
class CCoreBench {
public:
    // By default the picture is a 4:2:0 frame picture. The 3 in the low bits is the DC shift, 3 -
    // intra_dc_precision, so a DC differential counts 8 in element 0. The records point at each
    // other and at members of this object, so a bench has to stay where it was built.
    explicit CCoreBench(int32_t flags = F::kFramePicture | F::kChromaHalfWidth | F::kChromaHalfHeight | 3)
    {
        mModes = MpegMacroblockModeTables::Mpeg2Table({});
        mModeTable = {9, mModes.data()};
        // Four matrices of 64 weights lie one after another: the two intra ones from offset 0, the
        // two non-intra ones from offset 128. The last argument chooses the alternate scan order
        // and has to agree with kAlternateScan in the picture flags.
        mWeights = MpegVideoLookupTables::WeightingMatrices(
            MpegVideoLookupTables::DefaultIntraMatrixZigzag(), MpegVideoLookupTables::DefaultIntraMatrixZigzag(),
            MpegVideoLookupTables::DefaultNonIntraMatrixZigzag(), MpegVideoLookupTables::DefaultNonIntraMatrixZigzag(),
            false);
        mContext.tables = &CMpeg2SliceKernelAdapter::Tables();
        mContext.weightingMatrices = mWeights.data();
        mContext.macroblockModeTable = &mModeTable;
        mContext.blockLists = mLists;
        mContext.mbWidth = 4;
        mContext.mbHeight = 2;
        // The limit is the whole picture, 4 x 2 macroblocks.
        mContext.macroblockLimit = 8;
        mContext.pictureFlags = flags;
        // With zero sizes a motion_code is the whole vector difference and no residual bits follow
        // it; tests that want residuals set this through Context().
        mContext.rSizeNibbles = 0;
        mParams.context = &mContext;
        mParams.cursor = &mCursor;
        mParams.workBuffer = &mWork;
        // Rows count from 1 and this one must lie inside the picture, otherwise
        // Mpeg2PrepareSliceView refuses and Load throws.
        mParams.sliceVerticalPosition = 1;
        // The expected values of most tests rest on this scale: an intra level m becomes (m x 16 x
        // W) >> 4, which is simply m x W.
        mParams.quantiserScale = 16;
    }

    // Changes belong before Load, which is where the view is filled from these records.
    Mpeg2PictureContext& Context() { return mContext; }
    // Assigning through this reference replaces the weights in place, so the pointer held by the
    // context stays good.
    std::array<uint8_t, 256>& Weights() { return mWeights; }
    void SetQuantiserScale(int32_t q) { mParams.quantiserScale = q; }

    // The bits (zeros after them, then a guard page) as the view's slice data.
    const MpegSliceView& Load(const CKernelBitWriter& bits)
    {
        // The zeros let the decoder look ahead past the last code without reaching the guard page.
        // They can also be part of the stream: after a 3-bit DC, thirteen ones fill two bytes
        // exactly, and the zero that completes the end of block comes from here.
        std::vector<uint8_t> bytes = bits.Bytes();
        bytes.resize(bytes.size() + 64, 0);
        // This frees the bytes of the previous Load, so nothing from an earlier stream may be used
        // after it.
        mData = std::make_unique<CKernelGuardedBuffer>(bytes);
        mCursor = {mData->Data(), 0};
        if (!Mpeg2PrepareSliceView(&mContext, &mCursor, &mParams, mView))
            throw std::logic_error("the bench's row lies in its picture");
        // The same view object is returned each time; a reference kept from an earlier Load shows
        // the new stream.
        return mView;
    }

    // Decodes an intra block of a component from a fresh slice start; answers success, with
    // the block in coefficients and the bits consumed in consumed.
    bool Intra(const CKernelBitWriter& bits, int component, std::array<int16_t, 64>& coefficients,
               int32_t& consumed, const uint8_t* matrix = nullptr)
    {
        // The predictors start at zero on each call, so a differential of 0 gives 1024 whatever
        // was decoded before. A test of predictors that run on from block to block has to call the
        // core itself with one DcState.
        const MpegSliceView& v = Load(bits);
        Core::DcState dc{{0, 0, 0}, 0};
        int32_t position = 0;
        // The block is decoded in a local array because the caller's std::array need not be
        // 16-byte aligned. It starts at zero, so elements without a code can be expected to be 0.
        alignas(16) int16_t block[64] = {};
        const bool ok = Core::decodeIntraBlock(v, position, component, matrix ? matrix : mWeights.data(), dc, block);
        std::copy(block, block + 64, coefficients.begin());
        // Both outputs are also written when decoding fails, so the returned flag has to be looked
        // at before them.
        consumed = position;
        return ok;
    }

    // There is no DC state here: position 0 is an ordinary coefficient. Offset 128 picks the first
    // non-intra matrix of the four.
    bool NonIntra(const CKernelBitWriter& bits, std::array<int16_t, 64>& coefficients, int32_t& consumed)
    {
        const MpegSliceView& v = Load(bits);
        int32_t position = 0;
        alignas(16) int16_t block[64] = {};
        const bool ok = Core::decodeNonIntraBlock(v, position, mWeights.data() + 128, block);
        std::copy(block, block + 64, coefficients.begin());
        consumed = position;
        return ok;
    }

private:
    std::vector<uint16_t> mModes;
    MacroblockModeTable mModeTable{};
    // The two block lists stay null; the tests call the stages for single blocks, patterns and
    // vectors and never walk a macroblock's list of blocks.
    const BlockDescriptor* mLists[2] = {};
    std::array<uint8_t, 256> mWeights{};
    Mpeg2PictureContext mContext{};
    Mpeg2SliceWork mWork{};
    KernelBitCursor mCursor{};
    Mpeg2SliceParams mParams{};
    // Owns the bytes that the cursor points into, so it must live as long as the view is in use.
    std::unique_ptr<CKernelGuardedBuffer> mData;
    MpegSliceView mView{};
};

void Put(CKernelBitWriter& w, const MpegVlcCode& code) { w.PutBits(code.bits, code.length); }

// An unknown size throws, so a mistake in a test case can't turn into a stream of wrong bits.
const MpegVlcCode& DcSizeCode(bool chroma, int size)
{
    for (const MpegVlcCode& c : S::DcSizeCodes(chroma))
        if (c.value == size)
            return c;
    throw std::invalid_argument("no such size");
}

// A run-level code of Table B-14 (0) or B-15 (1) with its sign bit.
void PutCoefficient(CKernelBitWriter& w, int table, int run, int level)
{
    // The table holds magnitudes, so the sign is left out of the search and follows the code as
    // one bit, 1 for negative. A pair without a code of its own throws and has to be written with
    // PutEscape.
    for (const MpegCoefficientCode& c : S::CoefficientCodes(table))
        if (c.run == run && c.level == std::abs(level)) {
            w.PutBits(c.bits, c.length);
            w.PutBit(level < 0);
            return;
        }
    throw std::invalid_argument("no such code");
}

// A motion_code of Table B-10, its sign bit included.
void PutMotion(CKernelBitWriter& w, int motionCode)
{
    // The values here are signed and each code already contains its sign, so nothing is added
    // after it, unlike in PutCoefficient.
    for (const MpegVlcCode& c : S::MotionCodes())
        if (c.value == motionCode) {
            Put(w, c);
            return;
        }
    throw std::invalid_argument("no such motion_code");
}

// An escape takes 24 bits: the escape code, 6 bits of run and 12 bits of level in two's
// complement, so -1 is written as 0xFFF and -2048 as 0x800. A level outside 12 bits would be cut
// without notice.
void PutEscape(CKernelBitWriter& w, int run, int level)
{
    Put(w, S::kCoefficientEscape);
    w.PutBits(uint32_t(run), 6);
    w.PutBits(uint32_t(level) & 0xFFF, 12);
}

// A luma DC of size 0 (differential 0): element 0 holds 1024.
void PutZeroLumaDc(CKernelBitWriter& w) { Put(w, DcSizeCode(false, 0)); }

// The codes are spelled out as bits here instead of being taken from the host's tables, so the
// sizes are checked independently of DcSizeCode. Size 11 is the case where luma and chroma codes
// differ in length, 9 bits against 10.
TEST(Mpeg2SliceCore, IntraDcSizesAndDifferentials)
{
    struct Case {
        const char* what;
        bool chroma;
        uint32_t code;
        int codeLength;
        uint32_t differentialBits;
        int size;
        int32_t element0;  // with 8-bit precision: 1024 + 8 x differential
    };
    // A differential whose first bit is 0 is negative and stands for its value minus (2^size - 1).
    // So 011 in size 3 is 3 - 7 = -4, and 0000 in size 4 is 0 - 15 = -15, which leaves 1024 - 120
    // = 904 in element 0.
    const Case cases[] = {
        {"luma nine ones: size 11 in 9 bits", false, 0x1FF, 9, 0x7FF, 11, 1024 + 8 * 2047},
        {"chroma ten ones: size 11 in 10 bits", true, 0x3FF, 10, 0x001, 11, int16_t(1024 + 8 * (1 - 2047))},
        {"luma 100: size 0", false, 0b100, 3, 0, 0, 1024},
        {"chroma 00: size 0", true, 0b00, 2, 0, 0, 1024},
        {"luma size 3, 011 is -4", false, 0b101, 3, 0b011, 3, 1024 - 32},
        {"luma size 3, 100 is 4", false, 0b101, 3, 0b100, 3, 1024 + 32},
        {"luma 1110: size 5", false, 0b1110, 4, 0b10000, 5, 1024 + 128},
        {"chroma 1110: size 4", true, 0b1110, 4, 0b0000, 4, 1024 - 8 * 15},
    };
    for (const Case& c : cases) {
        CCoreBench bench;
        CKernelBitWriter w;
        w.PutBits(c.code, c.codeLength);
        // Size 0 has no differential bits; the end of block follows its code at once.
        if (c.size > 0)
            w.PutBits(c.differentialBits, c.size);
        Put(w, S::kEndOfBlockB14);
        std::array<int16_t, 64> block;
        int32_t consumed = 0;
        ASSERT_TRUE(bench.Intra(w, c.chroma ? 1 : 0, block, consumed)) << c.what;
        // The 2 is the end of block of Table B-14. The first case reads 9 + 11 + 2 = 22 bits.
        EXPECT_EQ(consumed, c.codeLength + c.size + 2) << c.what;
        EXPECT_EQ(block[0], int16_t(c.element0)) << c.what;
    }
}

TEST(Mpeg2SliceCore, TheDcPrecisionShiftsTheDifferentialAndElementZeroKeeps16Bits)
{
    struct Case {
        int32_t shift;  // 3 - intra_dc_precision
        int differential;
        int16_t element0;
    };
    // Element 0 is 1024 + (differential << shift): 5 gives 1064 with shift 3 and 1029 with shift
    // 0, and -1029 with shift 0 gives -5, so the element may go below zero.
    const Case cases[] = {{3, 5, 1064}, {0, 5, 1029}, {0, -1029, -5}, {3, 2047, int16_t(1024 + 8 * 2047)}};
    for (const Case& c : cases) {
        CCoreBench bench(F::kFramePicture | F::kChromaHalfWidth | F::kChromaHalfHeight | c.shift);
        CKernelBitWriter w;
        int size = 0;
        // The size is the number of bits in the magnitude: 3 for 5, and 11 for both 1029 and 2047.
        for (int m = std::abs(c.differential); m > 0; m >>= 1)
            ++size;
        Put(w, DcSizeCode(false, size));
        // A negative differential is written as itself plus 2^size - 1, which makes its first bit
        // 0: -1029 in size 11 becomes 1018.
        w.PutBits(uint32_t(c.differential > 0 ? c.differential : c.differential + (1 << size) - 1), size);
        Put(w, S::kEndOfBlockB14);
        std::array<int16_t, 64> block;
        int32_t consumed = 0;
        ASSERT_TRUE(bench.Intra(w, 0, block, consumed));
        EXPECT_EQ(block[0], c.element0) << c.shift << " " << c.differential;
    }
    // Predictors run on from block to block of a component; each component has its own.
    CCoreBench bench;
    CKernelBitWriter w;
    // Both values have their first bit set in size 2, so they are the differentials +3 and +2, and
    // the second luma block should hold their sum of 5.
    for (const int diff : {3, 2}) {
        Put(w, DcSizeCode(false, 2));
        w.PutBits(uint32_t(diff), 2);
        Put(w, S::kEndOfBlockB14);
    }
    Put(w, DcSizeCode(true, 0));
    Put(w, S::kEndOfBlockB14);
    const MpegSliceView& v = bench.Load(w);
    // One DcState and one position go through all three calls; that is what makes the blocks
    // follow each other in the stream and the predictors accumulate.
    Core::DcState dc{{0, 0, 0}, 0};
    int32_t position = 0;
    alignas(16) int16_t block[64] = {};
    ASSERT_TRUE(Core::decodeIntraBlock(v, position, 0, bench.Weights().data(), dc, block));
    ASSERT_TRUE(Core::decodeIntraBlock(v, position, 0, bench.Weights().data(), dc, block));
    EXPECT_EQ(block[0], 1024 + 8 * 5);
    ASSERT_TRUE(Core::decodeIntraBlock(v, position, 1, bench.Weights().data(), dc, block));
    // A chroma differential of 0 gives 1024 only if the luma sum of 5 has not reached this
    // component; with a shared predictor it would be 1064.
    EXPECT_EQ(block[0], 1024);
}

TEST(Mpeg2SliceCore, MismatchControlOnElement63)
{
    // An even DC alone: element 63 becomes 1. An odd DC (11-bit precision, 1024 + 3): it stays 0.
    for (const int32_t shift : {3, 0}) {
        CCoreBench bench(F::kFramePicture | F::kChromaHalfWidth | F::kChromaHalfHeight | shift);
        CKernelBitWriter w;
        // Differential 3 gives 1024 + 24 = 1048 with shift 3, an even sum, and 1027 with shift 0,
        // an odd one. Only the even sum makes the decoder flip the lowest bit of element 63.
        Put(w, DcSizeCode(false, 2));
        w.PutBits(3, 2);
        Put(w, S::kEndOfBlockB14);
        std::array<int16_t, 64> block;
        int32_t consumed;
        ASSERT_TRUE(bench.Intra(w, 0, block, consumed));
        EXPECT_EQ(block[63], shift == 3 ? 1 : 0) << shift;
    }
    // Element 63 at -2047 with an even sum becomes -2048; at 2047, 2046. Non-intra: with W 16
    // and Q 112, level m gives ((2m + 1) x 112 x 16) >> 5, at least 2047 from m = 18 up.
    for (const int level : {-40, 40}) {
        // Level 40 gives (81 x 112 x 16) >> 5 = 4536, which is limited to 2047 before mismatch
        // control. The lowest bit is flipped after that, which is how -2048 can appear although
        // saturation stops at -2047.
        CCoreBench bench;
        bench.SetQuantiserScale(112);
        CKernelBitWriter even;
        PutEscape(even, 0, 1);       // position 0: ((2 + 1) x 112 x 16) >> 5 = 168
        PutEscape(even, 61, level);  // position 62, then
        PutEscape(even, 0, level);   // position 63: +-2047; 168 + 2 x (+-2047) is even
        Put(even, S::kEndOfBlockB14);
        std::array<int16_t, 64> block;
        int32_t consumed;
        ASSERT_TRUE(bench.NonIntra(even, block, consumed));
        EXPECT_EQ(block[0], 168);
        EXPECT_EQ(block[63], level < 0 ? -2048 : 2046) << level;
    }
}

TEST(Mpeg2SliceCore, EveryKindOfCoefficientEntry)
{
    // The first 64 entries lead from a scan position to the raster index in the block; cases name
    // scan positions and the checks go through this table.
    const uint8_t* zigzag = CMpeg2SliceKernelAdapter::Tables().scanTables;
    // Intra, Table B-14, Q 16, the default intra matrix: W at scan position p.
    const std::array<uint8_t, 256> weights = CCoreBench().Weights();
    // Each case describes what follows the DC; the loop adds the DC's 3 bits to the expected
    // count.
    struct Case {
        const char* what;
        bool intraVlc;
        std::function<void(CKernelBitWriter&)> write;  // after a luma DC of 0
        bool ok;
        int consumed;  // after the DC's 3 bits
        int position;  // scan position of the one coefficient (-1: none)
        int16_t value;
    };
    // The DC holds position 0, so a first run of r lands on position r + 1: run 62 fills position
    // 63, while run 63 would reach 64 and fails the block. The case at 63 keeps its plain value
    // because the weight there is 83 and 1024 + 83 is odd; an even weight would let mismatch
    // control change the element under test.
    const Case cases[] = {
        {"ordinary code (run 1, level 1)", false, [](CKernelBitWriter& w) { PutCoefficient(w, 0, 1, -1); Put(w, S::kEndOfBlockB14); },
         true, 4 + 2, 2, int16_t(-((1 * 16 * weights[2]) >> 4))},
        {"escape of level -2048 saturates to -2047", false, [](CKernelBitWriter& w) { PutEscape(w, 4, -2048); Put(w, S::kEndOfBlockB14); },
         true, 24 + 2, 5, -2047},
        {"escape of level 0 stores 0", false, [](CKernelBitWriter& w) { PutEscape(w, 0, 0); Put(w, S::kEndOfBlockB14); },
         true, 24 + 2, 1, 0},
        {"11 after the DC: run 0, level 1, sign in the third bit", false, [](CKernelBitWriter& w) { w.PutBits(0b111, 3); Put(w, S::kEndOfBlockB14); },
         true, 3 + 2, 1, int16_t(-((16 * weights[1]) >> 4))},
        // Thirteen ones: 111 (run 0, -1) four times, then 1 and a zero end the block.
        {"thirteen ones: run 0, level -1", false, [](CKernelBitWriter& w) { w.PutBits(0x1FFF, 13); },
         true, 14, 1, int16_t(-((16 * weights[1]) >> 4))},
        {"10: end of block", false, [](CKernelBitWriter& w) { Put(w, S::kEndOfBlockB14); }, true, 2, -1, 0},
        {"0110: end of block of Table B-15", true, [](CKernelBitWriter& w) { Put(w, S::kEndOfBlockB15); }, true, 4, -1, 0},
        {"no code of Table B-15", true, [](CKernelBitWriter& w) { w.PutBits(0b000000011101, 12); }, false, -1, -1, 0},
        {"a run to position 64", false, [](CKernelBitWriter& w) { PutEscape(w, 63, 1); Put(w, S::kEndOfBlockB14); },
         false, -1, -1, 0},
        {"position 63 can be filled", false, [](CKernelBitWriter& w) { PutEscape(w, 62, 1); Put(w, S::kEndOfBlockB14); },
         true, 24 + 2, 63, int16_t((16 * weights[63]) >> 4)},
    };
    for (const Case& c : cases) {
        // The flag makes intra blocks use Table B-15, so the cases written with its codes need it
        // set.
        CCoreBench bench(F::kFramePicture | F::kChromaHalfWidth | F::kChromaHalfHeight | 3 |
                         (c.intraVlc ? F::kIntraVlcFormat : 0));
        CKernelBitWriter w;
        PutZeroLumaDc(w);
        c.write(w);
        std::array<int16_t, 64> block;
        int32_t consumed = 0;
        const bool ok = bench.Intra(w, 0, block, consumed);
        EXPECT_EQ(ok, c.ok) << c.what;
        // After a failure neither the block nor the bit count is held to anything.
        if (!c.ok)
            continue;
        EXPECT_EQ(consumed, 3 + c.consumed) << c.what;
        if (c.position >= 0) {
            EXPECT_EQ(block[zigzag[c.position]], c.value) << c.what;
        }
        // Whatever follows it, the DC has to survive: coefficients start at position 1 in an intra
        // block.
        EXPECT_EQ(block[0], 1024) << c.what;
    }
}

TEST(Mpeg2SliceCore, AnEscapeOfMinus2048StoresMinus2047)
{
    // Intra, Q 16, W 16: (2048 x 16 x 16) >> 4 = 32768, saturated to 2047 before the sign.
    CCoreBench bench;
    // With one weight everywhere the result doesn't depend on the position of the coefficient or
    // on the bench's own matrices.
    std::array<uint8_t, 64> flat;
    flat.fill(16);
    CKernelBitWriter w;
    PutZeroLumaDc(w);
    PutEscape(w, 0, -2048);
    Put(w, S::kEndOfBlockB14);
    std::array<int16_t, 64> block;
    int32_t consumed = 0;
    ASSERT_TRUE(bench.Intra(w, 0, block, consumed, flat.data()));
    EXPECT_EQ(block[1], -2047);
}

// At position 0 of a non-intra block, run 0 with level 1 has the short form of a 1 and a sign bit,
// since a block can't begin with its end code. From the second coefficient on, 10 ends the block
// again and the same pair takes 3 bits.
TEST(Mpeg2SliceCore, NonIntraBlocksTakeTheFirstCoefficientRule)
{
    const uint8_t* zigzag = CMpeg2SliceKernelAdapter::Tables().scanTables;
    struct Case {
        const char* what;
        bool intraVlc;
        std::function<void(CKernelBitWriter&)> write;
        int consumed;
        std::vector<std::pair<int, int16_t>> expected;  // scan position, value (Q 16, W 16: (2m + 1) x 8)
    };
    // With Q and W at 16, level 1 gives 3 x 8 = 24 and level 3 gives 7 x 8 = 56. Level -200 would
    // give 401 x 8 = 3208 in magnitude and is limited to 2047. A bit count of -1 means that the
    // count is not checked.
    const Case cases[] = {
        {"first 10 is +1 in 2 bits", false, [](CKernelBitWriter& w) { w.PutBits(0b10, 2); Put(w, S::kEndOfBlockB14); },
         4, {{0, 24}}},
        {"first 11 is -1 in 2 bits", false, [](CKernelBitWriter& w) { w.PutBits(0b11, 2); Put(w, S::kEndOfBlockB14); },
         4, {{0, -24}}},
        {"then 110 is run 0, +1 in 3 bits, and 10 ends", false,
         [](CKernelBitWriter& w) { w.PutBits(0b10, 2); w.PutBits(0b110, 3); Put(w, S::kEndOfBlockB14); },
         7, {{0, 24}, {1, 24}}},
        {"Table B-14 also with intra_vlc_format 1", true,
         [](CKernelBitWriter& w) { PutCoefficient(w, 0, 2, 3); Put(w, S::kEndOfBlockB14); }, -1, {{2, 56}}},
        {"a product above 2047 saturates", false, [](CKernelBitWriter& w) { PutEscape(w, 0, -200); Put(w, S::kEndOfBlockB14); },
         26, {{0, -2047}}},
    };
    for (const Case& c : cases) {
        // The flag is set in one case to show that it has no effect on non-intra blocks, which
        // stay with Table B-14.
        CCoreBench bench(F::kFramePicture | F::kChromaHalfWidth | F::kChromaHalfHeight | 3 |
                         (c.intraVlc ? F::kIntraVlcFormat : 0));
        CKernelBitWriter w;
        c.write(w);
        std::array<int16_t, 64> block;
        int32_t consumed = 0;
        ASSERT_TRUE(bench.NonIntra(w, block, consumed)) << c.what;
        if (c.consumed >= 0) {
            EXPECT_EQ(consumed, c.consumed) << c.what;
        }
        for (const auto& [p, value] : c.expected)
            EXPECT_EQ(block[zigzag[p]], value) << c.what << " position " << p;
        // Mismatch control made the sum odd.
        int total = 0;
        // A lone 24 is even, so element 63 becomes 1 and the sum 25; a block saturated to -2047 is
        // odd already and stays as it is.
        for (int16_t v : block)
            total += v;
        EXPECT_EQ(total & 1, 1) << c.what;
    }
}

TEST(Mpeg2SliceCore, TheAlternateScanOrdersElementsAndWeights)
{
    // Run 0 after the DC lands on the scan's position 1 (raster 1 zigzag, 8 alternate) and takes
    // the weight at position 1 of the matrix, which the caller orders by the scan in use.
    for (const bool alternate : {false, true}) {
        // The flag selects the scan for the coefficients and the last argument of
        // WeightingMatrices the order of the weights. The two have to change together, or a
        // coefficient would be scaled by the weight of another position.
        CCoreBench bench(F::kFramePicture | F::kChromaHalfWidth | F::kChromaHalfHeight | 3 |
                         (alternate ? F::kAlternateScan : 0));
        std::array<uint8_t, 64> intra{};
        for (size_t k = 0; k < 64; ++k)
            intra[k] = uint8_t(16 + k);  // distinct weights in stream (zigzag) order
        bench.Weights() = MpegVideoLookupTables::WeightingMatrices(intra, intra, intra, intra, alternate);
        CKernelBitWriter w;
        PutZeroLumaDc(w);
        PutCoefficient(w, 0, 0, 1);
        Put(w, S::kEndOfBlockB14);
        std::array<int16_t, 64> block;
        int32_t consumed;
        ASSERT_TRUE(bench.Intra(w, 0, block, consumed));
        const int raster = alternate ? 8 : 1;
        // Raster 8 is zigzag position 2 (weight 18); raster 1 zigzag position 1 (weight 17).
        EXPECT_EQ(block[size_t(raster)], (16 * (alternate ? 18 : 17)) >> 4) << alternate;
        // Element 63 is left out because mismatch control may set it: 1024 + 17 is odd and leaves
        // it at 0, but 1024 + 18 is even and makes it 1.
        for (int i = 1; i < 63; ++i)
            if (i != raster) {
                EXPECT_EQ(block[size_t(i)], 0) << alternate << " " << i;
            }
    }
}

TEST(Mpeg2SliceCore, CodedBlockPatternsByChromaFormat)
{
    struct Case {
        const char* what;
        int32_t chroma;  // flag bits
        uint32_t bits;
        int length;
        int32_t expected;
        int consumed;
    };
    // The chroma format is given by the two halving flags alone: both for 4:2:0, only the width
    // for 4:2:2, neither for 4:4:4.
    constexpr int32_t k420 = F::kChromaHalfWidth | F::kChromaHalfHeight, k422 = F::kChromaHalfWidth, k444 = 0;
    // The extra bits are appended below the six of the code: 111 then 01 gives (60 << 2) | 1 = 241
    // in 4:2:2, and pattern 1 then 101010 gives 64 + 42 = 106 in 4:4:4. Pattern 0 is refused only
    // in 4:2:0; with more chroma blocks the appended bits can still name some.
    const Case cases[] = {
        {"4:2:0 pattern 60 (111)", k420, 0b111, 3, 60, 3},
        {"4:2:0 code 0000 0000 1 is invalid", k420, 0b000000001, 9, -1, 0},
        {"4:2:0 no code", k420, 0b000000000, 9, -1, 0},
        {"4:2:2 code 0000 0000 1 is 0, then 2 bits", k422, 0b00000000110, 11, 2, 11},
        {"4:2:2 pattern 60 then 01", k422, 0b11101, 5, (60 << 2) | 1, 5},
        {"4:4:4 pattern 1 (0101 1) then 6 bits", k444, 0b01011101010, 11, (1 << 6) | 0b101010, 11},
    };
    for (const Case& c : cases) {
        CCoreBench bench(F::kFramePicture | c.chroma | 3);
        CKernelBitWriter w;
        w.PutBits(c.bits, c.length);
        const MpegSliceView& v = bench.Load(w);
        int32_t position = 0;
        EXPECT_EQ(Core::DecodeCodedBlockPattern(v, position), c.expected) << c.what;
        // On failure only the -1 counts; the position is not checked, so the zero counts of the
        // invalid cases are never compared.
        if (c.expected >= 0) {
            EXPECT_EQ(position, c.consumed) << c.what;
        }
    }
}

// An intra macroblock with concealment vectors reads one vector into the predictors. The state
// starts at zero in each case, so the expected predictors are the vector differences themselves.
TEST(Mpeg2SliceCore, ConcealmentVectorsAreReadAndTheMarkerBitSkipped)
{
    constexpr int32_t k420Frame = F::kFramePicture | F::kChromaHalfWidth | F::kChromaHalfHeight | 3;
    constexpr int32_t k420Top = F::kStructureTop | F::kChromaHalfWidth | F::kChromaHalfHeight | 3;
    const uint16_t frameIntra = MpegMacroblockModeTables::kIntra | (1 << 12);
    const uint16_t fieldIntra = frameIntra | MpegMacroblockModeTables::kFieldFormat | MpegMacroblockModeTables::kFieldSelect;
    struct Case {
        const char* what;
        int32_t flags;
        uint16_t mode;
        // One nibble for each direction gives the number of residual bits, so 0x22 means two bits
        // both horizontally and vertically.
        uint32_t rSize;
        std::function<void(CKernelBitWriter&)> write;
        int consumed;
        int32_t pmv0, pmv1;
    };
    // With r = 2 the magnitude is (|code| - 1) x 4 + residual + 1: code -3 with residual 2 gives 2
    // x 4 + 2 + 1 = 11, hence -11, and code 1 with residual 3 gives 4. Code 0 is a zero
    // difference, so no residual is read for it.
    const Case cases[] = {
        {"frame picture: horizontal, vertical, marker", k420Frame | F::kConcealmentMotionVectors, frameIntra, 0,
         [](CKernelBitWriter& w) { PutMotion(w, 2); PutMotion(w, -2); w.PutBit(1); }, 9, 2, -2},
        {"a marker bit of 0 is taken", k420Frame | F::kConcealmentMotionVectors, frameIntra, 0,
         [](CKernelBitWriter& w) { PutMotion(w, 0); PutMotion(w, 0); w.PutBit(0); }, 3, 0, 0},
        {"field picture: the field select comes first", k420Top | F::kConcealmentMotionVectors, fieldIntra, 0,
         [](CKernelBitWriter& w) { w.PutBit(1); PutMotion(w, -1); PutMotion(w, 0); w.PutBit(1); }, 6, -1, 0},
        {"r = 2: motion_code -3 and residual 2 give -11", k420Frame | F::kConcealmentMotionVectors, frameIntra, 0x22,
         [](CKernelBitWriter& w) { PutMotion(w, -3); w.PutBits(0b10, 2); PutMotion(w, 0); w.PutBit(1); }, 9, -11, 0},
        {"motion_code 0 reads no residual", k420Frame | F::kConcealmentMotionVectors, frameIntra, 0x22,
         [](CKernelBitWriter& w) { PutMotion(w, 0); PutMotion(w, 1); w.PutBits(0b11, 2); w.PutBit(1); }, 7, 0, 4},
        {"no concealment vectors: nothing read", k420Frame, frameIntra, 0, [](CKernelBitWriter& w) { w.PutBits(0, 8); },
         0, 0, 0},
    };
    for (const Case& c : cases) {
        CCoreBench bench(c.flags);
        bench.Context().rSizeNibbles = c.rSize;
        CKernelBitWriter w;
        c.write(w);
        const MpegSliceView& v = bench.Load(w);
        // The 4 is the number of predictor components the state holds; here 0 is the horizontal
        // and 1 the vertical one.
        Core::MotionVectorState<4> state{};
        int32_t position = 0;
        ASSERT_TRUE(Core::decodeMacroblockVectors<4>(v, position, c.mode, state)) << c.what;
        EXPECT_EQ(position, c.consumed) << c.what;
        EXPECT_EQ(state.pmv[0], c.pmv0) << c.what;
        EXPECT_EQ(state.pmv[1], c.pmv1) << c.what;
    }
    // The predictor of 10 plus motion_code +10 with r = 0 gives 20, which wraps to -12.
    CCoreBench bench(k420Frame | F::kConcealmentMotionVectors);
    CKernelBitWriter w;
    // The two vectors are decoded one after the other with the same state and position. With r = 0
    // a component lies in -16 to 15, so 10 + 10 = 20 is brought back by 32 to -12.
    for (int i = 0; i < 2; ++i) {
        PutMotion(w, 10);
        PutMotion(w, 0);
        w.PutBit(1);
    }
    const MpegSliceView& v = bench.Load(w);
    Core::MotionVectorState<4> state{};
    int32_t position = 0;
    ASSERT_TRUE(Core::decodeMacroblockVectors<4>(v, position, frameIntra, state));
    ASSERT_TRUE(Core::decodeMacroblockVectors<4>(v, position, frameIntra, state));
    EXPECT_EQ(state.pmv[0], -12);
    // An invalid motion_code fails the macroblock.
    CKernelBitWriter invalid;
    invalid.PutBits(0b00000010111, 11);  // 0, then index 23: no code
    // Load resets the bench's only view, so the position has to go back to 0 with it. The state
    // still holds the wrapped predictor, which doesn't matter because only the failure is checked.
    const MpegSliceView& iv = bench.Load(invalid);
    position = 0;
    EXPECT_FALSE(Core::decodeMacroblockVectors<4>(iv, position, frameIntra, state));
}

// The plan has one nibble for each vector component, and components 4 to 7 exist only in the state
// with eight predictors. The kernel with four must refuse such a plan, because following it would
// write past the end of its pmv array.
TEST(Mpeg2SliceCore, FourPredictorKernelsRefusePlanBitsAboveComponentThree)
{
    CCoreBench bench(F::kFramePicture | F::kChromaHalfWidth | F::kChromaHalfHeight | F::kConcealmentMotionVectors | 3);
    // The upper four nibbles ask for components 4 to 7. The mask has to be set before Load so that
    // the view is built with it.
    bench.Context().vectorPlanMask = 0xFFFF0000u;
    CKernelBitWriter w;
    // Zero components 0 and 1, then 4 to 7 each with a zero dmvector, then the marker bit.
    w.PutBits(0b11101010101, 11);
    const MpegSliceView& v = bench.Load(w);
    const uint16_t intra = MpegMacroblockModeTables::kIntra | (1 << 12);
    // The low 0x11 comes from the macroblock's own components 0 and 1, and the mask adds the upper
    // half.
    EXPECT_EQ(Core::VectorPlan<8>(v, intra), 0xFFFF0011u);
    // Four predictors: the macroblock fails before anything is read or written.
    Core::MotionVectorState<4> state{};
    // The mark in the last of the four predictors, together with the unmoved position, shows that
    // the refusal comes before any component is handled.
    state.pmv[3] = 77;
    int32_t position = 0;
    EXPECT_FALSE(Core::decodeMacroblockVectors<4>(v, position, intra, state));
    EXPECT_EQ(position, 0);
    EXPECT_EQ(state.pmv[3], 77);
    // Eight predictors read all of them.
    Core::MotionVectorState<8> wide{};
    position = 0;
    EXPECT_TRUE(Core::decodeMacroblockVectors<8>(v, position, intra, wide));
    EXPECT_EQ(position, 11);
}

}  // namespace
