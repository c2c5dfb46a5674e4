#include "MetalTestShaders.h"

#include "platform/metal/MTLBuffer.h"
#include "platform/metal/MTLDevice.h"
#include "platform/metal/MTLRasterizer.h"
#include "platform/metal/MTLTexture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

class MTLRasterizerTest : public ::testing::Test {
protected:
    // A target of width x height in BGRA, every texel (b, g, r, a).
    std::shared_ptr<MTLTexture> Target(NSUInteger width, NSUInteger height, const float rgba[4])
    {
        auto texture = MTLTexture::Make(
            MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(MTLPixelFormatBGRA8Unorm, width, height, false));
        for (NSUInteger y = 0; y < height; ++y)
            for (NSUInteger x = 0; x < width; ++x)
                texture->WriteTexel(static_cast<int64_t>(x), static_cast<int64_t>(y), rgba);
        return texture;
    }

    // A strip over [x0, x1] x [y0, y1] in clip space.
    MTLDrawCall Quad(float x0, float y0, float x1, float y1, const float color[4], bool blend)
    {
        const float quad[16] = {x0, y0, 0, 1, x1, y0, 1, 1, x0, y1, 0, 0, x1, y1, 1, 0};
        MTLDrawCall call;
        call.pipeline = MetalTestShaders::MakePipeline(mDevice, blend);
        call.vertex.buffers[0] = std::make_shared<MTLBuffer>(quad, sizeof(quad));
        call.fragment.bytes[0].assign(reinterpret_cast<const uint8_t*>(color),
                                      reinterpret_cast<const uint8_t*>(color) + 4 * sizeof(float));
        call.vertexCount = 4;
        return call;
    }

    static std::vector<uint8_t> Pixel(const MTLTexture& texture, int64_t x, int64_t y)
    {
        const uint8_t* p = texture.GetBytes() + y * texture.GetBytesPerRow() + x * 4;
        return {p[0], p[1], p[2], p[3]};
    }

    MTLDevice mDevice{"test", 1, false};
};

TEST_F(MTLRasterizerTest, FullQuadCoversEveryPixel)
{
    const float black[4] = {0, 0, 0, 1};
    const float red[4] = {1, 0, 0, 1};
    auto target = Target(7, 5, black);
    MTLRasterizer::Draw(Quad(-1, -1, 1, 1, red, false), *target);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            EXPECT_EQ(Pixel(*target, x, y), (std::vector<uint8_t>{0, 0, 255, 255})) << x << "," << y;
}

TEST_F(MTLRasterizerTest, QuadCoversExactlyThePixelCentresInside)
{
    const float black[4] = {0, 0, 0, 1};
    const float green[4] = {0, 1, 0, 1};
    auto target = Target(8, 4, black);
    // The left half, upper half in clip space (y up): columns 0-3, rows 0-1.
    MTLRasterizer::Draw(Quad(-1, 0, 0, 1, green, false), *target);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool inside = x < 4 && y < 2;
            EXPECT_EQ(Pixel(*target, x, y)[1], inside ? 255 : 0) << x << "," << y;
        }
}

TEST_F(MTLRasterizerTest, BlendingAppliesOncePerPixelAcrossTheSharedDiagonal)
{
    const float blue[4] = {0, 0, 1, 1};
    const float halfRed[4] = {1, 0, 0, 0.5f};
    auto target = Target(6, 6, blue);
    MTLRasterizer::Draw(Quad(-1, -1, 1, 1, halfRed, true), *target);
    // Source alpha over the destination: (0.5, 0, 0.5), alpha 0.5 + 1 x 1 (clamped).
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(Pixel(*target, x, y), (std::vector<uint8_t>{128, 0, 128, 255})) << x << "," << y;
}

} // namespace
