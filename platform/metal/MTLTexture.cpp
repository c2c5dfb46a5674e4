#include "platform/metal/MTLTexture.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "platform/metal/MTLValidation.h"

namespace {

std::atomic<int64_t> sLiveTextures{0};
// Creations left before the failing one; 0 for none.
std::atomic<int> sCreationsUntilFailure{0};

uint16_t ToWord(float value)
{
    const float clamped = std::clamp(value, 0.0f, 1.0f);
    // Nearest, halves to even, as the GPU's conversion to UNorm.
    return static_cast<uint16_t>(std::nearbyint(clamped * 65535.0f));
}

float WordAt(const uint8_t* bytes)
{
    return static_cast<float>(bytes[0] | (bytes[1] << 8)) / 65535.0f;
}

void PutWord(uint8_t* bytes, float value)
{
    const uint16_t word = ToWord(value);
    bytes[0] = static_cast<uint8_t>(word & 0xFF);
    bytes[1] = static_cast<uint8_t>(word >> 8);
}

uint8_t ToByte(float value)
{
    const float clamped = std::clamp(value, 0.0f, 1.0f);
    return static_cast<uint8_t>(std::nearbyint(clamped * 255.0f));
}

// Bytes of one row: a 4:2:2 row holds whole pixel pairs, so an odd width
// still has the last pair's chroma.
size_t RowBytesFor(MTLPixelFormat format, NSUInteger width)
{
    if (format == MTLPixelFormatGBGR422 || format == MTLPixelFormatBGRG422)
        return static_cast<size_t>((width + 1) / 2) * 4;
    return static_cast<size_t>(width) * MTLPixelFormatBytesPerPixel(format);
}

} // namespace

MTLTexture::MTLTexture(MTLPixelFormat format, NSUInteger width, NSUInteger height, MTLTextureUsage usage)
    : mFormat(format), mWidth(width), mHeight(height), mUsage(usage)
{
    sLiveTextures.fetch_add(1, std::memory_order_relaxed);
}

MTLTexture::~MTLTexture()
{
    sLiveTextures.fetch_sub(1, std::memory_order_relaxed);
}

int64_t MTLTexture::GetLiveCount()
{
    return sLiveTextures.load(std::memory_order_relaxed);
}

void MTLTexture::FailNthCreation(int n)
{
    sCreationsUntilFailure.store(n < 0 ? 0 : n);
}

bool MTLTexture::CreationAllowed()
{
    int left = sCreationsUntilFailure.load();
    while (left > 0) {
        if (sCreationsUntilFailure.compare_exchange_weak(left, left - 1))
            return left != 1;
    }
    return true;
}

std::shared_ptr<MTLTexture> MTLTexture::Make(const MTLTextureDescriptor& descriptor)
{
    const size_t bpp = MTLPixelFormatBytesPerPixel(descriptor.pixelFormat);
    if (bpp == 0 || descriptor.width == 0 || descriptor.height == 0 || !CreationAllowed())
        return nullptr;
    std::shared_ptr<MTLTexture> texture(
        new MTLTexture(descriptor.pixelFormat, descriptor.width, descriptor.height, descriptor.usage));
    texture->mBytesPerRow = RowBytesFor(descriptor.pixelFormat, descriptor.width);
    texture->mOwned.assign(texture->mBytesPerRow * static_cast<size_t>(descriptor.height), 0);
    texture->mBytes = texture->mOwned.data();
    return texture;
}

std::shared_ptr<MTLTexture> MTLTexture::MakeAliasing(MTLPixelFormat format, NSUInteger width, NSUInteger height,
                                                     uint8_t* bytes, size_t bytesPerRow,
                                                     std::shared_ptr<void> keepAlive, MTLTextureUsage usage,
                                                     IOSurfaceRef surface)
{
    const size_t bpp = MTLPixelFormatBytesPerPixel(format);
    if (bpp == 0 || width == 0 || height == 0 || !bytes || bytesPerRow < RowBytesFor(format, width)
        || !CreationAllowed())
        return nullptr;
    std::shared_ptr<MTLTexture> texture(new MTLTexture(format, width, height, usage));
    texture->mBytesPerRow = bytesPerRow;
    texture->mBytes = bytes;
    texture->mKeepAlive = std::move(keepAlive);
    texture->mIOSurface = surface;
    return texture;
}

void MTLTexture::replaceRegion(MTLRegion region, NSUInteger mipmapLevel, const void* bytes, NSUInteger bytesPerRow)
{
    const size_t bpp = MTLPixelFormatBytesPerPixel(mFormat);
    if (mipmapLevel != 0 || !bytes || region.origin.x + region.size.width > mWidth
        || region.origin.y + region.size.height > mHeight)
        return;
    const size_t rowBytes = static_cast<size_t>(region.size.width) * bpp;
    const auto* source = static_cast<const uint8_t*>(bytes);
    for (NSUInteger row = 0; row < region.size.height; ++row) {
        uint8_t* target = mBytes + (region.origin.y + row) * mBytesPerRow + region.origin.x * bpp;
        std::memcpy(target, source + row * bytesPerRow, rowBytes);
    }
}

void MTLTexture::getBytes(void* bytes, NSUInteger bytesPerRow, MTLRegion region, NSUInteger mipmapLevel) const
{
    const size_t bpp = MTLPixelFormatBytesPerPixel(mFormat);
    if (mipmapLevel != 0 || !bytes || region.origin.x + region.size.width > mWidth
        || region.origin.y + region.size.height > mHeight)
        return;
    const size_t rowBytes = static_cast<size_t>(region.size.width) * bpp;
    auto* target = static_cast<uint8_t*>(bytes);
    for (NSUInteger row = 0; row < region.size.height; ++row) {
        const uint8_t* source = mBytes + (region.origin.y + row) * mBytesPerRow + region.origin.x * bpp;
        std::memcpy(target + row * bytesPerRow, source, rowBytes);
    }
}

void MTLTexture::ReadTexel(int64_t x, int64_t y, float rgba[4]) const
{
    x = std::clamp<int64_t>(x, 0, static_cast<int64_t>(mWidth) - 1);
    y = std::clamp<int64_t>(y, 0, static_cast<int64_t>(mHeight) - 1);
    const uint8_t* row = mBytes + static_cast<size_t>(y) * mBytesPerRow;
    constexpr float k = 1.0f / 255.0f;
    switch (mFormat) {
    case MTLPixelFormatR8Unorm:
        rgba[0] = row[x] * k;
        rgba[1] = 0.0f;
        rgba[2] = 0.0f;
        rgba[3] = 1.0f;
        break;
    case MTLPixelFormatRG8Unorm:
        rgba[0] = row[2 * x] * k;
        rgba[1] = row[2 * x + 1] * k;
        rgba[2] = 0.0f;
        rgba[3] = 1.0f;
        break;
    case MTLPixelFormatRGBA8Unorm:
        for (int c = 0; c < 4; ++c)
            rgba[c] = row[4 * x + c] * k;
        break;
    case MTLPixelFormatBGRA8Unorm:
        rgba[0] = row[4 * x + 2] * k;
        rgba[1] = row[4 * x + 1] * k;
        rgba[2] = row[4 * x] * k;
        rgba[3] = row[4 * x + 3] * k;
        break;
    case MTLPixelFormatGBGR422: {
        // Pairs of pixels as Y0 Cb Y1 Cr.
        const uint8_t* pair = row + (x / 2) * 4;
        rgba[0] = pair[3] * k;
        rgba[1] = pair[(x & 1) * 2] * k;
        rgba[2] = pair[1] * k;
        rgba[3] = 1.0f;
        break;
    }
    case MTLPixelFormatBGRG422: {
        // Pairs of pixels as Cb Y0 Cr Y1.
        const uint8_t* pair = row + (x / 2) * 4;
        rgba[0] = pair[2] * k;
        rgba[1] = pair[(x & 1) * 2 + 1] * k;
        rgba[2] = pair[0] * k;
        rgba[3] = 1.0f;
        break;
    }
    case MTLPixelFormatR16Unorm:
        rgba[0] = WordAt(row + 2 * x);
        rgba[1] = rgba[2] = 0.0f;
        rgba[3] = 1.0f;
        break;
    case MTLPixelFormatRG16Unorm:
        rgba[0] = WordAt(row + 4 * x);
        rgba[1] = WordAt(row + 4 * x + 2);
        rgba[2] = 0.0f;
        rgba[3] = 1.0f;
        break;
    case MTLPixelFormatRGBA16Unorm:
        for (int c = 0; c < 4; ++c)
            rgba[c] = WordAt(row + 8 * x + 2 * c);
        break;
    default:
        rgba[0] = rgba[1] = rgba[2] = 0.0f;
        rgba[3] = 1.0f;
        break;
    }
}

void MTLTexture::Sample(float u, float v, MTLSamplerMinMagFilter filter, float rgba[4]) const
{
    const float x = u * static_cast<float>(mWidth);
    const float y = v * static_cast<float>(mHeight);
    if (filter == MTLSamplerMinMagFilterNearest) {
        ReadTexel(static_cast<int64_t>(std::floor(x)), static_cast<int64_t>(std::floor(y)), rgba);
        return;
    }
    const float fx = x - 0.5f;
    const float fy = y - 0.5f;
    const int64_t x0 = static_cast<int64_t>(std::floor(fx));
    const int64_t y0 = static_cast<int64_t>(std::floor(fy));
    const float ax = fx - static_cast<float>(x0);
    const float ay = fy - static_cast<float>(y0);
    float t00[4], t10[4], t01[4], t11[4];
    ReadTexel(x0, y0, t00);
    ReadTexel(x0 + 1, y0, t10);
    ReadTexel(x0, y0 + 1, t01);
    ReadTexel(x0 + 1, y0 + 1, t11);
    for (int c = 0; c < 4; ++c) {
        const float top = t00[c] + (t10[c] - t00[c]) * ax;
        const float bottom = t01[c] + (t11[c] - t01[c]) * ax;
        rgba[c] = top + (bottom - top) * ay;
    }
}

void MTLTexture::WriteTexel(int64_t x, int64_t y, const float rgba[4])
{
    if (MTLValidation::InKernel() && !(mUsage & MTLTextureUsageShaderWrite))
        MTLValidation::Fail("a kernel writes a texture without ShaderWrite usage");
    if (x < 0 || y < 0 || x >= static_cast<int64_t>(mWidth) || y >= static_cast<int64_t>(mHeight)) {
        if (MTLValidation::IsStrict())
            MTLValidation::Fail("a write outside the texture");
        return;
    }
    uint8_t* row = mBytes + static_cast<size_t>(y) * mBytesPerRow;
    switch (mFormat) {
    case MTLPixelFormatR8Unorm:
        row[x] = ToByte(rgba[0]);
        break;
    case MTLPixelFormatRG8Unorm:
        row[2 * x] = ToByte(rgba[0]);
        row[2 * x + 1] = ToByte(rgba[1]);
        break;
    case MTLPixelFormatRGBA8Unorm:
        for (int c = 0; c < 4; ++c)
            row[4 * x + c] = ToByte(rgba[c]);
        break;
    case MTLPixelFormatBGRA8Unorm:
        row[4 * x] = ToByte(rgba[2]);
        row[4 * x + 1] = ToByte(rgba[1]);
        row[4 * x + 2] = ToByte(rgba[0]);
        row[4 * x + 3] = ToByte(rgba[3]);
        break;
    case MTLPixelFormatR16Unorm:
        PutWord(row + 2 * x, rgba[0]);
        break;
    case MTLPixelFormatRG16Unorm:
        PutWord(row + 4 * x, rgba[0]);
        PutWord(row + 4 * x + 2, rgba[1]);
        break;
    case MTLPixelFormatRGBA16Unorm:
        for (int c = 0; c < 4; ++c)
            PutWord(row + 8 * x + 2 * c, rgba[c]);
        break;
    default:
        // 4:2:2 textures are not render targets.
        break;
    }
}
