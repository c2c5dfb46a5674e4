/*
 * Checks the translation between CoreVideo buffers and the library's own descriptions, in both
 * directions. Buffers are given chosen extended pixels, display sizes, clean rectangles and
 * attachments, and the traits, colour words or frame specs derived from them are compared with
 * expected values. The last test goes the other way and writes traits into an attachment
 * dictionary. Missing or unusable input has to end in defaults or clamped values.
 */
#include "portable-core/frames/corevideo/CoreVideoDescriptions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/corefoundation/CFNumber.h"
#include "platform/corefoundation/CFString.h"
#include "portable-core/frames/corevideo/CoreVideoAttachments.h"
#include "tests/portable-core/frames/corevideo/CoreVideoTestSupport.h"

namespace {

using namespace corevideotest;

const CDeinterlaceMode kModes;
const CColorSpec kDefaultSpec(CColorSpec::kColorSpecDefault);

// A buffer released at the end of the scope.
struct Buffer {
    CVPixelBufferRef ref = nullptr;
    Buffer(size_t width, size_t height, OSType format)
    {
        // A non-fatal check, because the fatal GoogleTest assertions return from the function and
        // cannot be used in a constructor.
        EXPECT_EQ(CVPixelBufferCreate(nullptr, width, height, format, nullptr, &ref), 0);
    }
    ~Buffer() { CVPixelBufferRelease(ref); }
};

// Covers sizes whose allocation differs from what the buffer reports. At 886x1918 the result is
// 1920 rows whether the buffer reports no extra pixels or 50 and 7. Other sizes add the reported
// rows, as in 50 + 6 = 56.
TEST(UCVGetTraitsForPixelBuffer, MisreportedSizesDescribeTheirAllocation)
{
    struct Case {
        size_t width;
        size_t height;
        size_t reportedRight;
        size_t reportedBottom;
        // Not compared with the traits: the plane widths are checked against the row length of the
        // buffer, which may include padding.
        int32_t allocWidth;
        int32_t allocHeight;
    };
    const Case cases[] = {
        {886, 1918, 0, 0, 896, 1920}, {886, 1918, 50, 7, 896, 1920}, {886, 1920, 3, 0, 896, 1920},
        {886, 1920, 0, 0, 886, 1920},  // reports none: taken as it is
        {100, 50, 4, 6, 104, 56},
    };
    for (const Case& c : cases) {
        Buffer buffer(c.width, c.height, kCVPixelFormatType_32BGRA);
        CVPixelBufferTesting::SetExtendedPixels(buffer.ref, 0, c.reportedRight, 0, c.reportedBottom);
        const CImageTraits traits = UCVGetTraitsForPixelBuffer(buffer.ref, kModes, kDefaultSpec);
        EXPECT_EQ(traits.mPlaneAllocHeight[0], c.allocHeight) << c.width << "x" << c.height;
        // The allocated height is filled in for the last of the four plane entries too, although
        // BGRA uses one plane.
        EXPECT_EQ(traits.mPlaneAllocHeight[3], c.allocHeight);
        // Plane widths follow the buffer's rows.
        EXPECT_EQ(traits.mPlaneAllocWidth[0],
                  static_cast<int32_t>(CVPixelBufferGetBytesPerRow(buffer.ref) / 4));
        EXPECT_EQ(traits.mPlaneAllocWidth[3], traits.mPlaneAllocWidth[0]);
        (void)c.allocWidth;
    }
}

// A null buffer is allowed and gives traits with no size, any format and square pixels.
TEST(UCVGetTraitsForPixelBuffer, NoBufferGivesDefaultTraits)
{
    const CImageTraits traits = UCVGetTraitsForPixelBuffer(nullptr, kModes, kDefaultSpec);
    EXPECT_EQ(traits.mFormat.mPixelFormat, kAnyFormat);
    EXPECT_EQ(traits.mWidth, 0);
    EXPECT_EQ(traits.mPixelAspectRatio, 1.0);
    EXPECT_EQ(traits.mFlags, kImageFlagDecoderOverscan);
    // The value 4 sits in both the low and the high 16 bits. Traits made from a real buffer have 0
    // here, as CleanApertureFlipAndAspect checks.
    EXPECT_EQ(traits.mAlignmentBits, 4u | (4u << 16));
    EXPECT_EQ(traits.mGeometry.mColorSpec.GetWord(), CColorSpec::kColorSpecDefault);
}

struct GeometryCase {
    const char* what;
    double displayWidth;
    double displayHeight;
    CGRect clean;
    bool flipped;
    // Out.
    CImageRect overscan;
    // Zero means that the exact ratio is not compared for the case; it must still be finite and
    // positive.
    double aspect;
    // The opposite of the buffer's flipped flag in each case.
    bool verticallyFlipped;
};

// Overscan is what the clean rectangle leaves free on each side. In a 720x480 picture, a clean
// rectangle at (10, 4) of 700x470 leaves 10 on the left, 720 - 710 = 10 on the right, and 4 and
// 480 - 474 = 6 vertically. The 4 belongs to the bottom when the buffer is not flipped and to the
// top when it is. Negative margins become 0: a rectangle from -20 to 880 gives 0 on both sides.
TEST(UCVGetTraitsForImageBuffer, CleanApertureFlipAndAspect)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The expected ratio is display height * clean width / (display width * clean height). The
    // anamorphic case gives 720 / 853, about 0.844. A zero or NaN size would make the quotient
    // meaningless, so those cases expect 1.0.
    const GeometryCase cases[] = {
        {"whole picture", 720, 480, CGRectMake(0, 0, 720, 480), false, {0, 0, 0, 0}, 1.0, true},
        {"display equals clean", 704, 480, CGRectMake(8, 0, 704, 480), false, {8, 0, 8, 0}, 1.0, true},
        {"anamorphic", 853, 480, CGRectMake(0, 0, 720, 480), false, {0, 0, 0, 0}, 480.0 * 720 / (853.0 * 480), true},
        {"inset, not flipped", 720, 480, CGRectMake(10, 4, 700, 470), false, {10, 6, 10, 4}, 480.0 * 700 / (720.0 * 470), true},
        {"inset, flipped", 720, 480, CGRectMake(10, 4, 700, 470), true, {10, 4, 10, 6}, 0, false},
        {"zero display", 0, 0, CGRectMake(0, 0, 720, 480), false, {0, 0, 0, 0}, 1.0, true},
        {"zero clean", 720, 480, CGRectMake(0, 0, 0, 0), false, {0, 480, 720, 0}, 1.0, true},
        {"clean beyond the picture", 720, 480, CGRectMake(-20, 400, 900, 200), false, {0, 0, 0, 400}, 0, true},
        {"NaN clean", 720, 480, CGRectMake(nan, nan, nan, nan), false, {0, 480, 720, 0}, 1.0, true},
    };
    for (const GeometryCase& c : cases) {
        SCOPED_TRACE(c.what);
        Buffer buffer(720, 480, kCVPixelFormatType_422YpCbCr8);
        CVPixelBufferTesting::SetDisplaySize(buffer.ref, c.displayWidth, c.displayHeight);
        CVPixelBufferTesting::SetCleanRect(buffer.ref, c.clean.origin.x, c.clean.origin.y, c.clean.size.width,
                                           c.clean.size.height);
        CVPixelBufferTesting::SetFlipped(buffer.ref, c.flipped);
        // The allocated size of 736x482 is passed in separately and differs from the picture's
        // 720x480, so the checks can tell which of the two each field received.
        const CImageTraits traits = UCVGetTraitsForImageBuffer(buffer.ref, kCVPixelFormatType_422YpCbCr8, 736, 482,
                                                               kModes, kDefaultSpec);
        EXPECT_EQ(traits.mFormat.mPixelFormat, k422UYVY);
        EXPECT_EQ(traits.mWidth, 720);
        EXPECT_EQ(traits.mHeight, 480);
        EXPECT_EQ(traits.mGeometry.mOverscan, c.overscan);
        EXPECT_GE(traits.mGeometry.mOverscan.mLeft, 0);
        EXPECT_GE(traits.mGeometry.mOverscan.mTop, 0);
        EXPECT_GE(traits.mGeometry.mOverscan.mRight, 0);
        EXPECT_GE(traits.mGeometry.mOverscan.mBottom, 0);
        if (c.aspect > 0) {
            EXPECT_NEAR(traits.mPixelAspectRatio, c.aspect, 1e-12);
        }
        EXPECT_TRUE(std::isfinite(traits.mPixelAspectRatio) && traits.mPixelAspectRatio > 0);
        EXPECT_EQ(traits.mGeometry.mVerticallyFlipped != 0, c.verticallyFlipped);
        EXPECT_EQ(traits.mFlags, kImageFlagDecoderOverscan);
        EXPECT_EQ(traits.mAlignmentBits, 0u);
        // Entries beyond the single plane of this format receive the allocated size as well.
        EXPECT_EQ(traits.mPlaneAllocWidth[2], 736);
        EXPECT_EQ(traits.mPlaneAllocHeight[1], 482);
    }
}

// Builds the colour word from attachment strings. From the top byte down it holds matrix, transfer
// and primaries, and bit 0x80 of the lowest byte marks full range.
TEST(UCVGetColorSpecForAttachments, CodesAndDefaults)
{
    struct Case {
        CFStringRef matrix;
        CFStringRef primaries;
        CFStringRef transfer;
        bool fullRange;
        // Supplies the parts that the attachments leave unknown, provided its range bit agrees
        // with the requested range. With 0x02020205 and full range the two disagree, and the
        // unknown parts stay 2.
        uint32_t defaultWord;
        uint32_t word;
    };
    const uint32_t fullDefault = 0x06040185;  // full range: matrix 6, transfer 4, primaries 1
    // In the last case the matrix string is not recognised and the primaries are missing, so 6 and
    // 1 come from the default, while the gamma transfer gives 9: 0x06090185.
    const Case cases[] = {
        {nullptr, nullptr, nullptr, false, 0x02020205, 0x02020205},
        {nullptr, nullptr, nullptr, true, 0x02020205, 0x02020285},  // ranges differ: computed as it is
        {nullptr, nullptr, nullptr, true, fullDefault, 0x06040185},  // unknown parts from the default
        {kCVImageBufferYCbCrMatrix_ITU_R_709_2, kCVImageBufferColorPrimaries_ITU_R_709_2,
         kCVImageBufferTransferFunction_ITU_R_709_2, false, 0x02020205, 0x01010105},
        {kCVImageBufferYCbCrMatrix_ITU_R_601_4, kCVImageBufferColorPrimaries_EBU_3213,
         kCVImageBufferTransferFunction_UseGamma, false, 0x02020205, 0x05090505},
        {kCVImageBufferYCbCrMatrix_SMPTE_240M_1995, kCVImageBufferColorPrimaries_SMPTE_C,
         kCVImageBufferTransferFunction_SMPTE_240M_1995, true, fullDefault, 0x07070485},
        {CFSTR("something else"), nullptr, kCVImageBufferTransferFunction_UseGamma, true, fullDefault, 0x06090185},
    };
    for (const Case& c : cases) {
        const CColorSpec spec =
            UCVGetColorSpecForAttachments(c.matrix, c.primaries, c.transfer, c.fullRange, CColorSpec(c.defaultWord));
        EXPECT_EQ(spec.GetWord(), c.word) << std::hex << c.word;
    }
}

// Only the matrix is attached. It replaces the top byte, 06 by 01, and the other parts come from
// the default. The full range follows from the buffer's pixel format, since no attachment states
// it.
TEST(UCVGetTraitsForImageBuffer, ColourFromTheBuffersAttachments)
{
    Buffer buffer(64, 64, kCVPixelFormatType_420YpCbCr8BiPlanarFullRange);
    CVBufferSetAttachment(buffer.ref, kCVImageBufferYCbCrMatrixKey, CFSTR("ITU_R_709_2"),
                          kCVAttachmentMode_ShouldPropagate);
    const CImageTraits traits = UCVGetTraitsForPixelBuffer(buffer.ref, kModes, CColorSpec(0x06040185));
    EXPECT_EQ(traits.mGeometry.mColorSpec.GetWord(), 0x01040185u);
    EXPECT_EQ(traits.mFormat.mPixelFormat, k420SemiPlanarUV);
}

// Describes a separate buffer with the settings of an existing frame: map mode, adapter and colour
// are expected to be the frame's.
TEST(UCVGetSpecForFrameBuffer, TakesTheFramesSettings)
{
    const CCoreVideoFrameDevicePtr device = MakeDevice(nullptr, 0x77);
    CImageTraits frameTraits = MakeTraits(kBGRA, 32, 32);
    frameTraits.mGeometry.mColorSpec = CColorSpec(0x01010105);
    const CAbstractFrameSpec frameSpec(kFrameTypeCoreVideo, CCountedPtr<CAbstractAdapterID>(device->GetCoreVideoAdapter()),
                                       frameTraits, kFrameMapModeWrite, kFrameSubtypeDefault);
    const CAbstractFramePtr frame = device->MakeFrame(frameSpec);
    ASSERT_TRUE(frame);
    Buffer buffer(32, 32, kCVPixelFormatType_32BGRA);
    CAbstractFrameSpec spec;
    // The map mode and subtype are passed as "any" and the colour spec as the default, so the
    // results below show which values the frame and the buffer supplied.
    UCVGetSpecForFrameBuffer(spec, buffer.ref, kFrameSubtypeAny, frame, kFrameMapModeAny, kDefaultSpec);
    EXPECT_EQ(spec.GetMapMode(), kFrameMapModeWrite);
    EXPECT_EQ(spec.GetAdapterID().get(), static_cast<CAbstractAdapterID*>(device->GetCoreVideoAdapter().get()));
    EXPECT_EQ(spec.GetSubtype(), kFrameSubtypeDefault);
    EXPECT_EQ(spec.GetTraits().mGeometry.mColorSpec.GetWord(), 0x01010105u);
}

// Takes the colour word apart again: 0x07090685 is matrix 7, transfer 9, primaries 6 and full
// range. Primaries 6 is written as SMPTE_C, which CodesAndDefaults reads as 4, so the two
// directions are not exact inverses.
TEST(UCVSetImageAttachments, WritesColourSitingAndAspect)
{
    CFMutableDictionaryRef attachments =
        CFDictionaryCreateMutable(nullptr, 8, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    CImageTraits traits = MakeTraits(kBGRA, 8, 8);
    traits.mGeometry.mColorSpec = CColorSpec(0x07090685);
    traits.mPixelAspectRatio = 1.5;
    UCVSetImageAttachments(attachments, traits);
    EXPECT_EQ(CFDictionaryGetValue(attachments, kCVImageBufferYCbCrMatrixKey), kCVImageBufferYCbCrMatrix_SMPTE_240M_1995);
    EXPECT_EQ(CFDictionaryGetValue(attachments, kCVImageBufferColorPrimariesKey), kCVImageBufferColorPrimaries_SMPTE_C);
    EXPECT_EQ(CFDictionaryGetValue(attachments, kCVImageBufferTransferFunctionKey),
              kCVImageBufferTransferFunction_UseGamma);
    EXPECT_EQ(CFDictionaryGetValue(attachments, CFSTR("FullRangeVideo")), kCFBooleanTrue);
    EXPECT_EQ(CFDictionaryGetValue(attachments, kCVImageBufferChromaLocationTopFieldKey),
              kCVImageBufferChromaLocation_Left);
    // Borrowed from the attachments, so it is valid only until they are released at the end and is
    // not released itself.
    const auto* aspect =
        static_cast<CFDictionaryRef>(CFDictionaryGetValue(attachments, kCVImageBufferPixelAspectRatioKey));
    ASSERT_NE(aspect, nullptr);
    double vertical = 0;
    CFNumberGetValue(static_cast<CFNumberRef>(CFDictionaryGetValue(aspect, kCVImageBufferPixelAspectRatioVerticalSpacingKey)),
                     kCFNumberDoubleType, &vertical);
    // The pixel aspect ratio is found in the vertical spacing of the pair, unchanged.
    EXPECT_EQ(vertical, 1.5);
    CFRelease(attachments);
}

}  // namespace
