#pragma once

#include "platform/iosurface/IOSurface.h"
#include "platform/metal/MTLTextureDescriptor.h"
#include "platform/metal/MTLTypes.h"

#include <cstdint>
#include <memory>
#include <vector>

// A 2D texture in host memory: rows of bytesPerRow bytes, either owned or
// aliasing memory that keepAlive keeps (a pixel buffer's plane). Besides the
// system's calls it offers texel reads, sampling and writes for the shaders
// and the rasteriser. Channels read as normalised floats in r, g, b, a order
// whatever the byte order; R8 reads (r, 0, 0, 1), RG8 (r, g, 0, 1), GBGR422
// gives (Cr, Y, Cb, 1), BGRG422 the same from pairs Cb Y0 Cr Y1. 16-bit
// channels read and write as little-endian words.
//
// Every texture counts as live until it goes, and a test can make the n-th
// creation from now fail (MTLSoftwareGPUTesting).
class MTLTexture {
public:
    // Zeroed own storage; null for an unsupported format or a zero size.
    static std::shared_ptr<MTLTexture> Make(const MTLTextureDescriptor& descriptor);
    // Aliases bytes (not copied); null when the rows do not fit bytesPerRow
    // (4:2:2 rows hold whole pixel pairs).
    // A surface given is what the texture reports as its IOSurface (the
    // caller keeps it alive through keepAlive).
    static std::shared_ptr<MTLTexture> MakeAliasing(MTLPixelFormat format, NSUInteger width, NSUInteger height,
                                                    uint8_t* bytes, size_t bytesPerRow,
                                                    std::shared_ptr<void> keepAlive,
                                                    MTLTextureUsage usage = MTLTextureUsageShaderRead,
                                                    IOSurfaceRef surface = nullptr);
    ~MTLTexture();
    MTLTexture(const MTLTexture&) = delete;
    MTLTexture& operator=(const MTLTexture&) = delete;

    // Textures alive now, and the creation-failure control behind
    // MTLSoftwareGPUTesting.
    static int64_t GetLiveCount();
    static void FailNthCreation(int n);

    NSUInteger width() const { return mWidth; }
    NSUInteger height() const { return mHeight; }
    MTLPixelFormat pixelFormat() const { return mFormat; }
    MTLTextureUsage usage() const { return mUsage; }
    // The surface whose plane the texture views; null for own storage.
    IOSurfaceRef iosurface() const { return mIOSurface; }

    // Copies rows of the region in from bytes (bytesPerRow apart); a region
    // outside the texture or mipmap level other than 0 is ignored.
    void replaceRegion(MTLRegion region, NSUInteger mipmapLevel, const void* bytes, NSUInteger bytesPerRow);
    // Copies rows of the region out to bytes (bytesPerRow apart).
    void getBytes(void* bytes, NSUInteger bytesPerRow, MTLRegion region, NSUInteger mipmapLevel) const;

    // The texel at (x, y), clamped to the edges.
    void ReadTexel(int64_t x, int64_t y, float rgba[4]) const;
    // Sampled at normalised (u, v), clamped to the edges.
    void Sample(float u, float v, MTLSamplerMinMagFilter filter, float rgba[4]) const;
    // Writes one texel from normalised channels (clamped, rounded).
    void WriteTexel(int64_t x, int64_t y, const float rgba[4]);
    // The same for count texels at once (rgba holds four floats a texel):
    // reads at (xs[i], ys[i]), samples at (us[i], vs[i]), and writes of the
    // texels x .. x + count - 1 of row y. Each texel gets exactly what the
    // single-texel call gives it.
    void ReadTexels(const int64_t* xs, const int64_t* ys, size_t count, float* rgba) const;
    // Reads of the texels x .. x + count - 1 of row y.
    void ReadRow(int64_t x, int64_t y, size_t count, float* rgba) const;
    void SampleTexels(const float* us, const float* vs, size_t count, MTLSamplerMinMagFilter filter,
                      float* rgba) const;
    void WriteTexels(int64_t x, int64_t y, size_t count, const float* rgba);

    const uint8_t* GetBytes() const { return mBytes; }
    uint8_t* GetBytes() { return mBytes; }
    size_t GetBytesPerRow() const { return mBytesPerRow; }

private:
    struct Access;

    MTLTexture(MTLPixelFormat format, NSUInteger width, NSUInteger height, MTLTextureUsage usage);
    // False when a test made this creation fail.
    static bool CreationAllowed();

    MTLPixelFormat mFormat;
    NSUInteger mWidth;
    NSUInteger mHeight;
    MTLTextureUsage mUsage;
    size_t mBytesPerRow = 0;
    std::vector<uint8_t> mOwned;
    uint8_t* mBytes = nullptr;
    std::shared_ptr<void> mKeepAlive;
    IOSurfaceRef mIOSurface = nullptr;
};
