#include "portable-core/imageconversion/kernels/RepackRows.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "portable-core/base/NoxCpuFeatures.h"
#include "tests/support/imageconversion/RowVariantsCheck.h"

namespace {

constexpr uint32_t kSSSE3Word = NoxCpuSSE2 | NoxCpuSSE3 | NoxCpuSSSE3 | NoxCpuSSE41;


TEST(RepackRows, SelectionFollowsTheFeatureWord)
{
    EXPECT_EQ(SelectRepackRow(0, kRepackSwap3210), nullptr);
    EXPECT_STREQ(GetRepackRowsVariantName(0, kRepackSwap3210), "Reference");
    EXPECT_EQ(SelectRepackRow(NoxCpuSSE2, kRepackSwap3210), kRepackRowsSSE2.rows[kRepackSwap3210]);
    EXPECT_EQ(SelectRepackRow(kSSSE3Word, kRepackYUYVTo420Planar), kRepackRowsSSSE3.rows[kRepackYUYVTo420Planar]);
    // AVX2 without AVX is not offered.
    EXPECT_STREQ(GetRepackRowsVariantName(kSSSE3Word | NoxCpuAVX2, kRepackSwap2103), "SSSE3");
}

// Every kind of every variant, finished by the reference, gives the
// reference's bytes at every width, from misaligned rows, with plain and
// non-temporal stores, and writes nothing past what the reference writes.
TEST(RepackRows, EveryVariantEqualsTheReferenceAtEveryWidth)
{
    // The tiled kinds reach far past their row; they have their own check.
    CheckRowVariantsAgainstTheReference(kRepackYUYVTo420Tiles64x16, SelectRepackRow, kRepackReferenceRows,
                                        RunRepackRow, GetRepackRowsVariantName);
}

// Packed rows into 64x16 tiles: every width up to a few tile columns, from
// and into misaligned rows, plain and non-temporal, and an odd last row that
// writes its luma once through d0 = d1, with and without rows fetched
// ahead; the bytes between the tiles' rows stay as they were.
TEST(RepackRows, EveryTiledVariantEqualsTheReference)
{
    constexpr int32_t kMaxWidth = 700;
    const size_t tiledBytes = 1024 * (kMaxWidth / 64 + 1) + 64;
    std::mt19937 random(17);
    std::vector<uint8_t> rows[2];
    for (std::vector<uint8_t>& row : rows) {
        row.resize(2 * kMaxWidth + 64);
        for (uint8_t& byte : row)
            byte = static_cast<uint8_t>(random());
    }
    for (uint32_t word : GetRunnableKernelWords())
        for (QVRepackKind kind : {kRepackYUYVTo420Tiles64x16, kRepackUYVYTo420Tiles64x16})
            for (int32_t width = 0; width <= kMaxWidth; width += width < 200 ? 1 : 23)
                for (int offset : {0, 5, 32})
                    for (bool stream : {false, true})
                        for (bool oddLastRow : {false, true}) {
                            std::vector<uint8_t> expected[3];
                            for (std::vector<uint8_t>& out : expected)
                                out.assign(tiledBytes, 0xA5);
                            std::vector<uint8_t> actual[3] = {expected[0], expected[1], expected[2]};
                            RepackRowArgs args;
                            args.s[0] = rows[0].data() + offset;
                            args.s[1] = rows[oddLastRow ? 0 : 1].data() + offset;
                            // Rows fetched ahead, or none.
                            args.s[2] = oddLastRow ? nullptr : args.s[1];
                            args.s[3] = oddLastRow ? nullptr : args.s[0];
                            args.width = width;
                            auto point = [&](std::vector<uint8_t>* out) {
                                for (int i = 0; i < 3; ++i)
                                    args.d[i] = out[oddLastRow && i == 1 ? 0 : i].data() + offset;
                            };
                            point(expected);
                            kRepackReferenceRows[kind](args, 0);
                            point(actual);
                            args.stream = stream;
                            RunRepackRow(SelectRepackRow(word, kind), kind, args);
                            for (int i = 0; i < 3; ++i)
                                ASSERT_EQ(actual[i], expected[i])
                                    << GetRepackRowsVariantName(word, kind) << " kind " << kind << " width " << width
                                    << " offset " << offset << " plane " << i;
                        }
    // Pixel 64 of a UYVY row lands a tile on; its chroma pair (Cb of both rows
    // 10 and 13) lands there too, as their rounded-up mean.
    std::vector<uint8_t> top(256, 10), bottom(256, 13), luma(2048, 0), lower(2048, 0), chroma(2048, 0);
    top[129] = 77;
    RepackRowArgs args;
    args.s[0] = top.data();
    args.s[1] = bottom.data();
    args.d[0] = luma.data();
    args.d[1] = lower.data();
    args.d[2] = chroma.data();
    args.width = 128;
    kRepackReferenceRows[kRepackUYVYTo420Tiles64x16](args, 0);
    EXPECT_EQ(luma[1024], 77);
    EXPECT_EQ(chroma[1024], 12);
    EXPECT_EQ(luma[64], 0);
}

}  // namespace
