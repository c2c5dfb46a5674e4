// The Sorrel device's pure rules: bandwidth classes by data rate, the board
// commands a settings change sends, the default EDID's file name and the
// video data block of an EDID extension.

#include "engine/usb/KTAVSorrelRTUSBDevice.h"

#include "platform/foundation/testing/NSLogTesting.h"
#include "tests/support/CTestTemporaryFolder.h"
#include "tests/support/CTestUnreadableFiles.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Command = KTAVSorrelRTUSBDevice::SettingsCommand;
using Signal = KTAVUSBDeviceInterface::SignalInfo;

// A signal and the bandwidth expected for it. The data rate is width * height * 2 bytes * frames a
// second, with the frame rate rounded to a whole number and an interlaced signal counted at half:
// 1920 * 1080 * 2 * 60 = 248,832,000, and 124,416,000 when interlaced.
struct BandwidthCase {
    int32_t width;
    int32_t height;
    double rate;
    int32_t interlaced;
    // Needs 64 bits: 7680 x 4320 at 60 gives 3,981,312,000, more than the 2,147,483,647 an int32_t
    // can hold.
    int64_t dataRate;
    uint8_t alternate;
    // At 8000 intervals a second, 0x4000, 0x8000 and 0xC000 bytes carry 131,072,000, 262,144,000
    // and 393,216,000 bytes a second. The rows in classes 1 to 3 fit into these, except for the
    // two above the highest class.
    int32_t bytesPerInterval;
};

class KTAVSorrelRTUSBDeviceBandwidthTest : public ::testing::TestWithParam<BandwidthCase> {};

TEST_P(KTAVSorrelRTUSBDeviceBandwidthTest, ClassFollowsTheDataRate)
{
    const BandwidthCase& c = GetParam();
    Signal signal;
    // Set for each row, the one of size 0 too, so the zeros expected there follow from the size
    // and rate and not from a missing signal.
    signal.mPresent = true;
    signal.mWidth = c.width;
    signal.mHeight = c.height;
    signal.mFrameRate = c.rate;
    signal.mInterlacedMode = c.interlaced;
    const KTAVSorrelRTUSBDevice::Bandwidth bandwidth = KTAVSorrelRTUSBDevice::BandwidthFor(signal);
    EXPECT_EQ(bandwidth.dataRate, c.dataRate);
    EXPECT_EQ(bandwidth.alternateSetting, c.alternate);
    EXPECT_EQ(bandwidth.bytesPerInterval, c.bytesPerInterval);
}

// The rows reach all three classes, the fall back to class 1 above them, and a signal without a
// size, which gets alternate setting 0 and no bytes.
INSTANTIATE_TEST_SUITE_P(
    Signals, KTAVSorrelRTUSBDeviceBandwidthTest,
    ::testing::Values(BandwidthCase{1920, 1080, 60.0, 0, 248832000, 2, 0x8000},
                      // 59.94 counts as 60.
                      BandwidthCase{1920, 1080, 60000.0 / 1001.0, 0, 248832000, 2, 0x8000},
                      BandwidthCase{1920, 1080, 30.0, 0, 124416000, 1, 0x4000},
                      BandwidthCase{1920, 1080, 60.0, 1, 124416000, 1, 0x4000},
                      BandwidthCase{2560, 1440, 45.0, 0, 331776000, 3, 0xC000},
                      BandwidthCase{1280, 720, 60.0, 0, 110592000, 1, 0x4000},
                      // Above the highest class: the lowest one.
                      BandwidthCase{3840, 2160, 30.0, 0, 497664000, 1, 0x4000},
                      BandwidthCase{7680, 4320, 60.0, 0, 3981312000, 1, 0x4000},
                      BandwidthCase{0, 0, 0.0, -1, 0, 0, 0}));

// Default settings with just an ID. The ID matters because settings without one count as never
// applied.
KTAVEngineSourceSettings Named(const char* id)
{
    KTAVEngineSourceSettings settings;
    settings.mID = id;
    return settings;
}

TEST(KTAVSorrelRTUSBDeviceSettingsTest, AFirstApplicationSendsEverything)
{
    // The previous settings are empty, so everything is sent. The vectors are compared element by
    // element, which makes the order part of the rule, with the default EDID first. Picture values
    // of 0 go out as 128, the middle of the range.
    const std::vector<Command> commands = KTAVSorrelRTUSBDevice::SettingsCommandsFor({}, Named("usb://1/2/3"));
    const std::vector<Command> expected = {{Command::DefaultEDID, 0},  {Command::SelectInput, 0},
                                           {Command::AudioGain, 0},    {Command::Brightness, 128},
                                           {Command::Contrast, 128},   {Command::Hue, 128},
                                           {Command::Saturation, 128}, {Command::ColorRange, 0}};
    EXPECT_EQ(commands, expected);
}

TEST(KTAVSorrelRTUSBDeviceSettingsTest, ASecondEqualApplicationSendsNothingUnlessTheIdIsEmpty)
{
    const KTAVEngineSourceSettings settings = Named("usb://1/2/3");
    EXPECT_TRUE(KTAVSorrelRTUSBDevice::SettingsCommandsFor(settings, settings).empty());
    // The two are equal, yet all 8 commands go out: with an empty ID there is no earlier
    // application to compare with.
    EXPECT_EQ(KTAVSorrelRTUSBDevice::SettingsCommandsFor(Named(""), Named("")).size(), 8u);
}

struct ChangeCase {
    // Becomes part of the test's name, so it has to be unique and made of letters, digits and
    // underscores.
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*change)(KTAVEngineSourceSettings&);
    std::vector<Command> expected;
};

class KTAVSorrelRTUSBDeviceChangeTest : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(KTAVSorrelRTUSBDeviceChangeTest, SendsWhatChanged)
{
    const KTAVEngineSourceSettings previous = Named("usb://1/2/3");
    // A copy with the same ID, so that only what the case changes can lead to a command.
    KTAVEngineSourceSettings settings = previous;
    GetParam().change(settings);
    EXPECT_EQ(KTAVSorrelRTUSBDevice::SettingsCommandsFor(previous, settings), GetParam().expected);
}

// Input 2 is sent to the board as 1, and a gain goes out only when the volume of the selected
// input has changed. Hue 1 << 32 differs from 0 and so is sent, but its low 32 bits are 0, which
// gives 0 + 128 = 128. Colour range 5 sends nothing, while 34 and 257 pass unchanged. Moving the
// EDID mode to 1 does not send the default EDID.
INSTANTIATE_TEST_SUITE_P(
    Changes, KTAVSorrelRTUSBDeviceChangeTest,
    ::testing::Values(
        ChangeCase{"LineIn200", [](KTAVEngineSourceSettings& s) { s.mAudioInput = 2, s.mAudioInputVolumeLineIn = 200; },
                   {{Command::SelectInput, 1}, {Command::AudioGain, 12}}},
        ChangeCase{"LineIn0", [](KTAVEngineSourceSettings& s) { s.mAudioInput = 2, s.mAudioInputVolumeLineIn = 0; },
                   {{Command::SelectInput, 1}, {Command::AudioGain, -51}}},
        // Switching the input with unchanged volumes sends no gain.
        ChangeCase{"InputOnly", [](KTAVEngineSourceSettings& s) { s.mAudioInput = 2; }, {{Command::SelectInput, 1}}},
        ChangeCase{"Hdmi100", [](KTAVEngineSourceSettings& s) { s.mAudioInputVolumeHDMI = 100; },
                   {{Command::AudioGain, -12}}},
        ChangeCase{"Hdmi300", [](KTAVEngineSourceSettings& s) { s.mAudioInputVolumeHDMI = 300; },
                   {{Command::AudioGain, 12}}},
        // The line-in volume is not the selected one's.
        ChangeCase{"LineInWhileHdmi", [](KTAVEngineSourceSettings& s) { s.mAudioInputVolumeLineIn = 100; }, {}},
        ChangeCase{"Brightness200", [](KTAVEngineSourceSettings& s) { s.mPictureSettings.mPictureBrightness = 200; },
                   {{Command::Brightness, 255}}},
        ChangeCase{"ContrastMinus200",
                   [](KTAVEngineSourceSettings& s) { s.mPictureSettings.mPictureContrast = -200; },
                   {{Command::Contrast, 0}}},
        // The low 32 bits are clamped; the whole value decides a change.
        ChangeCase{"HueHighBitsOnly",
                   [](KTAVEngineSourceSettings& s) { s.mPictureSettings.mPictureHue = int64_t(1) << 32; },
                   {{Command::Hue, 128}}},
        ChangeCase{"Saturation5", [](KTAVEngineSourceSettings& s) { s.mPictureSettings.mPictureSaturation = 5; },
                   {{Command::Saturation, 133}}},
        ChangeCase{"ColorRange5", [](KTAVEngineSourceSettings& s) { s.mVideoColorRange = 5; }, {}},
        ChangeCase{"ColorRange34", [](KTAVEngineSourceSettings& s) { s.mVideoColorRange = 34; },
                   {{Command::ColorRange, 34}}},
        ChangeCase{"ColorRange257", [](KTAVEngineSourceSettings& s) { s.mVideoColorRange = 257; },
                   {{Command::ColorRange, 257}}},
        ChangeCase{"EDIDMode1", [](KTAVEngineSourceSettings& s) { s.mEDIDMode = 1; }, {}}),
    [](const ::testing::TestParamInfo<ChangeCase>& info) { return std::string(info.param.name); });

// The name comes from the program's own capabilities file and is joined to
// its folder as it stands.
TEST(KTAVSorrelRTUSBDeviceEDIDTest, DefaultEDIDNamesAreJoinedToTheCapabilitiesFolder)
{
    // Each pair is a name and the path it has to give: folder, slash, name. The path is not
    // normalised, so ".." is still in it.
    const std::pair<const char*, const char*> cases[] = {
        {"sorrel.bin", "/res/sorrel.bin"},
        // No name is the folder itself, which reads as no file.
        {"", "/res/"},
        {"sub/edid.bin", "/res/sub/edid.bin"},
        {"../shared/edid.bin", "/res/../shared/edid.bin"},
    };
    for (const auto& [name, path] : cases)
        EXPECT_EQ(KTAVSorrelRTUSBDevice::DefaultEDIDPath("/res", name), path) << name;
}

// Builds an extension block: tag 2, the revision, the offset at which the timing descriptors start
// and the data blocks end, and the data blocks from byte 4 on. Byte 127, the checksum, is not
// computed, so the search has to work without it. At most 124 bytes of blocks fit behind the
// header.
std::array<uint8_t, 128> Extension(uint8_t revision, uint8_t timingOffset, std::vector<uint8_t> blocks)
{
    std::array<uint8_t, 128> block{};
    block[0] = 2;
    block[1] = revision;
    block[2] = timingOffset;
    std::copy(blocks.begin(), blocks.end(), block.begin() + 4);
    return block;
}

// A header byte holds the tag in its top 3 bits and the length in the low 5: 0x23 is tag 1 with 3
// bytes, 0x44 tag 2 with 4. The audio block fills bytes 4 to 7, the video block 8 to 12, and the
// offset 13 ends the collection right behind it.
TEST(KTAVSorrelRTUSBDeviceEDIDTest, FindsTheVideoDataBlockPastOtherBlocks)
{
    // An audio data block (tag 1, 3 bytes), then the video data block (tag 2, 4 bytes).
    const auto block = Extension(3, 13, {0x23, 9, 7, 80, 0x44, 16, 31, 4, 19});
    uint8_t output[32] = {};
    // Starts at a value that no case expects, so a search that left it unset would show.
    size_t length = 99;
    ASSERT_TRUE(KTAVSorrelRTUSBDevice::FindVideoDataBlock(block.data(), output, &length));
    EXPECT_EQ(length, 4u);
    EXPECT_EQ(std::vector<uint8_t>(output, output + 4), (std::vector<uint8_t>{16, 31, 4, 19}));
}

TEST(KTAVSorrelRTUSBDeviceEDIDTest, BlocksWithoutAVideoDataBlock)
{
    // A length of 5 bits goes up to 31, so 32 bytes hold the longest data a block can have.
    uint8_t output[32] = {};
    size_t length = 99;
    // The same blocks would be found at revision 3; revision 2 alone rules them out.
    EXPECT_FALSE(KTAVSorrelRTUSBDevice::FindVideoDataBlock(Extension(2, 13, {0x44, 1, 2, 3, 4}).data(), output,
                                                           &length));
    // A search that finds nothing still sets the length, to 0.
    EXPECT_EQ(length, 0u);
    // Offset 4 is where the data blocks would begin, so the collection is empty and the bytes
    // behind it are not looked at.
    EXPECT_FALSE(KTAVSorrelRTUSBDevice::FindVideoDataBlock(Extension(3, 4, {0x44, 1, 2, 3, 4}).data(), output,
                                                           &length));
    // A video data block of length 0 counts as none.
    EXPECT_FALSE(KTAVSorrelRTUSBDevice::FindVideoDataBlock(Extension(3, 13, {0x40}).data(), output, &length));
    // The collection ends before the block's header is reached.
    EXPECT_FALSE(KTAVSorrelRTUSBDevice::FindVideoDataBlock(Extension(3, 8, {0x23, 9, 7, 80, 0x44, 1}).data(),
                                                           output, &length));
    // An offset above 127 reads as negative.
    EXPECT_FALSE(KTAVSorrelRTUSBDevice::FindVideoDataBlock(Extension(3, 200, {0x44, 1, 2, 3, 4}).data(), output,
                                                           &length));
}

// The zero bytes from 4 to 124 read as headers of length 0, so the search moves on one byte at a
// time until it reaches 125. The block there claims bytes 126 to 156, but the data ends with byte
// 127. The cut is at the block's 128 bytes and not at the offset 127, since byte 127 is still
// copied.
TEST(KTAVSorrelRTUSBDeviceEDIDTest, AVideoDataBlockAtTheEndIsCutAtTheBlock)
{
    std::array<uint8_t, 128> block = Extension(3, 127, {});
    block[125] = 0x5F; // tag 2, 31 bytes, of which 2 lie in the block
    block[126] = 7;
    block[127] = 8;
    uint8_t output[32] = {};
    size_t length = 0;
    ASSERT_TRUE(KTAVSorrelRTUSBDevice::FindVideoDataBlock(block.data(), output, &length));
    EXPECT_EQ(length, 2u);
    EXPECT_EQ(output[0], 7);
    EXPECT_EQ(output[1], 8);
}

// The default EDID is read only from a regular file of a sensible size:
// anything else is told, and a missing file is passed over in silence.
TEST(KTAVSorrelRTUSBDeviceEDIDTest, TheDefaultEDIDFileIsReadOnlyWhenRegularAndOfASensibleSize)
{
    CTestTemporaryFolder folder("edid");
    // Right in size but no real EDID: the reader checks the file's kind and size and returns the
    // content as it is.
    const std::string edid(KTAVSorrelRTUSBDevice::kEDIDBytes, '\x5A');
    std::ofstream(folder.Path("edid.bin"), std::ios::binary) << edid;
    NSLogTestingCapture log;
    EXPECT_EQ(KTAVSorrelRTUSBDevice::ReadDefaultEDIDFile(folder.Path("edid.bin")), edid);
    EXPECT_EQ(KTAVSorrelRTUSBDevice::ReadDefaultEDIDFile(folder.Path("missing.bin")), std::nullopt);
    // Covers both reads above: neither the good file nor the missing one may log anything.
    EXPECT_TRUE(log.messages().empty());

    for (const CTestUnreadableFile& file : CTestUnreadableFiles()) {
        const std::string path = folder.Path(file.name);
        file.make(path);
        // A new capture for each file, so that the messages compared below belong to this file
        // alone.
        NSLogTestingCapture told;
        EXPECT_EQ(KTAVSorrelRTUSBDevice::ReadDefaultEDIDFile(path), std::nullopt) << file.name;
        // Exactly one message for each file, with its path and the reason from the table.
        EXPECT_EQ(told.messages(), std::vector<std::string>{"Could not read the default EDID " + path + ": " + file.why});
    }
}

} // namespace
