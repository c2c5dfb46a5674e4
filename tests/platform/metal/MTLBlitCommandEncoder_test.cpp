/*
 * Records one valid texture copy and three that do not fit in a single encoder, runs the buffer,
 * then compares the destination byte by byte. The refused copies must raise the counter and change
 * nothing, while the valid copy recorded with them still takes effect.
 */
#include "platform/metal/MTLBlitCommandEncoder.h"

#include "platform/metal/MTLCommandBuffer.h"
#include "platform/metal/MTLCommandQueue.h"
#include "platform/metal/MTLDevice.h"
#include "platform/metal/MTLTexture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Each byte is the seed plus its index, wrapping at 256, so a copy from the wrong place shows up:
// with seed 1, byte 36 holds 37.
std::shared_ptr<MTLTexture> Texture(MTLPixelFormat format, NSUInteger width, NSUInteger height, uint8_t seed)
{
    auto texture = MTLTexture::Make(MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(format, width, height, false));
    for (size_t i = 0; i < texture->GetBytesPerRow() * height; ++i)
        texture->GetBytes()[i] = static_cast<uint8_t>(seed + i);
    return texture;
}

TEST(MTLBlitCommandEncoderTest, CopiesRegionsAndRefusesWhatDoesNotFit)
{
    auto device = std::make_shared<MTLDevice>("test", 1, false);
    auto queue = device->newCommandQueue();
    auto source = Texture(MTLPixelFormatBGRA8Unorm, 8, 4, 1);
    auto dest = Texture(MTLPixelFormatBGRA8Unorm, 8, 4, 100);
    auto narrow = Texture(MTLPixelFormatR8Unorm, 8, 4, 50);
    const std::vector<uint8_t> before(dest->GetBytes(), dest->GetBytes() + dest->GetBytesPerRow() * 4);
    // The counter is shared by all encoders, so the test compares the difference.
    const int64_t refused = MTLBlitCommandEncoder::GetRefusedCopyCount();

    auto buffer = queue->commandBuffer();
    auto encoder = buffer->blitCommandEncoder();
    encoder->copyFromTexture(source, 0, 0, {1, 1, 0}, {2, 2, 1}, dest, 0, 0, {5, 0, 0});
    // Past the right edge, another texel size, a region past the bottom.
    encoder->copyFromTexture(source, 0, 0, {0, 0, 0}, {2, 2, 1}, dest, 0, 0, {7, 0, 0});
    encoder->copyFromTexture(source, 0, 0, {0, 0, 0}, {2, 2, 1}, narrow, 0, 0, {0, 0, 0});
    // Rows 3 and 4 are asked for, but the source ends at row 3.
    encoder->copyFromTexture(source, 0, 0, {0, 3, 0}, {2, 2, 1}, dest, 0, 0, {0, 0, 0});
    encoder->endEncoding();
    buffer->commit();
    buffer->waitUntilCompleted();

    EXPECT_EQ(MTLBlitCommandEncoder::GetRefusedCopyCount() - refused, 3);
    for (NSUInteger y = 0; y < 4; ++y) {
        for (NSUInteger x = 0; x < 8; ++x) {
            const bool copied = x >= 5 && x < 7 && y < 2;
            for (int b = 0; b < 4; ++b) {
                // Rows are 8 * 4 = 32 bytes. Destination (5, 0) comes from source (1, 1), hence y
                // + 1 and x - 4: byte 20 of the destination takes byte 36 of the source.
                const uint8_t expected = copied ? source->GetBytes()[(y + 1) * 32 + (x - 4) * 4 + b]
                                                : before[y * 32 + x * 4 + b];
                EXPECT_EQ(dest->GetBytes()[y * 32 + x * 4 + b], expected) << x << "," << y;
            }
        }
    }
}

} // namespace
