#include "engine/buffers/KTAVFourCC.h"

#include <gtest/gtest.h>

#include "portable-core/imageconversion/PixelFormatFourCC.h"

// Engine buffers carry memory-order codes; the image converter's table is
// written first character first. Read with accept-reversed, every code the
// engine uses names the same pixel format as its first-character-first twin.
TEST(KTAVFourCC, EngineCodesReadAsTheirTwins)
{
    EXPECT_EQ(KTAVMakeFourCC("NV12"), 0x3231564Eu);

    struct Case {
        KTAVFourCC engineCode;
        uint32_t twin;
        int32_t format;
    };
    const Case cases[] = {
        {KTAVMakeFourCC("NV12"), MakeImageFourCC("NV12"), k420SemiPlanarUV},
        {KTAVMakeFourCC("I420"), MakeImageFourCC("I420"), k420Planar},
        {KTAVMakeFourCC("IYUV"), MakeImageFourCC("IYUV"), k420Planar},
        {KTAVMakeFourCC("YV12"), MakeImageFourCC("YV12"), k420Planar},
        {KTAVMakeFourCC("P010"), MakeImageFourCC("P010"), k420SemiPlanarUV16},
        {KTAVMakeFourCC("YUY2"), MakeImageFourCC("YUY2"), k422YUYV},
        {KTAVMakeFourCC("UYVY"), MakeImageFourCC("UYVY"), k422UYVY},
        {KTAVMakeFourCC("RGB3"), MakeImageFourCC("RGB3"), kRGB24},
        {KTAVMakeFourCC("RGB6"), MakeImageFourCC("RGB6"), kRGBA64},
        {KTAVMakeFourCC("RGBA"), MakeImageFourCC("RGBA"), kRGBA},
        {KTAVMakeFourCC("BGRA"), MakeImageFourCC("BGRA"), kBGRA},
        // Codes that name no pixel format read as none both ways.
        {KTAVMakeFourCC("BGR3"), MakeImageFourCC("BGR3"), kAnyFormat},
        {KTAVMakeFourCC("H264"), MakeImageFourCC("H264"), kAnyFormat},
        {KTAVMakeFourCC("HEVC"), MakeImageFourCC("HEVC"), kAnyFormat},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.twin);
        EXPECT_EQ(c.engineCode, __builtin_bswap32(c.twin));
        const CImageFormat fromEngine = GetPixelFormatForFourCC(c.engineCode, true);
        const CImageFormat fromTwin = GetPixelFormatForFourCC(c.twin, false);
        EXPECT_EQ(fromEngine, fromTwin);
        EXPECT_EQ(fromTwin.mPixelFormat, c.format);
    }
}
