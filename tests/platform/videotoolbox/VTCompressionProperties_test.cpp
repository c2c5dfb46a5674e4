/*
 * Checks the encoder lookup and the testing hooks that change its answers. A found encoder gives 0
 * and hands over an id and a property dictionary, while a failed lookup gives an error and null
 * outs. The table of supported codecs and the query count are shared by the tests, so the fixture
 * resets them before and after each one.
 */
#include "platform/videotoolbox/VTCompressionProperties.h"
#include "platform/videotoolbox/testing/VideoToolboxTesting.h"

#include <gtest/gtest.h>

namespace {

constexpr CMVideoCodecType kAVC = kCMVideoCodecType_H264;
constexpr CMVideoCodecType kHEVC = kCMVideoCodecType_HEVC;

class VTCompressionPropertiesTest : public ::testing::Test {
protected:
    void SetUp() override { VTTestingReset(); }
    void TearDown() override { VTTestingReset(); }
};

TEST_F(VTCompressionPropertiesTest, ThisMachineHasAnAVCAndAnHEVCEncoder)
{
    CFStringRef id = nullptr;
    CFDictionaryRef properties = nullptr;
    for (CMVideoCodecType codec : {kAVC, kHEVC}) {
        ASSERT_EQ(VTCopySupportedPropertyDictionaryForEncoder(3840, 2160, codec, nullptr, &id, &properties), 0);
        ASSERT_NE(id, nullptr);
        ASSERT_NE(properties, nullptr);
        // The caller holds the sole reference to the id, so it has to release it, as it does the
        // dictionary.
        EXPECT_EQ(CFGetRetainCount(id), 1);
        CFRelease(id);
        CFRelease(properties);
    }

    VTTestingSetEncoderSupported(kHEVC, false);
    // Both outs are non-null going in: id gets an address that is no string, and properties keeps
    // its old value. The null checks below therefore prove that the failing call clears them.
    id = reinterpret_cast<CFStringRef>(&properties);
    EXPECT_EQ(VTCopySupportedPropertyDictionaryForEncoder(3840, 2160, kHEVC, nullptr, &id, &properties),
              kVTCouldNotFindVideoEncoderErr);
    EXPECT_EQ(id, nullptr);
    EXPECT_EQ(properties, nullptr);
    // The two lookups in the loop and the failed one make 3, so failures count too.
    EXPECT_EQ(VTTestingQueryCount(), 3);
}

TEST_F(VTCompressionPropertiesTest, TestsChangeTheTableAndOutsMayBeNull)
{
    VTTestingSetEncoderSupported(kHEVC, true);
    VTTestingSetEncoderSupported(kAVC, false);
    EXPECT_EQ(VTCopySupportedPropertyDictionaryForEncoder(1920, 1080, kHEVC, nullptr, nullptr, nullptr), 0);
    EXPECT_NE(VTCopySupportedPropertyDictionaryForEncoder(1920, 1080, kAVC, nullptr, nullptr, nullptr), 0);
    // Unknown codecs and empty pictures have no encoder.
    EXPECT_NE(VTCopySupportedPropertyDictionaryForEncoder(1920, 1080, 0x6D703476, nullptr, nullptr, nullptr), 0);
    EXPECT_NE(VTCopySupportedPropertyDictionaryForEncoder(0, 1080, kHEVC, nullptr, nullptr, nullptr), 0);
    VTTestingReset();
    EXPECT_EQ(VTTestingQueryCount(), 0);
    // AVC was switched off above, so finding it again shows that the reset restores the table.
    EXPECT_EQ(VTCopySupportedPropertyDictionaryForEncoder(1920, 1080, kAVC, nullptr, nullptr, nullptr), 0);
}

} // namespace
