/*
 * Renders frames through the Metal GPU object on a software device and reads the presented texture
 * back. A RAM picture is typically filled, uploaded with CopyToGPU and passed to RenderFrame,
 * which takes a drawable from the layer and queues the draw; the tests wait for the GPU to go idle
 * before they look. They check the bars left by the aspect ratio, the colour conversion, the
 * drawable size, redrawing on layout and the codes for frames that cannot be drawn. The fixture
 * starts with a layer of 160 by 90 pixels that tests may resize.
 */
#include "engine/buffers/KTAVBufferGPU.h"
#include "engine/buffers/KTAVBufferRAM.h"
#include "engine/buffers/KTAVCompressedData.h"
#include "engine/buffers/KTAVGPUMetal.h"
#include "engine/buffers/KTAVMediaBufferWriteLock.h"
#include "engine/buffers/KTAVVideoBuffer.h"
#include "engine/buffers/Metal_GPUBuffer.h"
#include "engine/sinks/metallayer/KTAVMetalLayer.h"
#include "platform/corevideo/CVPixelBuffer.h"
#include "platform/metal/MTLTexture.h"
#include "platform/metal/testing/MTLSoftwareGPUTesting.h"
#include "platform/quartzcore/testing/CAMetalLayerTesting.h"
#include "tests/support/KTAVSoftwareGPUEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

struct RGB {
    int r, g, b;
};

class KTAVGPUMetalRenderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mGPU = mEnvironment.GetGPU();
        ASSERT_TRUE(mGPU);
        mLayer = mGPU->GetLayer();
        mLayer->setFrame(CGRectMake(0, 0, 160, 90));
        mLayer->setContentsScale(1);
    }
    // Runs after a failed ASSERT too, so a test that stops with drawables switched off does not
    // leave the layer that way.
    void TearDown() override { CAMetalLayerTesting::SetDrawablesAvailable(*mLayer, true); }

    static KTAVVideoFormat Format(int32_t width, int32_t height, const char (&fourCC)[5], int32_t color = 709)
    {
        KTAVVideoFormat format(KTAVVideoFormat::MakeSize(width, height), KTAVMakeFourCC(fourCC), color, 60.0);
        // Video range: white is luma 235 rather than 255.
        format.mFullRange = false;
        return format;
    }

    // A GPU frame uploaded from a RAM picture of one colour.
    KTAVMediaBufferPtr GPUFrame(const KTAVVideoFormat& format, uint8_t r, uint8_t g, uint8_t b)
    {
        auto ram = KTAVVideoBuffer::GetVideoBuffer_RAM("test", format, 0, false);
        ram->FillWithColor(r, g, b, 255);
        KTAVMediaBufferPtr gpu;
        EXPECT_TRUE(ram->CopyToGPU(-1, 0, KTAVBufferGPUConfig::GPUBufferTypeDefault, &gpu).Succeeded());
        return gpu;
    }

    // The presented picture once the GPU is done.
    std::shared_ptr<MTLTexture> Presented()
    {
        // The draw runs asynchronously, so without this wait the layer could still show an earlier
        // picture or none.
        MTLSoftwareGPUTesting::WaitUntilIdle();
        return CAMetalLayerTesting::GetPresentedTexture(*mLayer);
    }

    static RGB At(const MTLTexture& texture, int64_t x, int64_t y)
    {
        // Rows are found by the texture's stride, and pixels are four bytes with blue first, then
        // green and red.
        const uint8_t* p = texture.GetBytes() + y * texture.GetBytesPerRow() + x * 4;
        return RGB{p[2], p[1], p[0]};
    }

    static bool Near(RGB a, RGB b, int tolerance = 2)
    {
        return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
    }

    KTAVSoftwareGPUEnvironment mEnvironment;
    std::shared_ptr<KTAVGPUMetal> mGPU;
    std::shared_ptr<KTAVMetalLayer> mLayer;
};

TEST_F(KTAVGPUMetalRenderTest, WhiteNV12FillsASixteenByNineDrawable)
{
    auto frame = GPUFrame(Format(1920, 1080, "NV12"), 255, 255, 255);
    ASSERT_EQ(mGPU->RenderFrame(frame).GetCode(), KTAVResult::Ok);
    auto picture = Presented();
    ASSERT_TRUE(picture);
    ASSERT_EQ(picture->width(), 160u);
    ASSERT_EQ(picture->height(), 90u);
    for (int64_t y = 0; y < 90; ++y)
        for (int64_t x = 0; x < 160; ++x)
            ASSERT_TRUE(Near(At(*picture, x, y), {255, 255, 255})) << x << "," << y;
    // Width sits in the low 32 bits and height in the high 32; 90 is widened first because an int
    // cannot be shifted by 32.
    EXPECT_EQ(mGPU->GetDrawableSize(), 160 | (int64_t{90} << 32));
    EXPECT_EQ(mGPU->GetLastFrame(), frame);
    std::shared_ptr<KTAVBufferGPU> storage;
    ASSERT_TRUE(frame->LockRead(&storage).Succeeded());
    EXPECT_TRUE(storage->mGPUBuffer->ready);
    frame->UnlockRead();
}

TEST_F(KTAVGPUMetalRenderTest, AFourByThreeFrameLeavesBlackBarsBesideIt)
{
    KTAVVideoFormat format = Format(640, 480, "NV12");
    // The bars follow from this ratio: 4/3 divided by 16/9 is 0.75, so 120 of 160 columns are
    // drawn and 20 stay free on either side.
    format.mAspectNumerator = 4;
    format.mAspectDenominator = 3;
    ASSERT_TRUE(mGPU->RenderFrame(GPUFrame(format, 255, 255, 255)).Succeeded());
    auto picture = Presented();
    // 0.75 of the width, centred: columns 20 to 139.
    for (int64_t x = 0; x < 160; ++x) {
        const bool inside = x >= 20 && x < 140;
        const RGB expected = inside ? RGB{255, 255, 255} : RGB{0, 0, 0};
        EXPECT_TRUE(Near(At(*picture, x, 45), expected)) << x;
    }
}

TEST_F(KTAVGPUMetalRenderTest, ADrawWaitingForTheGPUKeepsItsOwnScaleWhenALaterDrawRewritesIt)
{
    KTAVVideoFormat narrow = Format(640, 480, "NV12");
    narrow.mAspectNumerator = 4;
    narrow.mAspectDenominator = 3;
    auto first = GPUFrame(narrow, 255, 255, 255);
    auto second = GPUFrame(Format(1280, 720, "NV12"), 255, 255, 255);
    // Both frames are made before the pause, so the draws below are what it holds back.
    MTLSoftwareGPUTesting::PauseQueues();
    ASSERT_TRUE(mGPU->RenderFrame(first).Succeeded());
    // The second draw writes its scale and then finds no drawable.
    CAMetalLayerTesting::SetDrawablesAvailable(*mLayer, false);
    EXPECT_EQ(mGPU->RenderFrame(second).GetCode(), KTAVResult::ErrUnknown);
    CAMetalLayerTesting::SetDrawablesAvailable(*mLayer, true);
    // The first draw runs only now. Had both draws shared one scale, it would use the second
    // frame's full width and column 10 would be white.
    MTLSoftwareGPUTesting::ReleaseQueues();
    auto picture = Presented();
    // The first frame's bars: 0.75 of the width, centred.
    EXPECT_TRUE(Near(At(*picture, 10, 45), {0, 0, 0}));
    EXPECT_TRUE(Near(At(*picture, 80, 45), {255, 255, 255}));
}

TEST_F(KTAVGPUMetalRenderTest, AFormatWithoutAspectIsShownAsSixteenByNine)
{
    // A zero in the ratio would scale the quad to nothing (or to NaN).
    const struct {
        int32_t numerator, denominator;
    } cases[] = {{0, 9}, {16, 0}, {0, 0}};
    for (const auto& c : cases) {
        KTAVVideoFormat format = Format(64, 36, "NV12");
        format.mAspectNumerator = c.numerator;
        format.mAspectDenominator = c.denominator;
        ASSERT_TRUE(mGPU->RenderFrame(GPUFrame(format, 255, 255, 255)).Succeeded());
        auto picture = Presented();
        EXPECT_TRUE(Near(At(*picture, 80, 45), {255, 255, 255})) << c.numerator << ":" << c.denominator;
        // The centre would be white even with bars; the corner shows that the picture fills the
        // drawable.
        EXPECT_TRUE(Near(At(*picture, 2, 2), {255, 255, 255})) << c.numerator << ":" << c.denominator;
    }
}

TEST_F(KTAVGPUMetalRenderTest, ASixteenByNineFrameInASquareLayerLeavesBarsAboveAndBelow)
{
    mLayer->setFrame(CGRectMake(0, 0, 32, 32));
    // 32 points at scale 2 give a drawable of 64 by 64 pixels. 64 * 9 / 16 = 36 rows are drawn,
    // with 14 black ones above and below.
    mLayer->setContentsScale(2);
    ASSERT_TRUE(mGPU->RenderFrame(GPUFrame(Format(1280, 720, "NV12"), 255, 255, 255)).Succeeded());
    auto picture = Presented();
    ASSERT_EQ(picture->height(), 64u);
    // 0.5625 of 64 rows: rows 14 to 49.
    for (int64_t y = 0; y < 64; ++y) {
        const bool inside = y >= 14 && y < 50;
        EXPECT_TRUE(Near(At(*picture, 32, y), inside ? RGB{255, 255, 255} : RGB{0, 0, 0})) << y;
    }
}

TEST_F(KTAVGPUMetalRenderTest, EachFourCCDrawsItsColour)
{
    const struct {
        char fourCC[5];
        RGB expected;
    } cases[] = {{"NV12", {255, 0, 0}}, {"YUY2", {255, 0, 0}}, {"BGRA", {255, 0, 0}}, {"RGBA", {255, 0, 0}}};
    for (const auto& c : cases) {
        KTAVVideoFormat format(KTAVVideoFormat::MakeSize(64, 36), 0, 709, 60.0);
        // First character in the lowest byte, as KTAVMakeFourCC does: NV12 becomes 0x3231564E.
        format.SetFourCC(KTAVFourCC(c.fourCC[0] | c.fourCC[1] << 8 | c.fourCC[2] << 16 | c.fourCC[3] << 24));
        format.mFullRange = format.mFourCC == KTAVMakeFourCC("BGRA") || format.mFourCC == KTAVMakeFourCC("RGBA");
        ASSERT_TRUE(mGPU->RenderFrame(GPUFrame(format, 255, 0, 0)).Succeeded()) << c.fourCC;
        auto picture = Presented();
        EXPECT_TRUE(Near(At(*picture, 80, 45), c.expected, 3)) << c.fourCC;
    }
}

TEST_F(KTAVGPUMetalRenderTest, OnlyBT601PicturesUseTheBT601Matrix)
{
    // The same samples (Y 120, Cb 90, Cr 200) tagged with each colour value.
    auto draw = [&](int32_t color) {
        const KTAVVideoFormat format = Format(64, 36, "NV12", color);
        auto ram = KTAVVideoBuffer::GetVideoBuffer_RAM("test", format, 0, false);
        {
            std::shared_ptr<KTAVBufferRAM> storage;
            // The inner scope releases the write lock before CopyToGPU reads the picture.
            KTAVMediaBufferWriteLock lock(ram, &storage);
            // The samples are set by hand so that the colour tag can act in the drawing alone.
            // NV12 puts 64 * 36 = 2304 luma bytes first, then 18 rows of Cb and Cr in pairs.
            std::memset(storage->GetData(), 120, 64 * 36);
            for (int i = 0; i < 64 * 18; i += 2) {
                storage->GetData()[64 * 36 + i] = 90;
                storage->GetData()[64 * 36 + i + 1] = 200;
            }
        }
        KTAVMediaBufferPtr gpu;
        EXPECT_TRUE(ram->CopyToGPU(-1, 0, KTAVBufferGPUConfig::GPUBufferTypeDefault, &gpu).Succeeded());
        EXPECT_TRUE(mGPU->RenderFrame(gpu).Succeeded());
        return At(*Presented(), 80, 45);
    };
    const RGB bt601 = draw(601);
    const RGB bt709 = draw(709);
    const RGB bt2020 = draw(2020);
    // Tolerance 0: BT.2020 pictures must come out exactly like BT.709 ones.
    EXPECT_TRUE(Near(bt709, bt2020, 0));
    EXPECT_FALSE(Near(bt601, bt709, 3));
    // Red: 1.164 (120 - 16) / 255 + 1.596 (200 / 255 - 0.5) for BT.601.
    EXPECT_NEAR(bt601.r, 237, 2);
    // BT.709 weighs Cr with 1.793 instead: 0.475 + 0.510 = 0.985, which gives 251.
    EXPECT_NEAR(bt709.r, 251, 2);
}

TEST_F(KTAVGPUMetalRenderTest, AFrameHeldAsAPixelBufferIsDrawnThroughTheTextureCache)
{
    const KTAVVideoFormat format = Format(64, 36, "NV12");
    auto frame = KTAVVideoBuffer::GetVideoBuffer_GPU("capture", format, 0, KTAVBufferGPUConfig::GPUBufferTypeDefault,
                                                     nullptr, 0);
    CVPixelBufferRef pixels = nullptr;
    ASSERT_EQ(CVPixelBufferCreate(kCFAllocatorDefault, 64, 36, kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange,
                                  nullptr, &pixels),
              kCVReturnSuccess);
    // Rows may be padded, so the fill uses the plane's own stride. Luma 235 with both chroma
    // samples at 128 is white in video range.
    std::memset(CVPixelBufferGetBaseAddressOfPlane(pixels, 0), 235, CVPixelBufferGetBytesPerRowOfPlane(pixels, 0) * 36);
    std::memset(CVPixelBufferGetBaseAddressOfPlane(pixels, 1), 128, CVPixelBufferGetBytesPerRowOfPlane(pixels, 1) * 18);
    Metal_GPUBuffer* buffer = nullptr;
    {
        std::shared_ptr<KTAVBufferGPU> storage;
        KTAVMediaBufferWriteLock lock(frame, &storage);
        buffer = storage->mGPUBuffer;
        Metal_GPUBuffer::AttachPixelBuffer(buffer, pixels);
    }
    // The test gives up its own reference here, so the draw below relies on the one taken when the
    // pixels were attached.
    CVPixelBufferRelease(pixels);
    ASSERT_TRUE(mGPU->RenderFrame(frame).Succeeded());
    EXPECT_TRUE(Near(At(*Presented(), 80, 45), {255, 255, 255}));
    EXPECT_EQ(buffer->planeCount, 2);
}

TEST_F(KTAVGPUMetalRenderTest, AFormatWithoutShaderShowsTheDebugPattern)
{
    auto frame = KTAVVideoBuffer::GetVideoBuffer_GPU("odd", Format(64, 36, "I420"), 0,
                                                     KTAVBufferGPUConfig::GPUBufferTypeDefault, nullptr, 0);
    // I420 has no shader here, yet the call succeeds and draws the pattern instead of the frame.
    ASSERT_TRUE(mGPU->RenderFrame(frame).Succeeded());
    const RGB pixel = At(*Presented(), 80, 45);
    // The pattern has magenta and green; either may fall on this pixel, so both are accepted, but
    // with no tolerance.
    EXPECT_TRUE(Near(pixel, {255, 0, 255}, 0) || Near(pixel, {0, 255, 0}, 0));
}

TEST_F(KTAVGPUMetalRenderTest, LayoutRedrawsTheLastFrame)
{
    auto frame = GPUFrame(Format(64, 36, "NV12"), 255, 255, 255);
    ASSERT_TRUE(mGPU->RenderFrame(frame).Succeeded());
    MTLSoftwareGPUTesting::WaitUntilIdle();
    // Taken after the wait, so the first present is already counted.
    const uint64_t presents = CAMetalLayerTesting::GetPresentCount(*mLayer);
    mLayer->setFrame(CGRectMake(0, 0, 40, 30));
    mLayer->layoutSublayers();
    auto picture = Presented();
    EXPECT_EQ(CAMetalLayerTesting::GetPresentCount(*mLayer), presents + 1);
    EXPECT_EQ(mGPU->GetLastFrame(), frame);
    EXPECT_TRUE(Near(At(*picture, picture->width() / 2, picture->height() / 2), {255, 255, 255}));
}

TEST_F(KTAVGPUMetalRenderTest, TheDrawableIsTakenBeforeTheLayersSizeIsAppliedToLaterOnes)
{
    auto frame = GPUFrame(Format(64, 36, "NV12"), 255, 255, 255);
    mLayer->setDrawableSize(CGSizeMake(80, 45));
    ASSERT_TRUE(mGPU->RenderFrame(frame).Succeeded());
    // The first draw still gets the 80 by 45 drawable; the layer's size of 160 by 90 is set after
    // it was taken and shows in the next one.
    EXPECT_EQ(Presented()->width(), 80u);
    EXPECT_TRUE(CGSizeEqualToSize(mLayer->drawableSize(), CGSizeMake(160, 90)));
    ASSERT_TRUE(mGPU->RenderFrame(frame).Succeeded());
    EXPECT_EQ(Presented()->width(), 160u);
}

TEST_F(KTAVGPUMetalRenderTest, FramesThatCannotBeDrawn)
{
    // A picture held in RAM is refused rather than uploaded.
    auto ramOnly = KTAVVideoBuffer::GetVideoBuffer_RAM("ram", Format(64, 36, "NV12"), 0, true);
    EXPECT_EQ(mGPU->RenderFrame(ramOnly).GetCode(), KTAVResult::ErrUnknown);
    auto empty = KTAVVideoBuffer::GetVideoBuffer_GPU("empty", Format(0, 36, "NV12"), 0,
                                                     KTAVBufferGPUConfig::GPUBufferTypeDefault, nullptr, 0);
    // A width of 0 is not an error: there is nothing to draw.
    EXPECT_EQ(mGPU->RenderFrame(empty).GetCode(), KTAVResult::OkNoDataChanged);
    // Compressed data is no video buffer and gets the same code as null.
    EXPECT_EQ(mGPU->RenderFrame(KTAVCompressedData::GetDataBuffer("data", 16, nullptr)).GetCode(),
              KTAVResult::ErrNullPointer);
    EXPECT_EQ(mGPU->RenderFrame(nullptr).GetCode(), KTAVResult::ErrNullPointer);

    auto frame = GPUFrame(Format(64, 36, "NV12"), 0, 0, 0);
    CAMetalLayerTesting::SetDrawablesAvailable(*mLayer, false);
    EXPECT_EQ(mGPU->RenderFrame(frame).GetCode(), KTAVResult::ErrUnknown);
    CAMetalLayerTesting::SetDrawablesAvailable(*mLayer, true);
    // Drawables are back on, so the code below comes from the layer's zero width.
    mLayer->setFrame(CGRectMake(0, 0, 0, 90));
    EXPECT_EQ(mGPU->RenderFrame(frame).GetCode(), KTAVResult::OkNoDataChanged);

    KTAVGPUInfo info;
    info.gpuID = 0;
    // Init was never called on this object, and RenderFrame reports that before anything about the
    // frame or the layer.
    KTAVGPUMetal unopened(&info);
    EXPECT_EQ(unopened.RenderFrame(frame).GetCode(), KTAVResult::ErrNotInitialized);
}

} // namespace
