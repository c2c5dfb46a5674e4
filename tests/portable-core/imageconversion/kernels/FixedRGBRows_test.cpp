/*
 * Holds the variants of the YUV to RGB row kernels to the exact bytes of the reference kernels.
 * SelectFixedRGBRow picks a kernel from a CPU feature word and a kind, and RunFixedRGBRow runs
 * that pick on a FixedRGBRowArgs carrying the source rows, destination rows, width and alpha. The
 * tests pin what the selection returns, hand the whole range of kinds to a shared checker, and
 * sweep all Y, U, V triples for six kinds.
 */
#include "portable-core/imageconversion/kernels/FixedRGBRows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "portable-core/base/NoxCpuFeatures.h"
#include "tests/support/imageconversion/RowVariantsCheck.h"
#include "tests/support/imageconversion/RunnableKernelWords.h"

namespace {

// Carries SSE4.1 as well but no AVX bit; the selection is still expected to settle on the SSSE3
// table.
constexpr uint32_t kSSSE3Word = NoxCpuSSE2 | NoxCpuSSE3 | NoxCpuSSSE3 | NoxCpuSSE41;


TEST(FixedRGBRows, SelectionFollowsTheFeatureWord)
{
    // With no features the selection is a null pointer, not a reference row, while the name lookup
    // still answers "Reference".
    EXPECT_EQ(SelectFixedRGBRow(0, kFixedUYVYToBGRA), nullptr);
    EXPECT_STREQ(GetFixedRGBRowsVariantName(0, kFixedUYVYToBGRA), "Reference");
    EXPECT_EQ(SelectFixedRGBRow(NoxCpuSSE2, kFixedUYVYToBGRA), kFixedRGBRowsSSE2.rows[kFixedUYVYToBGRA]);
    EXPECT_EQ(SelectFixedRGBRow(kSSSE3Word, kFixedPlanarTo565OneFourth), kFixedRGBRowsSSSE3.rows[kFixedPlanarTo565OneFourth]);
    // AVX2 without AVX is not offered.
    EXPECT_STREQ(GetFixedRGBRowsVariantName(kSSSE3Word | NoxCpuAVX2, kFixed422DeintToRGBA), "SSSE3");
}

// Every kind of every variant, finished by the reference, gives the
// reference's bytes at every width, from misaligned rows, with plain and
// non-temporal stores, and writes nothing past what the reference writes.
TEST(FixedRGBRows, EveryVariantEqualsTheReferenceAtEveryWidth)
{
    CheckRowVariantsAgainstTheReference(kFixedRGBKindCount, SelectFixedRGBRow, kFixedRGBReferenceRows,
                                        RunFixedRGBRow, GetFixedRGBRowsVariantName);
}

// Over every (Y, U, V), for one kind of each arithmetic form: chroma held
// constant over a row, luma running 0 to 255 (and backwards in the second
// row or the second of a pair).
TEST(FixedRGBRows, EveryVariantEqualsTheReferenceOverAllInputs)
{
    const QVFixedRGBKind kinds[] = {kFixed422ToBGRA, kFixed422DeintToARGB, kFixedPlanarTo565,
                                    kFixedPlanarTo565Deint, kFixedYUYVToRGBA, kFixedUYVYDeintToBGRA};
    const std::vector<uint32_t> words = GetRunnableKernelWords();
    uint8_t top[256];
    uint8_t bottom[256];
    for (int y = 0; y < 256; ++y) {
        top[y] = static_cast<uint8_t>(y);
        bottom[y] = static_cast<uint8_t>(255 - y);
    }
    std::vector<uint8_t> packedTop(512);
    std::vector<uint8_t> packedBottom(512);
    // Two rows of 256 pixels at up to 4 bytes each, the second starting at byte 1024.
    std::vector<uint8_t> expected(2 * 4 * 256);
    std::vector<uint8_t> actual(expected.size());
    for (QVFixedRGBKind kind : kinds) {
        // Both tests rest on the order of the enum: kinds from kFixedYUYVToARGB on are packed, and
        // those after kFixedYUYVToRGBA count as UYVY.
        const bool packed = kind >= kFixedYUYVToARGB;
        const bool yuyv = kind >= kFixedYUYVToARGB && kind <= kFixedYUYVToRGBA;
        // One count per feature word, so a broken variant is reported once per kind and not for
        // each of the 65536 chroma pairs.
        std::vector<int> mismatches(words.size());
        for (int u = 0; u < 256; ++u)
            for (int v = 0; v < 256; ++v) {
                uint8_t us[128];
                uint8_t vs[128];
                std::memset(us, u, sizeof us);
                std::memset(vs, v, sizeof vs);
                FixedRGBRowArgs args;
                if (packed) {
                    for (int x = 0; x < 256; ++x) {
                        // Luma sits on even bytes in YUYV and odd bytes in UYVY: pixel 3 goes to
                        // byte 6 or byte 7.
                        const int luma = yuyv ? 2 * x : 2 * x + 1;
                        packedTop[luma] = top[x];
                        packedBottom[luma] = bottom[x];
                    }
                    for (int e = 0; e < 128; ++e) {
                        // Each 4-byte group holds two pixels sharing one U and one V, at bytes 1
                        // and 3 in YUYV and at 0 and 2 in UYVY.
                        packedTop[4 * e + (yuyv ? 1 : 0)] = packedBottom[4 * e + (yuyv ? 1 : 0)] = uint8_t(u);
                        packedTop[4 * e + (yuyv ? 3 : 2)] = packedBottom[4 * e + (yuyv ? 3 : 2)] = uint8_t(v);
                    }
                    args.s[0] = packedTop.data();
                    args.s[1] = packedBottom.data();
                } else if (kind == kFixed422ToBGRA || kind == kFixedPlanarTo565) {
                    args.s[0] = top;
                    args.s[1] = us;
                    args.s[2] = vs;
                } else {
                    // The remaining planar kinds take two luma rows, then a chroma pair for each
                    // row.
                    args.s[0] = top;
                    args.s[1] = bottom;
                    args.s[2] = us;
                    args.s[3] = vs;  // the second row's Cb differs from the first's
                    args.s[4] = vs;
                    args.s[5] = us;
                }
                args.width = 256;
                args.alpha = 200;
                args.d[0] = expected.data();
                args.d[1] = expected.data() + 4 * 256;
                kFixedRGBReferenceRows[kind](args, 0);
                args.d[0] = actual.data();
                args.d[1] = actual.data() + 4 * 256;
                for (size_t i = 0; i < words.size(); ++i) {
                    RunFixedRGBRow(SelectFixedRGBRow(words[i], kind), kind, args);
                    mismatches[i] += expected != actual;
                }
            }
        for (size_t i = 0; i < words.size(); ++i)
            EXPECT_EQ(mismatches[i], 0) << "word " << words[i] << " kind " << kind;
    }
}

}  // namespace
