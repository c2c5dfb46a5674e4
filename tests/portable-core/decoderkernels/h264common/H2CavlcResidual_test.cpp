// residual_block_cavlc() through the 64-bit cache against the windowed read
// (one 32-bit window per code): every coeff_token of every nC class, every
// total_zeros and run_before code, level codes at every suffixLength up to
// the escapes, and damaged bits, which both must refuse at the same place.
#include "portable-core/decoderkernels/h264common/H2CavlcResidual.h"
#include "portable-core/decoderkernels/h264common/H2KernelConfig.h"
#include "portable-core/decoderkernels/h264common/H2PixelSink.h"
#include "portable-core/decoderkernels/h264common/H2ScalarOps.h"
#include "tests/support/decoderkernels/CKernelBitWriter.h"
#include "tests/support/decoderkernels/h264host/CH2HostCavlcMbWriter.h"
#include "tests/support/decoderkernels/h264host/CH2HostDecodeTables.h"
#include "tests/support/decoderkernels/h264host/CH2HostSyntaxWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Residual = H2CavlcResidual<H2KernelConfig<H2KernelKind::CavlcI, H2PixelSink, H2ScalarOps>>;

constexpr uint8_t kInOrder[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
// One nC of each coeff_token table (-1: chroma DC), the class edges among them.
constexpr int kNcs[] = {-1, 0, 1, 2, 3, 4, 7, 8, 16};

struct Outcome {
    bool ok = false;
    int total = -1;
    int32_t pos = -1;
    int16_t coefficients[16] = {};
};

// Both reads of the bits at bit offset start; the bytes go on far enough
// for the cache's loads.
void ReadBoth(const std::vector<uint8_t>& bytes, int32_t start, int nC, int maxNumCoeff, bool longPrefix,
              const H2DecodeTables& tables, Outcome& windowed, Outcome& cached)
{
    const int32_t limit = int32_t(bytes.size() * 8);
    Residual::Reader a(bytes.data(), start, limit);
    windowed.ok = Residual::BlockWindowed(a, tables, nC, maxNumCoeff, longPrefix, windowed.coefficients, kInOrder,
                                          windowed.total);
    windowed.pos = a.mPos;
    Residual::Reader b(bytes.data(), start, limit);
    cached.ok =
        Residual::BlockCached(b, tables, nC, maxNumCoeff, longPrefix, cached.coefficients, kInOrder, cached.total);
    cached.pos = b.mPos;
}

void ExpectSame(const Outcome& windowed, const Outcome& cached, const std::string& what)
{
    EXPECT_EQ(cached.ok, windowed.ok) << what;
    EXPECT_EQ(cached.pos, windowed.pos) << what;
    if (windowed.ok) {
        EXPECT_EQ(cached.total, windowed.total) << what;
    }
    EXPECT_TRUE(std::equal(cached.coefficients, cached.coefficients + 16, windowed.coefficients)) << what;
}

// A written block read back both ways, at each bit offset within a byte:
// both give the writer's levels, TotalCoeff and length. False if the writer
// has no code for the levels (a level past the short level_prefix).
bool CheckWritten(const H2DecodeTables& tables, std::span<const int16_t> levels, int nC, bool longPrefix,
                  const std::string& what)
{
    for (int offset = 0; offset < 8; ++offset) {
        CKernelBitWriter bits;
        bits.PutBits(0x5A, offset);
        CH2HostSyntaxWriter out(bits);
        int written;
        try {
            written = CH2HostCavlcMbWriter::ResidualBlock(out, levels, nC, longPrefix);
        } catch (const std::invalid_argument&) {
            return false;
        }
        const int32_t end = int32_t(bits.BitCount());
        for (int i = 0; i < 40; ++i)
            bits.PutBits(0xC3A5963Cu, 32);
        Outcome windowed, cached;
        ReadBoth(bits.Bytes(), offset, nC, int(levels.size()), longPrefix, tables, windowed, cached);
        const std::string at = what + " offset " + std::to_string(offset);
        ExpectSame(windowed, cached, at);
        EXPECT_TRUE(cached.ok) << at;
        EXPECT_EQ(cached.total, written) << at;
        EXPECT_EQ(cached.pos, end) << at;
        EXPECT_TRUE(std::equal(levels.begin(), levels.end(), cached.coefficients)) << at;
    }
    return true;
}

class H2CavlcResidualCache : public ::testing::Test {
protected:
    const CH2HostDecodeTables mTables;
    const H2DecodeTables& Tables() const { return mTables.Tables(); }
};

TEST_F(H2CavlcResidualCache, EveryCoeffTokenOfEveryNcClass)
{
    // TotalCoeff t with TrailingOnes t1: the t1 highest coefficients +-1,
    // the others 2 and up (the lowest of them not 1, so t1 is exact).
    for (const int nC : kNcs) {
        const int maxNumCoeff = nC < 0 ? 4 : 16;
        for (int total = 0; total <= maxNumCoeff; ++total)
            for (int ones = 0; ones <= std::min(3, total); ++ones) {
                int16_t levels[16] = {};
                for (int k = 0; k < total; ++k) {
                    const int fromTop = total - 1 - k;  // 0: the highest coefficient
                    const int magnitude = fromTop < ones ? 1 : 2 + k % 5;
                    levels[k] = int16_t((k + ones) % 2 ? -magnitude : magnitude);
                }
                EXPECT_TRUE(CheckWritten(Tables(), std::span<const int16_t>(levels, size_t(maxNumCoeff)), nC, false,
                                         "nC " + std::to_string(nC) + " total " + std::to_string(total) +
                                             " ones " + std::to_string(ones)));
            }
    }
}

TEST_F(H2CavlcResidualCache, EveryTotalZerosCode)
{
    // TotalCoeff t, the highest coefficient at t - 1 + totalZeros; for
    // 4x4 blocks of 15 and 16 coefficients and chroma DC.
    for (const int maxNumCoeff : {4, 15, 16})
        for (int total = 1; total < maxNumCoeff; ++total)
            for (int zeros = 0; zeros <= maxNumCoeff - total; ++zeros) {
                int16_t levels[16] = {};
                for (int k = 0; k < total; ++k)
                    levels[k == total - 1 ? total - 1 + zeros : k] = int16_t(k % 2 ? -3 : 2);
                EXPECT_TRUE(CheckWritten(Tables(), std::span<const int16_t>(levels, size_t(maxNumCoeff)),
                                         maxNumCoeff == 4 ? -1 : 2, false,
                                         "max " + std::to_string(maxNumCoeff) + " total " + std::to_string(total) +
                                             " zeros " + std::to_string(zeros)));
            }
}

TEST_F(H2CavlcResidualCache, EveryRunBeforeCode)
{
    // Two coefficients: the higher at zerosLeft + 1, the lower run_before
    // below it; then three, so that a run follows a run.
    for (int zerosLeft = 1; zerosLeft <= 14; ++zerosLeft)
        for (int run = 0; run <= zerosLeft; ++run) {
            int16_t levels[16] = {};
            levels[zerosLeft + 1] = 5;
            levels[zerosLeft - run] = -1;
            EXPECT_TRUE(CheckWritten(Tables(), std::span<const int16_t>(levels, 16), 0, false,
                                     "zerosLeft " + std::to_string(zerosLeft) + " run " + std::to_string(run)));
            if (zerosLeft - run >= 1) {
                levels[0] = 7;
                EXPECT_TRUE(CheckWritten(Tables(), std::span<const int16_t>(levels, 16), 3, false,
                                         "zerosLeft " + std::to_string(zerosLeft) + " run " + std::to_string(run) +
                                             " then one"));
            }
        }
}

TEST_F(H2CavlcResidualCache, LevelCodesAtEverySuffixLength)
{
    // Parse order runs from the highest coefficient down: a ramp of levels
    // brings suffixLength to each value 0..6 (each ramp level past the
    // next growth threshold), then the level under test and a level after
    // it. Magnitudes reach the table's 8-bit codes, the longer codes, the
    // escapes of level_prefix 14 and 15 and, with the long prefix, 16 to 19.
    const int ramp[] = {2, 4, 7, 13, 25, 49};
    const int magnitudes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 13, 16, 24, 25, 31, 48, 49, 64, 100,
                              127, 128, 200, 255, 256, 500, 1000, 2000, 2063, 2064, 4000, 8000, 16000, 32000};
    for (const bool longPrefix : {false, true})
        for (int suffixLength = 0; suffixLength <= 6; ++suffixLength)
            for (const int magnitude : magnitudes)
                for (const int sign : {1, -1}) {
                    std::vector<int> parse;
                    if (suffixLength == 0 && magnitude == 1)
                        parse = {1, -1, 1};  // a level of 1 follows three trailing ones
                    for (int k = 0; k < suffixLength; ++k)
                        parse.push_back(k % 2 ? -ramp[k] : ramp[k]);
                    parse.push_back(sign * magnitude);
                    parse.push_back(-sign * 3);
                    int16_t levels[16] = {};
                    for (size_t k = 0; k < parse.size(); ++k)
                        levels[parse.size() - 1 - k] = int16_t(parse[k]);
                    const bool written = CheckWritten(Tables(), std::span<const int16_t>(levels, 16), 0, longPrefix,
                                                      "suffixLength " + std::to_string(suffixLength) + " level " +
                                                          std::to_string(sign * magnitude) +
                                                          (longPrefix ? " long" : ""));
                    // Only the short prefix lacks codes, and only above 2063.
                    EXPECT_TRUE(written || (!longPrefix && magnitude > 2063)) << suffixLength << " " << magnitude;
                }
    // More than ten coefficients start at suffixLength 1.
    for (const int magnitude : magnitudes) {
        if (magnitude > 2000)
            continue;
        int16_t levels[16];
        for (int k = 0; k < 16; ++k)
            levels[k] = int16_t(k == 15 ? magnitude : k % 3 == 0 ? -2 : 3 + k);
        EXPECT_TRUE(CheckWritten(Tables(), std::span<const int16_t>(levels, 16), 9, false,
                                 "sixteen, first " + std::to_string(magnitude)));
    }
}

TEST_F(H2CavlcResidualCache, DamagedBitsRefusedAlike)
{
    // Random bits, and runs of zeros that make over-long level prefixes
    // and codes that begin no coeff_token: the same answer, position and
    // coefficients either way.
    std::mt19937 random(138);
    for (int trial = 0; trial < 30000; ++trial) {
        std::vector<uint8_t> bytes(160);
        for (uint8_t& byte : bytes)
            byte = uint8_t(random());
        const int zeroRun = int(random() % 6);
        for (int z = 0; z < zeroRun; ++z)
            bytes[1 + random() % 12] = 0;
        const int nC = kNcs[random() % std::size(kNcs)];
        const int maxNumCoeff = nC < 0 ? 4 : random() % 2 ? 15 : 16;
        const bool longPrefix = random() % 2 == 0;
        const int32_t start = int32_t(random() % 8);
        Outcome windowed, cached;
        ReadBoth(bytes, start, nC, maxNumCoeff, longPrefix, Tables(), windowed, cached);
        ExpectSame(windowed, cached, "trial " + std::to_string(trial));
        if (HasFailure())
            return;
    }
}

}  // namespace
