/*
 * These tests follow a CoreVideo frame from its spec to the pixel buffer.
 * UCVGetPixelBufferAttributes turns a spec into a pixel format, a size and a dictionary of
 * attributes, and the device tests then check real buffers for the same size, spare rows and
 * surface. Other tests fix which specs are refused, which logger hears about a failure, and which
 * specs a device calls compatible. Compatibility is the looser check: a spec can pass it and still
 * fail to make a frame.
 */
#include "portable-core/frames/corevideo/CCoreVideoFrameDevice.h"

#include <gtest/gtest.h>

#include "platform/corefoundation/CFNumber.h"
#include "portable-core/frames/corevideo/CCoreVideoPixelBufferFrame.h"
#include "portable-core/frames/corevideo/CoreVideoPixelBuffers.h"
#include "portable-core/frames/memory/CMemoryBufferAdapterID.h"
#include "tests/portable-core/frames/corevideo/CoreVideoTestSupport.h"
#include "tests/support/imageconversion/CCapturingRelayLogger.h"

namespace {

using namespace corevideotest;

// -1 for a missing key.
int64_t NumberAt(CFDictionaryRef dictionary, CFStringRef key)
{
    // The dictionary keeps ownership of the value, so it is not released here.
    const void* value = CFDictionaryGetValue(dictionary, key);
    int64_t number = -1;
    if (value)
        CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberSInt64Type, &number);
    return number;
}

// One spec and the attributes expected from it. Rows are filled by position, so a field added or
// moved here shifts the meaning of every row below.
struct AttributeCase {
    const char* what;
    // In.
    int32_t width;
    int32_t height;
    // A power of two: 4 means multiples of 16, so 1080 becomes 1088 and 563 becomes 576; 0 leaves
    // the size exact.
    uint32_t alignmentBits;
    uint32_t flags;
    // Counts only when kImageFlagDecoderOverscan is set. With it, 1920 - 16 - 16 gives a width of
    // 1888. The height of that row cannot show whether the 8 is taken off, since 1080 rounds back
    // up to 1088.
    CImageRect overscan;
    // Half width turns 1920 into 960. Half height gives 544, the same whether 1080 is halved
    // before rounding or after.
    uint8_t geometry;
    // A forced allocation sets the spare pixels, not the buffer size: 2048 - 1920 leaves 128
    // columns and 1200 - 1088 leaves 112 rows.
    int32_t forcedWidth;
    int32_t forcedHeight;
    // Works like the forced size when that is 0: 1984 - 1920 leaves 64 columns and 1100 - 1088
    // leaves 12 rows. An allocation smaller than the picture yields neither key.
    int32_t planeWidth;
    int32_t planeHeight;
    CAbstractFrameSubtype subtype;
    // Out (-1: no extended-pixels key).
    int32_t outWidth;
    int32_t outHeight;
    int64_t extendedRight;
    // With no allocation given, the picture still gets 2 spare rows, except when its height is 0.
    int64_t extendedBottom;
    bool surfaceKey;
};

TEST(UCVGetPixelBufferAttributes, SizesExtendedPixelsAndSurface)
{
    const CImageRect none{};
    // In the Align-to-64 row the width is first aligned to 1008, and 16 spare columns then bring
    // it to 1024. The flag changes only the spare columns; the reported width stays 1008, as in
    // the row before it.
    const AttributeCase cases[] = {
        {"1080p, rows aligned to 16", 1920, 1080, 4, 0, none, 0, 0, 0, 0, 0, kFrameSubtypeDefault, 1920, 1088, -1, 2, false},
        {"1080p, exact", 1920, 1080, 0, 0, none, 0, 0, 0, 0, 0, kFrameSubtypeDefault, 1920, 1080, -1, 2, false},
        {"width 1000 to 1008", 1000, 563, 4, 0, none, 0, 0, 0, 0, 0, kFrameSubtypeDefault, 1008, 576, -1, 2, false},
        {"Align-to-64 rounds to 32", 1000, 563, 4, kImageFlagAlignTo64, none, 0, 0, 0, 0, 0, kFrameSubtypeDefault,
         1008, 576, 16, 2, false},
        {"IOSurface", 1920, 1080, 4, 0, none, 0, 0, 0, 0, 0, kFrameSubtypeCVIOSurface, 1920, 1088, -1, 2, true},
        {"exact alignment", 1, 1, 0, 0, none, 0, 0, 0, 0, 0, kFrameSubtypeDefault, 1, 1, -1, 2, false},
        {"decoder overscan trims both sides", 1920, 1088, 4, kImageFlagDecoderOverscan, {16, 0, 16, 8}, 0, 0, 0, 0, 0,
         kFrameSubtypeDefault, 1888, 1088, -1, 2, false},
        {"overscan without the flag", 1920, 1088, 4, 0, {16, 0, 16, 8}, 0, 0, 0, 0, 0, kFrameSubtypeDefault, 1920,
         1088, -1, 2, false},
        {"half width", 1920, 1080, 4, 0, none, kHalfWidth, 0, 0, 0, 0, kFrameSubtypeDefault, 960, 1088, -1, 2, false},
        {"half height", 1920, 1080, 4, 0, none, kHalfHeight, 0, 0, 0, 0, kFrameSubtypeDefault, 1920, 544, -1, 2,
         false},
        {"forced allocation", 1920, 1080, 4, 0, none, 0, 2048, 1200, 0, 0, kFrameSubtypeDefault, 1920, 1088, 128, 112,
         false},
        {"plane allocation", 1920, 1080, 4, 0, none, 0, 0, 0, 1984, 1100, kFrameSubtypeDefault, 1920, 1088, 64, 12,
         false},
        {"allocation smaller than picture", 1920, 1080, 4, 0, none, 0, 0, 0, 1000, 1000, kFrameSubtypeDefault, 1920,
         1088, -1, -1, false},
        {"height 0 gets no spare rows", 16, 0, 4, 0, none, 0, 0, 0, 0, 0, kFrameSubtypeDefault, 16, 0, -1, -1, false},
    };
    const CCoreVideoFrameDevicePtr device = MakeDevice();
    for (const AttributeCase& c : cases) {
        SCOPED_TRACE(c.what);
        CImageTraits traits = MakeTraits(kBGRA, c.width, c.height, c.alignmentBits, c.alignmentBits);
        traits.mFlags = c.flags;
        // Set even when the flag is absent, so the row without the flag proves that the rectangle
        // is then ignored.
        traits.mGeometry.mOverscan = c.overscan;
        traits.mGeometry.mGeometryMode = c.geometry;
        traits.mGeometry.mForcedAllocWidth = c.forcedWidth;
        traits.mGeometry.mForcedAllocHeight = c.forcedHeight;
        traits.mPlaneAllocWidth[0] = c.planeWidth;
        traits.mPlaneAllocHeight[0] = c.planeHeight;
        CFMutableDictionaryRef attributes = CFDictionaryCreateMutable(nullptr, 16, &kCFTypeDictionaryKeyCallBacks,
                                                                      &kCFTypeDictionaryValueCallBacks);
        OSType format = 0;
        // No row expects -7, so an output left unwritten fails the comparison.
        int32_t width = -7;
        int32_t height = -7;
        ASSERT_EQ(UCVGetPixelBufferAttributes(device.get(), MakeSpec(traits, c.subtype), attributes, format, width,
                                              height),
                  0);
        EXPECT_EQ(format, kCVPixelFormatType_32BGRA);
        EXPECT_EQ(width, c.outWidth);
        EXPECT_EQ(height, c.outHeight);
        EXPECT_EQ(NumberAt(attributes, kCVPixelBufferExtendedPixelsRightKey), c.extendedRight);
        EXPECT_EQ(NumberAt(attributes, kCVPixelBufferExtendedPixelsBottomKey), c.extendedBottom);
        EXPECT_EQ(CFDictionaryContainsKey(attributes, kCVPixelBufferIOSurfacePropertiesKey) != 0, c.surfaceKey);
        // kCFBooleanTrue is a single shared object, so comparing pointers is enough.
        EXPECT_EQ(CFDictionaryGetValue(attributes, kCVPixelBufferMetalCompatibilityKey), kCFBooleanTrue);
        CFRelease(attributes);
    }
}

TEST(UCVGetPixelBufferAttributes, RefusesWhatItCannotMake)
{
    const CCoreVideoFrameDevicePtr device = MakeDevice();
    const CImageTraits traits = MakeTraits(kBGRA, 64, 64);
    struct Case {
        const char* what;
        CCoreVideoFrameDevice* device;
        CAbstractFrameSpec spec;
    };
    // Each row breaks one condition: device, traits, frame type or subtype. The two OpenGL
    // subtypes are refused here although the library lists them as served.
    const Case cases[] = {
        {"no device", nullptr, MakeSpec(traits)},
        {"no traits", device.get(),
         CAbstractFrameSpec(kFrameTypeCoreVideo, nullptr, kFrameMapModeReadWrite, kFrameSubtypeDefault)},
        {"CPU type", device.get(),
         CAbstractFrameSpec(kFrameTypeMemoryBuffer, nullptr, traits, kFrameMapModeReadWrite, kFrameSubtypeDefault)},
        {"subtype 0", device.get(), MakeSpec(traits, kFrameSubtypeAny)},
        {"OpenGL buffer", device.get(), MakeSpec(traits, kFrameSubtypeCVOpenGLBuffer)},
        {"OpenGL texture", device.get(), MakeSpec(traits, kFrameSubtypeCVOpenGLTexture)},
    };
    for (const Case& c : cases) {
        CFMutableDictionaryRef attributes = CFDictionaryCreateMutable(nullptr, 16, &kCFTypeDictionaryKeyCallBacks,
                                                                      &kCFTypeDictionaryValueCallBacks);
        // Marker value: after a refusal the format must still be 99.
        OSType format = 99;
        int32_t width = 99;
        int32_t height = 99;
        // Compared as unsigned because the result is a signed 32-bit value, negative for failures.
        EXPECT_EQ(static_cast<uint32_t>(UCVGetPixelBufferAttributes(c.device, c.spec, attributes, format, width, height)),
                  0x80004005u)
            << c.what;
        // A refusal must leave the dictionary empty, so a caller never sees half a set of
        // attributes.
        EXPECT_EQ(CFDictionaryGetCount(attributes), 0) << c.what;
        EXPECT_EQ(format, 99u) << c.what;
        CFRelease(attributes);
    }
}

TEST(CCoreVideoFrameDevice, MakesBuffersAsTheAttributesSay)
{
    const CCoreVideoFrameDevicePtr device = MakeDevice();
    EXPECT_EQ(device->GetType(), kFrameTypeCoreVideo);
    EXPECT_EQ(device->GetAdapterID().get(), static_cast<CAbstractAdapterID*>(device->GetCoreVideoAdapter().get()));
    // The last two arguments align width and height separately. With 0 for the height, 1080 stays
    // 1080 instead of becoming 1088.
    const CAbstractFramePtr frame = device->MakeFrame(MakeSpec(MakeTraits(k420SemiPlanarUV, 1920, 1080, 4, 0)));
    // The cast checks the concrete class and also yields null if no frame was made, so one
    // assertion covers both.
    auto* buffer = dynamic_cast<CCoreVideoPixelBufferFrame*>(frame.get());
    ASSERT_NE(buffer, nullptr);
    // Borrowed from the frame, which must stay alive while the buffer is used; nothing here
    // releases it.
    CVPixelBufferRef pixels = buffer->GetPixelBuffer();
    EXPECT_EQ(CVPixelBufferGetWidth(pixels), 1920u);
    EXPECT_EQ(CVPixelBufferGetHeight(pixels), 1080u);
    EXPECT_EQ(CVPixelBufferGetPixelFormatType(pixels), kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange);
    // Nonzero starting values, so that zeros found below must have been written by the call.
    size_t left = 9, right = 9, top = 9, bottom = 9;
    CVPixelBufferGetExtendedPixels(pixels, &left, &right, &top, &bottom);
    EXPECT_EQ(left + right + top, 0u);
    // The 2 spare rows from the attributes have reached the real buffer.
    EXPECT_EQ(bottom, 2u);
    EXPECT_EQ(CVPixelBufferGetIOSurface(pixels), nullptr);

    CImageTraits fullRange = MakeTraits(k420SemiPlanarUV, 64, 64);
    // The color range picks between two formats with the same layout; the frame above, without
    // this setting, got the video-range one.
    fullRange.mGeometry.mColorSpec.mFullRange = 1;
    const CAbstractFramePtr surfaced = device->MakeFrame(MakeSpec(fullRange, kFrameSubtypeCVIOSurface));
    ASSERT_TRUE(surfaced);
    CVPixelBufferRef surfacePixels = static_cast<CCoreVideoPixelBufferFrame*>(surfaced.get())->GetPixelBuffer();
    EXPECT_NE(CVPixelBufferGetIOSurface(surfacePixels), nullptr);
    EXPECT_EQ(CVPixelBufferGetPixelFormatType(surfacePixels), kCVPixelFormatType_420YpCbCr8BiPlanarFullRange);
}

TEST(CCoreVideoFrameDevice, FailuresAreLoggedAndAnswerNull)
{
    const CCountedPtr<CCapturingRelayLogger> logger(new CCapturingRelayLogger);
    const CCoreVideoFrameDevicePtr device = MakeDevice(CRelayLoggerPtr(logger));
    // The "any" subtype is compatible because it rules nothing out, but a buffer needs a definite
    // subtype, so making the frame fails.
    const CAbstractFrameSpec anySubtype = MakeSpec(MakeTraits(kBGRA, 64, 64), kFrameSubtypeAny);
    EXPECT_TRUE(device->IsSpecCompatible(anySubtype));
    EXPECT_FALSE(device->MakeFrame(anySubtype));
    // -2147467259 is 0x80004005 read as a signed number. The expected text includes a source line
    // number, so moving the logging statement in the device code means updating this string.
    EXPECT_EQ(logger->CountLines(4, "Error -2147467259 (Generic failure) evaluating SafeNew(this, spec) at line 218."),
              1u);
    // Formats without a CoreVideo code are refused by CoreVideo.
    EXPECT_FALSE(device->MakeFrame(MakeSpec(MakeTraits(k444Planar, 64, 64))));
    // At 4 bytes a pixel this asks for 2^42 bytes, or 4 TiB, so the allocation itself is expected
    // to fail.
    EXPECT_FALSE(device->MakeFrame(MakeSpec(MakeTraits(kBGRA, 1 << 20, 1 << 20))));
    // Three failed calls, one line each; the compatibility check logs nothing.
    EXPECT_EQ(logger->GetLines().size(), 3u);
}

TEST(CCoreVideoFrameDevice, FailuresGoToTheLoggerOfItsLibrary)
{
    // Two separate loggers show which one is used: the library's must get the line and the
    // adapter's must stay empty.
    const CCountedPtr<CCapturingRelayLogger> libraryLogger(new CCapturingRelayLogger);
    const CCountedPtr<CCapturingRelayLogger> adapterLogger(new CCapturingRelayLogger);
    const CAbstractFrameSpec anySubtype = MakeSpec(MakeTraits(kBGRA, 64, 64), kFrameSubtypeAny);
    const CCoreVideoLibraryPtr library(new CCoreVideoLibrary(CRelayLoggerPtr(libraryLogger)));
    const CCoreVideoFrameDevicePtr device(new CCoreVideoFrameDevice(CCoreVideoAdapterIDPtr(new CCoreVideoAdapterID(
        kGPUManufacturerApple, "Test GPU", library, 0x42, CRelayLoggerPtr(adapterLogger)))));
    EXPECT_FALSE(device->MakeFrame(anySubtype));
    EXPECT_EQ(libraryLogger->GetLines().size(), 1u);
    // An adapter without a library leaves the device nothing to log to.
    const CCoreVideoFrameDevicePtr bare(new CCoreVideoFrameDevice(CCoreVideoAdapterIDPtr(new CCoreVideoAdapterID(
        kGPUManufacturerApple, "Test GPU", nullptr, 0x43, CRelayLoggerPtr(adapterLogger)))));
    // Without a logger the failure must still come back as a null frame.
    EXPECT_FALSE(bare->MakeFrame(anySubtype));
    EXPECT_TRUE(adapterLogger->GetLines().empty());
}

TEST(CCoreVideoFrameDevice, CompatibleSpecs)
{
    const CCoreVideoFrameDevicePtr device = MakeDevice(nullptr, 0x42);
    const CImageTraits traits = MakeTraits(kBGRA, 8, 8);
    // Varies only type, subtype and adapter, so those alone explain each answer below.
    auto spec = [&](CAbstractFrameType type, CAbstractFrameSubtype subtype, const CCountedPtr<CAbstractAdapterID>& adapter) {
        return CAbstractFrameSpec(type, adapter, traits, kFrameMapModeRead, subtype);
    };
    const CCountedPtr<CAbstractAdapterID> multiplex(MakeAdapter(CCoreVideoAdapterID::kMultiplexRegistryID));
    const CCountedPtr<CAbstractAdapterID> same(MakeAdapter(0x42));
    const CCountedPtr<CAbstractAdapterID> other(MakeAdapter(0x43));
    EXPECT_TRUE(device->IsSpecCompatible(spec(kFrameTypeCoreVideo, kFrameSubtypeCVIOSurface, nullptr)));
    // Both the type and the adapter are wildcards here. The OpenGL texture subtype counts as
    // compatible even though no pixel buffer attributes can be made for it.
    EXPECT_TRUE(device->IsSpecCompatible(spec(kFrameTypeAny, kFrameSubtypeCVOpenGLTexture, multiplex)));
    EXPECT_TRUE(device->IsSpecCompatible(spec(kFrameTypeCoreVideo, kFrameSubtypeDefault, same)));
    EXPECT_FALSE(device->IsSpecCompatible(spec(kFrameTypeCoreVideo, kFrameSubtypeDefault, other)));
    // The frame type fits, but a CPU adapter never matches a CoreVideo one.
    EXPECT_FALSE(device->IsSpecCompatible(spec(kFrameTypeCoreVideo, kFrameSubtypeDefault, GetCPUAdapterID())));
    EXPECT_FALSE(device->IsSpecCompatible(spec(kFrameTypeMetal, kFrameSubtypeDefault, nullptr)));
    EXPECT_FALSE(device->IsSpecCompatible(spec(kFrameTypeCoreVideo, kFrameSubtypeSlowMemory, nullptr)));
}

TEST(CCoreVideoFrameDevice, RefusesNullAdapter)
{
    CCountedPtr<CCoreVideoFrameDevice> device;
    // The missing adapter is reported as a result code from SafeNew, and a different one from the
    // 0x80004005 used for specs that cannot be made.
    EXPECT_EQ(static_cast<uint32_t>(SafeNew(device, CCountedPtr<CCoreVideoAdapterID>())), 0x80004003u);
}

}  // namespace
