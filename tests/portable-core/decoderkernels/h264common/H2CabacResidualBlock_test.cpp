// CABAC residual blocks from bins the standard's encoder writes: every
// category in frame and field coding, the escape suffix and its limit, the
// level contexts at their caps, and coded_block_flag against the marks.
#include "portable-core/decoderkernels/h264common/H2CabacEngine.h"
#include "portable-core/decoderkernels/h264common/H2CabacResidualBlock.h"
#include "portable-core/decoderkernels/h264common/H2CabacSingleForm.h"
#include "tests/support/decoderkernels/h264host/CH2HostCabacEncoder.h"
#include "tests/support/decoderkernels/h264host/CH2HostCabacTables.h"
#include "tests/support/decoderkernels/h264host/CH2HostDecodeTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

namespace {

using Engine = H2CabacEngine<H2CabacSingleForm>;

// The engine with every decision's ctxIdx logged.
struct LoggingEngine {
    // Held by reference, so decoding through the log also advances the caller's engine, which can
    // then be asked for the terminate bin.
    Engine& engine;
    std::vector<int> contexts;
    uint32_t H2CabacDecodeDecision(int ctxIdx)
    {
        contexts.push_back(ctxIdx);
        return engine.H2CabacDecodeDecision(ctxIdx);
    }
    // Bypass and terminate bins use no logged context, so the last entry in contexts is the last
    // context-coded decision.
    uint32_t H2CabacDecodeBypass() { return engine.H2CabacDecodeBypass(); }
    uint32_t H2CabacDecodeTerminate() { return engine.H2CabacDecodeTerminate(); }
};
using Block = H2CabacResidualBlock<LoggingEngine>;

// Writes the significance map and levels of a block given in scan order.
void WriteLevels(CH2HostCabacEncoder& e, int cat, bool field, const uint8_t* sigLast, const std::vector<int>& levels)
{
    // A packed descriptor: bits 9 to 14 hold the offset of the significance contexts, bits 15 to
    // 20 that of the level contexts, and bit 21 selects the lower cap.
    const uint32_t d = H2CoefCategory[cat];
    const int n = kH2CoefCategoryCoeffs[cat];
    int lastPos = n - 1;
    // The block must contain a nonzero level, or this search would run below index 0.
    while (levels[size_t(lastPos)] == 0)
        --lastPos;
    // Position n - 1 has no significance bin. When no earlier coefficient was marked last, the
    // decoder must infer that this one is nonzero.
    for (int i = 0; i < n - 1; ++i) {
        int sig, last;
        if (cat == 5) {
            // For 8x8 blocks several positions share a context, and the map packs both choices in
            // one byte: significance in the low nibble, last in the high one. Other categories
            // never read sigLast, so it may be null for them.
            sig = (field ? 436 : 402) + (sigLast[i] & 15);
            last = (field ? 451 : 417) + (sigLast[i] >> 4);
        } else {
            // Here each position has its own context. Luma 4x4 in frame coding starts at 105 + 29
            // = 134 for significance and 61 higher, at 195, for last.
            sig = (field ? 277 : 105) + int((d >> 9) & 63) + i;
            last = sig + 61;
        }
        e.EncodeDecision(sig, levels[size_t(i)] != 0);
        if (levels[size_t(i)] != 0) {
            e.EncodeDecision(last, i == lastPos);
            if (i == lastPos)
                break;
        }
    }
    const int base = cat == 5 ? 426 : 227 + int((d >> 15) & 63);
    const int cap = (d & (1u << 21)) ? 3 : 4;
    int eq1 = 0, gt1 = 0;
    // Levels are written from the highest position down, and the counts of ones and larger levels
    // seen so far choose the contexts.
    for (int pos = lastPos; pos >= 0; --pos) {
        const int level = levels[size_t(pos)];
        if (level == 0)
            continue;
        const uint32_t absMinus1 = uint32_t(level < 0 ? -level : level) - 1;
        // The first level uses base + 1, and each earlier level of magnitude 1 moves it up, as far
        // as base + 4. Once a larger level has been seen it stays at base.
        e.EncodeDecision(base + (gt1 ? 0 : std::min(4, 1 + eq1)), absMinus1 > 0);
        if (absMinus1 > 0) {
            const int ctx = base + 5 + std::min(gt1, cap);
            // The bin above was the first one of the prefix, hence the start at 1. Magnitude 6 has
            // absMinus1 5: that bin, four more ones here and a closing 0. At 14 or more the prefix
            // is 14 ones with no 0.
            for (uint32_t k = 1; k < std::min(absMinus1, 14u); ++k)
                e.EncodeDecision(ctx, 1);
            if (absMinus1 < 14) {
                e.EncodeDecision(ctx, 0);
            } else {
                // Exp-Golomb order 0 of absMinus1 - 14.
                uint32_t value = absMinus1 - 14;
                int k = 0;
                // A remainder of 5 takes off 1 and then 2, leaving 2 with k = 2, so the bypass
                // bins are 1, 1, 0 and then 1, 0.
                while (value >= (1u << k)) {
                    e.EncodeBypass(1);
                    value -= 1u << k;
                    ++k;
                }
                e.EncodeBypass(0);
                for (int b = k - 1; b >= 0; --b)
                    e.EncodeBypass((value >> b) & 1);
            }
        }
        e.EncodeBypass(level < 0);
        // Counted after the level is written, since a level's contexts depend only on those before
        // it.
        if (absMinus1 == 0)
            ++eq1;
        else
            ++gt1;
    }
}

// Holds the memory that the engine returned by Finish points into, so it must stay alive while
// that engine is used. The caller owns the encoder and can write many blocks before finishing.
struct Round {
    std::array<H2CabacStateRow, kH2CabacStateCount> rows;
    std::array<uint8_t, kH2CabacContextCount> enc, dec;
    std::vector<uint8_t> data;
    int32_t limit = 0;
    explicit Round(int qp = 28)
    {
        CH2HostCabacTables::FillStateRows(rows);
        CH2HostCabacTables::InitContexts(true, 0, qp, enc);
        dec = enc;
    }
    Engine Finish(CH2HostCabacEncoder& e)
    {
        e.EncodeTerminate(1);
        e.AlignWithZeros();
        data = e.Bytes();
        limit = int32_t(8 * data.size());
        data.resize(data.size() + 8, 0);
        Engine engine(rows.data(), dec.data());
        EXPECT_TRUE(engine.Start(data.data(), 0, limit));
        return engine;
    }
};

std::vector<uint8_t> Identity()
{
    // Maps each scan position to itself, so the decoded output can be compared directly with
    // levels listed in scan order.
    std::vector<uint8_t> map(64);
    for (size_t i = 0; i < 64; ++i)
        map[i] = uint8_t(i);
    return map;
}

TEST(H2CabacResidualBlock, RandomBlocksDecodeAsWritten)
{
    CH2HostDecodeTables host;
    const std::vector<uint8_t> map = Identity();
    // The fixed seed makes every run test the same blocks.
    std::mt19937 random(5);
    for (int cat = 0; cat < 6; ++cat) {
        for (bool field : {false, true}) {
            const uint8_t* sigLast = host.Tables().mSigLastMap8x8[field];
            Round round(int(random() % 52));
            CH2HostCabacEncoder e(round.rows, round.enc);
            std::vector<std::vector<int>> blocks;
            const int n = kH2CoefCategoryCoeffs[cat];
            // Sixty blocks share one stream, so contexts adapt across blocks and an error in one
            // block disturbs those after it.
            for (int b = 0; b < 60; ++b) {
                std::vector<int> levels(size_t(n), 0);
                // Shape 0 is sparse, shape 1 about half full, and shapes 2 and 3 dense. Only shape
                // 3 goes beyond magnitude 4, up to 3000, which brings in the escape suffix from 15
                // on.
                const uint32_t shape = random() % 4;
                for (int i = 0; i < n; ++i) {
                    if (random() % 100 < (shape == 0 ? 10u : shape == 1 ? 50u : 90u)) {
                        const int magnitude = shape == 3 ? int(random() % 3000) + 1 : int(random() % 4) + 1;
                        levels[size_t(i)] = random() & 1 ? -magnitude : magnitude;
                    }
                }
                if (b == 0) {  // only the last position
                    std::fill(levels.begin(), levels.end(), 0);
                    // Every significance bin is then 0 and the position has to be inferred; the
                    // level 15 is also the smallest one with a suffix.
                    levels[size_t(n - 1)] = 15;
                }
                // WriteLevels needs at least one nonzero level.
                if (std::all_of(levels.begin(), levels.end(), [](int v) { return v == 0; }))
                    levels[0] = -1;
                WriteLevels(e, cat, field, sigLast, levels);
                blocks.push_back(levels);
            }
            Engine engine = round.Finish(e);
            LoggingEngine logging{engine, {}};
            for (size_t b = 0; b < blocks.size(); ++b) {
                SCOPED_TRACE(testing::Message() << "cat " << cat << " field " << field << " block " << b);
                std::vector<int16_t> out(64, 0);
                ASSERT_TRUE(Block::Levels(logging, cat, field, sigLast, out.data(), map.data()));
                // Also checks that nothing is written past the category's own coefficient count.
                for (int i = 0; i < 64; ++i)
                    ASSERT_EQ(out[size_t(i)], i < n ? blocks[b][size_t(i)] : 0) << "position " << i;
            }
            EXPECT_EQ(round.dec, round.enc);
            // Reading the closing terminate bin as 1 shows that the sixty blocks used exactly the
            // bins written.
            EXPECT_EQ(engine.H2CabacDecodeTerminate(), 1u);
        }
    }
}

// The level contexts at their caps: a chroma DC block whose fourth level
// follows three above 1 uses ctxIdx 265; a luma 4x4 level after five such
// levels 256. A level of 15 is 14 prefix ones and a suffix of one 0 bin.
TEST(H2CabacResidualBlock, LevelContextsAndEscape)
{
    // The expected context is that of the last decision for position 0, which is decoded last. For
    // chroma DC it is 227 + 30 + 5 + min(3, 3) = 265; for luma 4x4 after five larger levels, 227 +
    // 20 + 5 + min(5, 4) = 256.
    struct Case {
        int cat;
        std::vector<int> levels;
        int lastContext;
    } cases[] = {
        {3, {2, 3, 2, 2}, 265},
        {2, {2, 2, 2, 2, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 256},
        {2, {15, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 252},
        {2, {-15, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 252},
    };
    const std::vector<uint8_t> map = Identity();
    for (const Case& c : cases) {
        Round round;
        CH2HostCabacEncoder e(round.rows, round.enc);
        WriteLevels(e, c.cat, false, nullptr, c.levels);
        Engine engine = round.Finish(e);
        LoggingEngine logging{engine, {}};
        std::vector<int16_t> out(16, 0);
        ASSERT_TRUE(Block::Levels(logging, c.cat, false, nullptr, out.data(), map.data()));
        for (size_t i = 0; i < c.levels.size(); ++i)
            EXPECT_EQ(out[i], c.levels[i]);
        EXPECT_EQ(logging.contexts.back(), c.lastContext);
    }
}

TEST(H2CabacResidualBlock, SuffixOfSixteenOnesFails)
{
    // Fifteen suffix ones are the longest run accepted; sixteen must make Levels return false.
    for (int ones : {15, 16}) {
        Round round;
        CH2HostCabacEncoder e(round.rows, round.enc);
        // Luma 4x4: position 0 significant and last, then 14 prefix ones.
        e.EncodeDecision(105 + 29, 1);
        e.EncodeDecision(166 + 29, 1);
        e.EncodeDecision(227 + 20 + 1, 1);
        // Thirteen ones, which with the decision before them make the prefix of 14.
        for (int k = 1; k < 14; ++k)
            e.EncodeDecision(227 + 20 + 5, 1);
        for (int k = 0; k < ones; ++k)
            e.EncodeBypass(1);
        e.EncodeBypass(0);
        // As many value bits as there were ones, all 0, so the suffix is worth 2^ones - 1. The
        // bypass bin after them is a positive sign.
        for (int k = 0; k < ones; ++k)
            e.EncodeBypass(0);
        e.EncodeBypass(0);
        Engine engine = round.Finish(e);
        LoggingEngine logging{engine, {}};
        std::vector<int16_t> out(16, 0);
        const std::vector<uint8_t> map = Identity();
        EXPECT_EQ(Block::Levels(logging, 2, false, nullptr, out.data(), map.data()), ones == 15);
        if (ones == 15) {
            // The level is 15 + 32767 = 32782, which does not fit in int16_t; the expected value
            // is its low 16 bits read as signed, -32754.
            EXPECT_EQ(out[0], int16_t(uint16_t(15 + (1u << 15) - 1)));
        }
    }
}

TEST(H2CabacResidualBlock, CodedBlockFlagContexts)
{
    struct Case {
        // For this category the high nibble of each mark counts and the low one does not, so 0x01
        // gives 0. High nibbles 1, 2 and 9 count as coded, and 4 only for an intra macroblock. The
        // left neighbour adds 1 and the upper one 2.
        uint8_t left, top;
        bool intra;
        int inc;
    } cases[] = {
        {0x44, 0x44, true, 3}, {0x44, 0x44, false, 0}, {0x22, 0x00, false, 1},
        {0x00, 0x22, false, 2}, {0x10, 0x90, false, 3}, {0x01, 0x00, true, 0},
    };
    for (const Case& c : cases) {
        for (uint32_t flag : {0u, 1u}) {
            Round round;
            CH2HostCabacEncoder e(round.rows, round.enc);
            e.EncodeDecision(85 + 8 + c.inc, flag);
            Engine engine = round.Finish(e);
            LoggingEngine logging{engine, {}};
            // Copies, because CodedBlockFlag replaces the marks it is given.
            uint8_t left = c.left, top = c.top;
            EXPECT_EQ(Block::CodedBlockFlag(logging, H2CoefCategory[2], left, top, c.intra), flag);
            EXPECT_EQ(logging.contexts.back(), 85 + 8 + c.inc);
            // The flag takes over the high nibble and the low nibble is kept for the other blocks:
            // 0x22 with flag 1 becomes 0x12.
            EXPECT_EQ(left, uint8_t((c.left & 0x0F) | (flag << 4)));
            EXPECT_EQ(top, uint8_t((c.top & 0x0F) | (flag << 4)));
        }
    }
}

}  // namespace
