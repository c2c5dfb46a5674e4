// RAM pictures through the renderer's converter, drawn on the converter's
// thread, against libswscale's conversion of the same pictures.

#include "engine/buffers/KTAVMediaBufferReadLock.h"
#include "engine/sinks/KTAVSinkVideoRendererMetal.h"
#include "platform/quartzcore/testing/CAMetalLayerTesting.h"
#include "tests/engine/sinks/KTAVSinksTest.h"
#include "tests/support/CTestTemporaryFolder.h"
#include "tests/support/KTAVTestDrawable.h"
#include "tests/support/TestWaitUntil.h"

extern "C" {
#include <libswscale/swscale.h>
}

namespace {

// Size of the 16:9 pictures and also of the expected drawable, so a picture maps to it pixel for
// pixel and can be compared without scaling.
constexpr int32_t kWidth = 320;
constexpr int32_t kHeight = 180;

class KTAVSinkVideoRendererMetalRAMTest : public KTAVSinksTest {
protected:
    // The renderer has to be running before pictures are pushed. The host layer is only handed
    // over here; PlaceLayer waits until the Metal layer is attached to it.
    void SetUp() override
    {
        KTAVSinksTest::SetUp();
        KTAVUnitPtr unit;
        ASSERT_EQ(MakeSink(3, unit).GetCode(), KTAVResult::Ok);
        mRenderer = std::dynamic_pointer_cast<KTAVSinkVideoRendererMetal>(unit);
        ASSERT_TRUE(mRenderer);
        ASSERT_TRUE(mRenderer->SetUnitState(KTAVUnitStateRunning).Succeeded());
        GiveHostLayer();
    }

    uint64_t Presents() const { return CAMetalLayerTesting::GetPresentCount(*MetalLayer()); }

    // Pushed as the processor does; returns once it is on the layer.
    bool Draw(const std::shared_ptr<KTAVVideoBuffer>& picture)
    {
        // Read before the push, because the converter's thread may present before PushVideoBuffer
        // returns. A count taken afterwards could already include that present, and the wait would
        // then run out.
        const uint64_t before = Presents();
        if (mRenderer->PushVideoBuffer(picture).GetCode() != KTAVResult::Ok)
            return false;
        const bool drawn = TestWaitUntil([&] { return Presents() > before; });
        // Waiting for the GPU after the present lets the caller read the drawable's pixels once
        // the work is finished.
        MTLSoftwareGPUTesting::WaitUntilIdle();
        return drawn;
    }

    // The first picture places the layer (and is dropped by a layer of no
    // size); from the second on pictures are drawn.
    void PlaceLayer(const std::shared_ptr<KTAVVideoBuffer>& picture)
    {
        ASSERT_EQ(mRenderer->PushVideoBuffer(picture).GetCode(), KTAVResult::Ok);
        // The layer is attached by work on the main loop, which this thread has to run itself, so
        // each poll runs what is pending before it looks at the superlayer.
        ASSERT_TRUE(TestWaitUntil([&] {
            mLoop.RunPending();
            return MetalLayer()->superlayer() == mHost;
        }));
    }

    // Smooth gradients, so both sides' chroma interpolation agree.
    static uint8_t Luma(int x, int y, int w, int h) { return static_cast<uint8_t>(16 + (219 * (x + y)) / (w + h)); }
    // Cb rises from left to right and Cr falls from top to bottom, both staying between 48 and 208
    // and so inside the limited range. At x = 160 of 320, Cb is 48 + 80 = 128, the neutral value.
    static uint8_t Cb(int x, int w) { return static_cast<uint8_t>(48 + (160 * x) / w); }
    static uint8_t Cr(int y, int h) { return static_cast<uint8_t>(208 - (160 * y) / h); }

    // Rows are written without padding, w bytes for NV12 and 2 * w for YUY2, and Reference reads
    // them with the same strides. Any fourCC other than NV12 is filled as YUY2. Width has to be
    // even, and for NV12 height too, because chroma is shared between neighbouring pixels.
    static std::shared_ptr<KTAVVideoBuffer> Gradient(KTAVFourCC fourCC, int w, int h, int aspectX, int aspectY)
    {
        auto picture =
            KTAVVideoBuffer::GetVideoBuffer_RAM("gradient", VideoFormat(fourCC, w, h, aspectX, aspectY), 0, false);
        std::shared_ptr<KTAVBufferRAM> ram;
        KTAVMediaBufferWriteLock lock(picture, &ram);
        uint8_t* bytes = ram->GetData();
        if (fourCC == KTAVMakeFourCC("NV12")) {
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    bytes[y * w + x] = Luma(x, y, w, h);
            uint8_t* chroma = bytes + w * h;
            for (int y = 0; y < h / 2; ++y)
                for (int x = 0; x < w / 2; ++x) {
                    // Chroma is sampled at the luma position it covers, hence 2 * x and 2 * y. A
                    // chroma row holds w / 2 pairs of two bytes, so it is w bytes long like a luma
                    // row.
                    chroma[y * w + 2 * x] = Cb(2 * x, w);
                    chroma[y * w + 2 * x + 1] = Cr(2 * y, h);
                }
        } else {
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; x += 2) {
                    // Four bytes carry two pixels that share one Cb and one Cr. At width 320, the
                    // pair at x = 2, y = 1 starts at byte 640 + 4 = 644. Chroma has full height
                    // here, so Cr takes y itself.
                    uint8_t* p = bytes + y * w * 2 + x * 2;
                    p[0] = Luma(x, y, w, h);
                    p[1] = Cb(x, w);
                    p[2] = Luma(x + 1, y, w, h);
                    p[3] = Cr(y, h);
                }
        }
        return picture;
    }

    // libswscale's BT.709 limited-range conversion of the picture to BGRA.
    static std::vector<uint8_t> Reference(const std::shared_ptr<KTAVVideoBuffer>& picture, KTAVFourCC fourCC, int w,
                                          int h)
    {
        std::shared_ptr<KTAVBufferRAM> ram;
        KTAVMediaBufferReadLock lock(picture, &ram);
        const bool nv12 = fourCC == KTAVMakeFourCC("NV12");
        // Input and output sizes are equal, so only the chroma is interpolated. AV_PIX_FMT_YUYV422
        // is libswscale's name for the YUY2 byte order.
        SwsContext* context = sws_getContext(w, h, nv12 ? AV_PIX_FMT_NV12 : AV_PIX_FMT_YUYV422, w, h,
                                             AV_PIX_FMT_BGRA, SWS_BILINEAR | SWS_ACCURATE_RND, nullptr, nullptr,
                                             nullptr);
        const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
        // Without this call libswscale would use its default BT.601 coefficients. The source range
        // 0 means limited and the destination range 1 means full; brightness 0 and 1 << 16, which
        // is 1.0 in fixed point, for contrast and saturation leave the picture unchanged.
        sws_setColorspaceDetails(context, bt709, 0, bt709, 1, 0, 1 << 16, 1 << 16);
        const uint8_t* planes[2] = {ram->GetData(), ram->GetData() + w * h};
        const int strides[2] = {nv12 ? w : w * 2, w};
        std::vector<uint8_t> out(static_cast<size_t>(w) * h * 4);
        uint8_t* destination[1] = {out.data()};
        const int destinationStride[1] = {w * 4};
        sws_scale(context, planes, strides, 0, h, destination, destinationStride);
        sws_freeContext(context);
        return out;
    }

    std::shared_ptr<KTAVSinkVideoRendererMetal> mRenderer;
};

TEST_F(KTAVSinkVideoRendererMetalRAMTest, RAMPicturesMatchLibswscaleBT709LimitedRange)
{
    CTestTemporaryFolder folder("metal-renderer");
    const struct {
        const char* name;
        KTAVFourCC fourCC;
        // The picture's size and aspect; where it lands in the drawable.
        int width, height, aspectX, aspectY, left;
    } cases[] = {
        {"NV12 16:9", KTAVMakeFourCC("NV12"), kWidth, kHeight, 16, 9, 0},
        {"YUY2 16:9", KTAVMakeFourCC("YUY2"), kWidth, kHeight, 16, 9, 0},
        // 4:3 fills the height, 240 wide, with bars of 40 on either side.
        {"NV12 4:3", KTAVMakeFourCC("NV12"), 240, kHeight, 4, 3, 40},
        {"YUY2 4:3", KTAVMakeFourCC("YUY2"), 240, kHeight, 4, 3, 40},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const auto picture = Gradient(test.fourCC, test.width, test.height, test.aspectX, test.aspectY);
        PlaceLayer(picture);
        ASSERT_TRUE(Draw(picture));
        // Through the PNG writer and back.
        const std::string path = folder.Path(std::string("drawable-") + std::to_string(test.left) + ".png");
        // Cases with the same left bar share a file name, so each one reads its file back before
        // the next overwrites it.
        ASSERT_TRUE(KTAVTestDrawable::FromLayer(*MetalLayer()).WritePNG(path));
        KTAVTestDrawable drawn;
        ASSERT_TRUE(KTAVTestDrawable::ReadPNG(path, &drawn));
        ASSERT_EQ(drawn.width, kWidth);
        ASSERT_EQ(drawn.height, kHeight);
        const std::vector<uint8_t> reference = Reference(picture, test.fourCC, test.width, test.height);
        int worst = 0;
        double total = 0;
        for (int y = 0; y < test.height; ++y)
            for (int x = 0; x < test.width; ++x)
                for (int c = 0; c < 3; ++c) {
                    // Column x of the picture lies at left + x in the drawable, so column 0 of a
                    // 4:3 picture is compared with column 40. Only the three colour channels are
                    // compared, not alpha.
                    const int difference =
                        std::abs(int(drawn.Pixel(test.left + x, y)[c]) - int(reference[(y * test.width + x) * 4 + c]));
                    worst = std::max(worst, difference);
                    total += difference;
                }
        // The two limits catch different errors: the first a single pixel that is far off, the
        // second a small shift over the whole picture. An even shift of 2 would pass the first and
        // fail the second.
        EXPECT_LE(worst, 6);
        EXPECT_LT(total / (test.width * test.height * 3), 1.5);
        // The bars are opaque black.
        for (int x = 0; x < test.left; ++x) {
            // Checks a column and its mirror image on the middle row: with bars of 40, columns 0
            // to 39 and 319 down to 280. The 16:9 cases have no bars and skip the loop.
            for (const int column : {x, kWidth - 1 - x}) {
                const uint8_t* bar = drawn.Pixel(column, kHeight / 2);
                ASSERT_EQ(bar[0] + bar[1] + bar[2], 0) << column;
                ASSERT_EQ(bar[3], 255);
            }
        }
    }
    // Pictures that come in RAM never report a drawable size.
    EXPECT_EQ(mRenderer->GetRendererSize().width, 0);
    EXPECT_EQ(mRenderer->GetRendererSize().height, 0);
}

} // namespace
