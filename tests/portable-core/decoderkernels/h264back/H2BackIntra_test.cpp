// Intra reconstruction of the back-end kernels against the standard's
// prediction equations, in both kernel forms and with the mask table applied
// by byte shuffles and by the byte loop.
#include "portable-core/base/testing/NoxCpuFeaturesTesting.h"
#include "portable-core/decoderkernels/h264back/H2_BACK.h"
#include "tests/portable-core/decoderkernels/h264back/H2BackIntraRig.h"
#include "tests/portable-core/decoderkernels/h264back/H2IntraOracle.h"
#include "tests/portable-core/decoderkernels/h264back/H2LowpassForms.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Each test builds a macroblock record, runs it through a kernel entry on a small guarded picture,
// and checks the samples that come out. Most of the checking goes through ExpectLikeOracle, which
// gives the kernel and the H2IntraOracle model identical pictures and compares whole planes; the
// clipping tests use plain arithmetic instead, and the border and inter tests compare pictures
// with each other. Records must hold mode and availability pairs that the two ModeAllowed helpers
// accept, so the generators filter or redraw modes through them. The suite repeats for each kernel
// form, with and without the shuffle flag.
constexpr uint32_t kIntra = 1u << 10, kNxN = 1u << 11, kResidual = 1u << 26, kFieldMb = 1u << 25;

// Which luma and chroma modes the standard allows with the given neighbours.
bool MbModeAllowed(int mode, bool chroma, uint8_t mbByte)
{
    // A set bit means the neighbour is missing: 0x10 for left, 0x20 for up. So 0x30 leaves just
    // the modes that need no neighbour.
    const bool left = !(mbByte & 0x10), up = !(mbByte & 0x20);
    // Luma and chroma number their modes differently: vertical is 0 for luma but 2 for chroma, and
    // DC is 2 for luma but 0 for chroma. Horizontal is 1 and plane is 3 in both.
    const int vertical = chroma ? 2 : 0, horizontal = 1, dc = chroma ? 0 : 2;
    // DC adapts to whatever neighbours exist, so it is always allowed. Chroma values 4 to 15 are
    // accepted under any availability as well, which lets the tests feed them to the kernel and
    // the oracle alike.
    if (mode == dc || (chroma && mode > 3))
        return true;
    if (mode == vertical)
        return up;
    if (mode == horizontal)
        return left;
    return left && up;  // plane
}

bool BlockModeAllowed(int mode, uint8_t bits, bool block8x8)
{
    // The up-left bit 0x80 restricts 8x8 blocks alone. With bits 0x80 and mode 4, a 4x4 block is
    // accepted and an 8x8 block is refused. Bit 0x40 is not consulted, so modes 3 and 7 get tested
    // with it both set and clear.
    const bool left = !(bits & 0x10), up = !(bits & 0x20), upLeft = block8x8 ? !(bits & 0x80) : true;
    switch (mode) {
    case 0: case 3: case 7: return up;
    case 1: case 8: return left;
    case 2: return true;
    // Modes 4, 5 and 6 predict across the corner, so they need left and up together.
    default: return left && up && upLeft;
    }
}

// One test parameter: the CPU feature set that picks the kernel form, and whether the picture
// flags ask for byte shuffles.
struct IntraCase {
    H2LowpassForm form;
    bool shuffles;
};

// GoogleTest finds this by argument-dependent lookup and uses it to print the parameter in failure
// messages, so it has to stay in the namespace of IntraCase.
void PrintTo(const IntraCase& c, std::ostream* out)
{
    *out << c.form.name << (c.shuffles ? "/shuffles" : "/byteloop");
}

std::vector<IntraCase> IntraCases()
{
    std::vector<IntraCase> cases;
    // Two cases per form, byte loop first.
    for (const H2LowpassForm& form : H2LowpassForms())
        for (bool shuffles : {false, true})
            cases.push_back({form, shuffles});
    return cases;
}

class H2BackIntraTest : public testing::TestWithParam<IntraCase> {
protected:
    // Adds the shuffle choice of the current case to the structure bits. Tests that call Run
    // directly must pass its result too, or the shuffle half of the suite would repeat the byte
    // loop.
    uint32_t PictureFlags(uint32_t structure = 0) const
    {
        return structure | (GetParam().shuffles ? kH2BackPictureShuffle : 0u);
    }

    // Builds the same random picture in the kernel's rig and the model's,
    // constructs the record's macroblock with the oracle in the model and
    // with `entry` in the rig, and compares every byte of the planes.
    void ExpectLikeOracle(const H2BackMbRecord& record, int32_t (*entry)(H2BackParams*), int32_t addr,
                          uint32_t structure, int planeSet, int column, int mbRow, unsigned seed,
                          const std::string& what)
    {
        // A named local lives until the function returns and so spans the Run call below; an
        // unnamed temporary would be gone at the end of this statement.
        CNoxCpuFeatureOverride form(GetParam().form.featureFlags);
        H2BackIntraRig rig, model;
        std::mt19937 fill(seed);
        rig.FillRandom(fill);
        // Reseeding restarts the generator, so the model receives the same bytes as the rig.
        // Without it the planes would differ before either side had drawn anything.
        fill.seed(seed);
        model.FillRandom(fill);
        // The record has to be in the ring before Run, which takes the write index from the flags
        // stored there.
        std::memcpy(&rig.Record(), &record, sizeof(record));

        const H2BackPlaneSet& planes = model.Params().picture->frameBuffers->planeSets[planeSet];
        // Bit 0x80 of cbpSummary selects the 8x8 transform. The block bytes and the residual are
        // filled in next; the residual pointer borrows from `record`, which outlives the Construct
        // call.
        H2IntraOracleMb mb{record.flags, (record.cbpSummary & 0x80) != 0, record.chromaMode, {}, nullptr};
        std::memcpy(mb.blockBytes, record.intraModes, 16);
        mb.residual = record.residual.mCoefficients.mValues;
        // The factor 16 scales rows and columns at once. For column 1, row 1 of the frame set the
        // stride is 80, so the offset is 16 * (80 + 1) = 1296, which is 16 rows down and 16
        // samples right. A field set has twice the stride and so steps over the other field's
        // rows.
        H2IntraOracle::Construct(mb, planes.lumaBase + 16 * (mbRow * planes.lumaStride + column), planes.lumaStride,
                                 planes.cbBase + 8 * (mbRow * planes.chromaStride + column),
                                 planes.crBase + 8 * (mbRow * planes.chromaStride + column), planes.chromaStride);

        EXPECT_EQ(rig.Run(entry, addr, PictureFlags(structure)), addr + 1) << what;
        // Comparing whole planes, margins included, also catches writes outside the macroblock.
        // EXPECT_TRUE on the comparison keeps a failure from printing thousands of bytes.
        EXPECT_TRUE(rig.Snapshot() == model.Snapshot()) << what;
    }
};

// Clears the record, then fills all coefficients from -residualRange to residualRange. They are
// filled even when `flags` lacks kResidual, so a kernel that added them anyway would differ from
// the oracle. Callers set the mode bytes and cbpSummary afterwards.
H2BackMbRecord MakeRecord(uint32_t flags, std::mt19937& random, int residualRange = 300)
{
    H2BackMbRecord record;
    std::memset(&record, 0, sizeof(record));
    record.flags = flags;
    std::uniform_int_distribution<int> value(-residualRange, residualRange);
    for (int16_t& v : record.residual.mCoefficients.mValues)
        v = int16_t(value(random));
    return record;
}

// Every luma mode of each kind in every availability pattern the mode
// allows, with chroma modes cycling under the same macroblock neighbours;
// with residual and without.
TEST_P(H2BackIntraTest, EveryModeInEveryAvailabilityPatternEqualsTheEquations)
{
    std::mt19937 random(11);
    unsigned seed = 100;
    for (uint32_t residual : {kResidual, 0u}) {
        for (int mbBits = 0; mbBits < 4; ++mbBits) {
            const uint8_t mbByte = uint8_t(mbBits << 4);
            for (int mode = 0; mode < 4; ++mode) {
                if (!MbModeAllowed(mode, false, mbByte))
                    continue;
                // Of the chroma values beyond plane, 4 and 15 stand for the rest. With both
                // neighbours present this leaves 0 to 4 and 15; with both missing, 0, 4 and 15.
                for (int chroma = 0; chroma < 16; ++chroma) {
                    if (!MbModeAllowed(chroma, true, mbByte) || (chroma > 4 && chroma != 15))
                        continue;
                    // Intra16x16 records carry kResidual in both passes of the outer loop; the
                    // second pass repeats the modes with new coefficients and a new picture.
                    H2BackMbRecord record = MakeRecord(kIntra | uint32_t(mode) << 15 | kResidual, random);
                    record.chromaMode = uint8_t(mbByte | chroma);
                    // Address 4 in a picture three macroblocks wide is column 1, row 1, which has
                    // real macroblocks to its left and above.
                    ExpectLikeOracle(record, &VU_H2Back_ReconIntraEntry, 4, 0, 0, 1, 1, seed++,
                                     "16x16 mode " + std::to_string(mode) + " chroma " + std::to_string(chroma) +
                                         " mb bits " + std::to_string(mbBits));
                }
            }
            for (bool block8x8 : {false, true}) {
                for (int bits = 0; bits < 16; ++bits) {
                    const uint8_t availability = uint8_t(bits << 4);
                    for (int mode = 0; mode < 9; ++mode) {
                        if (!BlockModeAllowed(mode, availability, block8x8))
                            continue;
                        H2BackMbRecord record = MakeRecord(kIntra | kNxN | residual, random);
                        // The two values are complements: 8x8 sets the top bit alone, and 4x4 sets
                        // all the others, so a test of the wrong bit would choose the wrong block
                        // size.
                        record.cbpSummary = block8x8 ? 0x80 : 0x7F;
                        // Chroma follows the low two bits of the block mode and falls back to DC
                        // where that is not allowed. Mode 6 gives chroma 2, vertical, but 0 when
                        // the macroblock above is marked missing.
                        record.chromaMode = uint8_t(mbByte | (MbModeAllowed(mode & 3, true, mbByte) ? mode & 3 : 0));
                        for (uint8_t& byte : record.intraModes)
                            byte = uint8_t(availability | mode);
                        ExpectLikeOracle(record, &VU_H2Back_ReconIntraEntry, 4, 0, 0, 1, 1, seed++,
                                         std::string(block8x8 ? "8x8" : "4x4") + " mode " + std::to_string(mode) +
                                             " bits " + std::to_string(bits) + (residual ? " residual" : ""));
                    }
                }
            }
        }
    }
}

// Random macroblocks with per-block modes and availability, in frame and
// field pictures and in MBAFF pairs.
TEST_P(H2BackIntraTest, RandomMacroblocksInEveryStructureEqualTheEquations)
{
    std::mt19937 random(29);
    for (int i = 0; i < 300; ++i) {
        // 0 is Intra16x16, 1 is 4x4 blocks and 2 is 8x8 blocks.
        const int kind = int(random() % 3);
        uint32_t flags = kIntra | (random() % 4 == 0 ? 0u : kResidual);
        if (kind == 0)
            flags |= kResidual;
        else
            flags |= kNxN;
        const uint8_t mbByte = uint8_t((random() % 4) << 4);
        int mode16 = 0, chroma = 0;
        // Redrawing ends because DC is allowed under any availability; the same holds for the
        // chroma and block loops below.
        do
            mode16 = int(random() % 4);
        while (!MbModeAllowed(mode16, false, mbByte));
        do
            chroma = int(random() % 16);
        while (!MbModeAllowed(chroma, true, mbByte));
        if (kind == 0)
            flags |= uint32_t(mode16) << 15;
        // Odd rounds use a wide residual that often clips, even rounds a narrow one that mostly
        // stays within the sample range.
        H2BackMbRecord record = MakeRecord(flags, random, i % 2 ? 300 : 40);
        record.chromaMode = uint8_t(mbByte | chroma);
        record.cbpSummary = uint8_t((kind == 2 ? 0x80 : 0) | (random() & 0x7F));
        for (uint8_t& byte : record.intraModes) {
            // Availability is drawn for each block without regard to its position or to the
            // macroblock byte, so the bits need not match the picture's real edges.
            const uint8_t availability = uint8_t(random() & 0xF0);
            int mode = 0;
            do
                mode = int(random() % 9);
            while (!BlockModeAllowed(mode, availability, kind == 2));
            byte = uint8_t(availability | mode);
        }
        const int structure = int(random() % 4);  // frame, top field, bottom field, MBAFF
        if (structure == 0) {
            const int addr = int(random() % 6);
            ExpectLikeOracle(record, &VU_H2Back_ReconIntraEntry, addr, 0, 0, addr % 3, addr / 3, 1000 + unsigned(i),
                             "frame " + std::to_string(i));
        } else if (structure < 3) {
            // A field has 16 of the 32 luma rows, a single macroblock row, so addresses stop at 2.
            // `structure` doubles as the plane set index: 1 for top, 2 for bottom.
            const int addr = int(random() % 3);
            ExpectLikeOracle(record, &VU_H2Back_ReconIntraEntry, addr,
                             structure == 1 ? kH2BackPictureField : kH2BackPictureField | kH2BackPictureBottom,
                             structure, addr, 0, 1000 + unsigned(i), "field " + std::to_string(i));
        } else {
            // Addresses run down each pair: addr >> 1 is the column and addr & 1 the member.
            // Address 3 is in column 1; as a field macroblock it is row 0 of plane set 2, as a
            // frame macroblock row 1 of plane set 0.
            const int addr = int(random() % 6);
            const bool fieldMb = random() % 2 != 0;
            if (fieldMb)
                record.flags |= kFieldMb;
            ExpectLikeOracle(record, &VU_H2Back_ReconIntra_MbaffEntry, addr, 0, fieldMb ? 1 + (addr & 1) : 0,
                             addr >> 1, fieldMb ? 0 : addr & 1, 1000 + unsigned(i), "mbaff " + std::to_string(i));
        }
    }
}

// A macroblock in the top-left corner with its outer neighbours marked
// unavailable reads the border around the planes, but what the border holds
// does not reach its samples.
TEST_P(H2BackIntraTest, BorderContentDoesNotReachACornerMacroblock)
{
    CNoxCpuFeatureOverride form(GetParam().form.featureFlags);
    std::mt19937 random(5);
    for (int i = 0; i < 60; ++i) {
        const int kind = i % 3;
        uint32_t flags = kIntra | kResidual | (kind ? kNxN : 2u << 15);  // Intra16x16 DC
        H2BackMbRecord record = MakeRecord(flags, random);
        // Both outer neighbours are marked missing, so chroma is limited to DC or the values from
        // 4 up, which MbModeAllowed accepts without neighbours.
        record.chromaMode = uint8_t(0x30 | (random() % 2 ? 0 : 4 + random() % 12));
        record.cbpSummary = kind == 2 ? 0x80 : 0;
        for (int n = 0; n < 16; ++n) {
            // 4x4 blocks are numbered in quadrants, so x takes bits 0 and 2 of n and y takes bits
            // 1 and 3. Block 6 is at x = 2, y = 1.
            const int x = kind == 2 ? (n & 1) : ((n & 1) + 2 * ((n >> 2) & 1));
            const int y = kind == 2 ? (n >> 1) : (((n >> 1) & 1) + 2 * ((n >> 3) & 1));
            // Blocks on the left or top edge lose the neighbours that lie in the border; 0x40 is
            // set at any position. Block 0 gets 0xF0, which leaves DC alone, block 1 gets 0xE0 and
            // block 3 gets 0x40.
            const uint8_t availability =
                uint8_t((x == 0 ? 0x10 : 0) | (y == 0 ? 0x20 : 0) | 0x40 | (x == 0 || y == 0 ? 0x80 : 0));
            int mode = 0;
            do
                mode = int(random() % 9);
            while (!BlockModeAllowed(mode, availability, kind == 2));
            record.intraModes[n] = uint8_t(availability | mode);
        }
        std::vector<uint8_t> luma[2], chroma[2];
        for (int fill = 0; fill < 2; ++fill) {
            H2BackIntraRig rig;
            // The two fills of a round use neighbouring seeds, 700 + 2i and 701 + 2i, so the same
            // record meets two different surroundings.
            std::mt19937 bytes(700 + unsigned(2 * i + fill));
            rig.FillRandom(bytes);
            std::memcpy(&rig.Record(), &record, sizeof(record));
            ASSERT_EQ(rig.Run(&VU_H2Back_ReconIntraEntry, 0, PictureFlags()), 1);
            // Just the macroblock's own samples are collected, since the rest of the planes
            // differs between the fills by design.
            for (int row = 0; row < 16; ++row)
                luma[fill].insert(luma[fill].end(), rig.LumaOrigin() + row * rig.kLumaStride,
                                  rig.LumaOrigin() + row * rig.kLumaStride + 16);
            for (int row = 0; row < 8; ++row) {
                chroma[fill].insert(chroma[fill].end(), rig.CbOrigin() + row * rig.kChromaStride,
                                    rig.CbOrigin() + row * rig.kChromaStride + 8);
                chroma[fill].insert(chroma[fill].end(), rig.CrOrigin() + row * rig.kChromaStride,
                                    rig.CrOrigin() + row * rig.kChromaStride + 8);
            }
        }
        EXPECT_EQ(luma[0], luma[1]) << i;
        EXPECT_EQ(chroma[0], chroma[1]) << i;
    }
}

// Intra16x16 DC without neighbours: 128 plus the residual, clipped, so
// +300 gives 255 and -300 gives 0.
TEST_P(H2BackIntraTest, ResidualBeyondTheSampleRangeClips)
{
    CNoxCpuFeatureOverride form(GetParam().form.featureFlags);
    H2BackIntraRig rig;
    std::mt19937 random(3);
    rig.FillRandom(random);
    H2BackMbRecord& record = rig.Record();
    // `record` refers to the ring's first slot, so this assignment puts the record where the
    // kernel reads it.
    record = MakeRecord(kIntra | kResidual | 2u << 15, random);
    record.chromaMode = 0x30;
    // On a prediction of 128 these give 255, 0, 255, 0, 128 and 129. The values 127 and -128 land
    // exactly on the limits, so clipping one step too early would show.
    const int16_t values[] = {300, -300, 127, -128, 0, 1};
    for (int i = 0; i < 384; ++i)
        record.residual.mCoefficients.mValues[i] = values[i % 6];
    ASSERT_EQ(rig.Run(&VU_H2Back_ReconIntraEntry, 0, PictureFlags()), 1);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // Luma coefficients are not in raster order, so the oracle's index function maps each
            // sample to its coefficient.
            const int expected = std::clamp(128 + values[H2IntraOracle::LumaResidualIndex(x, y) % 6], 0, 255);
            ASSERT_EQ(rig.LumaOrigin()[y * rig.kLumaStride + x], expected) << x << "," << y;
        }
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // Chroma coefficients are in raster order after the 256 luma ones: Cb from 256, Cr
            // from 320. Cb sample (0, 1) uses index 264, and 264 % 6 = 0 selects 300, giving 255.
            ASSERT_EQ(rig.CbOrigin()[y * rig.kChromaStride + x], std::clamp(128 + values[(256 + 8 * y + x) % 6], 0, 255));
            ASSERT_EQ(rig.CrOrigin()[y * rig.kChromaStride + x], std::clamp(128 + values[(320 + 8 * y + x) % 6], 0, 255));
        }
}

// A residual of -300 on a prediction of 200 gives 0 and +300 gives 255
// (Intra16x16 vertical from a row above of 200).
TEST_P(H2BackIntraTest, ResidualOnAPredictionOfTwoHundredClips)
{
    CNoxCpuFeatureOverride form(GetParam().form.featureFlags);
    H2BackIntraRig rig;
    std::mt19937 random(4);
    rig.FillRandom(random);
    uint8_t* mb = rig.LumaOrigin() + 16 * (rig.kLumaStride + 1);
    // This must follow FillRandom, which would overwrite the row that the vertical mode copies
    // down.
    std::memset(mb - rig.kLumaStride, 200, 16);
    H2BackMbRecord& record = rig.Record();
    record = MakeRecord(kIntra | kResidual | 0u << 15, random);
    record.chromaMode = 0x30;
    for (int i = 0; i < 256; ++i)
        record.residual.mCoefficients.mValues[i] = int16_t(i % 2 ? 300 : -300);
    ASSERT_EQ(rig.Run(&VU_H2Back_ReconIntraEntry, 4, PictureFlags()), 5);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(mb[y * rig.kLumaStride + x], H2IntraOracle::LumaResidualIndex(x, y) % 2 ? 255 : 0) << x << "," << y;
}

// An inter macroblock in the intra kernels draws nothing; the ring still
// advances by its record's slots.
TEST_P(H2BackIntraTest, InterMacroblockIsPassedOver)
{
    CNoxCpuFeatureOverride form(GetParam().form.featureFlags);
    for (uint32_t residual : {0u, kResidual}) {
        for (auto entry : {&VU_H2Back_ReconIntraEntry, &VU_H2Back_ReconIntra_MbaffEntry}) {
            H2BackIntraRig rig;
            std::mt19937 random(8);
            rig.FillRandom(random);
            // kNxN and mode bits 3 are set while kIntra is clear, so a kernel that looked at those
            // bits without checking kIntra would draw.
            rig.Record() = MakeRecord(residual | kNxN | 3u << 15, random);
            const std::vector<uint8_t> before = rig.Snapshot();
            EXPECT_EQ(rig.Run(entry, 4, PictureFlags()), 5);
            EXPECT_TRUE(rig.Snapshot() == before);
            // Slots are 16 bytes. The residual adds 51 of them, 816 bytes, which has room for the
            // 384 coefficients of two bytes each. A wrong advance would make the next record start
            // at the wrong slot.
            EXPECT_EQ(rig.Params().mbRing.readIndex, residual ? 55 : 4);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, H2BackIntraTest, testing::ValuesIn(IntraCases()),
                         [](const testing::TestParamInfo<IntraCase>& info) {
                             // GoogleTest requires unique names made of letters, digits and
                             // underscores, so the slash form from PrintTo cannot be used here.
                             return std::string(info.param.form.name) + (info.param.shuffles ? "Shuffles" : "ByteLoop");
                         });

}  // namespace
