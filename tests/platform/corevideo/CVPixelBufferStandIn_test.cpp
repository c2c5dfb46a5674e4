/*
 * Checks pixel buffers and pools against exact numbers: plane layouts, padding, surface sharing,
 * size limits, locking, attachments and memory reuse. Most tests create a buffer, query it and
 * release it, and several first change a setting through the testing interface. Those settings
 * outlast a single buffer, so the shared fixture puts them back after each test. The fixture also
 * builds the attribute dictionaries that ask for extended pixels, a surface or a pool's format and
 * size.
 */
#include <gtest/gtest.h>

#include "platform/corefoundation/CFNumber.h"
#include "platform/corefoundation/CFString.h"
#include "platform/corevideo/CVPixelBuffer.h"
#include "platform/corevideo/CVPixelBufferPool.h"
#include "platform/corevideo/testing/CVPixelBufferTesting.h"
#include "platform/iosurface/testing/IOSurfaceTesting.h"

namespace {

// Restores the stand-in's settings after each test.
class CVPixelBufferStandIn : public ::testing::Test {
protected:
    // Runs even when an ASSERT ends the test early, so a changed alignment, lock mode or limit
    // does not leak into the next test.
    void TearDown() override
    {
        CVPixelBufferTesting::SetRowAlignment(CVPixelBufferTesting::kDefaultRowAlignment);
        CVPixelBufferTesting::SetStrictLocking(false);
        CVPixelBufferTesting::SetAllocationLimit(IOSurfaceTesting::kDefaultAllocationLimit);
    }

    // The type callbacks make the dictionary retain its keys and values, so callers may release a
    // value once it is set. The caller owns the dictionary itself.
    static CFMutableDictionaryRef NewDictionary()
    {
        return CFDictionaryCreateMutable(nullptr, 4, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    }
    // The dictionary holds its own reference to the number, so the local one is dropped at once.
    static void SetNumber(CFMutableDictionaryRef dictionary, CFStringRef key, int64_t value)
    {
        CFNumberRef number = CFNumberCreate(nullptr, kCFNumberSInt64Type, &value);
        CFDictionarySetValue(dictionary, key, number);
        CFRelease(number);
    }
};

// Expected layout of one pixel format. Arrays shorter than three planes are filled up with zeros,
// which the test never compares.
struct LayoutCase {
    OSType format;
    size_t planes;          // 0: packed
    size_t rowBytes[3];     // exact rows of a 33 x 9 buffer
    size_t planeHeights[3];
};

TEST_F(CVPixelBufferStandIn, EveryFormatLaysOutItsPlanes)
{
    // An alignment of 1 switches row padding off, so the table can list exact byte counts.
    CVPixelBufferTesting::SetRowAlignment(1);
    // The odd size 33 x 9 shows the rounding: halved chroma rounds up to 17 x 5. Interleaved
    // chroma takes 17 x 2 = 34 bytes, and 10-bit samples take two bytes each, giving 66 and 68.
    // Packed 4:2:2 stores pixels in pairs, so 33 pixels occupy 34 x 2 = 68 bytes.
    const LayoutCase cases[] = {
        {kCVPixelFormatType_420YpCbCr8Planar, 3, {33, 17, 17}, {9, 5, 5}},
        {kCVPixelFormatTypePrivate_422YpCbCr8Planar, 3, {33, 17, 17}, {9, 9, 9}},
        {kCVPixelFormatType_420YpCbCr8BiPlanarFullRange, 2, {33, 34}, {9, 5}},
        {kCVPixelFormatTypePrivate_420YpCrCb8BiPlanarVideoRange, 2, {33, 34}, {9, 5}},
        {kCVPixelFormatType_420YpCbCr10BiPlanarVideoRange, 2, {66, 68}, {9, 5}},
        {kCVPixelFormatType_422YpCbCr8, 0, {68}, {9}},
        {kCVPixelFormatType_422YpCbCr8FullRange, 0, {68}, {9}},
        {kCVPixelFormatType_444YpCbCr8, 0, {99}, {9}},
        {kCVPixelFormatType_24RGB, 0, {99}, {9}},
        {kCVPixelFormatType_32ARGB, 0, {132}, {9}},
        {kCVPixelFormatType_16BE565, 0, {66}, {9}},
        {kCVPixelFormatTypePrivate_64RGBA, 0, {264}, {9}},
        {kCVPixelFormatType_OneComponent8, 0, {33}, {9}},
    };
    for (const LayoutCase& c : cases) {
        CVPixelBufferRef buffer = nullptr;
        ASSERT_EQ(CVPixelBufferCreate(nullptr, 33, 9, c.format, nullptr, &buffer), kCVReturnSuccess) << c.format;
        EXPECT_EQ(CVPixelBufferGetPlaneCount(buffer), c.planes);
        // A packed buffer reports no planes but still answers for plane 0, so the loop runs once
        // for it.
        for (size_t i = 0; i < (c.planes ? c.planes : 1); ++i) {
            EXPECT_EQ(CVPixelBufferGetBytesPerRowOfPlane(buffer, i), c.rowBytes[i]) << c.format << " plane " << i;
            EXPECT_EQ(CVPixelBufferGetHeightOfPlane(buffer, i), c.planeHeights[i]) << c.format << " plane " << i;
        }
        CVPixelBufferRelease(buffer);
    }
    CVPixelBufferRef none = nullptr;
    EXPECT_LT(CVPixelBufferCreate(nullptr, 8, 8, 0, nullptr, &none), 0);
    EXPECT_LT(CVPixelBufferCreate(nullptr, 8, 8, CVFourCharCode("zzzz"), nullptr, &none), 0);
}

TEST_F(CVPixelBufferStandIn, ExtendedPixelsSurfacesAndLimits)
{
    CFMutableDictionaryRef attributes = NewDictionary();
    SetNumber(attributes, kCVPixelBufferExtendedPixelsRightKey, 16);
    SetNumber(attributes, kCVPixelBufferExtendedPixelsBottomKey, 2);
    CFMutableDictionaryRef surfaceProperties = NewDictionary();
    // The empty dictionary is enough: the presence of the key is what asks for a surface.
    CFDictionarySetValue(attributes, kCVPixelBufferIOSurfacePropertiesKey, surfaceProperties);
    CVPixelBufferRef buffer = nullptr;
    ASSERT_EQ(CVPixelBufferCreate(nullptr, 1000, 100, kCVPixelFormatType_32BGRA, attributes, &buffer), 0);
    size_t right = 0, bottom = 0;
    CVPixelBufferGetExtendedPixels(buffer, nullptr, &right, nullptr, &bottom);
    EXPECT_EQ(right, 16u);
    EXPECT_EQ(bottom, 2u);
    EXPECT_EQ(CVPixelBufferGetWidth(buffer), 1000u);
    EXPECT_EQ(CVPixelBufferGetBytesPerRow(buffer), 4096u);  // (1000 + 16) x 4 in 64-byte rows
    // Extended rows count in the plane's height, 100 + 2 = 102, while the buffer's own width above
    // stays at 1000.
    EXPECT_EQ(CVPixelBufferGetHeightOfPlane(buffer, 0), 102u);
    IOSurfaceRef surface = CVPixelBufferGetIOSurface(buffer);
    ASSERT_NE(surface, nullptr);
    // Buffer and surface share one block of memory, and the buffer wrapped around that surface
    // below shares it too.
    EXPECT_EQ(IOSurfaceGetBaseAddress(surface), CVPixelBufferGetBaseAddress(buffer));
    CVPixelBufferRef wrapped = nullptr;
    ASSERT_EQ(CVPixelBufferCreateWithIOSurface(nullptr, surface, nullptr, &wrapped), 0);
    EXPECT_EQ(CVPixelBufferGetBaseAddress(wrapped), CVPixelBufferGetBaseAddress(buffer));
    EXPECT_EQ(CVPixelBufferGetPixelFormatType(wrapped), kCVPixelFormatType_32BGRA);
    CVPixelBufferRelease(buffer);
    EXPECT_NE(CVPixelBufferGetBaseAddress(wrapped), nullptr);  // the wrap keeps the surface
    CVPixelBufferRelease(wrapped);

    // Sizes past the limit, or that would wrap, are refused before any allocation.
    CVPixelBufferTesting::SetAllocationLimit(1 << 20);
    CVPixelBufferRef big = nullptr;
    // 1024 x 1024 x 4 bytes is 4 MiB, over the 1 MiB limit just set.
    EXPECT_EQ(CVPixelBufferCreate(nullptr, 1024, 1024, kCVPixelFormatType_32BGRA, nullptr, &big), kCVReturnInvalidSize);
    // Here the row size itself would overflow: SIZE_MAX / 2 times 4 does not fit in size_t.
    EXPECT_EQ(CVPixelBufferCreate(nullptr, SIZE_MAX / 2, 2, kCVPixelFormatType_32BGRA, nullptr, &big),
              kCVReturnInvalidSize);
    // Replaces the earlier value of 16, so a small 16 x 16 image becomes too large through its
    // extended pixels alone. The dictionary must therefore live until this point.
    SetNumber(attributes, kCVPixelBufferExtendedPixelsRightKey, INT64_MAX);
    EXPECT_EQ(CVPixelBufferCreate(nullptr, 16, 16, kCVPixelFormatType_32BGRA, attributes, &big), kCVReturnInvalidSize);
    EXPECT_EQ(big, nullptr);
    CFRelease(surfaceProperties);
    CFRelease(attributes);
}

TEST_F(CVPixelBufferStandIn, StrictLocks)
{
    CVPixelBufferTesting::SetStrictLocking(true);
    CVPixelBufferRef buffer = nullptr;
    ASSERT_EQ(CVPixelBufferCreate(nullptr, 16, 16, kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange, nullptr, &buffer),
              0);
    // With strict locking, base addresses are null unless the buffer is locked, and they turn null
    // again after the last unlock.
    EXPECT_EQ(CVPixelBufferGetBaseAddressOfPlane(buffer, 0), nullptr);
    EXPECT_EQ(CVPixelBufferLockBaseAddress(buffer, kCVPixelBufferLock_ReadOnly), 0);
    EXPECT_NE(CVPixelBufferGetBaseAddressOfPlane(buffer, 1), nullptr);
    EXPECT_EQ(CVPixelBufferTesting::GetLockCount(buffer, kCVPixelBufferLock_ReadOnly), 1);
    // The unlock must use the lock's options.
    EXPECT_EQ(CVPixelBufferUnlockBaseAddress(buffer, 0), kCVReturnInvalidArgument);
    EXPECT_EQ(CVPixelBufferUnlockBaseAddress(buffer, kCVPixelBufferLock_ReadOnly), 0);
    EXPECT_EQ(CVPixelBufferTesting::GetLockCount(buffer), 0);
    EXPECT_EQ(CVPixelBufferGetBaseAddress(buffer), nullptr);
    CVPixelBufferRelease(buffer);
}

TEST_F(CVPixelBufferStandIn, AttachmentsAndGeometrySetters)
{
    CVPixelBufferRef buffer = nullptr;
    ASSERT_EQ(CVPixelBufferCreate(nullptr, 720, 480, kCVPixelFormatType_422YpCbCr8, nullptr, &buffer), 0);
    // Built at run time, so the comparison below goes by content and not by the identity of the
    // constant.
    CFStringRef value = CFStringCreateWithCString(nullptr, "ITU_R_709_2", kCFStringEncodingUTF8);
    CVBufferSetAttachment(buffer, kCVImageBufferYCbCrMatrixKey, value, kCVAttachmentMode_ShouldPropagate);
    // The buffer keeps the attachment alive; the value is read back after this release.
    CFRelease(value);
    CVAttachmentMode mode = 0;
    auto stored = static_cast<CFStringRef>(CVBufferGetAttachment(buffer, kCVImageBufferYCbCrMatrixKey, &mode));
    EXPECT_EQ(CFStringCompare(stored, kCVImageBufferYCbCrMatrix_ITU_R_709_2, 0), kCFCompareEqualTo);
    EXPECT_EQ(mode, kCVAttachmentMode_ShouldPropagate);
    CVBufferRemoveAttachment(buffer, kCVImageBufferYCbCrMatrixKey);
    EXPECT_EQ(CVBufferGetAttachment(buffer, kCVImageBufferYCbCrMatrixKey, nullptr), nullptr);

    // Until they are set, the display size and the clean rectangle follow the buffer's own 720 x
    // 480.
    EXPECT_EQ(CVImageBufferGetDisplaySize(buffer).width, 720);
    EXPECT_EQ(CVImageBufferGetCleanRect(buffer).size.height, 480);
    EXPECT_FALSE(CVImageBufferIsFlipped(buffer));
    CVPixelBufferTesting::SetDisplaySize(buffer, 853, 480);
    CVPixelBufferTesting::SetCleanRect(buffer, 8, 0, 704, 480);
    CVPixelBufferTesting::SetFlipped(buffer, true);
    EXPECT_EQ(CVImageBufferGetDisplaySize(buffer).width, 853);
    EXPECT_EQ(CVImageBufferGetCleanRect(buffer).origin.x, 8);
    EXPECT_TRUE(CVImageBufferIsFlipped(buffer));
    // The setters change only the reported geometry; the encoded size still gives the real width.
    EXPECT_EQ(CVImageBufferGetEncodedSize(buffer).width, 720);
    CVPixelBufferRelease(buffer);
}

TEST_F(CVPixelBufferStandIn, PoolsReuseMemoryUpToTheirMaximum)
{
    CFMutableDictionaryRef attributes = NewDictionary();
    // The pool takes format, width and height from these attributes; without the width its
    // creation is refused, as the end of the test shows.
    SetNumber(attributes, kCVPixelBufferPixelFormatTypeKey, kCVPixelFormatType_32BGRA);
    SetNumber(attributes, kCVPixelBufferWidthKey, 64);
    SetNumber(attributes, kCVPixelBufferHeightKey, 16);
    CVPixelBufferPoolRef pool = nullptr;
    ASSERT_EQ(CVPixelBufferPoolCreate(nullptr, nullptr, attributes, &pool), 0);
    CVPixelBufferTesting::SetPoolMaximumCount(pool, 2);
    CVPixelBufferRef a = nullptr, b = nullptr, c = nullptr;
    ASSERT_EQ(CVPixelBufferPoolCreatePixelBuffer(nullptr, pool, &a), 0);
    ASSERT_EQ(CVPixelBufferPoolCreatePixelBuffer(nullptr, pool, &b), 0);
    // Both allowed buffers are still in use, so there is nothing to reuse and a third would exceed
    // the maximum.
    EXPECT_EQ(CVPixelBufferPoolCreatePixelBuffer(nullptr, pool, &c), kCVReturnWouldExceedAllocationThreshold);
    // The address has to be taken before the release, since the reuse is recognised by it.
    void* memory = CVPixelBufferGetBaseAddress(a);
    CVPixelBufferRelease(a);
    ASSERT_EQ(CVPixelBufferPoolCreatePixelBuffer(nullptr, pool, &c), 0);
    EXPECT_EQ(CVPixelBufferGetBaseAddress(c), memory);
    // Three buffers were handed out but only two blocks allocated, so reuse does not count as an
    // allocation.
    EXPECT_EQ(CVPixelBufferTesting::GetPoolAllocationCount(pool), 2);
    // Buffers may outlive their pool.
    CVPixelBufferPoolRelease(pool);
    // The pool reference is already released here, yet b and c remain valid until their own
    // releases.
    EXPECT_EQ(CVPixelBufferGetWidth(b), 64u);
    CVPixelBufferRelease(b);
    CVPixelBufferRelease(c);

    CFDictionaryRemoveValue(attributes, kCVPixelBufferWidthKey);
    EXPECT_EQ(CVPixelBufferPoolCreate(nullptr, nullptr, attributes, &pool), kCVReturnInvalidArgument);
    CFRelease(attributes);
}

}  // namespace
