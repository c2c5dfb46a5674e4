/*
 * Tests Metal frames on a software GPU: how they are made over IOSurfaces, how they alias
 * CoreVideo pixel buffers, when they can be mapped and which adapter pairs may share surfaces.
 * Most tests follow one path: Spec describes a frame, DeviceFor finds a device for it in the hub's
 * set, the device makes the frame, and a cast shows which class came out. Two testing hooks reveal
 * what the frames do inside, one by counting and failing textures, the other by counting the locks
 * on a pixel buffer.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/corevideo/CVPixelBuffer.h"
#include "platform/corevideo/testing/CVPixelBufferTesting.h"
#include "platform/iosurface/IOSurface.h"
#include "platform/metal/MTLTexture.h"
#include "platform/metal/testing/MTLSoftwareGPUTesting.h"
#include "portable-core/base/NoxResult.h"
#include "portable-core/frames/core/FrameAliasAndMapLocks.h"
#include "portable-core/frames/corevideo/CCoreVideoPixelBufferFrame.h"
#include "portable-core/frames/interop/UInteropHub.h"
#include "portable-core/frames/memory/CMemoryBufferDevice.h"
#include "portable-core/frames/metal/CMetalCoreVideoAliasedFrame.h"
#include "portable-core/frames/metal/CMetalCoreVideoAliasingDevice.h"
#include "portable-core/frames/metal/CMetalFrame.h"
#include "portable-core/imageconversion/ImagePixelFormat.h"
#include "tests/portable-core/frames/interop/InteropTestSupport.h"

namespace {

using namespace interoptest;

// Expected when a frame that is already mapped is mapped again, and when an alias is requested
// while a writer holds the frame.
constexpr AFResult kBusy = static_cast<AFResult>(0x8BFB0001);
// Expected from DoMap as well as DoUnmap on Metal frames that have no CoreVideo parent.
constexpr AFResult kNotMappable = static_cast<AFResult>(0x8BF5000C);

class InteropMetalFrameTest : public InteropFixture {
protected:
    void SetUp() override
    {
        InteropFixture::SetUp();
        mHub = UInteropHub::GetInstance(Logger());
        ASSERT_TRUE(mHub);
        // Index 1 is a single GPU; the adapter test at the end uses index 0 as the multiplex
        // adapter.
        mGPU = AdapterAt(mHub->GetStatics(), 1);
        ASSERT_TRUE(mGPU);
    }
    void TearDown() override
    {
        // Work still running on the software GPU has to finish before the adapter and the hub are
        // let go. They are then dropped in reverse order of SetUp.
        MTLSoftwareGPUTesting::WaitUntilIdle();
        mGPU = nullptr;
        mHub = nullptr;
        InteropFixture::TearDown();
    }

    // Type and subtype are plain ints so that tests can pass bare numbers. In these tests type 9
    // leads to Metal frames and type 8 to CoreVideo ones. The defaults describe a two-plane 1920 x
    // 1080 picture.
    CAbstractFrameSpec Spec(int type, int subtype, int32_t format = k420SemiPlanarUV, int32_t width = 1920,
                            int32_t height = 1080) const
    {
        return CAbstractFrameSpec(static_cast<CAbstractFrameType>(type), mGPU, Traits(format, width, height),
                                  kFrameMapModeReadWrite, static_cast<CAbstractFrameSubtype>(subtype));
    }
    CAbstractFrameDevicePtr DeviceFor(const CAbstractFrameSpec& spec) const
    {
        return mHub->GetDeviceSet()->GetDeviceForSpec(spec, true, true);
    }

    UInteropHubPtr mHub;
    CCountedPtr<CAbstractAdapterID> mGPU;
};

TEST_F(InteropMetalFrameTest, SurfaceFramesWithoutASurfaceViewTheSurfaceOfANewPixelBuffer)
{
    // Covers a format with two planes and one with a single plane. Both entries are spelled as
    // int32_t because the braced list needs one common type.
    for (const int32_t format : {int32_t{k420SemiPlanarUV}, int32_t{7}}) {
        SCOPED_TRACE(format);
        const CAbstractFrameSpec spec = Spec(9, kFrameSubtypeMetalIOSurface, format);
        const CAbstractFramePtr frame = DeviceFor(spec)->MakeFrame(spec);
        const CMetalFramePtr metal = frame.DynamicCast<CMetalFrame>();
        ASSERT_TRUE(metal);
        // The spec named no surface, so this one must have been made along with the frame.
        const IOSurfaceRef surface = metal->GetIOSurface();
        ASSERT_NE(surface, nullptr);
        ASSERT_EQ(metal->textures.GetCount(), GetPlaneCount(format));
        for (int32_t plane = 0; plane < metal->textures.GetCount(); ++plane)
            EXPECT_EQ(metal->textures[plane].get()->iosurface(), surface) << plane;
        // The surface outlives the pixel buffer it came from: its memory is
        // there to be written through the first plane's texture.
        EXPECT_GE(IOSurfaceGetAllocSize(surface), size_t{1920} * 1080);
    }
    // The hub's device set made a CoreVideo device for the surfaces.
    EXPECT_TRUE(DeviceFor(Spec(8, kFrameSubtypeCVIOSurface)).DynamicCast<CCoreVideoFrameDevice>());
}

TEST_F(InteropMetalFrameTest, AFailedSecondTextureLeavesNoTextureBehind)
{
    // The default format has two planes, so the first texture exists by the time the second one
    // fails.
    const CAbstractFrameSpec spec = Spec(9, kFrameSubtypeMetalIOSurface);
    const CAbstractFrameDevicePtr device = DeviceFor(spec);
    // Counted after the device is made, so textures the device itself may hold are part of the
    // baseline.
    const int64_t before = MTLSoftwareGPUTesting::GetLiveTextureCount();
    MTLSoftwareGPUTesting::FailNthTexture(2);
    EXPECT_FALSE(device->MakeFrame(spec));
    // Disarms the failure so that it can't hit textures made later in the process.
    MTLSoftwareGPUTesting::FailNthTexture(0);
    EXPECT_EQ(MTLSoftwareGPUTesting::GetLiveTextureCount(), before);
    // The caller sees just a null frame, so the log has to carry the reason. The number is
    // 0x8000FFFF printed as a signed 32-bit value.
    EXPECT_FALSE(LineStartingWith("Error -2147418113 (Unexpected parameter or condition) constructing Metal frame "
                                  "for spec: ")
                     .empty());
}

TEST_F(InteropMetalFrameTest, AliasedFramesMapThroughTheirCoreVideoParentWithoutWaiting)
{
    const CAbstractFrameSpec spec = Spec(9, kFrameSubtypeMetalCoreVideo);
    const CAbstractFramePtr frame = DeviceFor(spec)->MakeFrame(spec);
    const CCountedPtr<CMetalCoreVideoAliasedFrame> aliased = frame.DynamicCast<CMetalCoreVideoAliasedFrame>();
    ASSERT_TRUE(aliased);
    // The parent is the CoreVideo frame whose pixel buffer backs the textures. The lock count of
    // that buffer shows whether a call on the aliased frame reached the parent.
    const CCountedPtr<CCoreVideoPixelBufferFrame> parent =
        aliased->GetAliasingParent().GetFrame().DynamicCast<CCoreVideoPixelBufferFrame>();
    ASSERT_TRUE(parent);
    CVPixelBufferRef buffer = parent->GetPixelBuffer();

    EXPECT_EQ(aliased->DoUnmap(), 0);  // never mapped: nothing happens
    EXPECT_EQ(CVPixelBufferTesting::GetLockCount(buffer), 0);

    CImageBufferSpec mapped;
    // DoMap is called directly, so the test sees its result code and has to pair it with DoUnmap
    // by itself.
    ASSERT_EQ(aliased->DoMap(mapped, kFrameMapModeReadWrite), 0);
    EXPECT_EQ(CVPixelBufferTesting::GetLockCount(buffer), 1);
    EXPECT_EQ(mapped.mPlanes[0], CVPixelBufferGetBaseAddressOfPlane(buffer, 0));
    EXPECT_EQ(mapped.mPlanes[1], CVPixelBufferGetBaseAddressOfPlane(buffer, 1));

    // A refused second map must leave its output empty and take no further lock, or the single
    // DoUnmap below would not bring the count back to 0.
    CImageBufferSpec second;
    EXPECT_EQ(aliased->DoMap(second, kFrameMapModeReadWrite), kBusy);
    EXPECT_EQ(second.mPlanes[0], nullptr);
    EXPECT_EQ(CVPixelBufferTesting::GetLockCount(buffer), 1);

    // A byte written through the map is the texture's.
    static_cast<uint8_t*>(mapped.mPlanes[0])[0] = 0x5A;
    uint8_t texel = 0;
    // Reads one texel of the first plane while the frame is still mapped: no unmap, copy or wait
    // lies between the write and the read.
    aliased->textures[0].get()->getBytes(&texel, 1, MTLRegionMake2D(0, 0, 1, 1), 0);
    EXPECT_EQ(texel, 0x5A);

    EXPECT_EQ(aliased->DoUnmap(), 0);
    EXPECT_EQ(CVPixelBufferTesting::GetLockCount(buffer), 0);
    // Unmapping leaves the frame ready to be mapped again. It goes out of scope while mapped, a
    // case the next test checks.
    ASSERT_EQ(aliased->DoMap(mapped, kFrameMapModeRead), 0);
    EXPECT_EQ(CVPixelBufferTesting::GetLockCount(buffer), 1);
}

TEST_F(InteropMetalFrameTest, DestroyingAMappedAliasedFrameUnmapsItsParent)
{
    const CAbstractFrameSpec spec = Spec(9, kFrameSubtypeMetalCoreVideo, 7, 64, 32);
    CAbstractFramePtr frame = DeviceFor(spec)->MakeFrame(spec);
    CCountedPtr<CMetalCoreVideoAliasedFrame> aliased = frame.DynamicCast<CMetalCoreVideoAliasedFrame>();
    ASSERT_TRUE(aliased);
    const CCountedPtr<CCoreVideoPixelBufferFrame> parent =
        aliased->GetAliasingParent().GetFrame().DynamicCast<CCoreVideoPixelBufferFrame>();
    ASSERT_TRUE(parent);
    CVPixelBufferRef buffer = parent->GetPixelBuffer();
    // The test's own reference, paired with the CFRelease at the end, keeps the buffer readable
    // whatever the frames do.
    CFRetain(buffer);
    CImageBufferSpec mapped;
    ASSERT_EQ(aliased->DoMap(mapped, kFrameMapModeWrite), 0);
    EXPECT_EQ(CVPixelBufferTesting::GetLockCount(buffer), 1);
    frame = nullptr;
    // Both pointers refer to one frame, so it is destroyed when the second is cleared. The parent
    // is still held here, so the lock must have been released by the aliased frame and not by the
    // parent's own destruction.
    aliased = nullptr;
    EXPECT_EQ(CVPixelBufferTesting::GetLockCount(buffer), 0);
    CFRelease(buffer);
}

TEST_F(InteropMetalFrameTest, PlainMetalFramesCannotBeMapped)
{
    for (const int subtype : {1, 18}) {
        const CAbstractFrameSpec spec = Spec(9, subtype, 7, 64, 32);
        const CMetalFramePtr metal = DeviceFor(spec)->MakeFrame(spec).DynamicCast<CMetalFrame>();
        ASSERT_TRUE(metal) << subtype;
        CImageBufferSpec mapped;
        EXPECT_EQ(metal->DoMap(mapped, kFrameMapModeRead), kNotMappable) << subtype;
        // Unmapping is refused as well, unlike on an aliased frame, where DoUnmap without a map
        // returns 0.
        EXPECT_EQ(metal->DoUnmap(), kNotMappable) << subtype;
    }
}

TEST_F(InteropMetalFrameTest, GetMetalFramePresentsEachKindOfFrameAsMetal)
{
    const CAbstractFrameSpec metalSpec = Spec(9, kFrameSubtypeDefault, 7, 64, 32);
    const CMetalCoreVideoAliasingDevicePtr device =
        DeviceFor(Spec(9, kFrameSubtypeMetalCoreVideo, 7, 64, 32)).DynamicCast<CMetalCoreVideoAliasingDevice>();
    ASSERT_TRUE(device);
    const CAbstractFrameConversion conversion;

    const CAbstractFramePtr metal = device->MakeFrame(metalSpec);
    ASSERT_TRUE(metal);
    // A frame that is already Metal comes back as the same object for reading and for writing,
    // with no wrapper around it.
    for (const bool forWriting : {false, true}) {
        CMetalFramePtr out;
        EXPECT_EQ(device->GetMetalFrame(out, forWriting, metal, conversion), 0);
        EXPECT_EQ(out.get(), metal.DynamicCast<CMetalFrame>().get());
    }

    const CAbstractFramePtr coreVideo = DeviceFor(Spec(8, kFrameSubtypeCVIOSurface, 7, 64, 32))
                                            ->MakeFrame(Spec(8, kFrameSubtypeCVIOSurface, 7, 64, 32));
    ASSERT_TRUE(coreVideo);
    {
        // The block limits the life of the result, and with it the write lock on the CoreVideo
        // frame.
        CMetalFramePtr out;
        ASSERT_EQ(device->GetMetalFrame(out, true, coreVideo, conversion), 0);
        const CCountedPtr<CMetalCoreVideoAliasedFrame> aliased = out.DynamicCast<CMetalCoreVideoAliasedFrame>();
        ASSERT_TRUE(aliased);
        // The alias refers to the very frame passed in, so writes through Metal land in the
        // caller's pixel buffer.
        EXPECT_EQ(aliased->GetAliasingParent().GetFrame().get(), coreVideo.get());
        EXPECT_TRUE(aliased->GetAliasingParent().IsWrite());
        // The writer excludes every other alias lock while it lives.
        CMetalFramePtr other;
        CAbstractFrameConversion instant;
        // With a timeout of 0 the request fails at once. Waiting would not help, since this same
        // thread holds the writer until the block ends.
        instant.mAliasingTimeout = 0;
        EXPECT_EQ(device->GetMetalFrame(other, false, coreVideo, instant), kBusy);
        EXPECT_FALSE(other);
    }

    const CAbstractFrameSpec memorySpec(kFrameTypeMemoryBuffer, nullptr, Traits(7, 64, 32), kFrameMapModeReadWrite,
                                        kFrameSubtypeDefault);
    const CAbstractFramePtr memory = DeviceFor(memorySpec)->MakeFrame(memorySpec);
    ASSERT_TRUE(memory);
    // Starts out filled, so the null check at the end proves that a failed call clears the result.
    CMetalFramePtr out = metal.DynamicCast<CMetalFrame>();
    // A memory frame has no surface for Metal to view, so it is refused and not copied.
    EXPECT_EQ(device->GetMetalFrame(out, false, memory, conversion), kNoxResultInvalidPointer);
    EXPECT_FALSE(out);
}

TEST_F(InteropMetalFrameTest, CompatibleAdaptersNeedOneGPUOrTheSameOnBothSides)
{
    const UAbstractStaticsPtr& statics = mHub->GetStatics();
    const CCountedPtr<CAbstractAdapterID> multiplex = AdapterAt(statics, 0);
    const CCountedPtr<CAbstractAdapterID> gpu1 = AdapterAt(statics, 1);
    const CCountedPtr<CAbstractAdapterID> gpu2 = AdapterAt(statics, 2);
    struct Case {
        CCountedPtr<CAbstractAdapterID> source;
        CCountedPtr<CAbstractAdapterID> dest;
        bool compatible;
    };
    // At least one side has to name a single GPU, and if both do, it must be the same one. The
    // multiplex, CPU and null adapters name none, so multiplex with gpu2 passes while multiplex
    // with itself, or CPU with multiplex, does not.
    const Case cases[] = {
        {gpu1, gpu1, true},         {gpu1, gpu2, false},           {multiplex, multiplex, false},
        {multiplex, gpu2, true},    {gpu1, multiplex, true},       {nullptr, nullptr, false},
        {GetCPUAdapterID(), gpu2, true}, {GetCPUAdapterID(), multiplex, false},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Made anew for each row, so no adapter is carried over from the row before.
        CAbstractFrameConversion conversion;
        conversion.GetSource().mSpec.SetAdapterID(cases[i].source);
        conversion.GetDest().mSpec.SetAdapterID(cases[i].dest);
        EXPECT_EQ(HaveCompatibleCoreVideoAdapters(conversion), cases[i].compatible) << i;
    }
}

}  // namespace
