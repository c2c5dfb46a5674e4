// The CABAC elements of P and B slices from bins the standard's encoder
// writes with the contexts the decoder must use: every context variable
// ends in the encoder's state only when each bin went through the expected
// ctxIdx. The trees, ref_idx and its neighbour words, mvd with its
// contexts, suffix and limit, and the absolute mvd stores.
#include "portable-core/decoderkernels/h264common/H2CabacEngine.h"
#include "portable-core/decoderkernels/h264common/H2CabacInterElements.h"
#include "portable-core/decoderkernels/h264common/H2CabacInterLayer.h"
#include "portable-core/decoderkernels/h264common/H2CabacSingleForm.h"
#include "portable-core/decoderkernels/h264common/H2KernelConfig.h"
#include "portable-core/decoderkernels/h264common/H2PixelSink.h"
#include "portable-core/decoderkernels/h264common/H2ScalarOps.h"
#include "tests/support/decoderkernels/h264host/CH2HostCabacEncoder.h"
#include "tests/support/decoderkernels/h264host/CH2HostCabacTables.h"
#include "tests/support/decoderkernels/h264host/CH2HostDecodeTables.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace {

using Engine = H2CabacEngine<H2CabacSingleForm>;
using Elements = H2CabacInterElements<Engine>;
using MbaffLayer = H2CabacInterLayer<H2KernelConfig<H2KernelKind::CabacPMbaff, H2PixelSink, H2ScalarOps>, Engine>;

// One bin as the encoder writes it: a decision on ctxIdx, a bypass bin
// (ctxIdx -1) or a terminate bin (-2).
struct Bin {
    int ctxIdx;
    uint32_t value;
};
constexpr int kBypass = -1, kTerminate = -2;

// Encodes bins, then a marker decision and a terminating bin, and decodes
// with a fresh engine over a copy of the same initial contexts (P/B
// contexts of cabac_init_idc 1).
struct Round {
    std::array<H2CabacStateRow, kH2CabacStateCount> rows;
    std::array<uint8_t, kH2CabacContextCount> encContexts, decContexts;
    std::vector<uint8_t> data;
    Round()
    {
        CH2HostCabacTables::FillStateRows(rows);
        CH2HostCabacTables::InitContexts(false, 1, 30, encContexts);
        decContexts = encContexts;
    }
    Engine Encode(const std::vector<Bin>& bins)
    {
        CH2HostCabacEncoder encoder(rows, encContexts);
        for (const Bin& b : bins) {
            if (b.ctxIdx == kBypass)
                encoder.EncodeBypass(b.value);
            else if (b.ctxIdx == kTerminate)
                encoder.EncodeTerminate(b.value);
            else
                encoder.EncodeDecision(b.ctxIdx, b.value);
        }
        encoder.EncodeDecision(459, 1);
        encoder.EncodeTerminate(1);
        encoder.AlignWithZeros();
        data = encoder.Bytes();
        const int32_t limit = int32_t(8 * data.size());
        data.resize(data.size() + 8, 0);
        Engine engine(rows.data(), decContexts.data());
        EXPECT_TRUE(engine.Start(data.data(), 0, limit));
        return engine;
    }
    // Every bin read, nothing more, each through its ctxIdx.
    void ExpectConsumed(Engine& engine)
    {
        EXPECT_EQ(engine.H2CabacDecodeDecision(459), 1u);
        EXPECT_EQ(decContexts, encContexts);
    }
};

std::vector<Bin> Decisions(const std::string& bins, const std::vector<int>& contexts)
{
    std::vector<Bin> out;
    for (size_t i = 0; i < bins.size(); ++i)
        out.push_back({contexts[i], uint32_t(bins[i] == '1')});
    return out;
}

const H2DecodeTables& Tables()
{
    static const CH2HostDecodeTables host;
    return host.Tables();
}

constexpr uint32_t kUnavailable = kH2SummaryNotAvailable;
constexpr uint32_t kSkipped = kH2SummarySkipped;
constexpr uint32_t kDirect16x16 = kH2SummaryClassNxN | kH2SummaryClassPcm;

TEST(H2CabacInterElements, SkipFlagCountsCodedNeighbours)
{
    struct Case {
        int base;
        uint32_t a, b;
        int ctxIdx;
    } cases[] = {
        {11, kUnavailable, kUnavailable, 11},  // a slice starting mid-row
        {24, kUnavailable, kUnavailable, 24},
        {11, kSkipped, 0, 12},                 // skipped left, coded above
        {24, kSkipped, 0, 25},
        {24, 0, kDirect16x16, 26},             // direct macroblocks are coded
        {11, kSkipped | kH2SummaryField, kUnavailable, 11},
    };
    for (const Case& c : cases) {
        for (uint32_t value : {0u, 1u}) {
            Round round;
            Engine engine = round.Encode({{c.ctxIdx, value}});
            EXPECT_EQ(Elements::SkipFlag(engine, c.base, c.a, c.b), value) << c.ctxIdx;
            round.ExpectConsumed(engine);
        }
    }
}

TEST(H2CabacInterElements, PMbTypeAndSubMbTypeWalkTheirTrees)
{
    struct Case {
        const char* bins;
        std::vector<int> contexts;
        int32_t value;
    } mbTypes[] = {
        {"000", {14, 15, 16}, 0}, {"011", {14, 15, 17}, 1}, {"010", {14, 15, 17}, 2},
        {"001", {14, 15, 16}, 3}, {"1", {14}, 5},
    };
    for (const Case& c : mbTypes) {
        Round round;
        Engine engine = round.Encode(Decisions(c.bins, c.contexts));
        EXPECT_EQ(Elements::MbTypeP(engine, Tables().mMbTypeTreeP), c.value) << c.bins;
        round.ExpectConsumed(engine);
    }
    const Case subTypes[] = {
        {"1", {21}, 0}, {"00", {21, 22}, 1}, {"011", {21, 22, 23}, 2}, {"010", {21, 22, 23}, 3}};
    for (const Case& c : subTypes) {
        Round round;
        Engine engine = round.Encode(Decisions(c.bins, c.contexts));
        EXPECT_EQ(Elements::SubMbTypeP(engine, Tables().mSubMbTypeTreeP), c.value) << c.bins;
        round.ExpectConsumed(engine);
    }
}

TEST(H2CabacInterElements, BMbTypeWalksTheTreeWithItsNeighbourContext)
{
    // ctxIdx of B bins 1.. : 30, then 31 after b1 = 1 or 32 after b1 = 0, then 32.
    auto contexts = [](const std::string& bins, int first) {
        std::vector<int> out{first};
        for (size_t i = 1; i < bins.size(); ++i)
            out.push_back(i == 1 ? 30 : i == 2 && bins[1] == '1' ? 31 : 32);
        return out;
    };
    const auto strings = CH2HostDecodeTables::MbTypeBinsB();
    ASSERT_EQ(strings.size(), 24u);
    for (int value = 0; value < 24; ++value) {
        const std::string bins(strings[size_t(value)]);
        Round round;
        Engine engine = round.Encode(Decisions(bins, contexts(bins, 27)));
        EXPECT_EQ(Elements::MbTypeB(engine, Tables().mMbTypeTreeB, kUnavailable, kUnavailable), value) << bins;
        round.ExpectConsumed(engine);
    }
    struct Case {
        const char* bins;
        std::vector<int> contexts;
        uint32_t a, b;
        int32_t value;
    } cases[] = {
        {"0", {27}, kUnavailable, kUnavailable, 0},   // B_Direct_16x16 after one bin
        {"101", {27, 30, 32}, kUnavailable, kUnavailable, 2},  // B_L1_16x16
        {"111111", {27, 30, 31, 32, 32, 32}, kUnavailable, kUnavailable, 22},  // B_8x8
        {"100", {28, 30, 32}, kDirect16x16, 0, 1},    // direct left, B_L0_16x16 above
        {"0", {29}, 0, 0, 0},
        {"0", {27}, kSkipped, kDirect16x16, 0},
    };
    for (const Case& c : cases) {
        Round round;
        Engine engine = round.Encode(Decisions(c.bins, c.contexts));
        EXPECT_EQ(Elements::MbTypeB(engine, Tables().mMbTypeTreeB, c.a, c.b), c.value) << c.bins;
        round.ExpectConsumed(engine);
    }
}

TEST(H2CabacInterElements, BSubMbTypeWalksTheTree)
{
    const auto strings = CH2HostDecodeTables::SubMbTypeBinsB();
    ASSERT_EQ(strings.size(), 13u);
    for (int value = 0; value < 13; ++value) {
        const std::string bins(strings[size_t(value)]);
        std::vector<int> contexts{36};
        for (size_t i = 1; i < bins.size(); ++i)
            contexts.push_back(i == 1 ? 37 : i == 2 && bins[1] == '1' ? 38 : 39);
        Round round;
        Engine engine = round.Encode(Decisions(bins, contexts));
        EXPECT_EQ(Elements::SubMbTypeB(engine, Tables().mSubMbTypeTreeB), value) << bins;
        round.ExpectConsumed(engine);
    }
    // B_L1_4x4 after five bins; B_L0_8x8 with bin 2 on 39.
    Round round;
    Engine engine = round.Encode(Decisions("11110", {36, 37, 38, 39, 39}));
    EXPECT_EQ(Elements::SubMbTypeB(engine, Tables().mSubMbTypeTreeB), 11);
    round.ExpectConsumed(engine);
    Round second;
    Engine other = second.Encode(Decisions("100", {36, 37, 39}));
    EXPECT_EQ(Elements::SubMbTypeB(other, Tables().mSubMbTypeTreeB), 1);
    second.ExpectConsumed(other);
}

TEST(H2CabacInterElements, IntraSuffixOfPAndBMbTypes)
{
    const auto strings = CH2HostDecodeTables::MbTypeBinsI();
    for (const int first : {17, 32}) {
        for (int mbType = 0; mbType < 26; ++mbType) {
            const std::string bins(strings[size_t(mbType)]);
            std::vector<Bin> coded;
            for (size_t k = 0; k < bins.size(); ++k) {
                const uint32_t bin = uint32_t(bins[k] == '1');
                const int b3 = bins.size() > 3 && bins[3] == '1';
                const int ctx = k == 0 ? first : k == 1 ? kTerminate : k == 2 ? first + 1 : k == 3 ? first + 2
                                : k == 4 ? (b3 ? first + 2 : first + 3) : first + 3;
                coded.push_back({ctx, bin});
            }
            Round round;
            Engine engine = round.Encode(coded);
            // I_PCM's terminate bin flushes the engine: nothing is read after it.
            EXPECT_EQ(Elements::IntraSuffix(engine, Tables().mMbTypeTreeI, first), mbType) << first << " " << bins;
            if (mbType != 25)
                round.ExpectConsumed(engine);
        }
    }
    // B 1 1 1 1 0 1, suffix 1, terminate 1: I_PCM, info index 48.
    Round round;
    std::vector<Bin> bins = Decisions("111101", {27, 30, 31, 32, 32, 32});
    bins.push_back({32, 1});
    bins.push_back({kTerminate, 1});
    Engine engine = round.Encode(bins);
    using Layer = H2CabacInterLayer<H2KernelConfig<H2KernelKind::CabacBSpatial, H2PixelSink, H2ScalarOps>, Engine>;
    EXPECT_EQ(Layer::ReadMbType(engine, Tables(), 2, kUnavailable, kUnavailable), kH2InfoIndexIPcm);
    // P 1, suffix 0: I_NxN, info index 23.
    Round p;
    Engine pEngine = p.Encode(Decisions("10", {14, 17}));
    EXPECT_EQ(Layer::ReadMbType(pEngine, Tables(), 1, kUnavailable, kUnavailable), kH2InfoIndexIntra);
    p.ExpectConsumed(pEngine);
}

TEST(H2CabacInterElements, RefIdxIsUnaryWithinTheBound)
{
    struct Case {
        uint32_t bound, condA, condB;
        const char* bins;
        std::vector<int> contexts;
        int32_t refIdx;
    } cases[] = {
        {0, 1, 1, "", {}, 0},                   // nothing coded
        {2, 0, 0, "110", {54, 58, 59}, 2},
        {2, 1, 0, "0", {55}, 0},
        {2, 0, 1, "10", {56, 58}, 1},
        {5, 1, 1, "11110", {57, 58, 59, 59, 59}, 4},
        {2, 0, 0, "111", {54, 58, 59}, -1},     // above the bound
        {1, 0, 0, "11", {54, 58}, -1},
    };
    for (const Case& c : cases) {
        Round round;
        Engine engine = round.Encode(Decisions(c.bins, c.contexts));
        EXPECT_EQ(Elements::RefIdx(engine, c.bound, c.condA, c.condB), c.refIdx) << c.bins;
        if (c.refIdx >= 0)
            round.ExpectConsumed(engine);
    }
}

TEST(H2CabacInterElements, RefIdxNeighbourConditions)
{
    const H2RefWord tag = 5;
    auto word = [](int refIdx, int bits) { return H2RefWord(((refIdx + 1) << 6) | bits); };
    struct Case {
        H2RefWord neighbour;
        bool frameMb;
        uint32_t cond;
    } cases[] = {
        {word(1, 5), false, 1},            // decoded refIdx 1
        {word(1, 5 | 0x10), false, 0},     // the same written by direct prediction
        {word(0, 5), false, 0},
        {word(3, 6), false, 0},            // another slice
        {H2RefWord(5), false, 0},          // list unused (intra)
        {kH2RefWordOutside, false, 0},
        {word(1, 5 | 0x20), true, 0},      // MBAFF: a field neighbour of a frame macroblock
        {word(2, 5 | 0x20), true, 1},
        {word(1, 5 | 0x20), false, 1},     // ... of a field macroblock
        {word(1, 5), true, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Elements::RefCond(c.neighbour, tag, c.frameMb), c.cond) << c.neighbour;
}

TEST(H2CabacInterElements, MvdContextsBinsAndLimit)
{
    // absA + absB selecting the first bin's ctxIdx.
    for (const auto& [sum, ctxIdx] : std::vector<std::pair<uint32_t, int>>{{2, 40}, {3, 41}, {32, 41}, {33, 42}}) {
        Round round;
        Engine engine = round.Encode({{ctxIdx, 0}});
        int32_t value = 7;
        EXPECT_TRUE(Elements::Mvd(engine, 40, sum, value));
        EXPECT_EQ(value, 0);
        round.ExpectConsumed(engine);
    }
    // +1: bins 1, 0, sign 0. -9: 1, eight ones, suffix 0 and 000, sign 1.
    {
        Round round;
        Engine engine = round.Encode({{47, 1}, {50, 0}, {kBypass, 0}});
        int32_t value = 0;
        EXPECT_TRUE(Elements::Mvd(engine, 47, 0, value));
        EXPECT_EQ(value, 1);
        round.ExpectConsumed(engine);
    }
    {
        std::vector<Bin> bins{{41, 1}};
        for (int ctx : {43, 44, 45, 46, 46, 46, 46, 46})
            bins.push_back({ctx, 1});
        for (uint32_t b : {0u, 0u, 0u, 0u, 1u})
            bins.push_back({kBypass, b});
        Round round;
        Engine engine = round.Encode(bins);
        int32_t value = 0;
        EXPECT_TRUE(Elements::Mvd(engine, 40, 10, value));
        EXPECT_EQ(value, -9);
        round.ExpectConsumed(engine);
    }
    // Fifteen suffix-prefix ones are the most: |mvd| up to 2^19; a sixteenth fails.
    for (const int ones : {15, 16}) {
        std::vector<Bin> bins{{40, 1}};
        for (int ctx : {43, 44, 45, 46, 46, 46, 46, 46})
            bins.push_back({ctx, 1});
        for (int i = 0; i < ones; ++i)
            bins.push_back({kBypass, 1});
        bins.push_back({kBypass, 0});
        for (int i = 0; i < 3 + ones; ++i)
            bins.push_back({kBypass, 1});
        bins.push_back({kBypass, 0});
        Round round;
        Engine engine = round.Encode(bins);
        int32_t value = 0;
        const bool ok = Elements::Mvd(engine, 40, 0, value);
        EXPECT_EQ(ok, ones == 15);
        if (ok) {
            EXPECT_EQ(value, 1 << 19);
            round.ExpectConsumed(engine);
        }
    }
}

TEST(H2CabacInterElements, AbsoluteMvdStoresCapAndScaleFieldVerticals)
{
    struct Case {
        int32_t mvd;
        uint32_t stored;
    } cases[] = {{253, 253}, {254, 254}, {255, 254}, {300, 254}, {-300, 254}, {-7, 7}, {1 << 19, 254}};
    for (const Case& c : cases) {
        EXPECT_EQ(MbaffLayer::StoredAbs(c.mvd, 0, 0), c.stored) << c.mvd;
        EXPECT_EQ(MbaffLayer::StoredAbs(0, c.mvd, 0), c.stored << 8) << c.mvd;
    }
    // A field macroblock's vertical 20 is stored as 40 (frame units).
    EXPECT_EQ(MbaffLayer::StoredAbs(3, 20, 1), uint16_t(40 << 8 | 3));
    EXPECT_EQ(MbaffLayer::StoredAbs(0, -200, 1), uint16_t(254 << 8));

    // The macroblock to the right reads the stored 40: a frame macroblock as
    // 40 (vertical ctxIdx 49), a field macroblock as 20 (48).
    for (const uint32_t field : {0u, 1u}) {
        uint8_t top[16] = {}, left[16] = {};
        MbaffLayer::AbsMvd writer;
        writer.top = top;
        writer.left = left;
        writer.field = 1;
        writer.local[0][3] = MbaffLayer::StoredAbs(0, 20, 1);
        MbaffLayer::StoreAbsMvd(writer);
        EXPECT_EQ(left[1], 40);

        MbaffLayer::AbsMvd reader;
        uint8_t top2[16] = {};
        reader.top = top2;
        reader.left = left;
        reader.field = field;
        Round round;
        Engine engine = round.Encode({{40, 0}, {field ? 48 : 49, 0}});
        int32_t x = 1, y = 1;
        EXPECT_TRUE(MbaffLayer::ReadMvd(engine, reader, 0, 0, 0, 4, 4, x, y));
        EXPECT_EQ(x, 0);
        EXPECT_EQ(y, 0);
        round.ExpectConsumed(engine);
    }
}

// Inside a macroblock later partitions read the earlier ones' stores; a list
// a partition does not use reads 0 for the neighbours.
TEST(H2CabacInterElements, PartitionsReadEachOthersStores)
{
    using Layer = H2CabacInterLayer<H2KernelConfig<H2KernelKind::CabacBSpatial, H2PixelSink, H2ScalarOps>, Engine>;
    uint8_t top[16] = {}, left[16] = {};
    // Left neighbour: list 0 horizontal 40 in every row.
    for (int k = 0; k < 4; ++k)
        left[4 * k] = 40;
    Layer::AbsMvd s;
    s.top = top;
    s.left = left;
    // 8x16 partition 0 of list 1 (sum 0: ctxIdx 40, 47), mvd (+2, 0); then
    // partition 1 of list 0 (reads partition 0's list-0 entries: 0).
    Round round;
    Engine engine = round.Encode({{40, 1}, {43, 1}, {44, 0}, {kBypass, 0}, {47, 0}, {40, 0}, {47, 0}});
    int32_t x, y;
    EXPECT_TRUE(Layer::ReadMvd(engine, s, 1, 0, 0, 2, 4, x, y));
    EXPECT_EQ(x, 2);
    EXPECT_TRUE(Layer::ReadMvd(engine, s, 0, 2, 0, 2, 4, x, y));
    EXPECT_EQ(x, 0);
    round.ExpectConsumed(engine);
    Layer::StoreAbsMvd(s);
    // The right column: list 0 from partition 1 (0), list 1 zero there too.
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(left[4 * k], 0);
        EXPECT_EQ(left[4 * k + 2], 0);
    }
    // The bottom row: list 1's 2 under partition 0, nothing under partition 1.
    EXPECT_EQ(top[2], 2);
    EXPECT_EQ(top[4 + 2], 2);
    EXPECT_EQ(top[8 + 2], 0);
    EXPECT_EQ(top[12 + 2], 0);
}

}  // namespace
