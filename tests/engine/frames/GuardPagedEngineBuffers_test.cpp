// Engine RAM buffers whose storage ends at a guard page, converted through
// the frame bridge: every engine FourCC at odd sizes, and formats that claim
// more than their storage holds.

#include <gtest/gtest.h>

#include "engine/frames/KTAVFrameBridge.h"
#include "portable-core/imageconversion/converter/QVBasicConverter.h"
#include "tests/engine/frames/EngineFramesTestSupport.h"

namespace {

using namespace enginetest;

class GuardPagedEngineBuffers : public EngineFrameFixture {
protected:
    // A buffer whose storage is exactly what its planes need.
    static KTAVVideoBufferPtr Exact(KTAVFourCC fourCC, int32_t width, int32_t height, int32_t shortBy = 0)
    {
        const CImageTraits traits = MakeImageTraitsForVideoFormat(std::make_shared<KTAVVideoFormat>(Format(fourCC, width, height)));
        const uint32_t size = traits.GetAdjacentAllocationSize(0) - static_cast<uint32_t>(shortBy);
        return RAMBuffer(fourCC, width, height, size);
    }

    ScopedGuardPagedRAM mGuarded;
    std::unique_ptr<KTAVFrameConversion> mConversion;

    void SetUp() override
    {
        EngineFrameFixture::SetUp();
        mConversion = MakeConversion();
    }
    void TearDown() override
    {
        mConversion.reset();
        EngineFrameFixture::TearDown();
    }
};

const char* const kFourCCs[] = {"NV12", "I420", "YV12", "YUY2", "UYVY", "RGB3", "RGBA", "BGRA", "RGB6", "P010"};

KTAVFourCC Code(const char* text)
{
    return KTAVMakeFourCC(*reinterpret_cast<const char(*)[5]>(text));
}

TEST_F(GuardPagedEngineBuffers, EveryFourCCConvertsAtUnevenSizes)
{
    struct Size {
        int32_t width, height;
    };
    // Row lengths off the powers of two. The kernels take 4:2:0 and 4:2:2
    // pictures of even sizes only, and the CPU blits want every plane on 16
    // bytes: width x height a multiple of 64 gives both, and storage that
    // ends right at the guard page.
    const Size sizes[] = {{40, 24}, {72, 8}, {1928, 8}};
    for (const char* code : kFourCCs) {
        for (const Size& size : sizes) {
            SCOPED_TRACE(std::string(code) + " " + std::to_string(size.width) + "x" + std::to_string(size.height));
            const KTAVVideoBufferPtr input = Exact(Code(code), size.width, size.height);
            ASSERT_TRUE(input);
            FillPattern(input, static_cast<uint32_t>(size.width));
            int converted = 0;
            for (const char* target : {code, "BGRA", "NV12"}) {
                const KTAVVideoBufferPtr output = Exact(Code(target), size.width, size.height);
                ASSERT_TRUE(output);
                const KTAVResult result = Convert(*mConversion, input, output, CImageConversionOptions());
                // The same bytes as the CPU converter on the same planes.
                // Pairs the CPU kernels have no path for answer "no path"
                // (0x80004001) before any plane is touched.
                if (result.GetMessage() == "AFResult 80004001")
                    continue;
                ASSERT_EQ(result.GetCode(), KTAVResult::Ok) << target << " " << result.GetMessage();
                ++converted;
                const KTAVVideoBufferPtr direct = Exact(Code(target), size.width, size.height);
                CImageBufferSpec source;
                CImageBufferSpec dest;
                static_cast<CImageTraits&>(source) = MakeImageTraitsForVideoFormat(input->GetVideoFormat());
                static_cast<CImageTraits&>(dest) = MakeImageTraitsForVideoFormat(direct->GetVideoFormat());
                std::shared_ptr<KTAVBufferRAM> in;
                std::shared_ptr<KTAVBufferRAM> out;
                KTAVMediaBufferReadLock readLock(input, &in);
                KTAVMediaBufferWriteLock writeLock(direct, &out);
                ASSERT_TRUE(CImageBufferSpec::AssignAdjacentPlanes(source, in->GetData(), 0));
                ASSERT_TRUE(CImageBufferSpec::AssignAdjacentPlanes(dest, out->GetData(), 0));
                QVBasicConverter converter(nullptr);
                ASSERT_GT(converter.Convert(source, dest, CImageConversionOptions()), 0);
                EXPECT_EQ(Bytes(output, out->GetCapacity()),
                          std::vector<uint8_t>(out->GetData(), out->GetData() + out->GetCapacity()));
            }
            // The copy into its own FourCC at least.
            EXPECT_GE(converted, 1);
        }
    }
}

TEST_F(GuardPagedEngineBuffers, FormatsThatLieAnswerAFailureAndTouchNothingOutside)
{
    for (const char* code : kFourCCs) {
        SCOPED_TRACE(code);
        const KTAVVideoBufferPtr good = Exact(Code(code), 40, 24);
        // One byte short of the planes.
        const KTAVVideoBufferPtr small = Exact(Code(code), 40, 24, 1);
        ASSERT_TRUE(small);
        KTAVResult result = Convert(*mConversion, small, good, CImageConversionOptions());
        EXPECT_EQ(result.GetCode(), -1);
        EXPECT_EQ(result.GetMessage(), "AFResult 80004005");
        result = Convert(*mConversion, good, small, CImageConversionOptions());
        EXPECT_EQ(result.GetCode(), -1);
        EXPECT_EQ(result.GetMessage(), "AFResult 80004005");

        // A stride below a row.
        const KTAVVideoBufferPtr narrow = Exact(Code(code), 40, 24);
        narrow->GetVideoFormat()->mStride -= 1;
        result = Convert(*mConversion, narrow, good, CImageConversionOptions());
        EXPECT_EQ(result.GetCode(), -1);
        EXPECT_EQ(result.GetMessage(), "AFResult 80004005");
    }
    // A FourCC that needs more than the storage: a BGRA picture's bytes
    // relabelled as RGB6.
    const KTAVVideoBufferPtr relabelled = Exact(Code("BGRA"), 40, 24);
    relabelled->GetVideoFormat()->SetFourCC(Code("RGB6"));
    const KTAVResult result = Convert(*mConversion, relabelled, Exact(Code("RGB6"), 40, 24), CImageConversionOptions());
    EXPECT_EQ(result.GetCode(), -1);
    EXPECT_EQ(result.GetMessage(), "AFResult 80004005");
}

}  // namespace
