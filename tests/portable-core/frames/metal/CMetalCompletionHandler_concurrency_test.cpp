/*
 * Checks that a completion handler outlives the test's own references while its command buffer is
 * pending, and that it keeps its frames alive with it. Each test attaches handlers to uncommitted
 * buffers, drops its pointers, looks at the outstanding count, then commits. WaitUntilIdle has to
 * stand between the commit and the last checks, because completion happens on another thread.
 */
#include "portable-core/frames/metal/CMetalCompletionHandler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/metal/MTLCommandBuffer.h"
#include "platform/metal/MTLCommandQueue.h"
#include "platform/metal/testing/MTLSoftwareGPUTesting.h"
#include "portable-core/frames/metal/CMetalCommandQueue.h"
#include "portable-core/imageconversion/ImagePixelFormat.h"
#include "tests/portable-core/frames/metal/MetalTestSupport.h"
#include "tests/support/imageconversion/CCapturingRelayLogger.h"

namespace {

using namespace metaltest;

CAbstractFrameSpec BGRASpec(int32_t width, int32_t height)
{
    CImageTraits traits;
    traits.mFormat.mPixelFormat = kBGRA;
    traits.mWidth = width;
    traits.mHeight = height;
    traits.mPixelAspectRatio = 1.0;
    return CAbstractFrameSpec(kFrameTypeMetal, nullptr, traits, kFrameMapModeReadWrite, kFrameSubtypeDefault);
}

// Completion runs on the queue's worker thread.
TEST(CMetalCompletionHandler, FramesLiveUntilTheBufferHasCompleted)
{
    ScopedMetalEnvironment environment;
    const CMetalFrameDevicePtr device = MakeMetalDevice();
    // Taken once the device exists, so textures the device may hold itself do not upset the
    // comparison at the end.
    const int64_t before = MTLSoftwareGPUTesting::GetLiveTextureCount();
    const CCountedPtr<CMetalCommandQueue> queue = device->GetCommandQueue("<CmdQ>", 0, 0);
    ASSERT_TRUE(queue);
    const TAOEncap<std::shared_ptr<MTLCommandBuffer>> buffer(queue->queue.get()->commandBuffer());
    {
        // The inner scope drops the test's references to both frame and handler, so afterwards the
        // attachment to the buffer is what keeps them alive.
        CAbstractFramePtr frame = device->MakeFrame(BGRASpec(64, 32));
        ASSERT_TRUE(frame);
        const CMetalCompletionHandlerPtr handler(new CMetalCompletionHandler);
        EXPECT_EQ(handler->AppendFrame(frame), 0);
        handler->AttachToCommandBuffer(buffer, nullptr);
    }
    // The buffer is not committed yet, so it cannot have completed and these two checks do not
    // race with the worker thread.
    EXPECT_EQ(CMetalCompletionHandler::GetOutstandingCount(), 1);
    EXPECT_GT(MTLSoftwareGPUTesting::GetLiveTextureCount(), before);
    buffer.get()->commit();
    MTLSoftwareGPUTesting::WaitUntilIdle();
    EXPECT_EQ(CMetalCompletionHandler::GetOutstandingCount(), 0);
    EXPECT_EQ(MTLSoftwareGPUTesting::GetLiveTextureCount(), before);
}

TEST(CMetalCompletionHandler, ManyOutstandingAreReportedNotRefused)
{
    ScopedMetalEnvironment environment;
    const CMetalFrameDevicePtr device = MakeMetalDevice();
    const CCountedPtr<CMetalCommandQueue> queue = device->GetCommandQueue("<CmdQ>", 0, 0);
    ASSERT_TRUE(queue);
    const CCountedPtr<CCapturingRelayLogger> logger(new CCapturingRelayLogger);
    // Holds the buffers uncommitted until all the handlers are attached, so the outstanding count
    // climbs steadily from 1 to 11.
    std::vector<TAOEncap<std::shared_ptr<MTLCommandBuffer>>> buffers;
    for (int i = 0; i < 11; ++i) {
        buffers.emplace_back(queue->queue.get()->commandBuffer());
        const CMetalCompletionHandlerPtr handler(new CMetalCompletionHandler);
        handler->AttachToCommandBuffer(buffers.back(), logger);
    }
    EXPECT_EQ(CMetalCompletionHandler::GetOutstandingCount(), 11);
    // Counts 7, 8 and 9 warn; 10 errs.
    EXPECT_EQ(logger->CountLines(4, "There are 7 Metal completion handlers outstanding."), 1u);
    EXPECT_EQ(logger->CountLines(4, "There are 9 Metal completion handlers outstanding."), 1u);
    EXPECT_EQ(logger->CountLines(5, "There are 10 Metal completion handlers outstanding."), 1u);
    // Four lines in all, for counts 7, 8, 9 and 10. Counts 1 to 6 log nothing, and neither does
    // the eleventh handler.
    EXPECT_EQ(logger->GetLines().size(), 4u);
    // All the buffers must be committed before the wait, or their handlers would stay outstanding
    // and the count would not return to 0.
    for (const auto& buffer : buffers)
        buffer.get()->commit();
    MTLSoftwareGPUTesting::WaitUntilIdle();
    EXPECT_EQ(CMetalCompletionHandler::GetOutstandingCount(), 0);
}

} // namespace
