/*
 * Checks how the software Metal implementation polices its callers and how it mimics hardware. The
 * death tests misuse command buffers, encoders and textures and match the message printed on
 * abort; the others compare texture bytes, completion state and the command log with exact values.
 * They share a fixture that owns one device and one queue and whose Draw helper encodes a whole
 * render pass. Strict mode, synchronous queues and the log are static switches, so the fixture
 * turns them off after each test.
 */
#include "platform/metal/MTLValidation.h"

#include "MetalTestShaders.h"

#include "platform/metal/MTLBlitCommandEncoder.h"
#include "platform/metal/MTLCommandBuffer.h"
#include "platform/metal/MTLCommandQueue.h"
#include "platform/metal/MTLComputeCommandEncoder.h"
#include "platform/metal/MTLComputePipelineState.h"
#include "platform/metal/MTLDevice.h"
#include "platform/metal/MTLFunction.h"
#include "platform/metal/MTLRenderCommandEncoder.h"
#include "platform/metal/MTLRenderPassDescriptor.h"
#include "platform/metal/MTLTexture.h"
#include "platform/metal/testing/MTLSoftwareGPUTesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>
#include <vector>

namespace {

// Writes 1 into texture 0 at its thread position.
void MarkKernel(const MTLKernelStageIn& in)
{
    const float one[4] = {1, 1, 1, 1};
    in.textures[0]->WriteTexel(in.position[0], in.position[1], one);
}

std::shared_ptr<MTLTexture> Texture(MTLPixelFormat format, NSUInteger width, NSUInteger height, MTLTextureUsage usage)
{
    MTLTextureDescriptor descriptor = MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(format, width, height, false);
    descriptor.usage = usage;
    return MTLTexture::Make(descriptor);
}

class MTLValidationTest : public ::testing::Test {
protected:
    MTLValidationTest()
    {
        // The threadsafe style runs the test binary again for each death test instead of only
        // forking, because a fork carries over just the calling thread and none of the others.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        MetalTestShaders::Register();
    }
    ~MTLValidationTest() override
    {
        // These settings outlive the fixture object, so they are reset here, which also covers a
        // test that an ASSERT ends early.
        MTLSoftwareGPUTesting::SetStrictMode(false);
        MTLSoftwareGPUTesting::SetSynchronousQueues(false);
        MTLSoftwareGPUTesting::StopCommandLog();
    }

    std::shared_ptr<MTLComputePipelineState> MarkPipeline()
    {
        // The function wraps MarkKernel directly, without the registry. Its name is what the
        // command log prints in "dispatch mark".
        return MTLComputePipelineState::Make(
            std::make_shared<MTLFunction>("mark", MTLFunctionType::Kernel, nullptr, nullptr, MarkKernel), nullptr);
    }

    // A pass over target drawing a solid colour through a clip-space quad
    // of the viewport given.
    void Draw(const std::shared_ptr<MTLCommandBuffer>& buffer, const std::shared_ptr<MTLTexture>& target,
              MTLLoadAction load, MTLViewport viewport)
    {
        MTLRenderPassDescriptor pass;
        pass.colorAttachments[0].texture = target;
        pass.colorAttachments[0].loadAction = load;
        const auto encoder = buffer->renderCommandEncoderWithDescriptor(pass);
        // MakePipeline's colour format is BGRA8, so a target in another format trips the format
        // check.
        encoder->setRenderPipelineState(MetalTestShaders::MakePipeline(mDevice, false));
        encoder->setViewport(viewport);
        // Four {x, y, u, v} vertices in strip order span clip space from -1 to 1, so the viewport
        // alone decides which pixels are covered.
        const float quad[16] = {-1, -1, 0, 1, 1, -1, 1, 1, -1, 1, 0, 0, 1, 1, 1, 0};
        encoder->setVertexBytes(quad, sizeof(quad), 0);
        const float red[4] = {1, 0, 0, 1};
        encoder->setFragmentBytes(red, sizeof(red), 0);
        encoder->drawPrimitives(MTLPrimitiveTypeTriangleStrip, 0, 4);
        encoder->endEncoding();
    }

    MTLDevice mDevice{"test", 1, false};
    // Made from mDevice, so it must stay declared after it: members are initialised in declaration
    // order.
    std::shared_ptr<MTLCommandQueue> mQueue = mDevice.newCommandQueue();
};

using MTLValidationDeathTest = MTLValidationTest;

// Each statement runs in a child process, so nothing it changes reaches the parent or the next
// check. The text is a pattern matched against the child's standard error.
TEST_F(MTLValidationDeathTest, MisusedEncodersAndBuffersAbort)
{
    // The first encoder is kept in a variable and never ended, so it is still open when the second
    // is requested.
    EXPECT_DEATH(
        {
            const auto buffer = mQueue->commandBuffer();
            const auto first = buffer->computeCommandEncoder();
            const auto second = buffer->blitCommandEncoder();
        },
        "a blit encoder while another encoder is open");
    EXPECT_DEATH(
        {
            const auto buffer = mQueue->commandBuffer();
            const auto encoder = buffer->computeCommandEncoder();
            buffer->commit();
        },
        "commit with an open encoder");
    EXPECT_DEATH(
        {
            const auto buffer = mQueue->commandBuffer();
            buffer->commit();
            buffer->addCompletedHandler([](const std::shared_ptr<MTLCommandBuffer>&) {});
        },
        "a completion handler added after commit");
    EXPECT_DEATH(
        {
            const auto buffer = mQueue->commandBuffer();
            buffer->commit();
            buffer->computeCommandEncoder();
        },
        "a compute encoder on a committed command buffer");
}

TEST_F(MTLValidationDeathTest, TexturesMustAllowWhatAPassDoes)
{
    // With synchronous queues the kernel runs inside commit, so the abort comes before the child
    // reaches the end of the statement. The switch is set in the child only.
    EXPECT_DEATH(
        {
            MTLSoftwareGPUTesting::SetSynchronousQueues(true);
            const auto target = Texture(MTLPixelFormatR8Unorm, 16, 16, MTLTextureUsageShaderRead);
            const auto buffer = mQueue->commandBuffer();
            const auto encoder = buffer->computeCommandEncoder();
            encoder->setComputePipelineState(MarkPipeline());
            encoder->setTexture(target, 0);
            encoder->dispatchThreadgroups(MTLSize{1, 1, 1}, MTLSize{16, 16, 1});
            encoder->endEncoding();
            buffer->commit();
        },
        "a kernel writes a texture without ShaderWrite usage");
    // The format matches the pipeline, leaving usage as the only mistake. Nothing is committed, so
    // the check has to fire while encoding.
    EXPECT_DEATH(Draw(mQueue->commandBuffer(), Texture(MTLPixelFormatBGRA8Unorm, 8, 8, MTLTextureUsageShaderRead),
                      MTLLoadActionLoad, MTLViewport{0, 0, 8, 8, 0, 1}),
                 "a colour attachment without RenderTarget usage");
    // Here the usage is right and only the format differs from the pipeline's BGRA8.
    EXPECT_DEATH(Draw(mQueue->commandBuffer(), Texture(MTLPixelFormatRGBA8Unorm, 8, 8, MTLTextureUsageRenderTarget),
                      MTLLoadActionLoad, MTLViewport{0, 0, 8, 8, 0, 1}),
                 "a colour attachment of another format than the pipeline's");
}

// Both neighbours are needed: 2.5 must give 2, where rounding halves up would give 3, and 3.5 must
// give 4, where truncation would give 3.
TEST_F(MTLValidationTest, UNormOutputRoundsHalvesToEven)
{
    // Inputs whose scaled value is exactly k + 0.5 in float.
    const auto exactHalf = [](float codes) {
        float value = codes / 255.0f;
        // The division rounds, so multiplying back may miss the half. Step one representable float
        // at a time towards it, at most 64 times; the ASSERTs below confirm that it was reached.
        for (int i = 0; i < 64 && value * 255.0f != codes; ++i)
            value = std::nextafter(value, value * 255.0f < codes ? 1.0f : 0.0f);
        return value;
    };
    const auto texture = Texture(MTLPixelFormatR8Unorm, 2, 1, MTLTextureUsageShaderRead);
    ASSERT_EQ(exactHalf(2.5f) * 255.0f, 2.5f);
    ASSERT_EQ(exactHalf(3.5f) * 255.0f, 3.5f);
    const float low[4] = {exactHalf(2.5f), 0, 0, 1};
    const float high[4] = {exactHalf(3.5f), 0, 0, 1};
    texture->WriteTexel(0, 0, low);
    texture->WriteTexel(1, 0, high);
    EXPECT_EQ(texture->GetBytes()[0], 2);
    EXPECT_EQ(texture->GetBytes()[1], 4);
}

TEST_F(MTLValidationTest, StrictModePoisonsWhatADontCarePassLeaves)
{
    for (const bool strict : {false, true}) {
        SCOPED_TRACE(strict ? "strict" : "lenient");
        // Set before the pass is encoded, since the same draw must leave different bytes in the
        // two modes.
        MTLSoftwareGPUTesting::SetStrictMode(strict);
        const auto target = Texture(MTLPixelFormatBGRA8Unorm, 8, 4,
                                    static_cast<MTLTextureUsage>(MTLTextureUsageShaderRead | MTLTextureUsageRenderTarget));
        std::fill(target->GetBytes(), target->GetBytes() + target->GetBytesPerRow() * 4, uint8_t{0x11});
        const auto buffer = mQueue->commandBuffer();
        // The 4x4 viewport covers columns 0 to 3 of the 8 wide target; columns 4 to 7 keep
        // whatever the load action leaves.
        Draw(buffer, target, MTLLoadActionDontCare, MTLViewport{0, 0, 4, 4, 0, 1});
        buffer->commit();
        buffer->waitUntilCompleted();
        for (int y = 0; y < 4; ++y) {
            // Byte 2 of a BGRA pixel is red, so this reads column 0, which the quad filled with
            // 1.0, stored as 255.
            EXPECT_EQ(target->GetBytes()[y * target->GetBytesPerRow() + 2], 255) << "drawn, row " << y;
            // Offset 4 * 6 = 24 is the blue byte of column 6, outside the viewport. Lenient mode
            // keeps the 0x11 filled in above.
            EXPECT_EQ(target->GetBytes()[y * target->GetBytesPerRow() + 4 * 6], strict ? MTLValidation::kPoisonByte : 0x11)
                << "undrawn, row " << y;
        }
    }
}

TEST_F(MTLValidationTest, SynchronousQueuesCompleteInsideCommit)
{
    // The fixture's queue already exists, so the switch has to affect queues made before it was
    // set.
    MTLSoftwareGPUTesting::SetSynchronousQueues(true);
    std::atomic<int> calls{0};
    const auto buffer = mQueue->commandBuffer();
    buffer->addCompletedHandler([&calls](const std::shared_ptr<MTLCommandBuffer>&) { ++calls; });
    buffer->commit();
    // There is deliberately no wait before this: the handler must have run by the time commit
    // returns.
    EXPECT_EQ(calls.load(), 1);
    EXPECT_EQ(buffer->status(), MTLCommandBufferStatusCompleted);
}

TEST_F(MTLValidationTest, TheCommandLogRecordsEncodersBindingsAndWork)
{
    // Counts are compared with this baseline, not with zero, so buffers already alive do not
    // matter.
    const int64_t liveBefore = MTLSoftwareGPUTesting::GetLiveCommandBufferCount();
    MTLSoftwareGPUTesting::StartCommandLog();
    {
        // The inner scope drops the test's own reference to the buffer before the final live
        // count.
        const auto buffer = mQueue->commandBuffer();
        buffer->setLabel("Work");
        EXPECT_EQ(MTLSoftwareGPUTesting::GetLiveCommandBufferCount(), liveBefore + 1);
        const auto target = Texture(MTLPixelFormatR8Unorm, 32, 16,
                                    static_cast<MTLTextureUsage>(MTLTextureUsageShaderRead | MTLTextureUsageShaderWrite));
        const auto compute = buffer->computeCommandEncoder();
        compute->setComputePipelineState(MarkPipeline());
        compute->setTexture(target, 0);
        // Two groups of 16x16 threads side by side cover the 32x16 texture exactly.
        compute->dispatchThreadgroups(MTLSize{2, 1, 1}, MTLSize{16, 16, 1});
        compute->endEncoding();
        const auto copy = Texture(MTLPixelFormatR8Unorm, 32, 16, MTLTextureUsageShaderRead);
        const auto blit = buffer->blitCommandEncoder();
        blit->copyFromTexture(target, 0, 0, MTLOrigin{0, 0, 0}, MTLSize{8, 4, 1}, copy, 0, 0, MTLOrigin{2, 3, 0});
        blit->endEncoding();
        Draw(buffer, Texture(MTLPixelFormatBGRA8Unorm, 8, 8, MTLTextureUsageRenderTarget), MTLLoadActionLoad,
             MTLViewport{1, 2, 4, 5, 0, 1});
        buffer->commit();
        buffer->waitUntilCompleted();
    }
    MTLSoftwareGPUTesting::StopCommandLog();
    // Being completed need not mean being released, so let the queues go idle before counting live
    // buffers.
    MTLSoftwareGPUTesting::WaitUntilIdle();
    // Entries follow encoding order. Setting a pipeline, passing bytes and ending an encoder leave
    // none, and the label appears only with the commit.
    const std::vector<std::string> expected = {
        "encoder compute", "compute texture 0 32x16", "dispatch mark 2x1x1 of 16x16x1", "encoder blit",
        "copy 0,0 8x4 to 2,3", "encoder render", "viewport 1 2 4 5", "draw 4 4 into 8x8", "commit Work"};
    EXPECT_EQ(MTLSoftwareGPUTesting::GetCommandLog(), expected);
    EXPECT_EQ(MTLSoftwareGPUTesting::GetLiveCommandBufferCount(), liveBefore);
}

}  // namespace
