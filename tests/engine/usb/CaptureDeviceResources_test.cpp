/*
 * Checks how the capture device code finds its resource files, reads delay and bitrate lists from
 * them, and turns encoder settings into text and back. The fixture points the resources and user
 * data variables at temporary folders, so a test decides which lists exist by copying files in
 * before it calls a lookup. Lookups prefer a user's copy to the bundled one and fall back to fixed
 * defaults (1080 lines, 1200 ms) when a list can't be used. Log messages are captured too, since
 * they show which file was tried. Tests that need neither folders nor user defaults do without the
 * fixture.
 */
#include "engine/usb/CaptureDeviceResources.h"

#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/testing/NSLogTesting.h"
#include "platform/foundation/testing/NSUserDefaultsTesting.h"
#include "tests/support/CTestSavedEnvironment.h"
#include "tests/support/CTestTemporaryFolder.h"
#include "tests/support/CTestUnreadableFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

const std::string kFixtures = PONTARO_USB_TEST_RESOURCES;

// A bundle resources folder and a user data folder of their own, each empty
// until a test puts a list in.
class CaptureDeviceResourcesTest : public ::testing::Test {
protected:
    // The members are built before this body runs, so the saved environment object is made before
    // the variables change and the folders have their paths by the time they are used here.
    CaptureDeviceResourcesTest()
    {
        std::filesystem::create_directories(bundle.GetPath());
        std::filesystem::create_directories(UserFolder());
        setenv("PONTARO_MAIN_BUNDLE_RESOURCES", bundle.GetPath().c_str(), 1);
        setenv("XDG_DATA_HOME", user.GetPath().c_str(), 1);
        setenv("XDG_CONFIG_HOME", user.GetPath().c_str(), 1);
        NSUserDefaultsTestingReset();
    }
    // Runs before the members are destroyed, so the defaults are reset while the folders and the
    // changed variables are still in place.
    ~CaptureDeviceResourcesTest() override { NSUserDefaultsTestingReset(); }

    // The place under XDG_DATA_HOME where a user's own lists are looked for.
    std::string UserFolder() const { return user.Path("Lumicap HD"); }
    static void Copy(const std::string& fixture, const std::string& destination)
    {
        // Without overwrite_existing, copying onto a list that is already there would throw.
        std::filesystem::copy_file(kFixtures + "/" + fixture, destination,
                                   std::filesystem::copy_options::overwrite_existing);
    }
    // Not part of the constructor, because the tests of missing and damaged lists must start with
    // an empty bundle.
    void BundleLists()
    {
        Copy("Lumicap_CaptureDevices.xml", bundle.Path("Lumicap_CaptureDevices.xml"));
        Copy("Lumicap_SettingsForBitrates.xml", bundle.Path("Lumicap_SettingsForBitrates.xml"));
    }

    // Declared ahead of the folders, so it is constructed first and destroyed last.
    CTestSavedEnvironment saved{"PONTARO_MAIN_BUNDLE_RESOURCES", "XDG_DATA_HOME", "XDG_CONFIG_HOME"};
    CTestTemporaryFolder bundle{"resources-bundle"};
    CTestTemporaryFolder user{"resources-user"};
};

// The trailing "name" matters: an id is recognised only with a comma after it, and here it puts
// one after "usbPID". 15228 is 0x3b7c, the vendor id used in the pair test below.
constexpr const char* kDevice = R"({"usbVID":15228,"usbPID":118,"name":"x"})";

TEST_F(CaptureDeviceResourcesTest, ResourcesFolderIsTheBundles)
{
    EXPECT_EQ(GetResourcesFolderPath(), bundle.GetPath());
    // The path is handed over in a 1023-byte buffer; a longer one does not fit.
    setenv("PONTARO_MAIN_BUNDLE_RESOURCES", ("/" + std::string(1100, 'a')).c_str(), 1);
    // The path has 1101 characters. The answer is an empty string, not the first 1023 bytes, which
    // would name some other folder.
    EXPECT_EQ(GetResourcesFolderPath(), "");
}

TEST_F(CaptureDeviceResourcesTest, ReadResourceFileRelativeAndAbsolute)
{
    std::filesystem::create_directories(bundle.Path("Firmware"));
    // The length is given because the data holds a zero byte; built from the literal alone, the
    // string would end after the first byte.
    std::ofstream(bundle.Path("Firmware/image.bin"), std::ios::binary) << std::string("\x01\x00\x02", 3);
    int32_t size = -1;
    // The caller owns the returned array and must free it with delete[], which this pointer type
    // does.
    std::unique_ptr<uint8_t[]> bytes(ReadResourceFile("/Firmware/image.bin", &size, false));
    ASSERT_TRUE(bytes);
    ASSERT_EQ(size, 3);
    EXPECT_EQ(bytes[2], 2);

    bytes.reset(ReadResourceFile(bundle.Path("Firmware/image.bin").c_str(), &size, true));
    EXPECT_TRUE(bytes);
    EXPECT_EQ(size, 3);

    // Three ways to fail: no such file, a folder in place of a file, and a path inside the bundle
    // passed as absolute, which is then looked up from the root of the file system.
    for (const auto& [name, absolute] : {std::pair{"/missing.bin", false}, std::pair{"/Firmware", false},
                                         std::pair{"/Firmware/image.bin", true}}) {
        // Set to a non-zero value so that the zero expected below must come from the failed call.
        size = 7;
        EXPECT_EQ(ReadResourceFile(name, &size, absolute), nullptr) << name;
        EXPECT_EQ(size, 0) << name;
    }
}

// Neither waited on nor read without bound: told, and no bytes.
TEST_F(CaptureDeviceResourcesTest, AResourceThatIsNotARegularFileOfASensibleSizeIsToldAndNotRead)
{
    for (const CTestUnreadableFile& file : CTestUnreadableFiles()) {
        const std::string path = bundle.Path(file.name);
        file.make(path);
        // A new capture for each file, so the comparison below also proves that exactly one
        // message was logged for it.
        NSLogTestingCapture log;
        int32_t size = 7;
        EXPECT_EQ(ReadResourceFile(("/" + std::string(file.name)).c_str(), &size, false), nullptr) << file.name;
        EXPECT_EQ(size, 0) << file.name;
        EXPECT_EQ(log.messages(), std::vector<std::string>{"Could not read the resource " + path + ": " + file.why});
    }
}

// A user's list far too large to be one is told and passed over, not read.
TEST_F(CaptureDeviceResourcesTest, AHugeUserListIsToldAndGivesTheDefaults)
{
    BundleLists();
    const CTestUnreadableFile& huge = CTestUnreadableFiles().back(); // the sparse file over the bound
    const std::string path = UserFolder() + "/Lumicap_SettingsForBitrates.xml";
    huge.make(path);
    NSLogTestingCapture log;
    // The bundled list would give 360 for this bit rate. Getting 1080 shows that an unreadable
    // user list leads to the defaults and not back to the bundle.
    EXPECT_EQ(GetMaxHeightForBitrate(500000, 1080), 1080);
    EXPECT_EQ(log.messages(), (std::vector<std::string>{"Using " + path, "Error reading Lumicap_SettingsForBitrates.xml: " +
                                                                              path + ": " + huge.why}));
}

TEST(CaptureDeviceResources, FirmwareImages)
{
    int32_t version = 0;
    EXPECT_EQ(GetFirmwareImageName(true, &version), "/Firmware/Sorrel3/kx310_Ver170316.bin");
    EXPECT_EQ(version, 170316);
    EXPECT_EQ(GetFirmwareImageName(false, &version), "/Firmware/Sorrel/kx320g_Ver160121.bin");
    EXPECT_EQ(version, 160121);
    EXPECT_STREQ(GetFirmwareImageVersionText(true), "170316");
    // 302 is unequal to 170316 and still counts as not differing, so the function is more than a
    // comparison of two numbers.
    EXPECT_FALSE(FirmwareVersionDiffers(302, 170316));
    EXPECT_FALSE(FirmwareVersionDiffers(170316, 170316));
    EXPECT_TRUE(FirmwareVersionDiffers(160121, 170316));
}

TEST_F(CaptureDeviceResourcesTest, MaxHeightForBitrate)
{
    BundleLists();
    // The result is the smaller of the given height and the limit of the matching entry: 1080 is
    // cut to 360, while 480 under a higher limit stays 480.
    const struct {
        int32_t bitRate, height, expected;
    } cases[] = {
        {500000, 1080, 360},   // first list entry
        {1000000, 1080, 720},  // a bit rate equal to "lessthan" skips that entry
        {2000000, 480, 480},   // the given height is below the limit
        {9000000, 2160, 1080}, // no entry: 1080
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetMaxHeightForBitrate(c.bitRate, c.height), c.expected) << c.bitRate;
}

TEST_F(CaptureDeviceResourcesTest, MissingOrDamagedListsGiveTheDefaults)
{
    NSLogTestingCapture log;
    // 2160 goes in so that the default can be seen to act as a limit; with 1080 it would look like
    // the height handed back.
    EXPECT_EQ(GetMaxHeightForBitrate(100, 2160), 1080);
    EXPECT_EQ(GetDeviceDelayMs(kDevice, 1920, 1080, 0, 6000, 0), 1200);
    Copy("Damaged_List.xml", bundle.Path("Lumicap_SettingsForBitrates.xml"));
    Copy("Damaged_List.xml", bundle.Path("Lumicap_CaptureDevices.xml"));
    EXPECT_EQ(GetMaxHeightForBitrate(100, 2160), 1080);
    EXPECT_EQ(GetDeviceDelayMs(kDevice, 1920, 1080, 0, 6000, 0), 1200);

    const std::vector<std::string> messages = log.messages();
    // One message for each of the four calls, in call order: the first two are for missing lists,
    // the last two for damaged ones. A failure is thus reported again on a later call.
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_NE(messages[0].find("Error reading Lumicap_SettingsForBitrates.xml: "), std::string::npos);
    EXPECT_NE(messages[1].find("Error reading Lumicap_CaptureDevices.xml: "), std::string::npos);
    EXPECT_NE(messages[3].find("Error reading Lumicap_CaptureDevices.xml: "), std::string::npos);
}

TEST_F(CaptureDeviceResourcesTest, DeviceDelay)
{
    BundleLists();
    // A delay is a base plus an extra for the picture format, written here as a sum. The base
    // depends on the compressed flag: 80 + 25 = 105 without it, 300 + 40 = 340 with it. A listed
    // device without an extra entry gets the base alone, and a listed delay may be 0, which is
    // distinct from the 1200 given when nothing matches. Rates are in hundredths, so 6000 is 60
    // per second. An id too large for an integer matches nothing.
    const struct {
        const char* text;
        int32_t width, height, interlaced, rate, compressed, expected;
    } cases[] = {
        // 1080i at 29.97 frames is listed by fields; "_mac_" attributes win.
        {kDevice, 1920, 1080, 1, 2997, 0, 80 + 25},
        {kDevice, 1920, 1080, 1, 2997, 1, 300 + 40},
        {kDevice, 1280, 720, 0, 6000, 0, 80 + 7},
        {kDevice, 1280, 720, 1, 6000, 0, 80},     // no extra entry
        {kDevice, 1920, 1080, 0, 0, 0, 1200},      // no rate
        {kDevice, 0, 1080, 0, 6000, 0, 1200},      // no width
        {kDevice, 1920, 0, 0, 6000, 0, 1200},      // no height
        {R"({"usbVID":15228,"name":"x"})", 1280, 720, 0, 6000, 0, 1200},          // no "usbPID"
        {R"({"usbVID":15228,"usbPID":118})", 1280, 720, 0, 6000, 0, 1200},        // no comma after the id
        {R"({"USBPID":118,"usbvid":15228})", 1280, 720, 0, 6000, 0, 87},          // case-insensitive
        {R"({"usbPID":62773,"usbVID":4452})", 1280, 720, 0, 6000, 1, 0},         // lower-case list text
        {R"({"usbPID":86,"usbVID":4452})", 1280, 720, 0, 6000, 0, 1200},         // only in the second list
        {R"({"usbPID":99999999999999999999999,"usbVID":1})", 1280, 720, 0, 6000, 0, 1200},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetDeviceDelayMs(c.text, c.width, c.height, c.interlaced, c.rate, c.compressed), c.expected)
            << c.text << " " << c.width << "x" << c.height;
}

TEST_F(CaptureDeviceResourcesTest, UserCopyWinsOverTheBundle)
{
    BundleLists();
    // The temporary stream is closed at the end of this statement, so the list is complete on disk
    // before the lookup. A bit rate of 1 is below 5 and takes the limit of 100.
    std::ofstream(UserFolder() + "/Lumicap_SettingsForBitrates.xml")
        << R"(<r><bitratelist><bitrate lessthan="5"><picture height="100"/></bitrate></bitratelist></r>)";
    NSLogTestingCapture log;
    EXPECT_EQ(GetMaxHeightForBitrate(1, 1080), 100);
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_NE(log.messages()[0].find("Using " + UserFolder() + "/Lumicap_SettingsForBitrates.xml"),
              std::string::npos);

    // A folder in the user's place does not count as a copy.
    std::filesystem::create_directories(UserFolder() + "/Lumicap_CaptureDevices.xml");
    // 87 is 80 + 7 from the bundled list; the default of 1200 would mean that no list had been
    // read.
    EXPECT_EQ(GetDeviceDelayMs(kDevice, 1280, 720, 0, 6000, 0), 87);
}

TEST(CaptureDeviceResources, EncoderSettingsRead)
{
    // Filled by position: height, native format, quality multiplier, 60 fps, deinterlacing.
    // Reordering the fields of the struct would silently change these values.
    const DeviceEncoderSettings start{720, false, 1.5, false, false};
    DeviceEncoderSettings settings = start;
    EXPECT_FALSE(ReadEncoderSettings(settings, nullptr));

    // An integer where a floating-point number belongs is ignored.
    std::string text = R"({"MaxHeight":1080,"qualityMultiplier":2,"enable60fps":true})";
    EXPECT_TRUE(ReadEncoderSettings(settings, &text));
    EXPECT_EQ(settings.maxHeight, 1080);
    EXPECT_EQ(settings.qualityMultiplier, 1.5);
    EXPECT_TRUE(settings.enable60fps);
    EXPECT_FALSE(settings.preserveNativeFormat);

    // The settings carry over from the call before. Values of the wrong type, such as 1 for a
    // boolean or a string for the height, leave their fields alone, as does a missing key.
    text = R"({"qualityMultiplier":2.0,"PreserveNativeFormat":true,"deinterlaceOnHost":1,"MaxHeight":"x"})";
    EXPECT_TRUE(ReadEncoderSettings(settings, &text));
    EXPECT_EQ(settings.qualityMultiplier, 2.0);
    EXPECT_TRUE(settings.preserveNativeFormat);
    EXPECT_FALSE(settings.deinterlaceOnHost);
    EXPECT_EQ(settings.maxHeight, 1080);

    // The height keeps its low 32 bits.
    text = R"({"MaxHeight":4294968376})";
    // 4294968376 is 4294967296 + 1080, which leaves 1080.
    EXPECT_TRUE(ReadEncoderSettings(settings, &text));
    EXPECT_EQ(settings.maxHeight, 1080);

    // Text that does not parse still answers true and changes nothing.
    settings = start;
    text = "{\"MaxHeight\":";
    EXPECT_TRUE(ReadEncoderSettings(settings, &text));
    EXPECT_EQ(settings.maxHeight, 720);
}

TEST(CaptureDeviceResources, EncoderSettingsRoundTrip)
{
    const DeviceEncoderSettings written{1080, true, 0.75, false, true};
    const std::string text = WriteEncoderSettings(written);
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_NE(text.find("\"MaxHeight\":1080"), std::string::npos) << text;
    EXPECT_NE(text.find("\"deinterlaceOnHost\":true"), std::string::npos) << text;
    // Every field starts out different from the written one, so each match below must have come
    // through the text.
    DeviceEncoderSettings read{0, false, 0.0, true, false};
    EXPECT_TRUE(ReadEncoderSettings(read, &text));
    EXPECT_EQ(read.maxHeight, 1080);
    EXPECT_TRUE(read.preserveNativeFormat);
    EXPECT_EQ(read.qualityMultiplier, 0.75);
    EXPECT_FALSE(read.enable60fps);
    EXPECT_TRUE(read.deinterlaceOnHost);
}

TEST_F(CaptureDeviceResourcesTest, BFrameDefault)
{
    EXPECT_FALSE(IsBFrameStreamingDisabled());
    NSUserDefaults::standardUserDefaults()->setBool(true, "VLRDisableBFramesForStreaming");
    EXPECT_TRUE(IsBFrameStreamingDisabled());
}

// Both ids must match together: 4452 goes with 86 but not with 92, though 92 is accepted with
// 0x3b7c.
TEST(CaptureDeviceResources, DevicePairsAndProcessFlag)
{
    EXPECT_TRUE(MatchesFirstDevicePair(0x3b7c, 92));
    EXPECT_TRUE(MatchesFirstDevicePair(4452, 86));
    EXPECT_FALSE(MatchesFirstDevicePair(4452, 92));
    EXPECT_FALSE(MatchesFirstDevicePair(0x3b7c, 93));
    EXPECT_TRUE(MatchesSecondDevicePair(0x3b7c, 93));
    EXPECT_FALSE(MatchesSecondDevicePair(4452, 93));
    // Must come before SetProcessFlag, as nothing here clears the flag again.
    EXPECT_FALSE(GetProcessFlag());
    SetProcessFlag();
    EXPECT_TRUE(GetProcessFlag());
}

} // namespace
