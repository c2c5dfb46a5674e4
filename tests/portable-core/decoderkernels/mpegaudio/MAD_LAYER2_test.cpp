// The Layer II frame kernels called directly on hand-made audio data: the
// allocation choice, the joint-stereo bound, scale-factor selection,
// degrouping and dequantisation, refused codes and what they leave behind.
#include "portable-core/decoderkernels/mpegaudio/MAD_LAYER2.h"

#include "tests/portable-core/decoderkernels/mpegaudio/MpegAudioTestRig.h"
#include "tests/support/decoderkernels/CKernelBitWriter.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using Format = MpegAudioSampleFormat;
using Layout = MpegAudioChannelLayout;

const MpegAudioKernelInfo& Kernel(Format format, Layout layout)
{
    return CMpegAudioKernelTable::Find(2, format, layout);
}
const MpegAudioTables& Standard() { return CMpegAudioStandardTables::Shared().Tables(); }

// The audio data of one frame, written for a given allocation choice.
// Scale-factor indices are given as written (3, 2, 1 or 2 of them for
// selection 0 to 3); codes hold a grouped code in [0] or three codes.
struct Layer2Content {
    int channels = 1;
    int bound = 32;
    uint8_t allocation[2][32] = {};
    uint8_t selection[2][32] = {};
    uint8_t scaleFactors[2][32][3] = {};
    uint16_t codes[12][2][32][3] = {};

    void SetCodesInEveryGranule(int ch, int sb, std::initializer_list<uint16_t> values)
    {
        for (auto& granule : codes)
            std::copy(values.begin(), values.end(), granule[ch][sb]);
    }
};

std::vector<uint8_t> WriteLayer2(const MpegAudioTables& tables, const Layer2AllocChoice& choice,
                                 const Layer2Content& content, size_t* bits = nullptr)
{
    const int sbLimit = choice.sbLimit;
    const int bound = std::min(content.bound, sbLimit);
    auto coded = [&](int sb) { return sb < bound ? content.channels : 1; };
    auto allocationOf = [&](int ch, int sb) { return int(content.allocation[sb < bound ? ch : 0][sb]); };
    CKernelBitWriter writer;
    for (int sb = 0; sb < sbLimit; ++sb)
        for (int ch = 0; ch < coded(sb); ++ch)
            writer.PutBits(content.allocation[ch][sb], choice.allocRows[sb][0]);
    for (int sb = 0; sb < sbLimit; ++sb)
        for (int ch = 0; ch < content.channels; ++ch)
            if (allocationOf(ch, sb) != 0)
                writer.PutBits(content.selection[ch][sb], 2);
    const int written[4] = {3, 2, 1, 2};
    for (int sb = 0; sb < sbLimit; ++sb)
        for (int ch = 0; ch < content.channels; ++ch)
            if (allocationOf(ch, sb) != 0)
                for (int i = 0; i < written[content.selection[ch][sb]]; ++i)
                    writer.PutBits(content.scaleFactors[ch][sb][i], 6);
    for (int granule = 0; granule < 12; ++granule)
        for (int sb = 0; sb < sbLimit; ++sb)
            for (int ch = 0; ch < coded(sb); ++ch) {
                const int a = content.allocation[ch][sb];
                if (a == 0)
                    continue;
                const Layer2QuantClass& quant = tables.quantClasses[choice.allocRows[sb][a]];
                const bool grouped = quant.codeBits != quant.sampleBits;
                for (int i = 0; i < (grouped ? 1 : 3); ++i)
                    writer.PutBits(content.codes[granule][ch][sb][i], quant.codeBits);
            }
    if (bits)
        *bits = writer.BitCount();
    return writer.Bytes();
}

// The standard dequantisation of one sample value of a class, in double.
float Dequantised(const MpegAudioTables& tables, int classIndex, int value)
{
    const Layer2QuantClass& quant = tables.quantClasses[classIndex];
    const double t = value - (1 << (quant.sampleBits - 1));
    return float(t * quant.scale + quant.offset);
}

// A rig with a Layer II header: 48 kHz, MPEG-1.
MpegAudioTestRig Layer2Rig(int mode, int bitRateIndex, const MpegAudioTables& tables = Standard())
{
    MpegAudioTestRig rig(tables);
    rig.header.layerCode = 2;
    rig.header.versionCode = 3;
    rig.header.samplingFrequencyIndex = 1;
    rig.header.bitRateIndex = bitRateIndex;
    rig.header.mode = mode;
    return rig;
}

// 64 kbit/s mono and 192 kbit/s stereo at 48 kHz use Table 3-B.2a.
const Layer2AllocChoice& TableA() { return Standard().oneChannelChoices[1][4]; }

TEST(Layer2Frames, DegroupAndDequantiseEveryKindOfClass)
{
    const MpegAudioTables& tables = Standard();
    ASSERT_EQ(TableA().sbLimit, 27);
    Layer2Content content;
    struct Sample {
        int sb, allocation;
        std::initializer_list<uint16_t> codes;
        int classIndex;
        int values[3];
    };
    const Sample samples[] = {
        {0, 1, {5}, 0, {2, 1, 0}},                  // 3 steps, grouped
        {1, 1, {0}, 0, {0, 0, 0}},                  // -2/3 three times
        {2, 1, {26}, 0, {2, 2, 2}},                 // +2/3 three times
        {3, 2, {124}, 1, {4, 4, 4}},                // 5 steps, grouped
        {4, 4, {728}, 3, {8, 8, 8}},                // 9 steps, grouped
        {5, 3, {0, 7, 3}, 2, {0, 7, 3}},            // 7 steps: three 3-bit codes, all ones too
        {11, 7, {0, 65535, 32768}, 16, {0, 65535, 32768}},  // 65535 steps: 16-bit codes
    };
    for (const Sample& s : samples) {
        content.allocation[0][s.sb] = uint8_t(s.allocation);
        content.selection[0][s.sb] = 2;
        content.SetCodesInEveryGranule(0, s.sb, s.codes);
    }
    size_t bits = 0;
    MpegAudioTestRig rig = Layer2Rig(3, 4);
    rig.SetCoded(WriteLayer2(tables, TableA(), content, &bits));
    ASSERT_TRUE(rig.Call(Kernel(Format::F32, Layout::Mono)));
    EXPECT_EQ(rig.cursor.bitOffset, int32_t(bits));
    for (const Sample& s : samples)
        for (int slot = 0; slot < 3; ++slot)
            EXPECT_EQ(rig.work->samples[slot][0][s.sb], Dequantised(tables, s.classIndex, s.values[slot]))
                << "subband " << s.sb << ", slot " << slot;
    EXPECT_FLOAT_EQ(rig.work->samples[0][0][1], -2.0f / 3.0f);
    EXPECT_FLOAT_EQ(rig.work->samples[0][0][2], 2.0f / 3.0f);
}

TEST(Layer2Frames, ScaleFactorSelectionSpreadsIndicesOverTheParts)
{
    const MpegAudioTables& tables = Standard();
    Layer2Content content;
    const uint8_t written[4][3] = {{1, 2, 3}, {4, 5}, {6}, {7, 8}};
    const uint8_t parts[4][3] = {{1, 2, 3}, {4, 4, 5}, {6, 6, 6}, {7, 8, 8}};
    for (int sb = 0; sb < 4; ++sb) {
        content.allocation[0][sb] = 1;
        content.selection[0][sb] = uint8_t(sb);
        std::copy(std::begin(written[sb]), std::end(written[sb]), content.scaleFactors[0][sb]);
    }
    size_t bits = 0;
    MpegAudioTestRig rig = Layer2Rig(3, 4);
    rig.SetCoded(WriteLayer2(tables, TableA(), content, &bits));
    ASSERT_TRUE(rig.Call(Kernel(Format::S16, Layout::Mono)));
    EXPECT_EQ(rig.cursor.bitOffset, int32_t(bits));
    for (int sb = 0; sb < 4; ++sb)
        for (int part = 0; part < 3; ++part)
            EXPECT_EQ(rig.work->scaleFactors[part][0][sb], tables.scaleFactorMultipliers[parts[sb][part]])
                << "selection " << sb << ", part " << part;
}

// The bound: min(4 x extension + 4, sbLimit). Zero allocations show how many
// allocation fields a frame has; shared subbands carry samples once.
TEST(Layer2Frames, JointStereoBoundAgainstTheSubbandLimit)
{
    struct Case {
        int bitRateIndex, mode, extension, sbLimit;
        int32_t bits;
    };
    const Case cases[] = {
        {10, 0, 0, 27, 2 * (11 * 4 + 12 * 3 + 4 * 2)},             // 96 kbit/s a channel: 3-B.2a
        {10, 1, 0, 27, 2 * 4 * 4 + 7 * 4 + 12 * 3 + 4 * 2},        // subbands 0-3 two fields, 4-26 one
        {5, 1, 3, 8, 2 * (2 * 4 + 6 * 3)},                        // 40 kbit/s a channel: 3-B.2c, bound 8
        {5, 2, 0, 8, 2 * (2 * 4 + 6 * 3)},
    };
    for (const Case& c : cases) {
        MpegAudioTestRig rig = Layer2Rig(c.mode, c.bitRateIndex);
        rig.header.modeExtension = c.extension;
        ASSERT_EQ(Standard().twoChannelChoices[1][c.bitRateIndex].sbLimit, c.sbLimit);
        rig.SetCoded(std::vector<uint8_t>(64, 0));
        ASSERT_TRUE(rig.Call(Kernel(Format::F32, Layout::Stereo)));
        EXPECT_EQ(rig.cursor.bitOffset, c.bits) << "mode " << c.mode << ", extension " << c.extension;
    }

    // Subband 5 shared with extension 0; each channel keeps its scale factors.
    const MpegAudioTables& tables = Standard();
    Layer2Content content;
    content.channels = 2;
    content.bound = 4;
    content.allocation[0][5] = 2;
    content.selection[0][5] = content.selection[1][5] = 2;
    content.scaleFactors[0][5][0] = 3;
    content.scaleFactors[1][5][0] = 9;
    content.SetCodesInEveryGranule(0, 5, {1});  // values 1, 0, 0
    size_t bits = 0;
    MpegAudioTestRig rig = Layer2Rig(1, 10);
    rig.SetCoded(WriteLayer2(tables, tables.twoChannelChoices[1][10], content, &bits));
    ASSERT_TRUE(rig.Call(Kernel(Format::F32, Layout::Stereo)));
    EXPECT_EQ(rig.cursor.bitOffset, int32_t(bits));
    for (int slot = 0; slot < 3; ++slot) {
        EXPECT_EQ(rig.work->samples[slot][0][5], rig.work->samples[slot][1][5]);
        EXPECT_NE(rig.work->samples[slot][0][5], 0.0f);
    }
    EXPECT_EQ(rig.work->scaleFactors[0][0][5], tables.scaleFactorMultipliers[3]);
    EXPECT_EQ(rig.work->scaleFactors[0][1][5], tables.scaleFactorMultipliers[9]);
}

// A subband allocated in one channel: only that channel reads selection and
// scale factors; the other's multipliers are 0.
TEST(Layer2Frames, AnUnallocatedChannelReadsNoScaleFactors)
{
    const MpegAudioTables& tables = Standard();
    Layer2Content content;
    content.channels = 2;
    content.allocation[0][2] = 1;
    content.selection[0][2] = 0;
    content.scaleFactors[0][2][0] = 1, content.scaleFactors[0][2][1] = 2, content.scaleFactors[0][2][2] = 3;
    size_t bits = 0;
    MpegAudioTestRig rig = Layer2Rig(0, 10);
    rig.SetCoded(WriteLayer2(tables, tables.twoChannelChoices[1][10], content, &bits));
    ASSERT_TRUE(rig.Call(Kernel(Format::F32, Layout::Stereo)));
    EXPECT_EQ(rig.cursor.bitOffset, int32_t(bits));
    EXPECT_EQ(bits, size_t(2 * (11 * 4 + 12 * 3 + 4 * 2) + 2 + 18 + 12 * 5));
    for (int part = 0; part < 3; ++part) {
        EXPECT_EQ(rig.work->scaleFactors[part][0][2], tables.scaleFactorMultipliers[part + 1]);
        EXPECT_EQ(rig.work->scaleFactors[part][1][2], 0.0f);
    }
}

// Version code 2 takes the low-sampling-frequency table whatever the indices
// say (the standard choices for index 0 and 15 would read nothing), the
// reserved frequency index 3 and a bit-rate index past 15 included: neither
// indexes a choice table then.
TEST(Layer2Frames, VersionCode2TakesTheLowRateChoice)
{
    const int32_t lowRateBits = 4 * 4 + 7 * 3 + 19 * 2;
    for (int bitRateIndex : {0, 8, 15, 16})
        for (int sfi : {0, 1, 2, 3}) {
            for (Layout layout : {Layout::Mono, Layout::Stereo}) {
                MpegAudioTestRig rig = Layer2Rig(layout == Layout::Mono ? 3 : 0, bitRateIndex);
                rig.header.versionCode = 2;
                rig.header.samplingFrequencyIndex = sfi;
                rig.SetCoded(std::vector<uint8_t>(32, 0));
                ASSERT_TRUE(rig.Call(Kernel(Format::S32Q24, layout)));
                EXPECT_EQ(rig.cursor.bitOffset, lowRateBits * (layout == Layout::Mono ? 1 : 2))
                    << "bit-rate index " << bitRateIndex << ", frequency index " << sfi;
            }
        }
}

// Subbands from the limit up carry nothing, whatever the work record held.
TEST(Layer2Frames, SubbandsAboveTheLimitAreZero)
{
    MpegAudioTestRig rig = Layer2Rig(0, 5);  // 3-B.2c: 8 subbands
    std::fill(&rig.work->samples[0][0][0], &rig.work->samples[0][0][0] + 192, 7.0f);
    std::fill(&rig.work->scaleFactors[0][0][0], &rig.work->scaleFactors[0][0][0] + 192, 7.0f);
    rig.SetCoded(std::vector<uint8_t>(64, 0));
    ASSERT_TRUE(rig.Call(Kernel(Format::F32, Layout::Stereo)));
    for (int s = 0; s < 3; ++s)
        for (int ch = 0; ch < 2; ++ch)
            for (int sb = 8; sb < 32; ++sb) {
                ASSERT_EQ(rig.work->samples[s][ch][sb], 0.0f);
                ASSERT_EQ(rig.work->scaleFactors[s][ch][sb], 0.0f);
            }
}

// A choice with sbLimit 0 reads no bits: 36 slots of zero subband samples,
// the tail of what came before and then silence.
TEST(Layer2Frames, AChoiceWithoutSubbandsDecodesSilenceWithoutReading)
{
    MpegAudioTestRig rig = Layer2Rig(3, 0);
    ASSERT_EQ(Standard().oneChannelChoices[1][0].sbLimit, 0);
    std::mt19937 random(4);
    std::uniform_real_distribution<float> value(-0.5f, 0.5f);
    for (float& v : rig.work->rings[0])
        v = value(random);
    CKernelGuardedBuffer unreadable(0);
    rig.cursor = {unreadable.TrailingGuard(), 0};
    ASSERT_TRUE(rig.Call(Kernel(Format::F32, Layout::Mono)));
    EXPECT_EQ(rig.cursor.bitOffset, 0);
    const std::vector<float> pcm = rig.OutputAs<float>();
    EXPECT_TRUE(std::any_of(pcm.begin(), pcm.begin() + 32, [](float v) { return v != 0.0f; }));
    EXPECT_TRUE(std::all_of(pcm.begin() + 16 * 32, pcm.end(), [](float v) { return v == 0.0f; }));
}

// A grouped code whose third value reaches the number of steps is refused at
// once: the cursor stays, the granules before it are output and the rings
// have advanced for them.
TEST(Layer2Frames, GroupedCodesOutOfRangeAreRefused)
{
    const MpegAudioTables& tables = Standard();
    struct Case {
        int sb, allocation;
        uint16_t code;
    };
    const Case cases[] = {{0, 1, 27}, {0, 1, 31}, {3, 2, 125}, {3, 2, 127}, {4, 4, 729}, {4, 4, 1023}};
    for (const Case& c : cases)
        for (int badGranule : {0, 5}) {
            Layer2Content content;
            content.allocation[0][c.sb] = uint8_t(c.allocation);
            content.selection[0][c.sb] = 2;
            for (auto& granule : content.codes)
                granule[0][c.sb][0] = 0;
            content.codes[badGranule][0][c.sb][0] = c.code;
            MpegAudioTestRig rig = Layer2Rig(3, 4);
            rig.SetCoded(WriteLayer2(tables, TableA(), content));
            EXPECT_FALSE(rig.Call(Kernel(Format::S16, Layout::MonoToStereo))) << "code " << c.code;
            EXPECT_EQ(rig.cursor.bitOffset, 0);
            const size_t slotBytes = 128, written = size_t(badGranule) * 3 * slotBytes;
            const std::vector<uint8_t> out = rig.Output();
            EXPECT_TRUE(std::all_of(out.begin() + ptrdiff_t(written), out.end(),
                                    [](uint8_t b) { return b == CKernelGuardedBuffer::kPoison; }));
            if (badGranule > 0) {
                EXPECT_FALSE(std::all_of(out.begin(), out.begin() + ptrdiff_t(written),
                                         [](uint8_t b) { return b == CKernelGuardedBuffer::kPoison; }));
            }
            EXPECT_EQ(rig.context.ringPositions[0], (256 - 16 * 3 * badGranule) & 0xF0);
        }
}

} // namespace
