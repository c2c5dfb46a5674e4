/*
 * Checks how a firmware version number becomes text in several formats, and how part names, image
 * file names and file descriptions are put together.
 */
#include "engine/usb/firmware/KTAVFirmwareFile.h"
#include "engine/usb/firmware/KTAVFirmwareVersion.h"

#include <gtest/gtest.h>

namespace {

TEST(KTAVFirmwareVersion, TextFormats)
{
    struct Case {
        int64_t value;
        int32_t format;
        const char* text;
    };
    // Format 6 fits cutting the decimal text into pairs and printing each in hex: "180432" gives
    // 18, 04, 32 and so 12.04.20. Text under six characters gives zeros, and a minus sign takes up
    // one: "-12345" splits into -1, 23, 45, and "-123456" loses its last digit.
    const Case cases[] = {
        {180432, 2, "18.04.32"},
        {180432, 0, "180432"},
        {180432, 6, "12.04.20"},
        {12345, 6, "00.00.00"},
        {0x030201, 1, "01.02.03"},
        {0x030201, 3, "2.01"},
        {0x123456, 4, "56.34.12"},
        {0x123456, 5, "12.34.56"},
        {-1, 0, "(invalid)"},
        {-1, 6, "(invalid)"},
        {-123456, 6, "ffffffff.17.2d"},
        {-12345, 6, "ffffffff.17.2d"},
        {-1234, 6, "00.00.00"},
        {180432, 9, ""},
        {180432, -1, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KTAVFirmwareVersion(c.value, c.format).ToString(), c.text) << c.value << " format " << c.format;
    EXPECT_EQ(KTAVFirmwareVersion().ToString(), "(invalid)");
    EXPECT_EQ(KTAVFirmwareVersion().mFormat, 0);
}

TEST(KTAVFirmwareVersion, PartNames)
{
    EXPECT_EQ(KTAVFirmwarePartName(0), "Base");
    EXPECT_EQ(KTAVFirmwarePartName(1), "MCU");
    EXPECT_EQ(KTAVFirmwarePartName(2), "FPGA");
    EXPECT_EQ(KTAVFirmwarePartName(3), "Kernel");
    EXPECT_EQ(KTAVFirmwarePartName(4), "(unknown)");
    EXPECT_EQ(KTAVFirmwarePartName(-1), "(unknown)");
}

TEST(KTAVFirmwareFile, NamesDescriptionsAndTheSelfTest)
{
    EXPECT_EQ(KTAVFirmwareFileName("Osprey Pro", 1), "FW_Osprey_Pro_MCU.bin");
    // A slash becomes a dash, while a colon, like a space, becomes an underscore.
    EXPECT_EQ(KTAVFirmwareFileName("A/B:C", 2), "FW_A-B_C_FPGA.bin");
    KTAVFirmwareFile entry;
    entry.mPart = 1;
    entry.mFileName = "x.bin";
    entry.mVersion = KTAVFirmwareVersion(180432, 2);
    entry.mDurationSeconds = 30;
    EXPECT_EQ(KTAVDescribeFirmwareFile(entry), "Version 18.04.32 (MCU), File namex.bin, Duration 30s");
    EXPECT_TRUE(KTAVFirmwareSelfTest());
}

} // namespace
