#include "portable-core/imageconversion/kernels/RepackRows.h"

#include <gtest/gtest.h>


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
    CheckRowVariantsAgainstTheReference(kRepackKindCount, SelectRepackRow, kRepackReferenceRows, RunRepackRow,
                                        GetRepackRowsVariantName);
}

}  // namespace
