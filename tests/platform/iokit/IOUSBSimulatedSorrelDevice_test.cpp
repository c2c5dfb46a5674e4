// The simulated Sorrel device's picture: colour bars in the colorimetry of
// the picture's size, and a second mark that nothing hides.

#include "platform/iokit/IOUSBSimulatedSorrelDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

struct Bar {
    const char* name;
    // The bar at full intensity.
    int r, g, b;
    // Its limited-range BT.709 samples.
    int y, cb, cr;
};

// 100 % bars, from left to right.
constexpr Bar kBT709Bars[] = {
    {"white", 255, 255, 255, 235, 128, 128}, {"yellow", 255, 255, 0, 219, 16, 138},
    {"cyan", 0, 255, 255, 188, 154, 16},     {"green", 0, 255, 0, 173, 42, 26},
    {"magenta", 255, 0, 255, 78, 214, 230},  {"red", 255, 0, 0, 63, 102, 240},
    {"blue", 0, 0, 255, 32, 240, 118},       {"black", 0, 0, 0, 16, 128, 128},
};

struct Samples {
    int y, cb, cr;
};

// The Y, Cb and Cr at x of a row of the bars, in a picture whose marker
// (64 pixels wide, at 8 pixels a frame from the left) lies elsewhere.
Samples BarAt(int32_t width, int32_t height, int32_t x)
{
    std::vector<uint8_t> line(2 * static_cast<size_t>(width));
    IOUSBSimulatedSorrelDevice::DrawLine(x < 64 ? 20 : 0, height / 3, width, height, line.data());
    const size_t pair = 4 * static_cast<size_t>(x / 2);
    return {line[pair], line[pair + 1], line[pair + 3]};
}

// Limited-range samples back to 8-bit RGB, by the matrix's red and blue weights.
void ToRGB(const Samples& s, double kr, double kb, double* rgb)
{
    const double kg = 1.0 - kr - kb;
    const double y = (s.y - 16) * 255.0 / 219.0;
    const double u = (s.cb - 128) * 255.0 / 224.0;
    const double v = (s.cr - 128) * 255.0 / 224.0;
    rgb[0] = y + 2.0 * (1.0 - kr) * v;
    rgb[1] = y - 2.0 * (1.0 - kb) * kb / kg * u - 2.0 * (1.0 - kr) * kr / kg * v;
    rgb[2] = y + 2.0 * (1.0 - kb) * u;
}

struct Size {
    int32_t width, height;
    double kr, kb;
};

TEST(IOUSBSimulatedSorrelDevicePictureTest, HighDefinitionBarsAreBT709)
{
    for (int i = 0; i < 8; ++i) {
        const Bar& bar = kBT709Bars[i];
        SCOPED_TRACE(bar.name);
        const Samples s = BarAt(1920, 1080, 240 * i + 120);
        EXPECT_EQ(s.y, bar.y);
        EXPECT_EQ(s.cb, bar.cb);
        EXPECT_EQ(s.cr, bar.cr);
    }
}

TEST(IOUSBSimulatedSorrelDevicePictureTest, EveryBarDecodesToItsColourInTheMatrixOfItsSize)
{
    // High definition is BT.709; 576 lines and fewer, BT.601.
    const Size sizes[] = {{1920, 1080, 0.2126, 0.0722}, {1280, 720, 0.2126, 0.0722},
                          {720, 576, 0.299, 0.114},     {720, 480, 0.299, 0.114}};
    for (const Size& size : sizes) {
        const int32_t barWidth = size.width / 8;
        for (int i = 0; i < 8; ++i) {
            const Bar& bar = kBT709Bars[i];
            SCOPED_TRACE(std::to_string(size.height) + " lines, " + bar.name);
            double rgb[3];
            ToRGB(BarAt(size.width, size.height, barWidth * i + barWidth / 2), size.kr, size.kb, rgb);
            // Within what 8-bit samples can hold.
            EXPECT_NEAR(rgb[0], bar.r, 1.5);
            EXPECT_NEAR(rgb[1], bar.g, 1.5);
            EXPECT_NEAR(rgb[2], bar.b, 1.5);
        }
    }
}

TEST(IOUSBSimulatedSorrelDevicePictureTest, TheMovingMarkerNeverHidesTheSecondMark)
{
    using Device = IOUSBSimulatedSorrelDevice;
    const int32_t left = 1920 - Device::kSecondMarkRightMargin - Device::kSecondMarkSize;
    std::vector<uint8_t> line(2 * 1920);
    // Every place of the marker, which crosses the square's columns.
    for (uint64_t frame = 0; frame < (1920 - Device::kMarkerWidth) / Device::kMarkerStep; ++frame) {
        for (int32_t row : {Device::kSecondMarkTop, Device::kSecondMarkTop + Device::kSecondMarkSize - 1}) {
            Device::DrawLine(frame, row, 1920, 1080, line.data(), true);
            for (int32_t x = left; x < left + Device::kSecondMarkSize; ++x)
                ASSERT_EQ(line[2 * x], 235) << "frame " << frame << ", row " << row << ", x " << x;
        }
    }
    // The marker stays whole on the first row, where it is looked for.
    Device::DrawLine(1800 / Device::kMarkerStep, 0, 1920, 1080, line.data(), true);
    EXPECT_EQ(line[2 * 1800], 200);
}

} // namespace
