/*
 * Saves NV12 colour bars as PNG through the engine, reads the file back with libpng and compares
 * the bytes with a reference conversion of the same bars. The scaling strategy comes from a
 * factory installed through a static call, so the test installs the one it needs before the first
 * save and hands the previous one back after the last comparison.
 */
#include "engine/buffers/KTAVVideoBuffer.h"
#include "engine/manager/KTAVManager.h"
#include "engine/processing/KTAVVideoScalerStrategyFactory.h"
#include "tests/support/KTAVScalerReference.h"
#include "tests/support/CTestTemporaryFolder.h"
#include "tests/support/KTAVTestColorBars.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>

namespace {

// Reads a PNG file back with libpng as 8-bit RGB; empty when it cannot.
std::vector<uint8_t> ReadRGB(const std::string& path, uint32_t* width, uint32_t* height)
{
    png_image image;
    std::memset(&image, 0, sizeof(image));
    // libpng's simplified API wants a zeroed struct with the version filled in before the begin
    // call, or it refuses the image.
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return {};
    *width = image.width;
    *height = image.height;
    // Set between begin and finish, the format makes libpng convert to three bytes a pixel.
    // PNG_IMAGE_SIZE depends on it: 640x360 gives 691,200 bytes.
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr))
        return {};
    return rgb;
}

// The snapshot of a bar picture through the engine's colour-space strategy
// holds libswscale's RGB24 conversion of the same bars, at the picture's
// own size and scaled down.
TEST(KTAVVideoBufferPNGPixelsTest, TheSnapshotMatchesLibswscale)
{
    KTAVManager::GetInstance()->CreateMemoryPoolRAM();
    KTAVVideoScalerStrategy::Factory previous =
        KTAVVideoScalerStrategy::InstallFactory(&KTAVVideoScalerStrategyFactory::Create);
    CTestTemporaryFolder folder("png-pixels");
    auto bars = KTAVTestColorBars(KTAVMakeFourCC("NV12"), 1920, 1080);
    ASSERT_TRUE(bars);
    const std::pair<int32_t, int32_t> sizes[] = {{1920, 1080}, {640, 360}};
    for (const auto& [width, height] : sizes) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        // A copy, so that asking for 640x360 leaves the bars' own format at 1920x1080.
        auto size = std::make_shared<KTAVVideoFormat>(*bars->GetVideoFormat());
        size->mWidth = width;
        size->mHeight = height;
        const std::string path = folder.Path("bars" + std::to_string(width) + ".png");
        ASSERT_TRUE(bars->SaveAsPNG(path, size).Succeeded());
        uint32_t fileWidth = 0;
        uint32_t fileHeight = 0;
        const std::vector<uint8_t> rgb = ReadRGB(path, &fileWidth, &fileHeight);
        ASSERT_EQ(fileWidth, static_cast<uint32_t>(width));
        ASSERT_EQ(fileHeight, static_cast<uint32_t>(height));
        const std::vector<uint8_t> expected = KTAVScalerReference(bars, KTAVMakeFourCC("RGB3"), width, height, SWS_BICUBIC);
        // The comparison takes the PNG's samples as a bare pointer, so equal lengths are settled
        // first.
        ASSERT_EQ(rgb.size(), expected.size());
        const KTAVSampleDifference difference = KTAVCompareSamples(rgb.data(), expected, 2);
        EXPECT_EQ(difference.beyond, 0) << "largest difference " << difference.largest;
    }
    KTAVVideoScalerStrategy::InstallFactory(std::move(previous));
}

} // namespace
