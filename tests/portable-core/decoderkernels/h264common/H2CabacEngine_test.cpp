// The CABAC decoding engine against the standard's encoder: random bins,
// state transitions, the start and its failures, the end-of-data test, the
// position handed back and loads that stay inside the slice data.
#include "portable-core/decoderkernels/h264common/H2CabacEngine.h"
#include "portable-core/decoderkernels/h264common/H2CabacSingleForm.h"
#include "tests/support/decoderkernels/CKernelGuardedBuffer.h"
#include "tests/support/decoderkernels/h264host/CH2HostCabacEncoder.h"
#include "tests/support/decoderkernels/h264host/CH2HostCabacTables.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

namespace {

using Engine = H2CabacEngine<H2CabacSingleForm>;

// The tests hand raw pointers into this object to the engine, so it has to outlive the engine.
// Coding changes contexts in place, which is why a test that encodes keeps one instance for the
// encoder and another for the decoder.
struct Tables {
    std::array<H2CabacStateRow, kH2CabacStateCount> rows;
    std::array<uint8_t, kH2CabacContextCount> contexts;
    explicit Tables(int qp = 26, bool intra = true, int idc = 0)
    {
        CH2HostCabacTables::FillStateRows(rows);
        CH2HostCabacTables::InitContexts(intra, idc, qp, contexts);
    }
};

// Bytes followed by eight padding bytes, as a caller provides them.
std::vector<uint8_t> Padded(std::vector<uint8_t> bytes)
{
    // The limit given to Start counts the bits before this padding, so tests compute it from the
    // unpadded size.
    bytes.resize(bytes.size() + 8, 0);
    return bytes;
}

enum class BinKind { Decision, Bypass, Terminate };
// ctxIdx matters for Decision bins; the other two kinds carry a 0 that is not read.
struct Bin {
    BinKind kind;
    int ctxIdx;
    uint32_t value;
};

TEST(H2CabacEngine, RandomBinsDecodeAsEncoded)
{
    for (uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        Tables enc(int(random() % 52), seed != 2, int(random() % 3));
        // Copied before encoding, because the encoder adapts enc.contexts as it goes and the
        // decoder must begin from the same initial states.
        Tables dec = enc;
        // Skewed contexts make long MPS runs as well as LPS bins.
        std::vector<Bin> bins;
        std::vector<uint32_t> bias(kH2CabacContextCount);
        // Percentage of ones for each context: a bias of 3 gives nearly constant zeros, one near
        // 50 keeps the state close to equiprobable.
        for (auto& b : bias)
            b = random() % 100;
        while (bins.size() < 100000) {
            const uint32_t pick = random() % 100;
            if (pick < 80) {
                const int ctx = int(random() % kH2CabacContextCount);
                bins.push_back({BinKind::Decision, ctx, uint32_t(random() % 100 < bias[size_t(ctx)])});
            } else if (pick < 98) {
                // A run holds 0 to 19 bins, so the list can overshoot 100000 slightly, and a run
                // of 0 just draws again.
                for (uint32_t n = random() % 20; n > 0; --n)
                    bins.push_back({BinKind::Bypass, 0, uint32_t(random() & 1)});
            } else {
                // Terminate bins inside the sequence must be 0, since a 1 ends arithmetic
                // decoding; the single 1 follows after the loop.
                bins.push_back({BinKind::Terminate, 0, 0});
            }
        }
        bins.push_back({BinKind::Terminate, 0, 1});

        CH2HostCabacEncoder encoder(enc.rows, enc.contexts);
        for (const Bin& b : bins) {
            if (b.kind == BinKind::Decision)
                encoder.EncodeDecision(b.ctxIdx, b.value);
            else if (b.kind == BinKind::Bypass)
                encoder.EncodeBypass(b.value);
            else
                encoder.EncodeTerminate(b.value);
        }
        // Taken before the alignment zeros, which could move the count by up to seven bits and
        // spoil the comparison with ReadBitPos.
        const int64_t flushEnd = encoder.BitCount();
        encoder.AlignWithZeros();
        const std::vector<uint8_t> data = Padded(encoder.Bytes());

        Engine engine(dec.rows.data(), dec.contexts.data());
        ASSERT_TRUE(engine.Start(data.data(), 0, int32_t(8 * encoder.Bytes().size())));
        size_t mismatches = 0;
        for (const Bin& b : bins) {
            uint32_t got;
            if (b.kind == BinKind::Decision)
                got = engine.H2CabacDecodeDecision(b.ctxIdx);
            else if (b.kind == BinKind::Bypass)
                got = engine.H2CabacDecodeBypass();
            else
                got = engine.H2CabacDecodeTerminate();
            // Mismatches are counted, not asserted, because one wrong bin usually derails the bins
            // after it and would flood the log.
            mismatches += got != b.value;
            // A renormalised range is at least 256. The closing terminate bin subtracts 2 without
            // renormalising, so 254 can still appear after it.
            ASSERT_GE(engine.mRange, 256u - 2u);
            ASSERT_LE(engine.mRange, 510u);
            ASSERT_GE(engine.mShift, 0);
            ASSERT_LE(engine.mShift, 31);
        }
        EXPECT_EQ(mismatches, 0u);
        // Matching values alone could hide a bin decoded through the wrong context; equal final
        // states for the whole array rule that out.
        EXPECT_EQ(dec.contexts, enc.contexts);
        // The flush ends exactly where the standard's decoder stands.
        EXPECT_EQ(engine.ReadBitPos(), flushEnd);
        EXPECT_FALSE(engine.PastData());
    }
}

TEST(H2CabacEngine, LpsTransitions)
{
    // A state packs 2 * pStateIdx + valMPS. State 41 is therefore pStateIdx 20 with valMPS 1, its
    // LPS is 0, and valMPS stays 1 afterwards.
    struct Case {
        uint8_t state;
        uint32_t bin;  // the LPS of that state
        int after;
    } cases[] = {
        {0, 1, 1},     // pStateIdx 0: valMPS flips
        {1, 0, 0},     // likewise back
        {2, 1, 0},     // pStateIdx 1 falls to 0, valMPS kept
        {41, 0, 2 * CH2HostCabacTables::kTransIdxLps[20] + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.state));
        Tables enc, dec;
        enc.contexts[7] = dec.contexts[7] = c.state;
        CH2HostCabacEncoder encoder(enc.rows, enc.contexts);
        encoder.EncodeDecision(7, c.bin);
        encoder.EncodeTerminate(1);
        encoder.AlignWithZeros();
        const std::vector<uint8_t> data = Padded(encoder.Bytes());
        Engine engine(dec.rows.data(), dec.contexts.data());
        ASSERT_TRUE(engine.Start(data.data(), 0, int32_t(8 * encoder.Bytes().size())));
        EXPECT_EQ(engine.H2CabacDecodeDecision(7), c.bin);
        // The expected state is checked on both sides, so an error shared by encoder and decoder
        // tables cannot pass as agreement.
        EXPECT_EQ(dec.contexts[7], c.after);
        EXPECT_EQ(enc.contexts[7], c.after);
        EXPECT_EQ(engine.H2CabacDecodeTerminate(), 1u);
    }
}

TEST(H2CabacEngine, BypassAtShiftZeroLoadsAWord)
{
    Tables t;
    std::vector<uint8_t> data = Padded(std::vector<uint8_t>(16, 0x12));
    Engine engine(t.rows.data(), t.contexts.data());
    ASSERT_TRUE(engine.Start(data.data(), 0, 8 * 16));
    // Each bypass bin uses up one bit of shift. The start leaves 23, so 23 bins reach zero and the
    // next one has to fetch.
    while (engine.mShift > 0)
        engine.H2CabacDecodeBypass();
    const uint8_t* before = engine.mNext;
    engine.H2CabacDecodeBypass();
    EXPECT_EQ(engine.mShift, 31);
    // The refill advances by one 32-bit word. Sixteen data bytes leave room for it, so the
    // end-of-data handling plays no part here.
    EXPECT_EQ(engine.mNext, before + 4);
}

TEST(H2CabacEngine, TerminateOneLeavesRangeUnrenormalised)
{
    Tables enc, dec;
    CH2HostCabacEncoder encoder(enc.rows, enc.contexts);
    // Some decisions come first so that the terminate bin is tested on an adapted range instead of
    // the initial 510.
    for (int i = 0; i < 30; ++i)
        encoder.EncodeDecision(i, uint32_t(i % 3 == 0));
    encoder.EncodeTerminate(1);
    encoder.AlignWithZeros();
    const std::vector<uint8_t> data = Padded(encoder.Bytes());
    Engine engine(dec.rows.data(), dec.contexts.data());
    ASSERT_TRUE(engine.Start(data.data(), 0, int32_t(8 * encoder.Bytes().size())));
    for (int i = 0; i < 30; ++i)
        engine.H2CabacDecodeDecision(i);
    // Captured just before the terminate bin: a result of 1 lowers the range by 2 and must leave
    // the shift alone.
    const uint32_t range = engine.mRange;
    const int32_t shift = engine.mShift;
    EXPECT_EQ(engine.H2CabacDecodeTerminate(), 1u);
    EXPECT_EQ(engine.mRange, range - 2);
    EXPECT_EQ(engine.mShift, shift);
}

TEST(H2CabacEngine, StartAlignmentAndFirstBits)
{
    // Position is where the four-byte load ends, capped at the data size. From bit 13 the engine
    // skips to byte 2 and loads up to byte 6, giving 48; with two bytes of data it stops at 16.
    struct Case {
        const char* name;
        int32_t bitPos;
        std::vector<uint8_t> bytes;
        // Two kinds of failure differ in position. A zero among the alignment bits fails before
        // loading, leaving 0. An offset of 510 or 511 is found after the load, leaving 32. Bytes
        // FE FF give nine bits 111111101, which is 509 and still valid.
        bool ok;
        int32_t position;  // handed back
    } cases[] = {
        {"byte boundary", 8, {0x00, 0x10, 0x20, 0x30, 0x40, 0x50}, true, 8 * 5},
        {"bit 5, ones", 5, {0x07, 0x10, 0x20, 0x30, 0x40, 0x50}, true, 8 * 5},
        {"bit 5, a zero", 5, {0x06, 0x10, 0x20, 0x30, 0x40, 0x50}, false, 0},
        {"bit 5, other zero", 5, {0x03, 0x10, 0x20, 0x30, 0x40, 0x50}, false, 0},
        {"bit 13, ones", 13, {0x00, 0xFF, 0x10, 0x20, 0x30, 0x40}, true, 8 * 6},
        {"offset 509", 0, {0xFE, 0xFF, 0xFF, 0xFF, 0x00}, true, 8 * 4},
        {"offset 510", 0, {0xFF, 0x00, 0x00, 0x00, 0x00}, false, 8 * 4},
        {"offset 511", 0, {0xFF, 0x80, 0x00, 0x00, 0x00}, false, 8 * 4},
        {"short data", 0, {0x00, 0x00}, true, 8 * 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tables t;
        const std::vector<uint8_t> data = Padded(c.bytes);
        Engine engine(t.rows.data(), t.contexts.data());
        EXPECT_EQ(engine.Start(data.data(), c.bitPos, int32_t(8 * c.bytes.size())), c.ok);
        EXPECT_EQ(engine.Position(), c.position);
        if (c.ok) {
            EXPECT_EQ(engine.mRange, 510u);
            // The load brings 32 bits and the initial offset takes 9 of them, leaving 23.
            EXPECT_EQ(engine.mShift, 23);
        }
    }
}

TEST(H2CabacEngine, EndOfDataTest)
{
    // Four bytes of data: the start loads them all, each refill then moves
    // the fetch pointer four bytes on.
    Tables t;
    const std::vector<uint8_t> data = Padded({0x00, 0x00, 0x00, 0x00});
    Engine engine(t.rows.data(), t.contexts.data());
    ASSERT_TRUE(engine.Start(data.data(), 0, 32));
    EXPECT_EQ(engine.mNext, engine.mGuard - 4);
    for (int refills = 1; refills <= 2; ++refills) {
        while (engine.mShift > 0)
            engine.H2CabacDecodeBypass();
        engine.H2CabacDecodeBypass();
        // The first refill brings mNext exactly to mGuard, which still counts as inside; the
        // second goes four bytes beyond and sets PastData. Position stays at 32 both times.
        EXPECT_EQ(engine.PastData(), refills == 2);
        EXPECT_EQ(engine.mNext, engine.mGuard + 4 * (refills - 1));
        EXPECT_EQ(engine.Position(), 32);
    }
}

// Bins running far past the data, which ends flush against a guard page
// with only the usual padding behind it: no load leaves the data, loads
// beyond it give zero bits, and the position stays at the end.
TEST(H2CabacEngine, LoadsStayInsideTheData)
{
    Tables t;
    // 37 is not a multiple of four, so the tenth word holds one data byte and three bytes of
    // padding.
    std::vector<uint8_t> bytes(37, 0x5A);
    bytes.resize(bytes.size() + 8, 0);
    CKernelGuardedBuffer buffer(bytes, CKernelGuardedBuffer::Flush::End, 1);
    // Without this contact between buffer and guard page, an overlong load could go unnoticed.
    ASSERT_EQ(buffer.Data() + buffer.Size(), buffer.TrailingGuard());
    Engine engine(t.rows.data(), t.contexts.data());
    ASSERT_TRUE(engine.Start(buffer.Data(), 0, 8 * 37));
    // The bypass bins alone use 4000 bits, far more than the 296 bits of data.
    for (int i = 0; i < 4000; ++i) {
        engine.H2CabacDecodeDecision(i % kH2CabacContextCount);
        engine.H2CabacDecodeBypass();
    }
    EXPECT_TRUE(engine.PastData());
    EXPECT_EQ(engine.Position(), 8 * 37);
}

TEST(H2CabacEngine, StraddlingLoadTakesOnlyTheDataBytes)
{
    Tables t;
    // Six data bytes, padding of ones that must not enter the window.
    std::vector<uint8_t> data = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    Engine engine(t.rows.data(), t.contexts.data());
    ASSERT_TRUE(engine.Start(data.data(), 0, 8 * 6));
    while (engine.mShift > 0)
        engine.H2CabacDecodeBypass();
    engine.H2CabacDecodeBypass();
    // The second word holds 9A BC and two bytes beyond the limit. Those must arrive as zeros; had
    // the padding been loaded, these low 16 bits would start as FFFF.
    EXPECT_EQ(uint32_t(engine.mWindow) & 0xFFFFu, 0u);
}

}  // namespace

namespace {

// Bins, an I_PCM terminate bin, the samples, then bins of a restarted
// engine: the samples begin at the byte boundary after the standard's
// position, and the restart behind them decodes the rest.
TEST(H2CabacEngine, RestartBehindPcmSamples)
{
    // The different lengths vary where the flush ends relative to a byte boundary; with 0 the
    // terminate bin is the very first one.
    for (int before : {0, 1, 7, 40, 333}) {
        SCOPED_TRACE(before);
        Tables enc, dec;
        std::mt19937 random(uint32_t(before) + 11);
        std::vector<uint32_t> first(static_cast<size_t>(before)), second(200);
        for (auto& b : first)
            b = uint32_t(random() & 1);
        for (auto& b : second)
            b = uint32_t(random() & 1);
        CH2HostCabacEncoder encoder(enc.rows, enc.contexts);
        // Three bits 101 and five ones make the first byte BF, so the decoder starts at bit 3,
        // checks the ones and begins at byte 1.
        encoder.PutBits(0x5, 3);  // header bits, then alignment ones
        encoder.AlignWithOnes();
        for (size_t i = 0; i < first.size(); ++i)
            encoder.EncodeDecision(int(i % 50), first[i]);
        encoder.EncodeTerminate(1);
        encoder.AlignWithZeros();
        const int64_t samplesAt = encoder.BitCount() / 8;
        for (int i = 0; i < 384; ++i)
            encoder.PutBits(uint32_t(i * 7 + 3) & 0xFF, 8);
        // The samples bypass the arithmetic coder, so it needs a fresh start after them. The
        // contexts carry on: the final comparison covers 0 to 49 from before the samples and 100
        // to 149 from after.
        encoder.Restart();
        for (size_t i = 0; i < second.size(); ++i)
            encoder.EncodeDecision(int(100 + i % 50), second[i]);
        encoder.EncodeTerminate(1);
        encoder.AlignWithZeros();
        const std::vector<uint8_t> data = Padded(encoder.Bytes());
        const int32_t limit = int32_t(8 * encoder.Bytes().size());

        Engine engine(dec.rows.data(), dec.contexts.data());
        ASSERT_TRUE(engine.Start(data.data(), 3, limit));
        for (size_t i = 0; i < first.size(); ++i)
            ASSERT_EQ(engine.H2CabacDecodeDecision(int(i % 50)), first[i]);
        ASSERT_EQ(engine.H2CabacDecodeTerminate(), 1u);
        // Rounds up to a whole byte: bit 17 gives byte 3, while bit 16 is already aligned and
        // gives byte 2.
        const int64_t pcm = (engine.ReadBitPos() + 7) / 8;
        EXPECT_EQ(pcm, samplesAt);
        // The first sample is 0 * 7 + 3, so reading a 3 here confirms the offset in the data
        // itself.
        EXPECT_EQ(data[size_t(pcm)], 3);
        // Restart takes a byte pointer and no limit; the one given to Start must still hold, as
        // the Position check below expects.
        ASSERT_TRUE(engine.Restart(data.data() + pcm + 384));
        for (size_t i = 0; i < second.size(); ++i)
            ASSERT_EQ(engine.H2CabacDecodeDecision(int(100 + i % 50)), second[i]);
        EXPECT_EQ(engine.H2CabacDecodeTerminate(), 1u);
        EXPECT_EQ(dec.contexts, enc.contexts);
        EXPECT_LE(engine.Position(), limit);
        EXPECT_EQ(engine.Position() % 8, 0);
    }
}

}  // namespace
