/*
 * Tests the bridge between engine video buffers and the frame library in both directions. Going
 * in, a buffer is wrapped as a frame, whose spec carries the type, subtype, adapter and image
 * traits worked out from the buffer's format. Going out, a spec is turned back into a format, a
 * buffer or a GPU configuration. Mapping a frame takes the buffer's own read or write lock until
 * the unmap, and a failed map must leave neither held. The last part puts frames in a store, where
 * a free frame keeps its object but gives up its buffer.
 */
#include "engine/frames/CKTAVFrame.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/buffers/KTAVBufferGPUConfig.h"
#include "engine/frames/KTAVFrameBridge.h"
#include "portable-core/frames/core/CAbstractFrameStore.h"
#include "portable-core/frames/memory/CMemoryBufferAdapterID.h"
#include "tests/engine/frames/EngineFramesTestSupport.h"

namespace {

using namespace enginetest;

// Holds one conversion and its library for each test. mLibrary is a counted reference beside the
// conversion, so TearDown lets go of both before the base fixture is taken down.
class EngineFrames : public EngineFrameFixture {
protected:
    void SetUp() override
    {
        EngineFrameFixture::SetUp();
        mConversion = MakeConversion();
        mLibrary = mConversion->GetEngineLibrary();
        ASSERT_TRUE(mLibrary);
    }
    void TearDown() override
    {
        mLibrary = nullptr;
        mConversion.reset();
        EngineFrameFixture::TearDown();
    }

    // The result is null when the buffer's FourCC has no pixel format, so tests that use such
    // codes must check it.
    CKTAVFramePtr Wrap(const KTAVVideoBufferPtr& buffer) { return mConversion->MakeFrameForBuffer(buffer); }

    std::unique_ptr<KTAVFrameConversion> mConversion;
    CKTAVFrameLibraryPtr mLibrary;
};

TEST_F(EngineFrames, TheLibraryServesDefaultAndGPUSubtypesOfItsType)
{
    struct Case {
        CAbstractFrameType type;
        CAbstractFrameSubtype subtype;
        bool supported;
    };
    // The type and the subtype must both match: kFrameSubtypeAny is not taken as a wildcard, and
    // the default subtype does not help a frame of another type.
    const Case cases[] = {{kFrameTypeKTAV, kFrameSubtypeDefault, true},
                          {kFrameTypeKTAV, kFrameSubtypeKTAVCV, true},
                          {kFrameTypeKTAV, kFrameSubtypeAny, false},
                          {kFrameTypeKTAV, kFrameSubtypeKTAVD3D11, false},
                          {kFrameTypeMemoryBuffer, kFrameSubtypeDefault, false}};
    for (const Case& c : cases)
        EXPECT_EQ(mLibrary->SupportsFrameType(c.type, c.subtype), c.supported) << c.type << "/" << c.subtype;
}

// Wrapping, spec and traits over every engine FourCC, in RAM and on a GPU.
TEST_F(EngineFrames, EveryEngineFourCCWrapsAsItsPixelFormatInRAMAndOnAGPU)
{
    struct Case {
        const char* code;
        int32_t pixelFormat;
        uint32_t order;
    };
    // Pixel format 0 stands for a code with no counterpart, here BGR3 and H264. I420 and IYUV give
    // the same result, and YV12 differs from them in the component order alone, 0x213 against
    // 0x123.
    const Case cases[] = {{"NV12", 12, 0x123}, {"I420", 1, 0x123}, {"IYUV", 1, 0x123}, {"YV12", 1, 0x213},
                          {"YUY2", 16, 0x123}, {"UYVY", 4, 0x123}, {"RGB3", 5, 0x123}, {"RGBA", 8, 0x123},
                          {"BGRA", 7, 0x123},  {"RGB6", 18, 0x123}, {"P010", 17, 0x123}, {"BGR3", 0, 0x123},
                          {"H264", 0, 0x123}};
    for (const Case& c : cases) {
        // KTAVMakeFourCC is called with a reference to an array of 5 characters, and the table
        // holds plain pointers. The cast is valid because each code is four characters and a
        // terminator.
        const KTAVFourCC fourCC = KTAVMakeFourCC(*reinterpret_cast<const char(*)[5]>(c.code));
        SCOPED_TRACE(c.code);
        const KTAVVideoBufferPtr ram = RAMBuffer(fourCC, 1280, 720);
        const KTAVVideoBufferPtr gpu = KTAVVideoBuffer::GetVideoBuffer_GPU(
            "test", Format(fourCC, 1280, 720), kRemovableGPUID, KTAVBufferGPUConfig::GPUBufferTypeDefault, nullptr, 0);
        ASSERT_TRUE(ram);
        ASSERT_TRUE(gpu);
        for (const KTAVVideoBufferPtr& buffer : {ram, gpu}) {
            const bool onGPU = buffer == gpu;
            const CKTAVFramePtr frame = Wrap(buffer);
            // A frame of default traits describes no picture: the frame
            // library refuses to make it.
            ASSERT_EQ(bool(frame), c.pixelFormat != 0);
            if (frame) {
                EXPECT_EQ(frame->GetVideoBuffer(), buffer);
            }
            // The spec is made from the format directly and not taken from the frame, so it can be
            // checked even for codes that gave no frame.
            const CAbstractFrameSpec spec =
                MakeFrameSpecForBuffer(*mLibrary, GetBufferGPUID(buffer), buffer->GetVideoFormat());
            EXPECT_EQ(spec.GetType(), kFrameTypeKTAV);
            EXPECT_EQ(spec.GetSubtype(), onGPU ? kFrameSubtypeKTAVCV : kFrameSubtypeDefault);
            // A GPU frame is described as a render target, while one in RAM can be read and
            // written by the CPU.
            EXPECT_EQ(spec.GetMapMode(), onGPU ? kFrameMapModeTarget : kFrameMapModeReadWrite);
            ASSERT_TRUE(spec.GetAdapterID());
            if (onGPU) {
                CLogText name;
                spec.GetAdapterID()->AppendName(name);
                // The adapter is checked by name and then translated back to the GPU id, so a
                // wrong adapter with a plausible name would still show.
                EXPECT_EQ(std::string(name.GetText()), kRemovableGPUName);
                EXPECT_EQ(GetGPUIDForAdapter(*mLibrary, spec.GetAdapterID()), kRemovableGPUID);
            } else {
                EXPECT_EQ(spec.GetAdapterID().get(), GetCPUAdapterID().get());
            }
            const CImageTraits& traits = spec.GetTraits();
            EXPECT_EQ(traits.mFormat.mPixelFormat, c.pixelFormat);
            EXPECT_EQ(traits.mFormat.mComponentOrder, c.order);
            // Traits without a pixel format keep their defaults, with width 0 even though the
            // buffer is 1280 wide. The checks after this block do not apply to them.
            if (c.pixelFormat == 0) {
                EXPECT_EQ(traits.mWidth, 0);
                EXPECT_EQ(traits.mAlignmentBits, 4u | 4u << 16);
                EXPECT_EQ(traits.mPixelAspectRatio, 1.0);
                continue;
            }
            EXPECT_EQ(traits.mWidth, 1280);
            EXPECT_EQ(traits.mHeight, 720);
            EXPECT_EQ(traits.mPixelAspectRatio, 1.0);
            EXPECT_EQ(traits.mFlags, kImageFlagDecoderOverscan);
            EXPECT_EQ(traits.mAlignmentBits, 0u);
            // The four entries carry the full picture size, whatever the number of planes and even
            // where chroma is smaller.
            for (int plane = 0; plane < 4; ++plane) {
                EXPECT_EQ(traits.mPlaneAllocWidth[plane], 1280);
                EXPECT_EQ(traits.mPlaneAllocHeight[plane], 720);
            }
            if (!onGPU) {
                // The planes as laid out fill the engine's picture exactly.
                EXPECT_EQ(traits.GetAdjacentAllocationSize(0), 1280u * 720u * uint32_t(buffer->GetVideoFormat()->mBitsPerPixel) / 8u);
                EXPECT_EQ(traits.GetPlaneRowBytes(0), buffer->GetVideoFormat()->mStride);
            }
        }
    }
}

TEST_F(EngineFrames, AnNV12PictureMapsWithItsChromaAfterTheLuma)
{
    const KTAVVideoBufferPtr buffer = RAMBuffer(KTAVMakeFourCC("NV12"), 1920, 1080);
    const CKTAVFramePtr frame = Wrap(buffer);
    ASSERT_TRUE(frame);
    std::shared_ptr<KTAVBufferRAM> ram;
    // The lock is held just long enough to learn the storage address and is returned before Map,
    // so the one reader counted at the end is the map's.
    ASSERT_TRUE(buffer->LockRead<KTAVBufferRAM>(&ram).Succeeded());
    uint8_t* const data = ram->GetData();
    buffer->UnlockRead();

    // Starts at a value other than 0, so the check for 0 proves that Map wrote the result.
    AFResult result = -1;
    CAbstractFrameMappedLock lock = frame->Map(kFrameMapModeRead, -1, &result);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(lock.mBuffer.mPlanes[0], data);
    // The luma takes 1920 * 1080 = 2073600 bytes with no padding, and the chroma begins right
    // behind it.
    EXPECT_EQ(lock.mBuffer.mPlanes[1], data + 1920 * 1080);
    // lock is still in scope and holds the read lock. Reading does not take the write lock.
    EXPECT_EQ(buffer->GetReaderCount(), 1);
    EXPECT_FALSE(frame->IsWriteLocked());
}

TEST_F(EngineFrames, MapsHoldTheBufferLocksUntilUnmapped)
{
    const KTAVVideoBufferPtr buffer = RAMBuffer(KTAVMakeFourCC("UYVY"), 64, 16);
    const CKTAVFramePtr frame = Wrap(buffer);
    CImageBufferSpec planes;
    // Read maps nest: two maps count two readers, and one DoUnmap gives back one of them. A
    // missing unmap would leave the buffer locked.
    ASSERT_EQ(frame->DoMap(planes, kFrameMapModeRead), 0);
    ASSERT_EQ(frame->DoMap(planes, kFrameMapModeRead), 0);
    EXPECT_EQ(buffer->GetReaderCount(), 2);
    EXPECT_EQ(frame->DoUnmap(), 0);
    EXPECT_EQ(frame->DoUnmap(), 0);
    EXPECT_EQ(buffer->GetReaderCount(), 0);

    // Discarding the contents means writing, so this mode takes the write lock and counts no
    // reader.
    ASSERT_EQ(frame->DoMap(planes, kFrameMapModeReadDiscard), 0);
    EXPECT_TRUE(frame->IsWriteLocked());
    EXPECT_EQ(buffer->GetReaderCount(), 0);
    EXPECT_EQ(frame->DoUnmap(), 0);
    EXPECT_FALSE(frame->IsWriteLocked());
    // The write lock is free again.
    std::shared_ptr<KTAVBufferRAM> ram;
    // LockWrite succeeds only if the unmap really gave the lock back, which the frame's own flag
    // alone would not prove.
    ASSERT_TRUE(buffer->LockWrite<KTAVBufferRAM>(&ram).Succeeded());
    buffer->UnlockWrite();
}

TEST_F(EngineFrames, MappingRefusesGPUBuffersAndStorageThatDoesNotHoldThePlanes)
{
    const KTAVVideoBufferPtr gpu = KTAVVideoBuffer::GetVideoBuffer_GPU(
        "test", Format(KTAVMakeFourCC("NV12"), 64, 16), kRemovableGPUID, KTAVBufferGPUConfig::GPUBufferTypeDefault,
        nullptr, 0);
    CImageBufferSpec planes;
    // The GPU case has its own result code, different from the one for storage that does not fit.
    EXPECT_EQ(Wrap(gpu)->DoMap(planes, kFrameMapModeRead), static_cast<AFResult>(0x80004001u));

    // Storage one byte short of the planes.
    const KTAVVideoBufferPtr small = RAMBuffer(KTAVMakeFourCC("NV12"), 64, 16, 64 * 16 * 3 / 2 - 1);
    const CKTAVFramePtr smallFrame = Wrap(small);
    // NV12 at 64 by 16 needs 64 * 16 * 3 / 2 = 1536 bytes, and the storage has 1535.
    EXPECT_EQ(smallFrame->DoMap(planes, kFrameMapModeRead), static_cast<AFResult>(0x80004005u));
    EXPECT_EQ(smallFrame->DoMap(planes, kFrameMapModeWrite), static_cast<AFResult>(0x80004005u));
    // The size can be checked only once the storage is locked, so the failing paths have to return
    // both kinds of lock.
    EXPECT_EQ(small->GetReaderCount(), 0);
    EXPECT_FALSE(smallFrame->IsWriteLocked());

    // A format whose stride is below a row.
    const KTAVVideoBufferPtr lying = RAMBuffer(KTAVMakeFourCC("BGRA"), 64, 16);
    // The format is changed after the buffer was made: the storage is large enough, and the stride
    // of 255 against a row of 256 bytes is the sole reason to refuse.
    lying->GetVideoFormat()->mStride = 64 * 4 - 1;
    EXPECT_EQ(Wrap(lying)->DoMap(planes, kFrameMapModeRead), static_cast<AFResult>(0x80004005u));
    EXPECT_EQ(lying->GetReaderCount(), 0);
}

TEST_F(EngineFrames, PrintsTheFrameTheBufferAndTheSpec)
{
    const KTAVVideoBufferPtr buffer = RAMBuffer(KTAVMakeFourCC("NV12"), 64, 16);
    const CKTAVFramePtr frame = Wrap(buffer);
    CLogText text;
    frame->Print(text);
    CLogText spec;
    frame->GetSpec().Print(spec);
    const std::string printed = text.GetText();
    // rfind with position 0 looks at the start alone, so this tests for a prefix.
    EXPECT_EQ(printed.rfind("[KTAVFrame:", 0), 0u);
    // The closing bracket is part of the text searched for, which ties the spec to the end of a
    // bracketed group.
    EXPECT_NE(printed.find(" Spec:" + std::string(spec.GetText()) + "]"), std::string::npos);
    EXPECT_EQ(printed.back(), ']');
}

TEST_F(EngineFrames, NewBuffersInvertTheWrappingAspectRule)
{
    struct Case {
        int32_t width, height, aspectWidth, aspectHeight;
        double pixelAspect;
        int32_t expectedWidth, expectedHeight;
    };
    // Pixel aspect is width * aspectHeight / (height * aspectWidth). For 720 by 576 at 4:3 that is
    // 2160 / 2304 = 0.9375, and for 1440 by 1080 at 16:9 it is 12960 / 17280 = 0.75.
    const Case cases[] = {
        {1920, 1080, 16, 9, 1.0, 16, 9},
        {720, 576, 4, 3, 0.9375, 4, 3},
        {1440, 1080, 16, 9, 0.75, 16, 9},
    };
    for (const Case& c : cases) {
        KTAVVideoFormat format = Format(KTAVMakeFourCC("NV12"), c.width, c.height);
        format.mAspectNumerator = c.aspectWidth;
        format.mAspectDenominator = c.aspectHeight;
        const CImageTraits traits = MakeImageTraitsForVideoFormat(std::make_shared<KTAVVideoFormat>(format));
        EXPECT_DOUBLE_EQ(traits.mPixelAspectRatio, c.pixelAspect);
        const CAbstractFrameSpec spec(kFrameTypeKTAV, GetCPUAdapterID(), traits, kFrameMapModeReadWrite,
                                      kFrameSubtypeDefault);
        // The way back divides the size by the pixel aspect and reduces the fraction: 720 / (576 *
        // 0.9375) is 720 / 540, or 4:3.
        const KTAVVideoFormatPtr back = MakeVideoFormatForSpec(spec, nullptr, 30.0);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->mFourCC, KTAVMakeFourCC("NV12"));
        EXPECT_EQ(back->mAspectNumerator, c.expectedWidth);
        EXPECT_EQ(back->mAspectDenominator, c.expectedHeight);
    }
    // A zero member gives square pixels.
    KTAVVideoFormat zero = Format(KTAVMakeFourCC("NV12"), 64, 0);
    // Height and aspect numerator both stand in the divisor, so a zero in either has to be caught
    // before dividing.
    EXPECT_EQ(MakeImageTraitsForVideoFormat(std::make_shared<KTAVVideoFormat>(zero)).mPixelAspectRatio, 1.0);
    zero = Format(KTAVMakeFourCC("NV12"), 64, 16);
    zero.mAspectNumerator = 0;
    EXPECT_EQ(MakeImageTraitsForVideoFormat(std::make_shared<KTAVVideoFormat>(zero)).mPixelAspectRatio, 1.0);
}

TEST_F(EngineFrames, NewBuffersGetTheEngineCodeOfEveryPixelFormat)
{
    struct Case {
        int32_t pixelFormat;
        uint32_t order;
        const char* code;
    };
    // The reverse of the FourCC table above. Format 1 with order 0x123 comes back as I420, so a
    // buffer that began as IYUV does not get its own code back.
    const Case cases[] = {{12, 0x123, "NV12"}, {1, 0x123, "I420"}, {1, 0x213, "YV12"}, {16, 0x123, "YUY2"},
                          {4, 0x123, "UYVY"},  {5, 0x123, "RGB3"}, {8, 0x123, "RGBA"}, {7, 0x123, "BGRA"},
                          {18, 0x123, "RGB6"}, {17, 0x123, "P010"}};
    const CKTAVFrameDevicePtr device(new CKTAVFrameDevice(mLibrary));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        CImageTraits traits;
        traits.mFormat.mPixelFormat = c.pixelFormat;
        traits.mFormat.mComponentOrder = c.order;
        // An odd size, so formats that halve their chroma are also tried where the width and
        // height do not divide evenly.
        traits.mWidth = 33;
        traits.mHeight = 17;
        traits.mPlaneAllocWidth[0] = 33;
        traits.mPlaneAllocHeight[0] = 17;
        traits.mPixelAspectRatio = 1.0;
        // No adapter is given, and the default subtype does not need one to get a buffer.
        const CAbstractFrameSpec spec(kFrameTypeKTAV, nullptr, traits, kFrameMapModeReadWrite, kFrameSubtypeDefault);
        const KTAVVideoBufferPtr buffer = MakeVideoBufferForSpec(*device, spec, nullptr, 30.0);
        ASSERT_TRUE(buffer);
        EXPECT_EQ(buffer->GetVideoFormat()->mFourCC, KTAVMakeFourCC(*reinterpret_cast<const char(*)[5]>(c.code)));
        EXPECT_GT(buffer->GetVideoFormat()->mBitsPerPixel, 0);
    }
    // No engine code, another type, another subtype: no buffer.
    CImageTraits traits;
    // The traits are otherwise usable, so the missing engine code is the reason for the refusal.
    traits.mFormat.mPixelFormat = 9;
    traits.mWidth = 16;
    traits.mHeight = 16;
    EXPECT_FALSE(MakeVideoBufferForSpec(
        *device, CAbstractFrameSpec(kFrameTypeKTAV, nullptr, traits, kFrameMapModeReadWrite, kFrameSubtypeDefault),
        nullptr, 30.0));
    // 12 is NV12, which made a buffer in the loop above. The next two refusals therefore come from
    // the type and the subtype.
    traits.mFormat.mPixelFormat = 12;
    EXPECT_FALSE(MakeVideoBufferForSpec(
        *device,
        CAbstractFrameSpec(kFrameTypeMemoryBuffer, nullptr, traits, kFrameMapModeReadWrite, kFrameSubtypeDefault),
        nullptr, 30.0));
    EXPECT_FALSE(MakeVideoBufferForSpec(
        *device, CAbstractFrameSpec(kFrameTypeKTAV, nullptr, traits, kFrameMapModeReadWrite, kFrameSubtypeSlowMemory),
        nullptr, 30.0));
    // A GPU subtype gives a buffer on the adapter's GPU.
    const CCountedPtr<CAbstractAdapterID> adapter = GetAdapterIDForGPU(*mLibrary, kRemovableGPUID);
    const KTAVVideoBufferPtr gpu = MakeVideoBufferForSpec(
        *device, CAbstractFrameSpec(kFrameTypeKTAV, adapter, traits, kFrameMapModeTarget, kFrameSubtypeKTAVCV),
        nullptr, 30.0);
    ASSERT_TRUE(gpu);
    EXPECT_EQ(GetBufferGPUID(gpu), kRemovableGPUID);
}

TEST_F(EngineFrames, GPUIdsAndAdaptersTranslateBothWays)
{
    const CCountedPtr<CAbstractAdapterID> first = mLibrary->GetAdapterIDSet()->GetAdapterID(0);
    // -1 stands for the CPU in both directions.
    EXPECT_EQ(GetAdapterIDForGPU(*mLibrary, -1).get(), GetCPUAdapterID().get());
    // Id 0 and unknown ids give the first adapter.
    EXPECT_EQ(GetAdapterIDForGPU(*mLibrary, 0).get(), first.get());
    // An unknown id is not reported as an error. Translating there and back therefore returns the
    // same id only for a GPU that is known.
    EXPECT_EQ(GetAdapterIDForGPU(*mLibrary, 0x7777).get(), first.get());
    // No adapter gives 0, while 0 gives the first adapter, so these two do not undo each other.
    EXPECT_EQ(GetGPUIDForAdapter(*mLibrary, nullptr), 0);
    EXPECT_EQ(GetGPUIDForAdapter(*mLibrary, GetCPUAdapterID()), -1);
    EXPECT_EQ(GetGPUIDForAdapter(*mLibrary, GetAdapterIDForGPU(*mLibrary, kRemovableGPUID)), kRemovableGPUID);
    // GPU configurations and specs.
    KTAVBufferGPUConfig config;
    config.mGPUID = static_cast<uint64_t>(kRemovableGPUID);
    config.mWidth = 640;
    config.mHeight = 360;
    const CAbstractFrameSpec fromConfig = MakeFrameSpecForGPUConfig(*mLibrary, config, nullptr);
    EXPECT_EQ(fromConfig.GetSubtype(), kFrameSubtypeKTAVCV);
    EXPECT_EQ(fromConfig.GetMapMode(), kFrameMapModeTarget);
    // The configuration names no format here, and the spec comes out as 12, the NV12 of the tables
    // above.
    EXPECT_EQ(fromConfig.GetTraits().mFormat.mPixelFormat, 12);
    EXPECT_EQ(fromConfig.GetTraits().mPlaneAllocWidth[3], 640);
    const KTAVBufferGPUConfig back = MakeGPUConfigForSpec(*mLibrary, fromConfig);
    EXPECT_EQ(back.mGPUID, config.mGPUID);
    EXPECT_EQ(back.mWidth, 640);
    EXPECT_EQ(back.mHeight, 360);
    EXPECT_EQ(int(back.mBufferType), 0);
    // An empty spec gives an empty configuration and does not throw.
    EXPECT_EQ(MakeGPUConfigForSpec(*mLibrary, CAbstractFrameSpec()).mWidth, 0);
    // A configuration with a source size set is refused by an exception, not by an empty spec, so
    // callers have to be ready for it.
    config.mSourceSize = 4;
    EXPECT_ANY_THROW(MakeFrameSpecForGPUConfig(*mLibrary, config, nullptr));
    // No buffer and a buffer in RAM both answer -1, the CPU's id, so the result does not tell them
    // apart.
    EXPECT_EQ(GetBufferGPUID(nullptr), -1);
    EXPECT_EQ(GetBufferGPUID(RAMBuffer(KTAVMakeFourCC("NV12"), 16, 16)), -1);
}

}  // namespace

namespace {

using namespace enginetest;

// Uses the base fixture alone; its test makes the conversion, the device and the store itself.
class EngineStoreFrames : public EngineFrameFixture {};

TEST_F(EngineStoreFrames, PooledFramesDropTheirBufferWhileInTheStoreAndGetANewOne)
{
    auto conversion = MakeConversion();
    const CKTAVFrameDevicePtr device(new CKTAVFrameDevice(conversion->GetEngineLibrary()));
    CImageTraits traits = MakeImageTraitsForVideoFormat(
        std::make_shared<KTAVVideoFormat>(Format(KTAVMakeFourCC("NV12"), 64, 16)));
    const CAbstractFrameSpec spec(kFrameTypeKTAV, nullptr, traits, kFrameMapModeReadWrite, kFrameSubtypeDefault);
    const CAbstractFrameStorePtr store(new CAbstractFrameStore(CAbstractFrameDevicePtr(device), spec));
    CAbstractFramePtr taken = store->AcquireFrame(true);
    ASSERT_TRUE(taken);
    // The store's device makes CKTAVFrame objects, which is why the static cast holds. The raw
    // pointer adds no reference, so clearing taken can send the frame back to the store while
    // frame still points to it.
    CKTAVFrame* frame = static_cast<CKTAVFrame*>(taken.get());
    // Holding the first buffer keeps its address in use, so the later comparison cannot meet a new
    // buffer at the same place.
    const KTAVVideoBufferPtr first = frame->GetVideoBuffer();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->GetVideoFormat()->mFourCC, KTAVMakeFourCC("NV12"));
    EXPECT_EQ(first->GetVideoFormat()->mWidth, 64);
    // Dropping the last reference returns the frame to the free list instead of destroying it.
    taken = nullptr;
    ASSERT_EQ(store->GetFreeCount(), 1);
    EXPECT_FALSE(frame->GetVideoBuffer());
    taken = store->AcquireFrame(true);
    // The same frame object comes out again, and it has been given a buffer of its own once more.
    ASSERT_EQ(taken.get(), static_cast<CAbstractFrame*>(frame));
    ASSERT_TRUE(frame->GetVideoBuffer());
    EXPECT_NE(frame->GetVideoBuffer().get(), first.get());
    taken = nullptr;

    // A spec without an engine code makes no frame.
    traits.mFormat.mPixelFormat = 9;
    const CAbstractFrameStorePtr bad(new CAbstractFrameStore(
        CAbstractFrameDevicePtr(device),
        CAbstractFrameSpec(kFrameTypeKTAV, nullptr, traits, kFrameMapModeReadWrite, kFrameSubtypeDefault)));
    // The device is asked directly, without going through AcquireFrame, and the failure shows as a
    // null frame.
    EXPECT_FALSE(device->MakeFrameForStore(bad));
}

}  // namespace
