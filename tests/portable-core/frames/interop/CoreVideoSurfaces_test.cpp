/*
 * Tests how CoreVideo frames move between adapters without copying pixels, how IOSurfaces are laid
 * out from image traits, and how a CGImage becomes a frame. The fixture takes the hub, makes
 * source frames through its device set and describes destinations with the same traits, so a test
 * can vary one property at a time. Moves go from adapter 1 to adapter 0. Results are judged by
 * object identity, by shared memory and by whether the caller's frame pointer was changed, since
 * the return code alone does not tell a move from a no-op.
 */
#include "portable-core/frames/corevideo/CoreVideoSurfaces.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/coregraphics/CGImage.h"
#include "platform/corevideo/CVPixelBuffer.h"
#include "platform/iosurface/IOSurface.h"
#include "portable-core/base/NoxResult.h"
#include "portable-core/frames/core/CAbstractFrameStore.h"
#include "portable-core/frames/corevideo/CCoreVideoFrameDevice.h"
#include "portable-core/frames/corevideo/CCoreVideoPixelBufferFrame.h"
#include "portable-core/imageconversion/ImagePixelFormat.h"
#include "tests/portable-core/frames/interop/InteropTestSupport.h"

namespace {

using namespace interoptest;

class CoreVideoSurfaceTest : public InteropFixture {
protected:
    void SetUp() override
    {
        // The base fixture is set up before the hub is requested, and TearDown goes the other way,
        // dropping the hub reference before the base fixture ends.
        InteropFixture::SetUp();
        mHub = UInteropHub::GetInstance(Logger());
        // A fatal failure in SetUp keeps gtest from running the test body, so the tests use mHub
        // without checking it.
        ASSERT_TRUE(mHub);
    }
    void TearDown() override
    {
        mHub = nullptr;
        InteropFixture::TearDown();
    }

    // The format is 7, which the layout table below labels BGRA, and the height is fixed at 32.
    // With the default arguments the frame matches what Dest describes in everything but the
    // adapter.
    CAbstractFramePtr SurfaceFrame(const CCountedPtr<CAbstractAdapterID>& adapter, int subtype = 14,
                                   int32_t width = 64) const
    {
        const CAbstractFrameSpec spec(kFrameTypeCoreVideo, adapter, Traits(7, width, 32), kFrameMapModeReadWrite,
                                      static_cast<CAbstractFrameSubtype>(subtype));
        return mHub->GetDeviceSet()->MakeFrame(spec);
    }
    // Only the spec is filled in. The store keeps its default, and a test that needs one sets it
    // afterwards.
    CAbstractFrameConversionDest Dest(const CCountedPtr<CAbstractAdapterID>& adapter, int subtype = 14,
                                      int32_t width = 64) const
    {
        CAbstractFrameConversionDest dest;
        dest.mSpec = CAbstractFrameSpec(kFrameTypeCoreVideo, adapter, Traits(7, width, 32), kFrameMapModeReadWrite,
                                        static_cast<CAbstractFrameSubtype>(subtype));
        return dest;
    }
    CCountedPtr<CAbstractAdapterID> Adapter(int index) const { return AdapterAt(mHub->GetStatics(), index); }
    // Gives null for a frame of another class. The caller does not release the result and may use
    // it only while a frame over that buffer lives.
    static CVPixelBufferRef BufferOf(const CAbstractFramePtr& frame)
    {
        const CCountedPtr<CCoreVideoPixelBufferFrame> pixelBuffer = frame.DynamicCast<CCoreVideoPixelBufferFrame>();
        return pixelBuffer ? pixelBuffer->GetPixelBuffer() : nullptr;
    }

    UInteropHubPtr mHub;
};

TEST_F(CoreVideoSurfaceTest, AFrameMovesToAnotherAdapterOverTheSamePixelBuffer)
{
    CAbstractFramePtr frame = SurfaceFrame(Adapter(1));
    ASSERT_TRUE(frame);
    CVPixelBufferRef buffer = BufferOf(frame);
    ASSERT_NE(buffer, nullptr);
    // A second reference keeps the first frame alive during the call. Otherwise a new frame could
    // be allocated at the same address and the pointer comparison below would mean nothing.
    CAbstractFramePtr old = frame;

    ASSERT_EQ(UCVMigrateIOSurfaceIfAppropriate(frame, Dest(Adapter(0)), mHub->GetDeviceSet()), 0);
    ASSERT_NE(frame.get(), old.get());
    // The same buffer object under a new frame shows that no pixels were copied.
    EXPECT_EQ(BufferOf(frame), buffer);
    // Adapters are compared by object, not by value.
    EXPECT_EQ(frame->GetSpec().GetAdapterID().get(), Adapter(0).get());
    EXPECT_EQ(frame->GetSpec().GetSubtype(), kFrameSubtypeCVIOSurface);

    // The buffer outlives the old frame: the new one can still be mapped.
    const CAbstractFrame* oldAddress = old.get();
    old = nullptr;
    EXPECT_NE(static_cast<const void*>(frame.get()), static_cast<const void*>(oldAddress));
    // Starts at a failure value, so a zero afterwards was written by Map.
    AFResult code = -1;
    CAbstractFrameMappedLock mapped = frame->Map(kFrameMapModeWrite, 0, &code);
    ASSERT_EQ(code, 0);
    // The byte goes in through the new frame's mapping and is read back through the buffer's own
    // base address, which proves that both name the same memory.
    mapped.mBuffer.mPlanes[0][0] = 0x42;
    EXPECT_EQ(static_cast<uint8_t*>(CVPixelBufferGetBaseAddress(buffer))[0], 0x42);
}

TEST_F(CoreVideoSurfaceTest, FramesThatNeedNoMoveAreLeftAlone)
{
    // Each row changes one value of a combination that would move: subtype 14 on both sides,
    // destination adapter 0 and width 64. The "other size" row, for instance, asks for width 128
    // while the frame is 64 wide.
    struct Case {
        const char* what;
        int frameSubtype;
        int destSubtype;
        int destAdapter;  // -1: none
        int32_t destWidth;
    };
    const Case cases[] = {
        {"default frame", 1, 14, 0, 64},
        {"default destination", 14, 1, 0, 64},
        {"other size", 14, 14, 0, 128},
        {"same adapter object", 14, 14, 1, 64},
        {"no destination adapter", 14, 14, -1, 64},
    };
    for (const Case& c : cases) {
        CAbstractFramePtr frame = SurfaceFrame(Adapter(1), c.frameSubtype);
        ASSERT_TRUE(frame) << c.what;
        const CAbstractFrame* before = frame.get();
        const CAbstractFrameConversionDest dest =
            Dest(c.destAdapter < 0 ? nullptr : Adapter(c.destAdapter), c.destSubtype, c.destWidth);
        // Leaving the frame alone counts as success and returns 0, just as a move does, so the
        // pointer check after it is what tells the two apart.
        EXPECT_EQ(UCVMigrateIOSurfaceIfAppropriate(frame, dest, mHub->GetDeviceSet()), 0) << c.what;
        EXPECT_EQ(frame.get(), before) << c.what;
    }
}

TEST_F(CoreVideoSurfaceTest, AFrameOfAnotherStoreStaysAndAMissingDeviceIsAnError)
{
    CAbstractFramePtr frame = SurfaceFrame(Adapter(1));
    CAbstractFrameConversionDest dest = Dest(Adapter(0));
    // The store is built from the destination's own spec, so its presence is the one difference
    // from the move that succeeds in the first test.
    dest.mStore = CAbstractFrameStorePtr(new CAbstractFrameStore(dest.mSpec, mHub->GetDeviceSet(), "other"));
    const CAbstractFrame* before = frame.get();
    EXPECT_EQ(UCVMigrateIOSurfaceIfAppropriate(frame, dest, mHub->GetDeviceSet()), 0);
    EXPECT_EQ(frame.get(), before);

    // A device set that cannot make CoreVideo devices.
    const CAbstractSpawningDeviceSetPtr cpuOnly(new CAbstractSpawningDeviceSet(
        CCountedPtr<CAbstractSupportFactory>(new CAbstractSupportFactory(Logger())), nullptr, nullptr, false));
    // This destination does call for a move, so the lack of a device is reported as an error and
    // not as 0. The caller still keeps its old frame.
    EXPECT_EQ(UCVMigrateIOSurfaceIfAppropriate(frame, Dest(Adapter(0)), CAbstractFrameDeviceSetPtr(cpuOnly)),
              kNoxResultInvalidPointer);
    EXPECT_EQ(frame.get(), before);
}

TEST(CoreVideoSurfaceLayout, SurfacesFollowTheTraitsPlanes)
{
    // Sizes count elements, not bytes. The second NV12 plane has 960 elements of 2 bytes, which
    // gives rows of 1920 bytes, while each I420 chroma plane has 960 elements of 1 byte and rows
    // of 960.
    struct PlaneCase {
        size_t width, height, rowBytes, element;
    };
    struct Case {
        const char* what;
        int32_t format;
        // Selects the height the surface reports. The traits are 1920 x 1080 in all rows, yet with
        // this flag set the surface reports 1082 lines, and the NV12 chroma plane 541 instead of
        // 540.
        bool allocationSizes;
        size_t width, height;
        // IOSurface's own subsampling code: 1 for none, 2 for 4:2:2 and 3 for 4:2:0.
        uint32_t subsampling;
        // Zero for packed formats, which have no separate planes and are checked through the whole
        // surface's row and allocation sizes.
        size_t planes;
        PlaneCase plane[3];
    };
    const Case cases[] = {
        {"NV12", 12, false, 1920, 1080, 3, 2, {{1920, 1080, 1920, 1}, {960, 540, 1920, 2}}},
        {"I420", 1, false, 1920, 1080, 3, 3, {{1920, 1080, 1920, 1}, {960, 540, 960, 1}, {960, 540, 960, 1}}},
        {"NV12 allocation", 12, true, 1920, 1082, 3, 2, {{1920, 1082, 1920, 1}, {960, 541, 1920, 2}}},
        {"UYVY", 4, false, 1920, 1080, 2, 0, {}},
        {"BGRA", 7, true, 1920, 1082, 1, 0, {}},
    };
    for (const Case& c : cases) {
        IOSurfaceRef surface = UCVCreateIOSurfaceForTraits(Traits(c.format, 1920, 1080), c.allocationSizes, false);
        ASSERT_NE(surface, nullptr) << c.what;
        EXPECT_EQ(IOSurfaceGetWidth(surface), c.width) << c.what;
        EXPECT_EQ(IOSurfaceGetHeight(surface), c.height) << c.what;
        EXPECT_EQ(IOSurfaceGetSubsampling(surface), c.subsampling) << c.what;
        // Fatal, because the loop below asks the surface for as many planes as the row expects.
        ASSERT_EQ(IOSurfaceGetPlaneCount(surface), c.planes) << c.what;
        size_t offset = 0;
        for (size_t i = 0; i < c.planes; ++i) {
            EXPECT_EQ(IOSurfaceGetWidthOfPlane(surface, i), c.plane[i].width) << c.what << i;
            EXPECT_EQ(IOSurfaceGetHeightOfPlane(surface, i), c.plane[i].height) << c.what << i;
            EXPECT_EQ(IOSurfaceGetBytesPerRowOfPlane(surface, i), c.plane[i].rowBytes) << c.what << i;
            EXPECT_EQ(IOSurfaceGetBytesPerElementOfPlane(surface, i), c.plane[i].element) << c.what << i;
            // Each plane starts where the one before it ends.
            EXPECT_EQ(IOSurfaceGetOffsetOfPlane(surface, i), offset) << c.what << i;
            offset += IOSurfaceGetSizeOfPlane(surface, i);
        }
        if (c.planes == 0) {
            // UYVY takes 2 bytes a pixel, so 3840 a row, and BGRA takes 4, so 7680.
            const size_t rowBytes = c.format == 4 ? 1920 * 2 : 1920 * 4;
            EXPECT_EQ(IOSurfaceGetBytesPerRow(surface), rowBytes) << c.what;
            // Memory covers 1082 lines whether or not the flag is set. The UYVY surface reports
            // 1080 lines but holds 3840 * 1082 = 4154880 bytes.
            EXPECT_EQ(IOSurfaceGetAllocSize(surface), rowBytes * 1082) << c.what;
        }
        // The create function hands over a reference, which the caller must release.
        CFRelease(surface);
    }
    // No planes, no surface.
    EXPECT_EQ(UCVCreateIOSurfaceForTraits(Traits(0, 64, 64), false, false), nullptr);
    // A format without a CoreVideo code still gets its planes.
    IOSurfaceRef tiled = UCVCreateIOSurfaceForTraits(Traits(14, 64, 64), false, false);
    ASSERT_NE(tiled, nullptr);
    EXPECT_EQ(IOSurfaceGetPlaneCount(tiled), 2u);
    EXPECT_EQ(IOSurfaceGetPixelFormat(tiled), 0u);
    CFRelease(tiled);
}

// A small picture with transparency, written as a PNG by cairo.
std::string WriteTestPNG(int width, int height)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cairo = cairo_create(surface);
    // The ramp runs corner to corner from opaque to half transparent, so color and alpha both
    // change across the picture and an alpha error shows up in the bytes.
    cairo_pattern_t* ramp = cairo_pattern_create_linear(0, 0, width, height);
    cairo_pattern_add_color_stop_rgba(ramp, 0, 1, 0.2, 0, 1);
    cairo_pattern_add_color_stop_rgba(ramp, 1, 0, 0.4, 1, 0.5);
    cairo_set_source(cairo, ramp);
    cairo_paint(cairo);
    cairo_set_source_rgba(cairo, 0, 1, 0, 0.25);
    // The rectangle lies off center, so a flipped or shifted picture would not match.
    cairo_rectangle(cairo, 3, 2, 7, 5);
    cairo_fill(cairo);
    cairo_pattern_destroy(ramp);
    cairo_destroy(cairo);
    // Must be a writable array, since mkstemps replaces the X characters in place.
    char path[] = "/tmp/pontaro-import-XXXXXX.png";
    // The 4 is the length of ".png", which tells mkstemps where the X characters end. The
    // descriptor is closed at once because cairo opens the file again by name.
    const int fd = mkstemps(path, 4);
    if (fd >= 0)
        close(fd);
    cairo_surface_write_to_png(surface, path);
    cairo_surface_destroy(surface);
    // The array is turned into a std::string before it goes out of scope. The file stays on disk,
    // and the caller removes it.
    return path;
}

TEST_F(CoreVideoSurfaceTest, AnImportedPNGMapsToCairosDecodedBytes)
{
    // A row of 37 pixels is 148 bytes, a length that row alignment may pad, so a mix-up between
    // stride and width can show.
    const int width = 37;
    const int height = 21;
    const std::string path = WriteTestPNG(width, height);
    CGDataProviderRef provider = CGDataProviderCreateWithFilename(path.c_str());
    CGImageRef image = CGImageCreateWithPNGDataProvider(provider, nullptr, false, kCGRenderingIntentDefault);
    CGDataProviderRelease(provider);
    // Removed before the first assertion that could end the test, so a failure leaves no file
    // behind. From here on the image has to do without it.
    std::remove(path.c_str());
    ASSERT_NE(image, nullptr);

    CAbstractFramePtr frame;
    ASSERT_EQ(UCVMakeFrameFromCGImage(frame, image, mHub, kFrameMapModeRead), 0);
    ASSERT_TRUE(frame);
    const CAbstractFrameSpec& spec = frame->GetSpec();
    EXPECT_EQ(spec.GetType(), kFrameTypeCoreVideo);
    EXPECT_EQ(spec.GetTraits().mFormat.mPixelFormat, 7);
    EXPECT_EQ(spec.GetTraits().mWidth, width);
    EXPECT_EQ(spec.GetTraits().mHeight, height);
    EXPECT_EQ(spec.GetAdapterID().get(), Adapter(0).get());

    AFResult code = -1;
    CAbstractFrameMappedLock mapped = frame->Map(kFrameMapModeRead, 0, &code);
    ASSERT_EQ(code, 0);
    // This surface belongs to the image and is not destroyed here, so the image has to live until
    // the comparison is done.
    cairo_surface_t* decoded = CGImageGetCairoSurface(image);
    // Cairo requires a flush before its pixel memory is read directly.
    cairo_surface_flush(decoded);
    const uint8_t* expected = cairo_image_surface_get_data(decoded);
    const int expectedStride = cairo_image_surface_get_stride(decoded);
    const CCountedPtr<CCoreVideoPixelBufferFrame> pixelBuffer = frame.DynamicCast<CCoreVideoPixelBufferFrame>();
    const size_t rowBytes = CVPixelBufferGetBytesPerRow(pixelBuffer->GetPixelBuffer());
    int differing = 0;
    // Each side steps by its own stride and 148 bytes are compared per row, so padding is ignored.
    // Differing rows are counted, which lets a failure tell how much of the picture is wrong.
    for (int y = 0; y < height; ++y)
        differing += std::memcmp(mapped.mBuffer.mPlanes[0] + y * rowBytes, expected + y * expectedStride,
                                 size_t(width) * 4) != 0;
    EXPECT_EQ(differing, 0);
    CGImageRelease(image);
}

TEST_F(CoreVideoSurfaceTest, AnImportThatFailsOnTheDeviceLeavesTheCallersFrame)
{
    // Carries no traits, because it serves to look up the device and not to make a frame.
    const CAbstractFrameSpec spec(kFrameTypeCoreVideo, Adapter(0), kFrameMapModeAny, kFrameSubtypeDefault);
    const CCountedPtr<CCoreVideoFrameDevice> device =
        mHub->GetDeviceSet()->GetDeviceForSpec(spec, true, true).DynamicCast<CCoreVideoFrameDevice>();
    ASSERT_TRUE(device);
    // No image: a picture of no size, which CoreVideo refuses.
    CVPixelBufferRef none = nullptr;
    // The expected code is taken from CoreVideo itself by making the same refused request, so the
    // test does not depend on a particular error number.
    const CVReturn refused = CVPixelBufferCreate(kCFAllocatorDefault, 0, 0, kCVPixelFormatType_32BGRA, nullptr, &none);
    // Zero is CoreVideo's success code, and comparing against it below would prove nothing.
    ASSERT_LT(refused, 0);

    const CAbstractFramePtr before = SurfaceFrame(Adapter(1));
    ASSERT_TRUE(before);
    CAbstractFramePtr frame = before;
    // The device-level import must pass CoreVideo's code through unchanged and touch the caller's
    // frame only on success.
    EXPECT_EQ(UCVMakeFrameFromCGImageOnDevice(frame, device, nullptr, kFrameMapModeRead), refused);
    EXPECT_EQ(frame.get(), before.get());
}

TEST_F(CoreVideoSurfaceTest, ImportWithoutACoreVideoDeviceFails)
{
    // The frame starts out filled, so finding it empty at the end shows that the import cleared
    // it. This differs from the failure on a device, which keeps the caller's frame.
    CAbstractFramePtr frame = SurfaceFrame(Adapter(1));
    CGDataProviderRef provider = CGDataProviderCreateWithFilename("/nonexistent/image.png");
    EXPECT_EQ(CGImageCreateWithPNGDataProvider(provider, nullptr, false, kCGRenderingIntentDefault), nullptr);
    CGDataProviderRelease(provider);
    // With neither image nor hub there is no device to import on, and the result is a generic
    // failure.
    EXPECT_EQ(UCVMakeFrameFromCGImage(frame, nullptr, nullptr, kFrameMapModeRead), kNoxResultGenericFailure);
    EXPECT_FALSE(frame);
}

}  // namespace
