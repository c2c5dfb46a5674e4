// The Layer I frame kernels called directly on writer-made frames: refusals,
// the joint-stereo bound, bits consumed, requantisation and the frame that is
// refused in its first time slot.
#include "portable-core/decoderkernels/mpegaudio/MAD_LAYER1.h"

#include "tests/portable-core/decoderkernels/mpegaudio/MpegAudioTestRig.h"
#include "tests/support/decoderkernels/mpegaudiohost/CMpegAudioLayer1Writer.h"

#include <gtest/gtest.h>

namespace {

using Format = MpegAudioSampleFormat;
using Layout = MpegAudioChannelLayout;
using Writer = CMpegAudioLayer1Writer;

const MpegAudioKernelInfo& Kernel(Format format, Layout layout)
{
    return CMpegAudioKernelTable::Find(1, format, layout);
}

Writer::Settings SettingsFor(int mode, int modeExtension = 0)
{
    Writer::Settings settings;
    settings.mode = mode;
    settings.modeExtension = modeExtension;
    return settings;
}

// Puts the frame into the rig with the header it was written with; the
// cursor starts after the 32 header bits.
void Load(MpegAudioTestRig& rig, const Writer::Settings& settings, const Writer::Content& content)
{
    rig.header.layerCode = 3;
    rig.header.versionCode = settings.versionCode;
    rig.header.mode = settings.mode;
    rig.header.modeExtension = settings.modeExtension;
    rig.SetCoded(Writer::Write(settings, content), 32);
}

// A frame with every allocation zero consumes only its allocation fields.
TEST(Layer1Frames, AllZeroAllocationsConsumeOnlyTheAllocations)
{
    struct Case {
        int mode, modeExtension;
        Layout layout;
        int32_t bits;
    };
    const Case cases[] = {
        {3, 0, Layout::Mono, 128},   {3, 0, Layout::MonoToStereo, 128}, {0, 0, Layout::Stereo, 256},
        {2, 0, Layout::Stereo, 256}, {1, 0, Layout::Stereo, 8 * 4 + 4 * 28}, {1, 3, Layout::Stereo, 8 * 16 + 4 * 16},
    };
    for (const Case& c : cases) {
        MpegAudioTestRig rig;
        Load(rig, SettingsFor(c.mode, c.modeExtension), Writer::Content{});
        EXPECT_TRUE(rig.Call(Kernel(Format::F32, c.layout)));
        EXPECT_EQ(rig.cursor.bitOffset, 32 + c.bits) << "mode " << c.mode << ", extension " << c.modeExtension;
        for (float v : rig.OutputAs<float>())
            ASSERT_EQ(v, 0.0f);
    }
}

// On random frames of every mode the offset written back is the start plus
// allocation, scale-factor and sample-code bits, never into what follows.
TEST(Layer1Frames, ConsumeExactlyTheirAudioData)
{
    Writer writer(5);
    for (int mode = 0; mode < 4; ++mode)
        for (int extension = 0; extension < (mode == 1 ? 4 : 1); ++extension) {
            const Writer::Settings settings = SettingsFor(mode, extension);
            const Layout layout = mode == 3 ? Layout::Mono : Layout::Stereo;
            for (int frame = 0; frame < 4; ++frame) {
                const Writer::Content content = writer.RandomContent(settings);
                MpegAudioTestRig rig;
                Load(rig, settings, content);
                ASSERT_TRUE(rig.Call(Kernel(Format::S16, layout)));
                EXPECT_EQ(rig.cursor.bitOffset, 32 + int32_t(Writer::AudioBits(settings, content)))
                    << "mode " << mode << ", extension " << extension;
            }
        }
}

// Above the bound one allocation and one code per subband serve both
// channels, each with its own scale factor.
TEST(Layer1Frames, JointStereoSharesSubbandsAboveTheBound)
{
    for (int extension : {0, 3}) {
        const int bound = 4 * extension + 4;
        Writer::Content content;
        for (int sb = 0; sb < 32; ++sb) {
            content.allocation[0][sb] = uint8_t(1 + sb % 5);
            content.allocation[1][sb] = sb < bound ? uint8_t(2 + sb % 3) : 0;
            content.scaleFactor[0][sb] = 10;
            content.scaleFactor[1][sb] = 20;
            for (int slot = 0; slot < 12; ++slot)
                for (int ch = 0; ch < 2; ++ch)
                    content.codes[slot][ch][sb] =
                        uint16_t((slot + 3 * sb + ch) % (1 << (content.allocation[ch][sb] + 1)));
        }
        const Writer::Settings settings = SettingsFor(1, extension);
        MpegAudioTestRig rig;
        Load(rig, settings, content);
        ASSERT_TRUE(rig.Call(Kernel(Format::F32, Layout::Stereo)));
        EXPECT_EQ(rig.cursor.bitOffset, 32 + int32_t(Writer::AudioBits(settings, content)));
        const MpegAudioTables& tables = CMpegAudioStandardTables::Shared().Tables();
        for (int sb = 0; sb < 32; ++sb) {
            EXPECT_EQ(rig.work->scaleFactors[0][0][sb], tables.scaleFactorMultipliers[10]);
            EXPECT_EQ(rig.work->scaleFactors[0][1][sb], tables.scaleFactorMultipliers[20]);
            if (sb >= bound) {
                EXPECT_EQ(rig.work->samples[0][0][sb], rig.work->samples[0][1][sb]) << "subband " << sb;
            }
        }
    }
}

// A subband allocated in one channel only carries that channel's scale
// factor and codes; the other's multiplier and samples are 0.
TEST(Layer1Frames, AnUnallocatedChannelReadsNothing)
{
    Writer::Content content;
    content.allocation[0][7] = 3;
    content.scaleFactor[0][7] = 1;
    for (int slot = 0; slot < 12; ++slot)
        content.codes[slot][0][7] = 15;
    const Writer::Settings settings = SettingsFor(0);
    MpegAudioTestRig rig;
    Load(rig, settings, content);
    ASSERT_TRUE(rig.Call(Kernel(Format::F32, Layout::Stereo)));
    EXPECT_EQ(rig.cursor.bitOffset, 32 + 256 + 6 + 12 * 4);
    EXPECT_EQ(rig.work->scaleFactors[0][1][7], 0.0f);
    EXPECT_EQ(rig.work->samples[0][1][7], 0.0f);
    EXPECT_NE(rig.work->samples[0][0][7], 0.0f);
}

// (c - 2^(n-1) + 1) x 2 / (2^n - 1): the all-ones code is requantised too.
TEST(Layer1Frames, RequantiseCodesOfEveryWidth)
{
    struct Case {
        int allocation;
        uint16_t code;
        float value;
    };
    const Case cases[] = {
        {1, 0, float(-1 * (2.0 / 3.0))}, {1, 1, 0.0f}, {1, 2, float(2.0 / 3.0)}, {1, 3, float(2.0 / 3.0) * 2.0f},
        {14, 0, float(-16383) * float(2.0 / 32767.0)}, {14, 16384, float(2.0 / 32767.0)},
        {14, 32767, float(16384) * float(2.0 / 32767.0)}, {7, 200, float(200 - 128 + 1) * float(2.0 / 255.0)},
    };
    Writer::Content content;
    for (size_t i = 0; i < std::size(cases); ++i) {
        content.allocation[0][i] = uint8_t(cases[i].allocation);
        for (int slot = 0; slot < 12; ++slot)
            content.codes[slot][0][i] = cases[i].code;
    }
    MpegAudioTestRig rig;
    Load(rig, SettingsFor(3), content);
    ASSERT_TRUE(rig.Call(Kernel(Format::F32, Layout::Mono)));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(rig.work->samples[0][0][i], cases[i].value) << "allocation " << cases[i].allocation << ", code "
                                                              << cases[i].code;
}

// An allocation of 15 anywhere is refused in time slot 0, before any output.
TEST(Layer1Frames, AnAllocationOf15IsRefusedBeforeAnyOutput)
{
    MpegAudioTestRig rig;
    Writer writer(8);
    Load(rig, SettingsFor(0), writer.RandomContent(SettingsFor(0)));
    ASSERT_TRUE(rig.Call(Kernel(Format::S16, Layout::Stereo)));  // rings and positions in use
    const std::vector<float> rings = rig.Rings();
    const int32_t positions[2] = {rig.context.ringPositions[0], rig.context.ringPositions[1]};

    Writer::Content content;
    content.allocation[0][3] = 5;
    content.allocation[1][31] = 15;
    Load(rig, SettingsFor(0), content);
    EXPECT_FALSE(rig.Call(Kernel(Format::S16, Layout::Stereo)));
    EXPECT_EQ(rig.cursor.bitOffset, 32);
    EXPECT_TRUE(rig.OutputUntouched());
    EXPECT_TRUE(rig.Rings() == rings);
    EXPECT_EQ(rig.context.ringPositions[0], positions[0]);
    EXPECT_EQ(rig.context.ringPositions[1], positions[1]);
}

// A one-channel kernel never reads mode: it parses one channel whatever the
// header says.
TEST(Layer1Frames, OneChannelKernelsIgnoreTheMode)
{
    Writer writer(21);
    const Writer::Content content = writer.RandomContent(SettingsFor(3));
    const std::vector<uint8_t> frame = Writer::Write(SettingsFor(3), content);
    std::vector<std::vector<uint8_t>> outputs;
    std::vector<int32_t> offsets;
    for (int mode : {3, 0, 1}) {
        MpegAudioTestRig rig;
        rig.header.mode = mode;
        rig.header.modeExtension = 0;
        rig.SetCoded(frame, 32);
        ASSERT_TRUE(rig.Call(Kernel(Format::F32, Layout::Mono)));
        outputs.push_back(rig.Output());
        offsets.push_back(rig.cursor.bitOffset);
    }
    EXPECT_TRUE(outputs[0] == outputs[1] && outputs[0] == outputs[2]);
    EXPECT_EQ(offsets[0], 32 + int32_t(Writer::AudioBits(SettingsFor(3), content)));
    EXPECT_TRUE(offsets[0] == offsets[1] && offsets[0] == offsets[2]);
}

// The same single-channel frame through three kernels on contexts in the
// same state: one synthesis, three formats and layouts.
TEST(Layer1Frames, OneFrameThroughMonoKernelsOfThreeConfigurations)
{
    Writer writer(30);
    const Writer::Content content = writer.RandomContent(SettingsFor(3));
    MpegAudioTestRig s16, doubled, f32;
    for (MpegAudioTestRig* rig : {&s16, &doubled, &f32})
        Load(*rig, SettingsFor(3), content);
    ASSERT_TRUE(s16.Call(Kernel(Format::S16, Layout::Mono)));
    ASSERT_TRUE(doubled.Call(Kernel(Format::S16, Layout::MonoToStereo)));
    ASSERT_TRUE(f32.Call(Kernel(Format::F32, Layout::Mono)));
    const auto mono = s16.OutputAs<int16_t>();
    const auto pairs = doubled.OutputAs<int16_t>();
    const auto floats = f32.OutputAs<float>();
    ASSERT_EQ(mono.size(), 384u);
    ASSERT_EQ(pairs.size(), 768u);
    for (size_t i = 0; i < 384; ++i) {
        const float scaled = floats[i] * 32768.0f;
        EXPECT_EQ(mono[i], int16_t(std::nearbyint(std::clamp(scaled, -32768.0f, 32767.0f))));
        EXPECT_EQ(pairs[2 * i], mono[i]);
        EXPECT_EQ(pairs[2 * i + 1], mono[i]);
    }
}

} // namespace
