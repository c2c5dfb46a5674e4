/*
 * Takes frames from CCoreVideoPixelBufferPoolStore and checks that the store itself keeps no free
 * ones: a released frame is deleted and its buffer goes back to the CoreVideo pool. The store's
 * live and free counts are compared with the pool's own live and allocation counts. Further tests
 * cover an exhausted pool, failing construction and a store built around an existing pool, whose
 * frame description has to be read from one of the pool's buffers.
 */
#include "portable-core/frames/corevideo/CCoreVideoPixelBufferPoolStore.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "portable-core/frames/corevideo/CCoreVideoPixelBufferFrame.h"
#include "tests/portable-core/frames/corevideo/CoreVideoTestSupport.h"
#include "tests/support/frames/CTestSpawningDeviceSet.h"
#include "tests/support/imageconversion/CCapturingRelayLogger.h"

namespace {

using namespace corevideotest;

// The width 1920 is already a multiple of 16, while the height 1080 goes up to 1088. With the two
// extra rows the allocation is 1090 rows high, as AroundAnExistingPool expects.
CAbstractFrameSpec NV12Spec(CAbstractFrameSubtype subtype = kFrameSubtypeDefault)
{
    return MakeSpec(MakeTraits(k420SemiPlanarUV, 1920, 1080, 4, 4), subtype);
}

// Holds two frames at once, drops them one after the other, then takes ten more singly to see the
// memory reused.
TEST(CCoreVideoPixelBufferPoolStore, FramesAreDeletedNotPooled)
{
    const CCoreVideoFrameDevicePtr device = MakeDevice();
    const CCoreVideoPixelBufferPoolStorePtr store(new CCoreVideoPixelBufferPoolStore(device, NV12Spec()));
    EXPECT_STREQ(store->GetName().GetText(), "CCoreVideoPixelBufferPoolStore");
    CVPixelBufferPoolRef pool = store->GetPool();
    ASSERT_NE(pool, nullptr);
    {
        CAbstractFramePtr first = store->AcquireFrame(true);
        CAbstractFramePtr second = store->AcquireFrame(true);
        ASSERT_TRUE(first && second);
        EXPECT_EQ(store->GetLiveCount(), 2);
        EXPECT_EQ(CVPixelBufferTesting::GetPoolLiveCount(pool), 2);
        auto* frame = dynamic_cast<CCoreVideoPixelBufferFrame*>(first.get());
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(CVPixelBufferGetWidth(frame->GetPixelBuffer()), 1920u);
        EXPECT_EQ(first->GetSpec().IsEqual(store->GetSpec()), true);
        first.reset();
        EXPECT_EQ(store->GetLiveCount(), 1);
        // The dropped frame shows up in neither count, so it was deleted and not kept for the next
        // take.
        EXPECT_EQ(store->GetFreeCount(), 0);
    }
    EXPECT_EQ(store->GetLiveCount(), 0);
    EXPECT_EQ(store->GetFreeCount(), 0);
    EXPECT_EQ(CVPixelBufferTesting::GetPoolLiveCount(pool), 0);
    // Without permission to make frames a take is always empty.
    EXPECT_FALSE(store->AcquireFrame(false));
    // The memory is the pool's to reuse.
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(store->AcquireFrame(true));
    // The two frames held together needed two buffers. The ten later ones were each released
    // before the next take, so they needed no new memory.
    EXPECT_EQ(CVPixelBufferTesting::GetPoolAllocationCount(pool), 2);
}

TEST(CCoreVideoPixelBufferPoolStore, FramesMapThroughThePoolsBuffers)
{
    const ScopedCoreVideoControls controls(64, true);
    const CCoreVideoPixelBufferPoolStorePtr store(
        new CCoreVideoPixelBufferPoolStore(MakeDevice(), MakeSpec(MakeTraits(kBGRA, 100, 20)), "mapped"));
    EXPECT_STREQ(store->GetName().GetText(), "mapped");
    CAbstractFramePtr frame = store->AcquireFrame(true);
    ASSERT_TRUE(frame);
    AFResult result = -1;
    CAbstractFrameMappedLock lock = frame->Map(kFrameMapModeReadWrite, NoxRelativeTimeout(0), &result);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(lock.mBuffer.GetPlaneRowBytes(0), 448);  // 100 pixels of 4 bytes in 64-byte rows
    // Index 447 is the last byte of the first row, in the padding after the 400 bytes of pixels,
    // and must still be writable.
    lock.mBuffer.mPlanes[0][447] = 9;
}

// Limits the pool to one buffer, so a second take fails while the first frame is held.
TEST(CCoreVideoPixelBufferPoolStore, ExhaustedPoolIsLogged)
{
    const CCountedPtr<CCapturingRelayLogger> logger(new CCapturingRelayLogger);
    const CCoreVideoFrameDevicePtr device = MakeDevice(CRelayLoggerPtr(logger));
    const CCoreVideoPixelBufferPoolStorePtr store(new CCoreVideoPixelBufferPoolStore(device, NV12Spec()));
    CVPixelBufferTesting::SetPoolMaximumCount(store->GetPool(), 1);
    CAbstractFramePtr held = store->AcquireFrame(true);
    ASSERT_TRUE(held);
    EXPECT_FALSE(store->AcquireFrame(true));
    // FFFFE5DF is the signed status -6689 printed as 32-bit hexadecimal. If the count is wrong,
    // the message shows the last logged line, or an empty string when there is none.
    EXPECT_EQ(logger->CountLines(5, "Error FFFFE5DF (UnknownError) attempting to obtain pixel buffer from pool."), 1u)
        << (logger->GetLines().empty() ? std::string() : logger->GetLines().back().text);
    // Giving back the only buffer lets the next take succeed, so a failed take does not spoil the
    // store.
    held.reset();
    EXPECT_TRUE(store->AcquireFrame(true));
}

// Checks the code of each refused construction. SafeNewLocal returns it as a value, so the cases
// can run in one loop.
TEST(CCoreVideoPixelBufferPoolStore, ConstructionFailures)
{
    struct Case {
        const char* what;
        CAbstractFrameSpec spec;
        uint32_t code;
    };
    const Case cases[] = {
        {"subtype 0", NV12Spec(kFrameSubtypeAny), 0x80004005u},
        {"no CoreVideo format", MakeSpec(MakeTraits(k444Planar, 64, 64)), 0xFFFFE5E8u},
        {"no traits", CAbstractFrameSpec(kFrameTypeCoreVideo, nullptr, kFrameMapModeRead, kFrameSubtypeDefault),
         0x80004005u},
    };
    for (const Case& c : cases) {
        CCountedPtr<CCoreVideoPixelBufferPoolStore> store;
        EXPECT_EQ(static_cast<uint32_t>(SafeNewLocal(store, MakeDevice(), c.spec)), c.code) << c.what;
    }
    CCountedPtr<CCoreVideoPixelBufferPoolStore> store;
    EXPECT_EQ(static_cast<uint32_t>(SafeNewLocal(store, CCoreVideoFrameDevicePtr(), NV12Spec())), 0x80004003u);

    // A device set whose device for the frame description is of another kind.
    const CTestSpawningDeviceSetPtr set(new CTestSpawningDeviceSet(nullptr, false, {kFrameTypeCoreVideo}));
    EXPECT_EQ(static_cast<uint32_t>(
                  SafeNewLocal(store, NV12Spec(), CCountedPtr<CAbstractFrameDeviceSet>(set), "from set")),
              0x80004005u);
    // The set did make its device, so the refusal concerns the kind of device and not a failure to
    // get one.
    EXPECT_EQ(set->mDevicesMade.load(), 1);
}

// One store makes the pool, and a second one is built around that pool without being given a frame
// description.
TEST(CCoreVideoPixelBufferPoolStore, AroundAnExistingPool)
{
    const CCoreVideoFrameDevicePtr device = MakeDevice(nullptr, 0x99);
    const CCoreVideoPixelBufferPoolStorePtr maker(
        new CCoreVideoPixelBufferPoolStore(device, NV12Spec(kFrameSubtypeCVIOSurface)));
    const CCoreVideoPixelBufferPoolStorePtr store(
        new CCoreVideoPixelBufferPoolStore(device, maker->GetPool(), nullptr, CColorSpec()));
    // Nothing here was passed to the second store: type, subtype, size and adapter have to come
    // from the pool and the device.
    const CAbstractFrameSpec& spec = store->GetSpec();
    EXPECT_EQ(spec.GetType(), kFrameTypeCoreVideo);
    EXPECT_EQ(spec.GetSubtype(), kFrameSubtypeCVIOSurface);
    EXPECT_EQ(spec.GetMapMode(), kFrameMapModeReadWrite);
    EXPECT_EQ(spec.GetTraits().mWidth, 1920);
    EXPECT_EQ(spec.GetTraits().mPlaneAllocHeight[0], 1090);
    EXPECT_TRUE(spec.GetAdapterID()->IsSameAdapter(device->GetCoreVideoAdapter().get()));
    // The temporary frame is destroyed at the end of this statement, so the live count below
    // covers it as well as the take made during construction.
    EXPECT_TRUE(store->AcquireFrame(true));
    // The reading take went back to the pool.
    EXPECT_EQ(CVPixelBufferTesting::GetPoolLiveCount(store->GetPool()), 0);

    CCountedPtr<CCoreVideoPixelBufferPoolStore> none;
    // The cast gives the null a pool type, so that the constructor taking a pool is the one
    // tested.
    EXPECT_EQ(static_cast<uint32_t>(SafeNewLocal(none, device, CVPixelBufferPoolRef(nullptr), "none", CColorSpec())),
              0x80004005u);
}

}  // namespace
