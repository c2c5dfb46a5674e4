/*
 * Checks that Metal frames made over CoreVideo pixel buffers share the buffers' memory and fail in
 * a predictable way. The tests reach the aliasing code along two paths: MakeAliasedFrame on a
 * CoreVideo frame locked beforehand, which reports a result code, and MakeFrame or a frame store,
 * which yields a null frame and a log line on failure. Expected texture sizes are worked out from
 * the plane subsampling and compared with what the buffer reports. Row alignment and injected
 * failures are static settings shared by the tests, so a scoped object puts them back.
 */
#include "portable-core/frames/metal/CMetalCoreVideoAliasingDevice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/corevideo/CVPixelBuffer.h"
#include "platform/corevideo/testing/CVMetalTextureCacheTesting.h"
#include "platform/corevideo/testing/CVPixelBufferTesting.h"
#include "platform/metal/MTLTexture.h"
#include "portable-core/frames/corevideo/CCoreVideoPixelBufferFrame.h"
#include "portable-core/frames/metal/CMetalCoreVideoAliasedFrame.h"
#include "portable-core/frames/metal/MetalPlaneSubsampling.h"
#include "portable-core/imageconversion/ImagePixelFormat.h"
#include "portable-core/imageconversion/PixelFormatMetal.h"
#include "portable-core/objects/CrossModuleDynCast.h"
#include "tests/portable-core/frames/metal/MetalTestSupport.h"
#include "tests/support/imageconversion/CCapturingRelayLogger.h"

namespace {

using namespace metaltest;

// Every format with a CoreVideo code.
const int32_t kFormats[] = {k420Planar,
                            k422Planar,
                            k422UYVY,
                            kRGB24,
                            kARGB,
                            kBGRA,
                            kRGBA,
                            kRGB565,
                            k444Interleaved,
                            k420SemiPlanarUV,
                            k420SemiPlanarVU,
                            k422YUYV,
                            k420SemiPlanarUV16,
                            kRGBA64,
                            kLuma8};

CImageTraits Traits(int32_t format, int32_t width, int32_t height, uint32_t flags = 0)
{
    CImageTraits traits;
    traits.mFormat.mPixelFormat = format;
    traits.mWidth = width;
    traits.mHeight = height;
    traits.mFlags = flags;
    traits.mPixelAspectRatio = 1.0;
    return traits;
}

CAbstractFrameSpec Spec(CAbstractFrameType type, CAbstractFrameSubtype subtype, const CImageTraits& traits,
                        const CCountedPtr<CAbstractAdapterID>& adapter = nullptr)
{
    return CAbstractFrameSpec(type, adapter, traits, kFrameMapModeReadWrite, subtype);
}

// Gives 0 for a format without Metal planes, which the aliasing test uses to skip it. The two
// flags match those of the test's own call, so both see the same planes.
int MetalPlaneCount(int32_t format)
{
    MTLPixelFormat formats[4] = {};
    int32_t layout = 0;
    CImageFormat imageFormat;
    imageFormat.mPixelFormat = format;
    return GetMetalTextureFormatsForPixelFormat(imageFormat, formats, &layout, true, false);
}

// A plane of a pixel buffer as CoreVideo reports it.
struct BufferPlane {
    uint8_t* base;
    size_t bytesPerRow;
    size_t height;
};

BufferPlane PlaneOf(CVPixelBufferRef buffer, size_t plane)
{
    // CoreVideo reports a plane count of 0 for a buffer that is not planar. Its one picture is
    // then described by the whole-buffer calls and the plane index is ignored.
    if (CVPixelBufferGetPlaneCount(buffer) == 0)
        return {static_cast<uint8_t*>(CVPixelBufferGetBaseAddress(buffer)), CVPixelBufferGetBytesPerRow(buffer),
                CVPixelBufferGetHeight(buffer)};
    return {static_cast<uint8_t*>(CVPixelBufferGetBaseAddressOfPlane(buffer, plane)),
            CVPixelBufferGetBytesPerRowOfPlane(buffer, plane), CVPixelBufferGetHeightOfPlane(buffer, plane)};
}

// A CoreVideo frame of the traits made by the aliasing device's CoreVideo
// device, with an alias hold for the aliasing device.
struct LockedCoreVideoFrame {
    // Members are destroyed in reverse order, so the lock is released before this reference to the
    // frame goes.
    CCountedPtr<CCoreVideoPixelBufferFrame> frame;
    CAbstractFrameLockedPtr lock;
};

// Makes the frame with the aliasing device's own CoreVideo device and locks it on behalf of the
// aliasing device. The result code is dropped, so callers judge success by whether the lock is
// set.
LockedCoreVideoFrame MakeLockedFrame(const CMetalCoreVideoAliasingDevicePtr& device, const CImageTraits& traits)
{
    LockedCoreVideoFrame out;
    out.frame = device->coreVideoDevice
                    ->MakeFrame(Spec(kFrameTypeCoreVideo, kFrameSubtypeCVIOSurface, traits,
                                     device->coreVideoDevice->GetAdapterID()))
                    .DynamicCast<CCoreVideoPixelBufferFrame>();
    // Without a frame the lock stays null too, so a check of the lock alone covers both failures.
    if (!out.frame)
        return out;
    CAbstractAliasingPars pars;
    pars.mDevice = CAbstractFrameDevicePtr(device);
    AFResult code = 0;
    out.lock = out.frame->LockForAliasing(true, 0, pars, false, &code);
    return out;
}

// Sets the row alignment for its lifetime. The destructor also clears both injected texture cache
// failures, so a test that turns one on should have an object of this class in scope even if
// alignment does not matter to it.
class ScopedRowAlignment {
public:
    explicit ScopedRowAlignment(size_t bytes) { CVPixelBufferTesting::SetRowAlignment(bytes); }
    ~ScopedRowAlignment()
    {
        CVPixelBufferTesting::SetRowAlignment(CVPixelBufferTesting::kDefaultRowAlignment);
        CVMetalTextureCacheTesting::SetTextureCreationFailsForPlane(CVMetalTextureCacheTesting::kNoPlane);
        CVMetalTextureCacheTesting::SetCacheCreationFails(false);
    }
};

TEST(CMetalCoreVideoAliasingDevice, AliasesEveryFormatWithMetalPlanesOverItsPlanes)
{
    const ScopedMetalEnvironment environment;
    const CMetalCoreVideoAliasingDevicePtr device = MakeAliasingDevice();
    struct Size {
        int32_t width, height;
    };
    // An even size, one that is odd both ways so halved planes must round, and the smallest
    // possible picture.
    const Size sizes[] = {{1920, 1080}, {1001, 563}, {1, 1}};
    int aliased = 0;
    // Alignment 1 leaves rows unpadded and 64 pads them: a BGRA row of 1001 pixels is 4004 bytes,
    // which rounds up to 4032.
    for (const size_t rowAlignment : {size_t{1}, size_t{64}}) {
        const ScopedRowAlignment alignment(rowAlignment);
        for (const int32_t format : kFormats) {
            if (MetalPlaneCount(format) == 0)
                continue;
            for (const Size& size : sizes) {
                SCOPED_TRACE(testing::Message() << "format " << format << " " << size.width << "x" << size.height
                                                << " rows aligned to " << rowAlignment);
                const CImageTraits traits = Traits(format, size.width, size.height);
                LockedCoreVideoFrame locked = MakeLockedFrame(device, traits);
                ASSERT_TRUE(locked.lock);
                CVPixelBufferRef buffer = locked.frame->GetPixelBuffer();

                // Each texture takes the picture's part of its plane: is that
                // inside the plane's rows?
                MTLPixelFormat formats[4] = {};
                int32_t layout = 0;
                const int planes = GetMetalTextureFormatsForPixelFormat(traits.mFormat, formats, &layout, true, false);
                // The expectation is computed because format alone does not settle it. A one-pixel
                // RGB 5-6-5 row needs 4 bytes as a texture: too many for a 2-byte row, but fine in
                // one padded to 64.
                bool fits = true;
                std::vector<Size> expectedSizes;
                for (int plane = 0; plane < planes; ++plane) {
                    // Bit 0 tells whether the plane is subsampled across and bit 1 whether it is
                    // subsampled down. With both set, 1920x1080 becomes 960x540.
                    const int sub = GetMetalPlaneSubsampling(format, plane);
                    const Size texture{SubsampleMetalPlaneSize(size.width, sub & 1),
                                       SubsampleMetalPlaneSize(size.height, (sub >> 1) & 1)};
                    expectedSizes.push_back(texture);
                    // Just the row bytes and height are used here; the base address is left alone
                    // until the buffer is locked further down.
                    const BufferPlane bufferPlane = PlaneOf(buffer, static_cast<size_t>(plane));
                    // One plane that does not fit makes the whole frame fail, so the result is
                    // carried from plane to plane.
                    fits = fits &&
                           static_cast<size_t>(texture.width) * MTLPixelFormatBytesPerPixel(formats[plane]) <=
                               bufferPlane.bytesPerRow &&
                           static_cast<size_t>(texture.height) <= bufferPlane.height;
                }
                CMetalFramePtr frame;
                const AFResult code =
                    CMetalCoreVideoAliasingDevice::MakeAliasedFrame(frame, device, locked.lock, nullptr);
                if (!fits) {
                    // RGB 5-6-5 in RG16 textures: 4 bytes for 2-byte pixels.
                    EXPECT_EQ(code, kCVReturnInvalidArgument);
                    EXPECT_FALSE(frame);
                    continue;
                }
                ASSERT_EQ(code, 0);
                ASSERT_TRUE(frame);
                // Counted so that the check after the loops can tell a real run from one where
                // nearly everything was skipped or refused.
                ++aliased;
                auto* aliasedFrame = dynamic_cast<CMetalCoreVideoAliasedFrame*>(frame.get());
                ASSERT_NE(aliasedFrame, nullptr);
                EXPECT_EQ(frame->GetSpec().GetType(), kFrameTypeMetal);
                EXPECT_EQ(frame->GetSpec().GetSubtype(), kFrameSubtypeMetalCoreVideo);
                EXPECT_EQ(frame->GetAliasingParent().GetFrame().get(), locked.frame.get());
                ASSERT_EQ(frame->textures.GetCount(), planes);
                ASSERT_EQ(aliasedFrame->coreVideoTextures.GetCount(), planes);
                EXPECT_EQ(frame->GetIOSurface(), CVPixelBufferGetIOSurface(buffer));

                // The base addresses below are used by the CPU, so they are read between this lock
                // and the unlock. The loop uses EXPECT and not ASSERT, so a failed check still
                // reaches the unlock.
                ASSERT_EQ(CVPixelBufferLockBaseAddress(buffer, 0), kCVReturnSuccess);
                for (int plane = 0; plane < planes; ++plane) {
                    SCOPED_TRACE(testing::Message() << "plane " << plane);
                    MTLTexture& texture = *frame->textures[plane].get();
                    // The frame's texture must be the very object CoreVideo's wrapper holds, not a
                    // second one over the same memory.
                    EXPECT_EQ(CVMetalTextureGetTexture(aliasedFrame->coreVideoTextures[plane].get()).get(), &texture);
                    const BufferPlane bufferPlane = PlaneOf(buffer, static_cast<size_t>(plane));
                    EXPECT_EQ(texture.pixelFormat(), formats[plane]);
                    // Equal addresses and row bytes prove that the texture lies over the pixel
                    // buffer and is no copy of it.
                    EXPECT_EQ(texture.GetBytes(), bufferPlane.base);
                    EXPECT_EQ(texture.GetBytesPerRow(), bufferPlane.bytesPerRow);
                    EXPECT_EQ(texture.width(), static_cast<NSUInteger>(expectedSizes[plane].width));
                    EXPECT_EQ(texture.height(), static_cast<NSUInteger>(expectedSizes[plane].height));
                    EXPECT_EQ(texture.usage(), CVMetalTextureCacheTesting::kDefaultTextureUsage);
                    // The last byte of the texture's last row, written through
                    // the CPU, read back through the GPU's copy; and the whole
                    // texture read, which stays inside the plane.
                    const size_t texel = MTLPixelFormatBytesPerPixel(texture.pixelFormat());
                    const size_t rowBytes = texture.width() * texel;
                    // Rows start bytesPerRow apart but the texture covers rowBytes of each. For
                    // 1920x1080 BGRA with unpadded rows of 7680 bytes the offset is 1079 * 7680 +
                    // 7679 = 8294399, the last byte of the picture.
                    uint8_t* last = bufferPlane.base + (texture.height() - 1) * bufferPlane.bytesPerRow + rowBytes - 1;
                    *last = static_cast<uint8_t>(0xA5 + plane);
                    // The copy is packed with rowBytes per row, so its last element is the byte
                    // just written even when the plane's rows are padded.
                    std::vector<uint8_t> all(rowBytes * texture.height());
                    texture.getBytes(all.data(), rowBytes, MTLRegionMake2D(0, 0, texture.width(), texture.height()), 0);
                    // The value differs by plane, 0xA5 for the first and 0xA6 for the second, so
                    // reading the wrong plane would show.
                    EXPECT_EQ(all.back(), static_cast<uint8_t>(0xA5 + plane));
                }
                EXPECT_EQ(CVPixelBufferUnlockBaseAddress(buffer, 0), kCVReturnSuccess);
            }
        }
    }
    // The 15 formats, 3 sizes and 2 alignments allow at most 90 frames. Formats without Metal
    // planes and refused pictures lower that, so the check is a floor and not an exact count.
    EXPECT_GT(aliased, 40);
}

TEST(CMetalCoreVideoAliasingDevice, RGB565IsRefusedByTheCacheAndReadsNothing)
{
    const ScopedMetalEnvironment environment;
    const CMetalCoreVideoAliasingDevicePtr device = MakeAliasingDevice();
    // A row of 1920 pixels holds 3840 bytes, while 4-byte texels would need 7680, so at this width
    // a little row padding cannot make the texture fit.
    LockedCoreVideoFrame locked = MakeLockedFrame(device, Traits(kRGB565, 1920, 1080));
    ASSERT_TRUE(locked.lock);
    CMetalFramePtr frame;
    EXPECT_EQ(CMetalCoreVideoAliasingDevice::MakeAliasedFrame(frame, device, locked.lock, nullptr),
              kCVReturnInvalidArgument);
    EXPECT_FALSE(frame);
}

TEST(CMetalCoreVideoAliasingDevice, MakesMetalCoreVideoFramesOverNewPixelBuffers)
{
    const ScopedMetalEnvironment environment;
    const CMetalCoreVideoAliasingDevicePtr device = MakeAliasingDevice();
    const CAbstractFrameSpec spec =
        Spec(kFrameTypeMetal, kFrameSubtypeMetalCoreVideo, Traits(k420SemiPlanarUV, 1920, 1080));
    EXPECT_TRUE(device->IsSpecCompatible(spec));
    EXPECT_TRUE(device->IsSpecCompatible(Spec(kFrameTypeMetal, kFrameSubtypeDefault, Traits(kBGRA, 8, 8))));
    // The plain Metal device turns down the CoreVideo subtype, whereas the aliasing device accepts
    // both subtypes.
    EXPECT_FALSE(MakeMetalDevice()->IsSpecCompatible(spec));

    // No CoreVideo frame is passed in: the device makes one itself and aliases it, and the parent
    // checks below look at that frame.
    const CAbstractFramePtr frame = device->MakeFrame(spec);
    auto* metal = dynamic_cast<CMetalCoreVideoAliasedFrame*>(frame.get());
    ASSERT_NE(metal, nullptr);
    ASSERT_EQ(metal->textures.GetCount(), 2);
    EXPECT_EQ(metal->textures[0].get()->width(), 1920u);
    EXPECT_EQ(metal->textures[0].get()->height(), 1080u);
    // The second plane of this format is halved both ways, so 1920x1080 gives 960x540.
    EXPECT_EQ(metal->textures[1].get()->width(), 960u);
    EXPECT_EQ(metal->textures[1].get()->height(), 540u);
    // The frame holds the CoreVideo frame for writing as long as it lives.
    const CAbstractFramePtr parent = metal->GetAliasingParent().GetFrame();
    ASSERT_TRUE(parent);
    EXPECT_EQ(parent->GetSpec().GetType(), kFrameTypeCoreVideo);
    EXPECT_EQ(parent->GetSpec().GetSubtype(), kFrameSubtypeCVIOSurface);
    EXPECT_NE(parent->GetAliasCounter(), 0);
    // No forced or per-plane sizes, no 64-byte rounding: two extended rows.
    int32_t right = 0, bottom = 0;
    // Reports the values of the latest creation, so it must be called before another frame is
    // made. The starting zeros match neither expected value, so a call that wrote nothing would
    // fail the checks.
    CVMetalTextureCacheTesting::GetLastExtendedPixels(&right, &bottom);
    EXPECT_EQ(right, -1);
    EXPECT_EQ(bottom, 2);
    // Plain Metal specs are made as the Metal device makes them.
    const CAbstractFramePtr plainFrame =
        device->MakeFrame(Spec(kFrameTypeMetal, kFrameSubtypeDefault, Traits(kBGRA, 8, 8)));
    auto* plain = dynamic_cast<CMetalFrame*>(plainFrame.get());
    ASSERT_NE(plain, nullptr);
    // The aliasing device must not wrap a pixel buffer when the default subtype is asked for.
    EXPECT_EQ(dynamic_cast<CMetalCoreVideoAliasedFrame*>(plain), nullptr);

    EXPECT_TRUE(device->MakeFrame(
        Spec(kFrameTypeMetal, kFrameSubtypeMetalCoreVideo, Traits(kBGRA, 1000, 10, kImageFlagAlignTo64))));
    CVMetalTextureCacheTesting::GetLastExtendedPixels(&right, &bottom);
    // With 64-pixel rounding a width of 1000 becomes 1024, which leaves 24 extra columns.
    EXPECT_EQ(right, 24);
    EXPECT_EQ(bottom, 2);
}

TEST(CMetalCoreVideoAliasingDevice, StoresOfTheAliasedSpecGetFramesOthersAreRefused)
{
    const ScopedMetalEnvironment environment;
    const CCountedPtr<CCapturingRelayLogger> logger(new CCapturingRelayLogger());
    const CMetalCoreVideoAliasingDevicePtr device = MakeAliasingDevice(kGPU1, CRelayLoggerPtr(logger));
    const CImageTraits traits = Traits(kBGRA, 64, 32);
    // This spec names the CoreVideo device's adapter, while the specs given straight to MakeFrame
    // in these tests leave the adapter null.
    const CAbstractFrameStorePtr store(new CAbstractFrameStore(
        CAbstractFrameDevicePtr(device),
        Spec(kFrameTypeMetal, kFrameSubtypeMetalCoreVideo, traits, device->coreVideoDevice->GetAdapterID())));
    const CAbstractFramePtr pooled = store->AcquireFrame(true);
    ASSERT_NE(dynamic_cast<CMetalCoreVideoAliasedFrame*>(pooled.get()), nullptr);
    // An empty log here means that the line counted at the end comes from the mismatched store
    // alone.
    EXPECT_TRUE(logger->GetLines().empty());

    // A store whose spec is not the CoreVideo frame's as Metal.
    const CAbstractFrameStorePtr other(new CAbstractFrameStore(
        CAbstractFrameDevicePtr(device), Spec(kFrameTypeMetal, kFrameSubtypeMetalCoreVideo, Traits(kBGRA, 64, 16))));
    LockedCoreVideoFrame locked = MakeLockedFrame(device, traits);
    CMetalFramePtr frame;
    // The literal is unsigned, hence the cast. As a signed 32-bit number it is -2147467259, the
    // figure in the log line below.
    EXPECT_EQ(CMetalCoreVideoAliasingDevice::MakeAliasedFrame(frame, device, locked.lock, other),
              static_cast<AFResult>(0x80004005));
    EXPECT_FALSE(frame);
    EXPECT_FALSE(other->AcquireFrame(true));
    // The direct call and the acquire both fail, yet the error line is expected once between them.
    EXPECT_EQ(logger->CountLines(5, "Error -2147467259 (" + std::string(NoxGetResultName(kNoxResultGenericFailure)) +
                                        ") aliasing CoreVideo frame for Metal."),
              1u);
}

TEST(CMetalCoreVideoAliasingDevice, FailuresAreCodesOrLoggedNulls)
{
    const ScopedMetalEnvironment environment;
    // Also here for its destructor, which clears the injected texture failure if the test ends
    // before doing so itself.
    const ScopedRowAlignment alignment(64);
    const CCountedPtr<CCapturingRelayLogger> logger(new CCapturingRelayLogger());
    const CMetalCoreVideoAliasingDevicePtr device = MakeAliasingDevice(kGPU1, CRelayLoggerPtr(logger));

    // A frame that is not a CoreVideo frame, and no frame.
    const CAbstractFramePtr metal = device->MakeFrame(Spec(kFrameTypeMetal, kFrameSubtypeDefault, Traits(kBGRA, 8, 8)));
    AFResult code = 0;
    const CAbstractFrameLockedPtr metalLock = metal->LockForAliasing(false, 0, CAbstractAliasingPars(), false, &code);
    ASSERT_TRUE(metalLock);
    CMetalFramePtr frame;
    // A lock on the wrong kind of frame and an empty lock give the same code; a missing device,
    // tried further down, gives a different one.
    EXPECT_EQ(CMetalCoreVideoAliasingDevice::MakeAliasedFrame(frame, device, metalLock, nullptr),
              static_cast<AFResult>(0x80004003));
    EXPECT_EQ(CMetalCoreVideoAliasingDevice::MakeAliasedFrame(frame, device, CAbstractFrameLockedPtr(), nullptr),
              static_cast<AFResult>(0x80004003));
    LockedCoreVideoFrame locked = MakeLockedFrame(device, Traits(k420SemiPlanarUV, 64, 32));
    EXPECT_EQ(CMetalCoreVideoAliasingDevice::MakeAliasedFrame(frame, nullptr, locked.lock, nullptr),
              static_cast<AFResult>(0x80004005));

    // The cache refusing the second plane: its code, no frame, nothing kept.
    CVMetalTextureCacheTesting::SetTextureCreationFailsForPlane(1);
    // Counted after the source frame exists. Plane 0 is not set to fail, so an equal count
    // afterwards shows that no texture of the failed attempt survives.
    const int64_t textures = MTLSoftwareGPUTesting::GetLiveTextureCount();
    EXPECT_EQ(CMetalCoreVideoAliasingDevice::MakeAliasedFrame(frame, device, locked.lock, nullptr),
              kCVReturnInvalidArgument);
    EXPECT_FALSE(frame);
    EXPECT_EQ(MTLSoftwareGPUTesting::GetLiveTextureCount(), textures);
    // Cleared so that the count below covers just the MakeFrame call, which reports the same
    // failure as a null frame and one log line.
    logger->Clear();
    EXPECT_FALSE(
        device->MakeFrame(Spec(kFrameTypeMetal, kFrameSubtypeMetalCoreVideo, Traits(k420SemiPlanarUV, 64, 32))));
    EXPECT_EQ(
        logger->CountLines(5, "Error " + std::to_string(kCVReturnInvalidArgument) + " (" +
                                  NoxGetResultName(kCVReturnInvalidArgument) + ") aliasing CoreVideo frame for Metal."),
        1u);
    // Switched off again so that the next failure can come only from making the CoreVideo frame.
    CVMetalTextureCacheTesting::SetTextureCreationFailsForPlane(CVMetalTextureCacheTesting::kNoPlane);

    // A spec CoreVideo cannot make.
    logger->Clear();
    // This fails a step earlier, before there is any pixel buffer to alias, so a different message
    // is expected.
    EXPECT_FALSE(device->MakeFrame(Spec(kFrameTypeMetal, kFrameSubtypeMetalCoreVideo, Traits(kRGB24Planar, 8, 8))));
    EXPECT_EQ(logger->CountLines(5, "Error spawning CoreVideo frame to alias with Metal."), 1u);
}

TEST(CMetalCoreVideoAliasingDevice, ConstructionNeedsACoreVideoDeviceAndACache)
{
    const ScopedMetalEnvironment environment;
    const ScopedRowAlignment alignment(64);
    const CMetalLibraryPtr library(new CMetalLibrary(nullptr));
    // Neither attempt passes a CoreVideo device. The second adds an adapter, which does not make
    // up for it.
    EXPECT_EQ(ThrownCode([&] {
                  CMetalCoreVideoAliasingDevicePtr d(new CMetalCoreVideoAliasingDevice(library, nullptr, nullptr));
              }),
              static_cast<int32_t>(0x80004003));
    EXPECT_EQ(
        ThrownCode([&] {
            CMetalCoreVideoAliasingDevicePtr d(new CMetalCoreVideoAliasingDevice(library, nullptr, MakeAdapter(kGPU1)));
        }),
        static_cast<int32_t>(0x80004003));
    const CCountedPtr<CCoreVideoFrameDevice> coreVideo(new CCoreVideoFrameDevice(MakeAdapter(kGPU2)));
    const CMetalCoreVideoAliasingDevicePtr onOwnAdapter(new CMetalCoreVideoAliasingDevice(library, coreVideo, nullptr));
    // Without an adapter of its own the device takes the one its CoreVideo device was made with,
    // here kGPU2.
    EXPECT_EQ(onOwnAdapter->adapterID->GetRegistryID(), kGPU2);
    // This test does not switch the failure off itself; the scoped alignment object does so at the
    // end. Without that, later tests could not make an aliasing device.
    CVMetalTextureCacheTesting::SetCacheCreationFails(true);
    // The arguments are those that just succeeded, so the cache failure is the one thing that can
    // make the constructor throw.
    EXPECT_EQ(ThrownCode([&] {
                  CMetalCoreVideoAliasingDevicePtr d(new CMetalCoreVideoAliasingDevice(library, coreVideo, nullptr));
              }),
              kCVReturnAllocationFailed);
}

}  // namespace
