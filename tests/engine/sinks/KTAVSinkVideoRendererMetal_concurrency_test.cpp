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

constexpr int32_t kWidth = 320;
constexpr int32_t kHeight = 180;

class KTAVSinkVideoRendererMetalRAMTest : public KTAVSinksTest {
protected:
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
        const uint64_t before = Presents();
        if (mRenderer->PushVideoBuffer(picture).GetCode() != KTAVResult::Ok)
            return false;
        const bool drawn = TestWaitUntil([&] { return Presents() > before; });
        MTLSoftwareGPUTesting::WaitUntilIdle();
        return drawn;
    }

    // The first picture places the layer (and is dropped by a layer of no
    // size); from the second on pictures are drawn.
    void PlaceLayer(const std::shared_ptr<KTAVVideoBuffer>& picture)
    {
        ASSERT_EQ(mRenderer->PushVideoBuffer(picture).GetCode(), KTAVResult::Ok);
        ASSERT_TRUE(TestWaitUntil([&] {
            mLoop.RunPending();
            return MetalLayer()->superlayer() == mHost;
        }));
    }

    // Smooth gradients, so both sides' chroma interpolation agree.
    static uint8_t Luma(int x, int y) { return static_cast<uint8_t>(16 + (219 * (x + y)) / (kWidth + kHeight)); }
    static uint8_t Cb(int x, int) { return static_cast<uint8_t>(48 + (160 * x) / kWidth); }
    static uint8_t Cr(int, int y) { return static_cast<uint8_t>(208 - (160 * y) / kHeight); }

    static std::shared_ptr<KTAVVideoBuffer> Gradient(KTAVFourCC fourCC)
    {
        auto picture = KTAVVideoBuffer::GetVideoBuffer_RAM("gradient", VideoFormat(fourCC, kWidth, kHeight), 0, false);
        std::shared_ptr<KTAVBufferRAM> ram;
        KTAVMediaBufferWriteLock lock(picture, &ram);
        uint8_t* bytes = ram->GetData();
        if (fourCC == KTAVMakeFourCC("NV12")) {
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x)
                    bytes[y * kWidth + x] = Luma(x, y);
            uint8_t* chroma = bytes + kWidth * kHeight;
            for (int y = 0; y < kHeight / 2; ++y)
                for (int x = 0; x < kWidth / 2; ++x) {
                    chroma[y * kWidth + 2 * x] = Cb(2 * x, 2 * y);
                    chroma[y * kWidth + 2 * x + 1] = Cr(2 * x, 2 * y);
                }
        } else {
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; x += 2) {
                    uint8_t* p = bytes + y * kWidth * 2 + x * 2;
                    p[0] = Luma(x, y);
                    p[1] = Cb(x, y);
                    p[2] = Luma(x + 1, y);
                    p[3] = Cr(x, y);
                }
        }
        return picture;
    }

    // libswscale's BT.709 limited-range conversion of the picture to BGRA.
    static std::vector<uint8_t> Reference(const std::shared_ptr<KTAVVideoBuffer>& picture, KTAVFourCC fourCC)
    {
        std::shared_ptr<KTAVBufferRAM> ram;
        KTAVMediaBufferReadLock lock(picture, &ram);
        const bool nv12 = fourCC == KTAVMakeFourCC("NV12");
        SwsContext* context = sws_getContext(kWidth, kHeight, nv12 ? AV_PIX_FMT_NV12 : AV_PIX_FMT_YUYV422, kWidth,
                                             kHeight, AV_PIX_FMT_BGRA, SWS_BILINEAR | SWS_ACCURATE_RND, nullptr,
                                             nullptr, nullptr);
        const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
        sws_setColorspaceDetails(context, bt709, 0, bt709, 1, 0, 1 << 16, 1 << 16);
        const uint8_t* planes[2] = {ram->GetData(), ram->GetData() + kWidth * kHeight};
        const int strides[2] = {nv12 ? kWidth : kWidth * 2, kWidth};
        std::vector<uint8_t> out(static_cast<size_t>(kWidth) * kHeight * 4);
        uint8_t* destination[1] = {out.data()};
        const int destinationStride[1] = {kWidth * 4};
        sws_scale(context, planes, strides, 0, kHeight, destination, destinationStride);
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
    } formats[] = {{"NV12", KTAVMakeFourCC("NV12")}, {"YUY2", KTAVMakeFourCC("YUY2")}};
    for (const auto& [name, fourCC] : formats) {
        SCOPED_TRACE(name);
        const auto picture = Gradient(fourCC);
        PlaceLayer(picture);
        ASSERT_TRUE(Draw(picture));
        // Through the PNG writer and back.
        const std::string path = folder.Path(std::string(name) + ".png");
        ASSERT_TRUE(KTAVTestDrawable::FromLayer(*MetalLayer()).WritePNG(path));
        KTAVTestDrawable drawn;
        ASSERT_TRUE(KTAVTestDrawable::ReadPNG(path, &drawn));
        ASSERT_EQ(drawn.width, kWidth);
        ASSERT_EQ(drawn.height, kHeight);
        const std::vector<uint8_t> reference = Reference(picture, fourCC);
        int worst = 0;
        double total = 0;
        for (size_t i = 0; i < reference.size(); ++i) {
            if (i % 4 == 3)
                continue;
            const int difference = std::abs(int(drawn.bgra[i]) - int(reference[i]));
            worst = std::max(worst, difference);
            total += difference;
        }
        EXPECT_LE(worst, 6);
        EXPECT_LT(total / (reference.size() * 3 / 4), 1.5);
    }
    // Pictures that come in RAM never report a drawable size.
    EXPECT_EQ(mRenderer->GetRendererSize().width, 0);
    EXPECT_EQ(mRenderer->GetRendererSize().height, 0);
}

} // namespace
