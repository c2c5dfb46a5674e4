#include "engine/buffers/KTAVCompressedData.h"
#include "engine/buffers/KTAVVideoBuffer.h"
#include "engine/manager/KTAVManager.h"
#include "tests/support/CTestTemporaryFolder.h"
#include "tests/support/KTAVSoftwareGPUEnvironment.h"
#include "tests/support/KTAVTestScalerStrategy.h"

#include <gtest/gtest.h>
#include <png.h>

#include <sys/stat.h>
#include <dirent.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace {

struct PNGFile {
    bool read = false;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t format = 0;
    std::vector<uint8_t> rgb;
};

// Reads a PNG file back with libpng as 8-bit RGB.
PNGFile ReadPNG(const std::string& path)
{
    PNGFile file;
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return file;
    file.width = image.width;
    file.height = image.height;
    file.format = image.format;
    image.format = PNG_FORMAT_RGB;
    file.rgb.resize(PNG_IMAGE_SIZE(image));
    file.read = png_image_finish_read(&image, nullptr, file.rgb.data(), 0, nullptr) != 0;
    return file;
}

bool Exists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

size_t EntriesIn(const std::string& folder)
{
    size_t count = 0;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir))
            count += std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0;
        closedir(dir);
    }
    return count;
}

class KTAVVideoBufferPNGTest : public ::testing::Test {
protected:
    void SetUp() override { KTAVManager::GetInstance()->CreateMemoryPoolRAM(); }

    static KTAVVideoBufferPtr Picture(int32_t width, int32_t height, uint8_t r, uint8_t g, uint8_t b)
    {
        KTAVVideoFormat format(KTAVVideoFormat::MakeSize(width, height), KTAVMakeFourCC("BGRA"), 709, 60.0);
        auto buffer = KTAVVideoBuffer::GetVideoBuffer_RAM("camera", format, 0, false);
        buffer->FillWithColor(r, g, b, 255);
        return buffer;
    }

    std::shared_ptr<KTAVTestScalerStrategy> mScaler = std::make_shared<KTAVTestScalerStrategy>();
    CTestTemporaryFolder mFolder{"png"};
};

TEST_F(KTAVVideoBufferPNGTest, WritesAnRGBFileAndAddsTheExtensionWhenThereIsNone)
{
    KTAVScopedScalerFactory factory(mScaler);
    auto picture = Picture(32, 18, 200, 100, 50);
    ASSERT_EQ(picture->SaveAsPNG(mFolder.Path("shot"), nullptr).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(mScaler->GetLastQuality(), 2);
    const PNGFile file = ReadPNG(mFolder.Path("shot.png"));
    ASSERT_TRUE(file.read);
    EXPECT_EQ(file.width, 32u);
    EXPECT_EQ(file.height, 18u);
    EXPECT_EQ(file.format, static_cast<uint32_t>(PNG_FORMAT_RGB));
    EXPECT_EQ(file.rgb[0], 200);
    EXPECT_EQ(file.rgb[1], 100);
    EXPECT_EQ(file.rgb[2], 50);
    // Only the file itself is left: the temporary was renamed.
    EXPECT_EQ(EntriesIn(mFolder.GetPath()), 1u);

    // Another extension stays as it is, with PNG data behind it.
    ASSERT_TRUE(picture->SaveAsPNG(mFolder.Path("shot.jpg"), nullptr).Succeeded());
    EXPECT_TRUE(ReadPNG(mFolder.Path("shot.jpg")).read);
    EXPECT_FALSE(Exists(mFolder.Path("shot.jpg.png")));
}

TEST_F(KTAVVideoBufferPNGTest, ASizeFormatScalesThePicture)
{
    KTAVScopedScalerFactory factory(mScaler);
    auto picture = Picture(1920, 1080, 10, 20, 30);
    auto size = std::make_shared<KTAVVideoFormat>(KTAVVideoFormat::MakeSize(640, 360), KTAVMakeFourCC("NV12"), 709, 0.0);
    ASSERT_TRUE(picture->SaveAsPNG(mFolder.Path("small.png"), size).Succeeded());
    const PNGFile file = ReadPNG(mFolder.Path("small.png"));
    EXPECT_EQ(file.width, 640u);
    EXPECT_EQ(file.height, 360u);
}

TEST_F(KTAVVideoBufferPNGTest, NothingIsWrittenWithoutScalerOrWritableFolder)
{
    auto picture = Picture(16, 16, 1, 2, 3);
    EXPECT_EQ(picture->SaveAsPNG(mFolder.Path("none"), nullptr).GetCode(), KTAVResult::ErrNotImplemented);
    EXPECT_EQ(EntriesIn(mFolder.GetPath()), 0u);

    KTAVScopedScalerFactory factory(mScaler);
    EXPECT_EQ(picture->SaveAsPNG(mFolder.Path("missing/folder/shot"), nullptr).GetCode(), KTAVResult::ErrInvalidPath);
    // A folder where the file should go: the rename fails, no temporary stays.
    mkdir(mFolder.Path("taken.png").c_str(), 0755);
    EXPECT_EQ(picture->SaveAsPNG(mFolder.Path("taken"), nullptr).GetCode(), KTAVResult::ErrInvalidPath);
    EXPECT_EQ(EntriesIn(mFolder.GetPath()), 1u);
    // The scaler's failure ends it too.
    KTAVVideoFormat h264(KTAVVideoFormat::MakeSize(16, 16), KTAVMakeFourCC("H264"), 709, 0.0);
    auto coded = KTAVVideoBuffer::GetVideoBuffer_RAM("coded", h264, 64, false);
    EXPECT_EQ(coded->SaveAsPNG(mFolder.Path("coded"), nullptr).GetCode(), KTAVResult::ErrNotImplemented);
    EXPECT_FALSE(Exists(mFolder.Path("coded.png")));
}

TEST_F(KTAVVideoBufferPNGTest, APictureOnTheGPUIsDownloadedFirst)
{
    KTAVSoftwareGPUEnvironment gpu;
    KTAVScopedScalerFactory factory(mScaler);
    KTAVMediaBufferPtr onGPU;
    ASSERT_TRUE(Picture(32, 18, 9, 99, 199)->CopyToGPU(-1, 0, KTAVBufferGPUConfig::GPUBufferTypeDefault, &onGPU).Succeeded());
    ASSERT_TRUE(std::dynamic_pointer_cast<KTAVVideoBuffer>(onGPU)->SaveAsPNG(mFolder.Path("gpu"), nullptr).Succeeded());
    const PNGFile file = ReadPNG(mFolder.Path("gpu.png"));
    ASSERT_TRUE(file.read);
    EXPECT_EQ(file.rgb[1], 99);
}

TEST_F(KTAVVideoBufferPNGTest, TheAsynchronousFormReturnsAtOnceAndKeepsTheBufferUntilItIsDone)
{
    KTAVScopedScalerFactory factory(mScaler);
    mScaler->HoldUntilReleased();
    auto picture = Picture(16, 9, 1, 2, 3);
    std::weak_ptr<KTAVVideoBuffer> watch = picture;
    EXPECT_EQ(picture->SaveAsPNGAsync(mFolder.Path("later"), nullptr).GetCode(), KTAVResult::OkNoDataChanged);
    mScaler->WaitUntilHeld();
    EXPECT_FALSE(Exists(mFolder.Path("later.png")));
    picture.reset();
    EXPECT_FALSE(watch.expired());
    mScaler->Release();
    // The writing thread lets the buffer go last, once the file is there.
    while (!watch.expired())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(ReadPNG(mFolder.Path("later.png")).read);
}

} // namespace
