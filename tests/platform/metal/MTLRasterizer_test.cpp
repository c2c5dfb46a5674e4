/*
 * Draws into small BGRA targets and checks the resulting bytes: which pixels a shape covers, that
 * pixels on a shared edge are blended once, and that shading by spans equals shading pixel by
 * pixel. The fixture builds the pieces: Target makes a filled texture, Quad a complete draw call,
 * and Pixel reads the bytes back. Drawing is done when MTLRasterizer::Draw returns, so the tests
 * read the target straight afterwards. Sizes are chosen so that pixel centres fall on edges or
 * just beside them.
 */
#include "MetalTestShaders.h"

#include "platform/metal/MTLBuffer.h"
#include "platform/metal/MTLDevice.h"
#include "platform/metal/MTLFunction.h"
#include "platform/metal/MTLLibrary.h"
#include "platform/metal/MTLRenderPipelineDescriptor.h"
#include "platform/metal/MTLRasterizer.h"
#include "platform/metal/MTLTexture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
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
        // Four floats to a vertex: clip x and y, then two values running from 0 to 1 across the
        // quad. The second is 1 at y0 and 0 at y1, so it grows downwards while clip y grows
        // upwards. The order makes two triangles that share the diagonal from (x1, y0) to (x0,
        // y1).
        const float quad[16] = {x0, y0, 0, 1, x1, y0, 1, 1, x0, y1, 0, 0, x1, y1, 1, 0};
        MTLDrawCall call;
        call.pipeline = MetalTestShaders::MakePipeline(mDevice, blend);
        call.vertex.buffers[0] = std::make_shared<MTLBuffer>(quad, sizeof(quad));
        // The four floats are copied into slot 0 as 16 raw bytes, so color need not outlive this
        // call.
        call.fragment.bytes[0].assign(reinterpret_cast<const uint8_t*>(color),
                                      reinterpret_cast<const uint8_t*>(color) + 4 * sizeof(float));
        call.vertexCount = 4;
        return call;
    }

    // Returns the bytes as stored, blue first. The row offset uses the texture's own row length,
    // which may exceed width x 4. Coordinates are not checked and must lie inside the texture.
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
    // With odd sizes the centre of pixel (3, 2) falls on clip (0, 0), exactly on the diagonal
    // between the two triangles, and must not be left as a gap.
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
            // Column 3 has its centre at 2 x 3.5 / 8 - 1 = -0.125, inside, and column 4 at +0.125,
            // outside. Likewise row 1 is at clip y 0.25 and row 2 at -0.25.
            const bool inside = x < 4 && y < 2;
            EXPECT_EQ(Pixel(*target, x, y)[1], inside ? 255 : 0) << x << "," << y;
        }
}

TEST_F(MTLRasterizerTest, BlendingAppliesOncePerPixelAcrossTheSharedDiagonal)
{
    const float blue[4] = {0, 0, 1, 1};
    const float halfRed[4] = {1, 0, 0, 0.5f};
    // On a square target the six pixels with x == y have their centres on the diagonal. Blended by
    // both triangles, they would show red near 191 and blue near 64 instead of 128 each.
    auto target = Target(6, 6, blue);
    MTLRasterizer::Draw(Quad(-1, -1, 1, 1, halfRed, true), *target);
    // Source alpha over the destination: (0.5, 0, 0.5), alpha 0.5 + 1 x 1 (clamped).
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(Pixel(*target, x, y), (std::vector<uint8_t>{128, 0, 128, 255})) << x << "," << y;
}

// A colour from everything a fragment receives: two varyings and the
// pixel centre. The span form gives the same per pixel.
void VaryingsFragment(const MTLFragmentStageIn& in, float color[4])
{
    color[0] = in.varyings[0];
    color[1] = in.varyings[1];
    // The divisors are a little larger than the 61 x 47 target, so the largest values, 60.5 / 64
    // and 46.5 / 48, stay below 1 and no position is lost to clamping.
    color[2] = in.position[0] / 64.0f;
    color[3] = in.position[1] / 48.0f;
}

// Shades in.count pixels of row in.y, starting at column in.x, and writes four floats for each.
// The results must match VaryingsFragment closely enough to store identical bytes.
void VaryingsSpan(const MTLFragmentSpanIn& in, float* colors)
{
    for (uint32_t i = 0; i < in.count; ++i) {
        float varyings[4];
        // varyingsAt is called through the span and is handed that same span, with i counted from
        // the span's start and not from the target's edge.
        in.varyingsAt(in, i, varyings);
        float* color = colors + 4 * i;
        color[0] = varyings[0];
        color[1] = varyings[1];
        // The half makes this the pixel centre, the same point that in.position holds in the
        // per-pixel body.
        color[2] = static_cast<float>(static_cast<double>(in.x + i) + 0.5) / 64.0f;
        color[3] = static_cast<float>(static_cast<double>(in.y) + 0.5) / 48.0f;
    }
}

// A fragment function with a span body covers exactly the pixels, with
// exactly the varyings, of its per-pixel body: on triangles with edges at
// every slant, slivers, a shared edge drawn once, parts off the target,
// with and without blending.
TEST_F(MTLRasterizerTest, SpanBodiesShadeExactlyWhatPerPixelBodiesShade)
{
    // Each vertex is clip x and y followed by two varyings. The second triangle reaches beyond
    // [-1, 1], so parts of it fall off the target.
    const float triangles[][3][4] = {
        {{-0.93f, 0.71f, 0, 0}, {0.87f, 0.95f, 1, 0}, {0.12f, -0.88f, 0.5f, 1}},
        {{-1.4f, -0.2f, 1, 1}, {1.3f, -0.1f, 0, 1}, {0.2f, 1.6f, 0.3f, 0}},
        {{-0.9f, -0.9f, 0, 0}, {0.9f, -0.83f, 1, 0}, {-0.88f, -0.8f, 0, 1}},
        // Two halves of a slanted quad.
        {{-0.6f, -0.7f, 0, 0}, {0.7f, -0.5f, 1, 0}, {-0.4f, 0.8f, 0, 1}},
        {{0.7f, -0.5f, 1, 0}, {0.9f, 0.9f, 1, 1}, {-0.4f, 0.8f, 0, 1}},
        // Edges through pixel centres: clip x = 2 (x + 0.5) / 61 - 1.
        {{2 * 10.5f / 61 - 1, 1, 0, 0}, {2 * 10.5f / 61 - 1, -1, 0, 1}, {2 * 40.5f / 61 - 1, 0, 1, 0.5f}},
    };
    // Flattened to 6 x 3 x 4 = 72 floats, which gives the 18 vertices counted below.
    std::vector<float> vertices;
    for (const auto& triangle : triangles)
        for (const auto& vertex : triangle)
            vertices.insert(vertices.end(), vertex, vertex + 4);
    auto library = MetalTestShaders::MakeLibrary();
    for (const bool blend : {false, true}) {
        SCOPED_TRACE(blend ? "blending" : "plain");
        std::vector<uint8_t> images[2];
        // Pass 0 has the per-pixel body alone and pass 1 adds the span body; everything else is
        // built the same way for both.
        for (int span = 0; span < 2; ++span) {
            auto fragment = std::make_shared<MTLFunction>("test_varyings", MTLFunctionType::Fragment, nullptr,
                                                          VaryingsFragment);
            if (span)
                fragment->SetRunBodies(VaryingsSpan, nullptr);
            MTLRenderPipelineDescriptor descriptor;
            descriptor.vertexFunction = library->newFunctionWithName(MetalTestShaders::kVertex);
            descriptor.fragmentFunction = fragment;
            auto& attachment = descriptor.colorAttachments[0];
            attachment.pixelFormat = MTLPixelFormatBGRA8Unorm;
            attachment.blendingEnabled = blend;
            // The source alpha comes from the fragment's row position, so with blending on, the
            // weights differ from row to row.
            attachment.sourceRGBBlendFactor = MTLBlendFactorSourceAlpha;
            attachment.destinationRGBBlendFactor = MTLBlendFactorOneMinusSourceAlpha;
            MTLDrawCall call;
            call.pipeline = mDevice.newRenderPipelineStateWithDescriptor(descriptor, nullptr);
            ASSERT_TRUE(call.pipeline);
            call.vertex.buffers[0] = std::make_shared<MTLBuffer>(vertices.data(), vertices.size() * sizeof(float));
            call.primitive = MTLPrimitiveTypeTriangle;
            call.vertexCount = vertices.size() / 4;
            // No channel of the background is 0 or 1, so a pixel that one pass misses is likely to
            // stand out against a shaded one.
            const float grey[4] = {0.2f, 0.4f, 0.6f, 0.8f};
            auto target = Target(61, 47, grey);
            MTLRasterizer::Draw(call, *target);
            // Copies the bytes out because the target is destroyed at the end of each pass.
            images[span].assign(target->GetBytes(), target->GetBytes() + target->GetBytesPerRow() * 47);
        }
        // Compared as a plain truth value: EXPECT_EQ would try to print both images on a mismatch,
        // each over 11,000 bytes.
        EXPECT_TRUE(images[0] == images[1]);
    }
}

} // namespace
