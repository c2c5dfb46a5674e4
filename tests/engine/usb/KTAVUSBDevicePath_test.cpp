// Reading device paths: the well-formed form, the lenient forms the engine
// has always taken, and malformed "usb:" paths, which name no device.

#include "engine/usb/KTAVUSBDevicePath.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct PathCase {
    const char* path;
    bool valid;
    bool scheme;
    uint16_t vendor;
    uint16_t product;
    uint32_t location;
};

class KTAVUSBDevicePathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(KTAVUSBDevicePathTest, Reads)
{
    const PathCase& c = GetParam();
    const KTAVUSBDevicePath path = KTAVUSBDevicePath::Parse(c.path);
    EXPECT_EQ(path.mValid, c.valid) << path.mMalformedReason;
    EXPECT_EQ(path.mHasScheme, c.scheme);
    EXPECT_EQ(path.mVendorID, c.vendor);
    EXPECT_EQ(path.mProductID, c.product);
    EXPECT_EQ(path.mLocationID, c.location);
    EXPECT_EQ(path.mMalformedReason.empty(), c.valid);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, KTAVUSBDevicePathTest,
    ::testing::Values(PathCase{"usb://1/2/3", true, true, 1, 2, 3},
                      // A fourth number is ignored; the third is the location.
                      PathCase{"usb://1/2/3/4", true, true, 1, 2, 3},
                      PathCase{"usb://1/2/3/4/extra", true, true, 1, 2, 3},
                      // Nothing after the last slash: the first device of that kind.
                      PathCase{"usb://1/2/", true, true, 1, 2, 0},
                      PathCase{"usb://15228/118/17825792", true, true, 15228, 118, 17825792},
                      PathCase{"usb://65535/65535/4294967295", true, true, 65535, 65535, 4294967295u},
                      // No scheme: read by position all the same, here nothing at all.
                      PathCase{"abc", true, false, 0, 0, 0}, PathCase{"", true, false, 0, 0, 0},
                      PathCase{"dev/1/2/3/4", true, false, 2, 3, 4},
                      // Malformed "usb:" paths.
                      PathCase{"usb://x/118/1", false, true, 0, 0, 0},
                      PathCase{"usb://65536/118/1", false, true, 0, 0, 0},
                      PathCase{"usb://-1/118/1", false, true, 0, 0, 0},
                      PathCase{"usb://15228/11 8/1", false, true, 0, 0, 0},
                      PathCase{"usb://15228/118/4294967296", false, true, 0, 0, 0},
                      PathCase{"usb://15228/118/1x", false, true, 0, 0, 0},
                      PathCase{"usb://15228", false, true, 0, 0, 0},
                      PathCase{"usb:///118/1", false, true, 0, 0, 0},
                      PathCase{"usb:/x/15228/118/1", false, true, 0, 0, 0},
                      PathCase{"usb:15228/118/1", false, false, 0, 0, 0},
                      PathCase{"usb://99999999999999999999999/1/2", false, true, 0, 0, 0}));

} // namespace
