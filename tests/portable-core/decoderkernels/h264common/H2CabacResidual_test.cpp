// The CABAC residual of a macroblock: which blocks are visited, the marks
// they leave for the neighbours and the coded-block mask.
#include "portable-core/decoderkernels/h264common/H2CabacEngine.h"
#include "portable-core/decoderkernels/h264common/H2CabacResidual.h"
#include "portable-core/decoderkernels/h264common/H2CabacSingleForm.h"
#include "tests/support/decoderkernels/h264host/CH2HostCabacEncoder.h"
#include "tests/support/decoderkernels/h264host/CH2HostCabacTables.h"
#include "tests/support/decoderkernels/h264host/CH2HostDecodeTables.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

using Engine = H2CabacEngine<H2CabacSingleForm>;

struct LoggingEngine {
    Engine& engine;
    std::vector<int> contexts;
    uint32_t H2CabacDecodeDecision(int ctxIdx)
    {
        contexts.push_back(ctxIdx);
        return engine.H2CabacDecodeDecision(ctxIdx);
    }
    uint32_t H2CabacDecodeBypass() { return engine.H2CabacDecodeBypass(); }
    uint32_t H2CabacDecodeTerminate() { return engine.H2CabacDecodeTerminate(); }
};
using Residual = H2CabacResidual<LoggingEngine>;

struct Fixture {
    std::array<H2CabacStateRow, kH2CabacStateCount> rows;
    std::array<uint8_t, kH2CabacContextCount> contexts;
    std::array<uint8_t, 8> top;
    std::array<uint8_t, 8> left;  // luma 4, Cb 2, Cr 2
    std::vector<uint8_t> data;
    alignas(16) H2MbResidual residual = {};
    explicit Fixture(uint8_t mark)
    {
        CH2HostCabacTables::FillStateRows(rows);
        CH2HostCabacTables::InitContexts(true, 0, 26, contexts);
        top.fill(mark);
        left.fill(mark);
    }
    Residual::H2CodedBlockMarks Marks() { return {top.data(), left.data(), left.data() + 4, left.data() + 6}; }
};

// An 8x8-transform macroblock coding quadrants 0 and 2 and no chroma: no
// coded_block_flag, marks 0x9_ on the coded quadrants' rows and columns,
// the DC and chroma nibbles cleared whatever the data holds.
TEST(H2CabacResidual, TransformQuadrantMarks)
{
    CH2HostDecodeTables host;
    Fixture fx(0x33);
    // Every quadrant's first significance bin decodes with its last flag.
    std::array<uint8_t, kH2CabacContextCount> enc = fx.contexts;
    CH2HostCabacEncoder e(fx.rows, enc);
    for (int q = 0; q < 2; ++q) {
        e.EncodeDecision(402 + (host.Tables().mSigLastMap8x8[0][0] & 15), 1);
        e.EncodeDecision(417 + (host.Tables().mSigLastMap8x8[0][0] >> 4), 1);
        e.EncodeDecision(426 + 1, 0);
        e.EncodeBypass(uint32_t(q));
    }
    e.EncodeTerminate(1);
    e.AlignWithZeros();
    fx.data = e.Bytes();
    const int32_t limit = int32_t(8 * fx.data.size());
    fx.data.resize(fx.data.size() + 8, 0);
    Engine engine(fx.rows.data(), fx.contexts.data());
    ASSERT_TRUE(engine.Start(fx.data.data(), 0, limit));
    LoggingEngine logging{engine, {}};
    uint32_t mask = 0;
    ASSERT_TRUE(Residual::ParseMacroblock(logging, host.Tables(), 0x80 | 0x05, 0, false, true, fx.residual,
                                          fx.Marks(), mask));
    EXPECT_EQ(mask, 0x1Eu | 0x1E00u);
    // A left row keeps the mark of its last block (quadrants 1 and 3).
    EXPECT_EQ(fx.top, (std::array<uint8_t, 8>{0x90, 0x93, 0x03, 0x03, 0x00, 0x03, 0x00, 0x03}));
    EXPECT_EQ(fx.left, (std::array<uint8_t, 8>{0x00, 0x03, 0x03, 0x03, 0x00, 0x03, 0x00, 0x03}));
    EXPECT_EQ(fx.residual.mCoefficients.mValues[0], 1);
    EXPECT_EQ(fx.residual.mCoefficients.mValues[128], -1);
    for (int ctx : logging.contexts)
        EXPECT_GE(ctx, 402);
    EXPECT_EQ(engine.H2CabacDecodeTerminate(), 1u);
}

// Intra_16x16 without AC or chroma: only the DC coded_block_flag is read,
// with both neighbours not available counting as coded for intra.
TEST(H2CabacResidual, Intra16x16DcOnly)
{
    CH2HostDecodeTables host;
    for (bool intra : {true, false}) {
        Fixture fx(0x44);
        std::array<uint8_t, kH2CabacContextCount> enc = fx.contexts;
        CH2HostCabacEncoder e(fx.rows, enc);
        e.EncodeDecision(intra ? 88 : 85, 0);
        e.EncodeTerminate(1);
        e.AlignWithZeros();
        fx.data = e.Bytes();
        const int32_t limit = int32_t(8 * fx.data.size());
        fx.data.resize(fx.data.size() + 8, 0);
        Engine engine(fx.rows.data(), fx.contexts.data());
        ASSERT_TRUE(engine.Start(fx.data.data(), 0, limit));
        LoggingEngine logging{engine, {}};
        uint32_t mask = 1;
        ASSERT_TRUE(Residual::ParseMacroblock(logging, host.Tables(), 0x40, 0, false, intra, fx.residual, fx.Marks(),
                                              mask));
        EXPECT_EQ(logging.contexts, std::vector<int>{intra ? 88 : 85});
        EXPECT_EQ(mask, 0u);
        EXPECT_EQ(fx.top, (std::array<uint8_t, 8>{0x00, 0x04, 0x04, 0x04, 0x00, 0x04, 0x00, 0x04}));
        EXPECT_EQ(fx.left, (std::array<uint8_t, 8>{0x00, 0x04, 0x04, 0x04, 0x00, 0x04, 0x00, 0x04}));
        EXPECT_EQ(engine.H2CabacDecodeTerminate(), 1u);
    }
}

}  // namespace
