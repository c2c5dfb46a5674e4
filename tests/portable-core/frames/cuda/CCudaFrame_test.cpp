/*
 * Makes CUDA frames against a simulated driver and checks where each plane lies, how long its rows
 * are and whether the memory is given back. Traits and Spec build a request, MakeFrame or
 * AllocateOnDevice acts on it, and the outcome is read from the frame's on-device spec and from
 * the counters in mSim. MakeFrame answers a failure with an empty pointer, while AllocateOnDevice
 * throws the integer code, so the refusal test calls the latter to see the exact reason. The tests
 * that call the driver's memory functions directly lock the device context first and unlock it
 * after.
 */
#include "portable-core/frames/cuda/CCudaFrame.h"

#include <gtest/gtest.h>

#include "portable-core/base/NoxResult.h"
#include "portable-core/frames/core/CAbstractFrameStore.h"
#include "portable-core/imageconversion/ImagePixelFormat.h"
#include "portable-core/objects/CrossModuleDynCast.h"
#include "tests/portable-core/frames/cuda/CudaTestSupport.h"

namespace {

using namespace cudatest;

CImageTraits Traits(int32_t format, int32_t width, int32_t height)
{
    CImageTraits traits;
    traits.mFormat.mPixelFormat = format;
    traits.mWidth = width;
    traits.mHeight = height;
    return traits;
}

// The defaults form a request that MakeFrame accepts: no adapter, any map mode and the default
// subtype. The refusal test overrides them to reach its error paths.
CAbstractFrameSpec Spec(const CImageTraits& traits, const CCountedPtr<CAbstractAdapterID>& adapter = nullptr,
                        CAbstractFrameMapMode mode = kFrameMapModeAny,
                        CAbstractFrameSubtype subtype = kFrameSubtypeDefault)
{
    return CAbstractFrameSpec(kFrameTypeCuda, adapter, traits, mode, subtype);
}

class CCudaFrameTest : public CudaFixture {
protected:
    void SetUp() override
    {
        CudaFixture::SetUp();
        mDevice = MakeDevice(0);
    }
    void TearDown() override
    {
        // The device goes before the base tear-down, the reverse of SetUp, so that it does not
        // outlive what the base fixture prepared.
        mDevice.reset();
        CudaFixture::TearDown();
    }
    CCudaFrameDevicePtr mDevice;
};

struct Size {
    int32_t width;
    int32_t height;
};

// Every format id and size either gives planes whose rows and pitch lie inside
// the driver's allocations, or is refused with nothing left allocated.
TEST_F(CCudaFrameTest, AllocationsHoldEveryPlaneOrNothingIsLeft)
{
    // An empty picture, one whose subsampled planes can vanish, one with odd sides that do not
    // divide evenly, and an ordinary large one.
    const Size sizes[] = {{0, 0}, {1, 1}, {33, 17}, {1920, 1080}};
    for (int32_t format = 0; format <= 20; ++format) {
        for (const Size& size : sizes) {
            SCOPED_TRACE("format " + std::to_string(format) + " " + std::to_string(size.width) + "x" +
                         std::to_string(size.height));
            const CImageTraits traits = Traits(format, size.width, size.height);
            CAbstractFramePtr made = mDevice->MakeFrame(Spec(traits));
            const int planes = GetPlaneCount(format);
            // A plane without a byte per row (a chroma plane of a 1x1 picture)
            // is refused by the allocator, like an empty picture.
            // The semi-planar formats take one block of plane 0's rows.
            const bool oneBlock = format == 12 || format == 13 || format == 15;
            // An id with no planes must be refused at every size. For the one-block formats the
            // loop looks at plane 0 alone, since no separate allocation is made for plane 1 that
            // could be refused.
            bool expectFrame = planes > 0;
            for (int plane = 0; plane < (oneBlock ? 1 : planes); ++plane)
                expectFrame &= traits.GetPlaneRowBytes(plane) > 0 && traits.GetPlaneRowCount(plane) > 0;
            ASSERT_EQ(static_cast<bool>(made), expectFrame);
            if (!made) {
                EXPECT_EQ(mSim.Counters().liveAllocations, 0);
                continue;
            }
            CCudaFramePtr frame(CrossModuleDynCast<CCudaFrame>::_GetExeDynCast()(made.get()));
            ASSERT_TRUE(frame);
            const CCudaOnDeviceSpec& memory = frame->GetOnDeviceSpec();
            EXPECT_EQ(memory.mSegmentsToFree, oneBlock ? 1 : planes);
            EXPECT_EQ(mSim.Counters().liveAllocations, oneBlock ? 1 : planes);
            for (int plane = 0; plane < planes; ++plane) {
                const CUdeviceptr start = reinterpret_cast<CUdeviceptr>(memory.mBufferSpec.mPlanes[plane]);
                // In a one-block format plane 1 points into the middle of plane 0's allocation, so
                // the size has to be looked up by plane 0's address. Otherwise each plane is the
                // start of its own block.
                const CUdeviceptr block = reinterpret_cast<CUdeviceptr>(memory.mBufferSpec.mPlanes[oneBlock ? 0 : plane]);
                const unsigned long long size = mSim.allocationSize(block);
                ASSERT_GT(size, 0u) << "plane " << plane;
                const int64_t rowBytes = memory.mBufferSpec.GetPlaneRowBytes(plane);
                const int64_t rows = memory.mBufferSpec.GetPlaneRowCount(plane);
                // The row length is the driver's pitch (512-byte steps) in
                // whole elements of the plane.
                const int64_t element = GetBytesPerElement(format, plane);
                // This holds when the row is the largest multiple of the element size that fits
                // the pitch. With 3-byte elements and a pitch of 512 the row is 510, and (510 + 2)
                // % 512 = 0 is below 3. A row of 507 would give 509 and fail.
                EXPECT_LT((rowBytes + element - 1) % 512, element) << "pitch of plane " << plane;
                EXPECT_GE(rowBytes, traits.GetPlaneRowBytes(plane));
                // The plane's offset in its block plus its full rows must not pass the end of the
                // block. For separate planes the offset is 0.
                EXPECT_LE(start - block + static_cast<unsigned long long>(rowBytes * rows), size) << "plane " << plane;
            }
            // Both pointers refer to the same frame, so both are dropped before the memory is
            // expected to be gone.
            made.reset();
            frame.reset();
            EXPECT_EQ(mSim.Counters().liveAllocations, 0);
        }
    }
    EXPECT_EQ(mSim.Counters().guardFaults, 0);
}

TEST_F(CCudaFrameTest, NV12IsOneBlockWithThePitchAsRowLength)
{
    CAbstractFramePtr made = mDevice->MakeFrame(Spec(Traits(12, 1920, 1080)));
    ASSERT_TRUE(made);
    CCudaFramePtr frame(CrossModuleDynCast<CCudaFrame>::_GetExeDynCast()(made.get()));
    const CImageBufferSpec& spec = frame->GetOnDeviceSpec().mBufferSpec;
    const CUdeviceptr base = reinterpret_cast<CUdeviceptr>(spec.mPlanes[0]);
    // 1920 bytes round up to 4 * 512 = 2048. The block has 1082 + 541 = 1623 rows, three more than
    // the 1080 + 540 that the two planes of the picture fill.
    EXPECT_EQ(mSim.allocationSize(base), 2048ull * (1082 + 541));
    // Both planes report the same width and height, those of the luma plane. The chroma plane is
    // not described by its own halved size here.
    for (int plane = 0; plane < 2; ++plane) {
        EXPECT_EQ(spec.mPlaneAllocWidth[plane], 2048);
        EXPECT_EQ(spec.mPlaneAllocHeight[plane], 1080);
    }
    // Chroma starts straight after the 1080 picture rows, not after the 1082 rows counted in the
    // block size, so the spare rows lie at the end.
    EXPECT_EQ(reinterpret_cast<CUdeviceptr>(spec.mPlanes[1]) - base, 2048ull * 1080);
    CLogText text;
    frame->GetOnDeviceSpec().Print(text);
    // The expected text is printed with the same %p conversions because the spelling of a pointer,
    // the null one included, differs between C libraries.
    char expected[128];
    std::snprintf(expected, sizeof expected, "[Array:%p SegmentsToFree:1 DevicePlanes:[%p, %p]]",
                  static_cast<void*>(nullptr), static_cast<void*>(spec.mPlanes[0]),
                  static_cast<void*>(spec.mPlanes[1]));
    EXPECT_STREQ(text.GetText(), expected);
}

// Three-byte pixels: one allocation per plane with the picture's row, and a
// row length of the pitch's whole pixels (510 bytes of a 512-byte pitch).
TEST_F(CCudaFrameTest, ThreeBytePixelsTakeThePitchInWholePixels)
{
    CAbstractFramePtr made = mDevice->MakeFrame(Spec(Traits(5, 100, 10)));
    ASSERT_TRUE(made);
    CCudaFramePtr frame(CrossModuleDynCast<CCudaFrame>::_GetExeDynCast()(made.get()));
    const CImageBufferSpec& spec = frame->GetOnDeviceSpec().mBufferSpec;
    EXPECT_EQ(mSim.callCount("cuMemAllocPitch_v2"), 1);
    // 100 pixels need 300 bytes and get a pitch of 512. 512 / 3 = 170 whole pixels, which make a
    // row of 510 bytes.
    EXPECT_EQ(spec.mPlaneAllocWidth[0], 170);
    EXPECT_EQ(spec.GetPlaneRowBytes(0), 510);
    // The block is still counted with the full 512-byte pitch. Code that steps by the 510-byte row
    // length therefore stays inside it.
    EXPECT_EQ(mSim.allocationSize(reinterpret_cast<CUdeviceptr>(spec.mPlanes[0])),
              512ull * static_cast<unsigned long long>(spec.GetPlaneRowCount(0)));
}

TEST_F(CCudaFrameTest, I420GetsThreeAllocations)
{
    CAbstractFramePtr made = mDevice->MakeFrame(Spec(Traits(1, 1000, 500)));
    ASSERT_TRUE(made);
    CCudaFramePtr frame(CrossModuleDynCast<CCudaFrame>::_GetExeDynCast()(made.get()));
    EXPECT_EQ(frame->GetOnDeviceSpec().mSegmentsToFree, 3);
    EXPECT_EQ(mSim.Counters().liveAllocations, 3);
    // Each plane gets its own pitch: 1000 luma bytes round up to 1024, and 500 chroma bytes to
    // 512.
    EXPECT_EQ(frame->GetOnDeviceSpec().mBufferSpec.GetPlaneRowBytes(0), 1024);
    EXPECT_EQ(frame->GetOnDeviceSpec().mBufferSpec.GetPlaneRowBytes(1), 512);
    // Device memory of this kind cannot be mapped for reading by the host. The const_cast is
    // needed because GetOnDeviceSpec is read-only while DoMap takes a spec it may write.
    EXPECT_EQ(frame->DoMap(const_cast<CImageBufferSpec&>(frame->GetOnDeviceSpec().mBufferSpec), kFrameMapModeRead),
              kAFResultNotMappable);
}

// One request with a single thing wrong, and the code it must be refused with. When traits is
// false the spec is built through the constructor that takes none.
struct RefusalCase {
    const char* what;
    CAbstractFrameMapMode mode;
    CAbstractFrameSubtype subtype;
    bool traits;
    int adapterOrdinal;  // -1: none
    int32_t code;
};

TEST_F(CCudaFrameTest, RefusalsAllocateNothing)
{
    // The low 16 bits carry the driver's code: 0x65 is 101, the invalid device ordinal.
    const int32_t kInvalidDevice = static_cast<int32_t>(0x8BF40065);
    const RefusalCase cases[] = {
        {"read access", kFrameMapModeRead, kFrameSubtypeDefault, true, -1, kNoxResultInvalidArgument},
        {"write access", kFrameMapModeWriteDiscard, kFrameSubtypeDefault, true, -1, kNoxResultInvalidArgument},
        {"host-mapped subtype", kFrameMapModeAny, kFrameSubtypeCudaHostMapAliased, true, -1,
         kNoxResultInvalidArgument},
        {"no traits", kFrameMapModeAny, kFrameSubtypeDefault, false, -1, kNoxResultInvalidArgument},
        {"another device's adapter", kFrameMapModeAny, kFrameSubtypeDefault, true, 1, kInvalidDevice},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.what);
        CCountedPtr<CAbstractAdapterID> adapter;
        // The fixture's device has ordinal 0, so an adapter made for ordinal 1 on the same library
        // must not match it.
        if (c.adapterOrdinal >= 0)
            adapter = CCudaAdapterIDPtr(
                new CCudaAdapterID(kGPUManufacturerNVIDIA, "x", mDevice->GetLibrary(), c.adapterOrdinal, nullptr));
        const CAbstractFrameSpec spec = c.traits ? Spec(Traits(7, 64, 64), adapter, c.mode, c.subtype)
                                                 : CAbstractFrameSpec(kFrameTypeCuda, adapter, c.mode, c.subtype);
        int32_t thrown = 0;
        // The starting value of -1 shows that a refusal leaves the caller's count untouched. A
        // count of 0 would mean it had been written.
        int segments = -1;
        try {
            CCudaOnDeviceSpec::AllocateOnDevice(mDevice, spec, &segments);
        } catch (int code) {
            thrown = code;
        }
        EXPECT_EQ(thrown, c.code);
        EXPECT_EQ(segments, -1);
        EXPECT_EQ(mSim.callCount("cuMemAllocPitch_v2"), 0);
        EXPECT_EQ(mSim.Counters().liveAllocations, 0);
    }
}

TEST_F(CCudaFrameTest, FailingThirdAllocationFreesTheFirstTwo)
{
    // Format 1 takes three allocations, so planes 0 and 1 already own memory when the third one
    // fails. Exactly two frees prove that both were released, and released once.
    mSim.failAllocation(3);
    mLogger->Clear();
    EXPECT_FALSE(mDevice->MakeFrame(Spec(Traits(1, 64, 64))));
    EXPECT_EQ(mSim.Counters().liveAllocations, 0);
    EXPECT_EQ(mSim.callCount("cuMemFree_v2"), 2);
    EXPECT_EQ(mLogger->CountLines(5, "Error 8BF40002 (CUDA_ERROR_OUT_OF_MEMORY (API call failed because it was "
                                     "unable to allocate enough memory)) making on-device spec."),
              1u);
    bool warned = false;
    // The match includes the line number inside the message, so the same warning with another
    // number does not count.
    for (const auto& line : mLogger->GetLines())
        warned |= line.level == 4 && line.text.find("evaluating SafeNew(this, spec) at line 967.") != std::string::npos;
    EXPECT_TRUE(warned);
}

TEST_F(CCudaFrameTest, FrameOverGivenMemoryFreesNothing)
{
    ASSERT_EQ(mDevice->DoLockContext(false), 0);
    CUdeviceptr base = 0;
    size_t pitch = 0;
    // 100 rows of 256 bytes are enough for a 256x64 picture in format 12, which needs 64 + 32 = 96
    // rows.
    ASSERT_EQ(mDevice->MemAllocPitch(&base, &pitch, 100, 256), CUDA_SUCCESS);
    ASSERT_EQ(mDevice->DoUnlockContext(), 0);
    {
        // This constructor wraps memory that the caller owns. The inner scope ends the frame and
        // the spec before the count below, which must still be 1.
        const CCudaOnDeviceSpec memory(Traits(12, 256, 64), base, static_cast<int>(pitch));
        EXPECT_EQ(memory.mBufferSpec.GetPlaneRowBytes(0), 512);
        EXPECT_EQ(reinterpret_cast<CUdeviceptr>(memory.mBufferSpec.mPlanes[1]) - base, 512ull * 64);
        CCudaFramePtr frame(new CCudaFrame(mDevice, Spec(Traits(12, 256, 64)), memory, CAbstractFrameLockedPtr()));
    }
    EXPECT_EQ(mSim.Counters().liveAllocations, 1);
    ASSERT_EQ(mDevice->DoLockContext(false), 0);
    // Nothing above released the block, so the test frees it itself, again with the context
    // locked.
    EXPECT_EQ(mDevice->MemFree(base), CUDA_SUCCESS);
    ASSERT_EQ(mDevice->DoUnlockContext(), 0);
}

TEST_F(CCudaFrameTest, StoreFramesComeFromTheDevice)
{
    CCountedPtr<CAbstractFrameStore> store(
        new CAbstractFrameStore(CAbstractFrameDevicePtr(mDevice), Spec(Traits(7, 64, 32))));
    CAbstractFramePtr frame = store->AcquireFrame(true);
    ASSERT_TRUE(frame);
    EXPECT_EQ(mSim.Counters().liveAllocations, 1);
    // The frame is let go before its store, and the count is read after both are gone, since a
    // store may keep a returned frame for reuse.
    frame.reset();
    store.reset();
    EXPECT_EQ(mSim.Counters().liveAllocations, 0);
}

}  // namespace
