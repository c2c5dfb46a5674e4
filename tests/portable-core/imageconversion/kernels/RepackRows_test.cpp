#include "portable-core/imageconversion/kernels/RepackRows.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "portable-core/base/NoxCpuFeatures.h"
#include "tests/support/imageconversion/RunnableKernelWords.h"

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
    std::vector<int> widths;
    for (int width = 0; width <= 200; ++width)
        widths.push_back(width);
    for (int width : {1023, 1024, 1920, 1921})
        widths.push_back(width);
    constexpr int kMaxWidth = 1921;
    constexpr int kRowBytes = 4 * (kMaxWidth + 64);
    std::mt19937 random(7);
    std::vector<std::vector<uint8_t>> sources(9, std::vector<uint8_t>(kRowBytes));
    for (std::vector<uint8_t>& row : sources)
        for (uint8_t& byte : row)
            byte = static_cast<uint8_t>(random());
    for (uint32_t word : GetRunnableKernelWords())
        for (int kind = 0; kind < kRepackKindCount; ++kind) {
            const RepackRow rows = SelectRepackRow(word, QVRepackKind(kind));
            ASSERT_NE(rows, nullptr) << kind;
            for (int width : widths)
                for (int offset : {0, 5, 16})
                    for (bool stream : {false, true}) {
                        std::vector<std::vector<uint8_t>> expected(4, std::vector<uint8_t>(kRowBytes, 0xA5));
                        std::vector<std::vector<uint8_t>> actual(expected);
                        RepackRowArgs args;
                        for (int i = 0; i < 9; ++i)
                            args.s[i] = sources[i].data() + offset;
                        args.width = width;
                        args.alpha = static_cast<uint8_t>(width * 7);
                        for (int i = 0; i < 4; ++i)
                            args.d[i] = expected[i].data() + offset;
                        kRepackReferenceRows[kind](args, 0);
                        for (int i = 0; i < 4; ++i)
                            args.d[i] = actual[i].data() + offset;
                        args.stream = stream;
                        RunRepackRow(rows, QVRepackKind(kind), args);
                        ASSERT_EQ(actual, expected) << GetRepackRowsVariantName(word, QVRepackKind(kind)) << " kind "
                                                    << kind << " width " << width << " offset " << offset;
                    }
        }
}

}  // namespace
