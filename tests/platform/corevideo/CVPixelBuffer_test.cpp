/*
 * Checks the layout of planar and packed pixel buffers, then the Metal textures made from their
 * planes through a texture cache. A fixture supplies a device, a cache and a small two-plane
 * buffer; each cache test requests a texture for one plane and looks at its memory, usage, surface
 * or refusal. Reference counts matter throughout, because a texture keeps its pixel buffer alive.
 * Switches in the testing interface force failures and must be set back so that later tests can
 * create caches and textures.
 */
#include "platform/corefoundation/CFDictionary.h"
#include "platform/corefoundation/CFNumber.h"
#include "platform/corevideo/CVMetalTextureCache.h"
#include "platform/corevideo/CVPixelBuffer.h"
#include "platform/corevideo/testing/CVMetalTextureCacheTesting.h"
#include "platform/metal/MTLDevice.h"
#include "platform/metal/MTLTexture.h"

#include <gtest/gtest.h>

namespace {

TEST(CVPixelBufferTest, BiPlanarBufferHasHalfSizeChromaAndPaddedRows)
{
    CVPixelBufferRef buffer = nullptr;
    ASSERT_EQ(CVPixelBufferCreate(kCFAllocatorDefault, 100, 51, kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange,
                                  nullptr, &buffer),
              kCVReturnSuccess);
    EXPECT_TRUE(CVPixelBufferIsPlanar(buffer));
    EXPECT_EQ(CVPixelBufferGetPlaneCount(buffer), 2u);
    // Chroma width counts pairs, so 100 pixels give 50. The odd height rounds up: 51 rows give 26.
    EXPECT_EQ(CVPixelBufferGetWidthOfPlane(buffer, 1), 50u);
    EXPECT_EQ(CVPixelBufferGetHeightOfPlane(buffer, 1), 26u);
    // Both planes need 100 bytes a row, as 50 chroma pairs take two bytes each, and both are
    // padded to 128.
    EXPECT_EQ(CVPixelBufferGetBytesPerRowOfPlane(buffer, 0), 128u);
    EXPECT_EQ(CVPixelBufferGetBytesPerRowOfPlane(buffer, 1), 128u);
    // Index 2 is one past the last of the two planes and gives null.
    EXPECT_EQ(CVPixelBufferGetBaseAddressOfPlane(buffer, 2), nullptr);
    CVPixelBufferRelease(buffer);
}

TEST(CVPixelBufferTest, PackedBufferHasNoPlanesAndBadRequestsAreRefused)
{
    CVPixelBufferRef buffer = nullptr;
    ASSERT_EQ(CVPixelBufferCreate(kCFAllocatorDefault, 8, 2, kCVPixelFormatType_422YpCbCr8_yuvs, nullptr, &buffer),
              kCVReturnSuccess);
    EXPECT_FALSE(CVPixelBufferIsPlanar(buffer));
    EXPECT_EQ(CVPixelBufferGetPlaneCount(buffer), 0u);
    // 8 pixels at 2 bytes each are 16 bytes, padded up to a 64-byte row.
    EXPECT_EQ(CVPixelBufferGetBytesPerRow(buffer), 64u);
    EXPECT_NE(CVPixelBufferGetBaseAddress(buffer), nullptr);
    // The buffer was never locked, so there is no lock for this call to undo.
    EXPECT_EQ(CVPixelBufferUnlockBaseAddress(buffer, 0), kCVReturnInvalidArgument);
    CVPixelBufferRelease(buffer);

    CVPixelBufferRef none = nullptr;
    EXPECT_EQ(CVPixelBufferCreate(kCFAllocatorDefault, 8, 8, CVFourCharCode("nope"), nullptr, &none),
              kCVReturnInvalidPixelFormat);
    EXPECT_EQ(CVPixelBufferCreate(kCFAllocatorDefault, 0, 8, kCVPixelFormatType_32BGRA, nullptr, &none),
              kCVReturnInvalidArgument);
    EXPECT_EQ(none, nullptr);
}

// Gives each test a fresh cache and a 4 x 2 two-plane buffer, whose chroma plane is 2 x 1 texels
// of two bytes.
class CVMetalTextureCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(CVMetalTextureCacheCreate(kCFAllocatorDefault, nullptr, mDevice, nullptr, &mCache), kCVReturnSuccess);
        ASSERT_EQ(CVPixelBufferCreate(kCFAllocatorDefault, 4, 2, kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange,
                                      nullptr, &mPixels),
                  kCVReturnSuccess);
    }
    void TearDown() override
    {
        // The failure switches are cleared first; left on, they would make the next SetUp or
        // texture request fail.
        CVMetalTextureCacheTesting::SetCacheCreationFails(false);
        CVMetalTextureCacheTesting::SetTextureCreationFailsForPlane(CVMetalTextureCacheTesting::kNoPlane);
        CVPixelBufferRelease(mPixels);
        CFRelease(mCache);
    }

    std::shared_ptr<MTLDevice> mDevice = std::make_shared<MTLDevice>("test", 1, false);
    CVMetalTextureCacheRef mCache = nullptr;
    CVPixelBufferRef mPixels = nullptr;
};

TEST_F(CVMetalTextureCacheTest, TextureAliasesThePlaneAndKeepsThePixelBuffer)
{
    CVMetalTextureRef texture = nullptr;
    ASSERT_EQ(CVMetalTextureCacheCreateTextureFromImage(kCFAllocatorDefault, mCache, mPixels, nullptr,
                                                        MTLPixelFormatRG8Unorm, 2, 1, 1, &texture),
              kCVReturnSuccess);
    std::shared_ptr<MTLTexture> metal = CVMetalTextureGetTexture(texture);
    // From here on only the Metal texture keeps the pixel buffer alive: the count of 2 is the
    // fixture's reference plus the texture's.
    CFRelease(texture);
    EXPECT_EQ(CFGetRetainCount(mPixels), 2);
    auto* chroma = static_cast<uint8_t*>(CVPixelBufferGetBaseAddressOfPlane(mPixels, 1));
    // Texel 1 of a two-byte format starts at byte 2. Writing after the texture was made proves
    // that it reads the plane's memory and not a copy; 51 / 255 gives 0.2.
    chroma[2] = 51;
    float rgba[4];
    metal->ReadTexel(1, 0, rgba);
    EXPECT_FLOAT_EQ(rgba[0], 0.2f);
    // Dropping the last texture reference gives the pixel buffer's reference back, so the count
    // returns to 1.
    metal.reset();
    EXPECT_EQ(CFGetRetainCount(mPixels), 1);
}

TEST_F(CVMetalTextureCacheTest, TexturesCarryTheSetUsageAndTheBuffersSurface)
{
    CVMetalTextureRef texture = nullptr;
    ASSERT_EQ(CVMetalTextureCacheCreateTextureFromImage(kCFAllocatorDefault, mCache, mPixels, nullptr,
                                                        MTLPixelFormatR8Unorm, 4, 2, 0, &texture),
              kCVReturnSuccess);
    EXPECT_EQ(CVMetalTextureGetTexture(texture)->usage(), CVMetalTextureCacheTesting::kDefaultTextureUsage);
    // Not surface-backed.
    EXPECT_EQ(CVMetalTextureGetTexture(texture)->iosurface(), nullptr);
    CFRelease(texture);
    // Applies to textures created from now on, which is why a second texture is made to observe
    // it.
    CVMetalTextureCacheTesting::SetTextureUsage(MTLTextureUsageShaderRead);
    CVPixelBufferRef surfaceBacked = nullptr;
    CFMutableDictionaryRef empty =
        CFDictionaryCreateMutable(nullptr, 1, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    CFMutableDictionaryRef properties =
        CFDictionaryCreateMutable(nullptr, 1, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    // As a property value, an empty dictionary already makes the buffer surface-backed.
    CFDictionarySetValue(properties, kCVPixelBufferIOSurfacePropertiesKey, empty);
    ASSERT_EQ(CVPixelBufferCreate(kCFAllocatorDefault, 4, 2, kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange,
                                  properties, &surfaceBacked),
              kCVReturnSuccess);
    const int32_t bottom = 2;
    CFNumberRef number = CFNumberCreate(nullptr, kCFNumberSInt32Type, &bottom);
    CFMutableDictionaryRef textureAttributes =
        CFDictionaryCreateMutable(nullptr, 1, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    // Only the bottom value is given. The missing right value is then recorded as -1, which keeps
    // "not given" apart from zero.
    CFDictionarySetValue(textureAttributes, kCVPixelBufferExtendedPixelsBottomKey, number);
    ASSERT_EQ(CVMetalTextureCacheCreateTextureFromImage(kCFAllocatorDefault, mCache, surfaceBacked, textureAttributes,
                                                        MTLPixelFormatRG8Unorm, 2, 1, 1, &texture),
              kCVReturnSuccess);
    EXPECT_EQ(CVMetalTextureGetTexture(texture)->usage(), MTLTextureUsageShaderRead);
    EXPECT_NE(CVMetalTextureGetTexture(texture)->iosurface(), nullptr);
    // The texture carries the buffer's own surface, not another one with the same contents.
    EXPECT_EQ(CVMetalTextureGetTexture(texture)->iosurface(), CVPixelBufferGetIOSurface(surfaceBacked));
    int32_t right = 0;
    int32_t recordedBottom = 0;
    CVMetalTextureCacheTesting::GetLastExtendedPixels(&right, &recordedBottom);
    EXPECT_EQ(right, -1);
    EXPECT_EQ(recordedBottom, 2);
    // TearDown does not reset the usage, so a test that changes it has to put the default back.
    CVMetalTextureCacheTesting::SetTextureUsage(CVMetalTextureCacheTesting::kDefaultTextureUsage);
    CFRelease(texture);
    CFRelease(textureAttributes);
    CFRelease(number);
    CFRelease(properties);
    CFRelease(empty);
    CVPixelBufferRelease(surfaceBacked);
}

TEST_F(CVMetalTextureCacheTest, PlanesTooSmallMissingOrMadeToFailGiveNoTexture)
{
    CVMetalTextureRef texture = nullptr;
    // Rows longer than the plane's row bytes, or more rows than it holds.
    const size_t rowBytes = CVPixelBufferGetBytesPerRow(mPixels);
    // One byte per texel, so a width of rowBytes + 1 is a single byte too long. The limit is the
    // padded row, not the 4 visible pixels.
    EXPECT_EQ(CVMetalTextureCacheCreateTextureFromImage(kCFAllocatorDefault, mCache, mPixels, nullptr,
                                                        MTLPixelFormatR8Unorm, rowBytes + 1, 2, 0, &texture),
              kCVReturnInvalidArgument);
    // Two bytes per texel halve the allowed width: with 64-byte rows, 33 texels would need 66
    // bytes.
    EXPECT_EQ(CVMetalTextureCacheCreateTextureFromImage(kCFAllocatorDefault, mCache, mPixels, nullptr,
                                                        MTLPixelFormatRG8Unorm, rowBytes / 2 + 1, 2, 0, &texture),
              kCVReturnInvalidArgument);
    // The width fits here, so only the extra third row of a plane with two can cause the refusal.
    EXPECT_EQ(CVMetalTextureCacheCreateTextureFromImage(kCFAllocatorDefault, mCache, mPixels, nullptr,
                                                        MTLPixelFormatR8Unorm, 4, CVPixelBufferGetHeight(mPixels) + 1,
                                                        0, &texture),
              kCVReturnInvalidArgument);
    // Even a single texel is refused when the plane index is 2, because the buffer has planes 0
    // and 1 only.
    EXPECT_EQ(CVMetalTextureCacheCreateTextureFromImage(kCFAllocatorDefault, mCache, mPixels, nullptr,
                                                        MTLPixelFormatR8Unorm, 1, 1, 2, &texture),
              kCVReturnInvalidArgument);
    // The size and format requested next fit plane 0, so the failure comes from this switch alone.
    CVMetalTextureCacheTesting::SetTextureCreationFailsForPlane(0);
    EXPECT_NE(CVMetalTextureCacheCreateTextureFromImage(kCFAllocatorDefault, mCache, mPixels, nullptr,
                                                        MTLPixelFormatR8Unorm, 4, 2, 0, &texture),
              kCVReturnSuccess);
    // None of the failed calls above may have stored a texture.
    EXPECT_EQ(texture, nullptr);
    CVMetalTextureCacheTesting::SetCacheCreationFails(true);
    // A separate variable keeps the fixture's cache intact, which TearDown still has to release.
    CVMetalTextureCacheRef cache = nullptr;
    EXPECT_EQ(CVMetalTextureCacheCreate(kCFAllocatorDefault, nullptr, mDevice, nullptr, &cache),
              kCVReturnAllocationFailed);
    EXPECT_EQ(cache, nullptr);
}

} // namespace
