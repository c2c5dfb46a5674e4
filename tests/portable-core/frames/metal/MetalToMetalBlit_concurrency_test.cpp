/*
 * Checks that blits committed from several threads keep their frames alive until a paused GPU
 * queue runs them. One conversion node is shared by four threads, which make and fill a source per
 * blit and drop their own reference after Perform. While the queue is paused the destinations must
 * still be zero, and completion handlers and extra textures must count one per blit. After the
 * release the counts fall back and each destination shows the value of its own source.
 */
#include "portable-core/frames/metal/MetalToMetalBlit.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/metal/MTLTexture.h"
#include "platform/metal/testing/MTLSoftwareGPUTesting.h"
#include "portable-core/frames/conversion/CAbstractFrameConversionRunState.h"
#include "portable-core/frames/metal/CMetalCompletionHandler.h"
#include "portable-core/frames/metal/MetalSpanModifiers.h"
#include "portable-core/imageconversion/ImagePixelFormat.h"
#include "portable-core/objects/CrossModuleDynCast.h"
#include "tests/portable-core/frames/metal/MetalTestSupport.h"
#include "tests/support/frames/CTestCPUHub.h"

namespace {

using namespace metaltest;

constexpr int kThreads = 4;
constexpr int kBlitsPerThread = 3;

CAbstractFrameSpec Spec()
{
    CImageTraits traits;
    traits.mFormat.mPixelFormat = kBGRA;
    traits.mWidth = 32;
    traits.mHeight = 16;
    traits.mPixelAspectRatio = 1.0;
    return CAbstractFrameSpec(kFrameTypeMetal, nullptr, traits, kFrameMapModeReadWrite, kFrameSubtypeDefault);
}

// Writes plane 0 only, which is enough for the single-plane BGRA frames here. The loop goes by
// bytes per row, so it covers row padding as well.
void Fill(const CMetalFrame& frame, uint8_t value)
{
    MTLTexture& texture = *frame.textures[0].get();
    for (size_t i = 0; i < texture.GetBytesPerRow() * texture.height(); ++i)
        texture.GetBytes()[i] = value;
}

uint8_t FirstByte(const CMetalFrame& frame)
{
    return frame.textures[0].get()->GetBytes()[0];
}

// Paused queue: every Perform commits, nothing runs, the handlers hold the
// frames; released, each handler runs once.
TEST(MetalBlitRace, HandlersHoldFramesUntilThePausedQueueRuns)
{
    ScopedMetalEnvironment environment;
    const CTestCPUHubPtr hub(new CTestCPUHub(nullptr));
    const CMetalFrameDevicePtr device = MakeMetalDevice();
    const CAbstractFrameSpec spec = Spec();
    const CAbstractFrameConversion conversion(CAbstractFrameConversionSource(kFrameAliasModeBlit, spec, nullptr),
                                              CAbstractFrameConversionDest(kFrameOpModeAssign, spec, nullptr),
                                              CImageConversionOptions(), 0);
    ASSERT_TRUE(AreMetalConversionNodesRegistered());
    // The registered factory, as the search finds it when one side names a GPU.
    const CAbstractFrameConversion named(
        CAbstractFrameConversionSource(kFrameAliasModeBlit,
                                       CAbstractFrameSpec(kFrameTypeMetal, MakeAdapter(kGPU1), spec.GetTraits(),
                                                          kFrameMapModeReadWrite, kFrameSubtypeDefault),
                                       nullptr),
        CAbstractFrameConversionDest(kFrameOpModeAssign, spec, nullptr), CImageConversionOptions(), 0);
    const CAbstractFrameConversionNodeFactory* factory =
        CAbstractFrameConversionNodeFactory::FindSingleStep(named, hub->GetConverter().get(), nullptr);
    ASSERT_NE(factory, nullptr);
    ASSERT_STREQ(factory->GetName(), "MetalToMetalBlit");
    // The named conversion only served to find the factory; the node is made for the one whose
    // specs name no GPU.
    const CAbstractFrameConversionNodePtr node = factory->MakeNode({&conversion, 35, nullptr, nullptr});
    ASSERT_TRUE(node);

    std::vector<CMetalFramePtr> destinations(kThreads * kBlitsPerThread);
    for (size_t i = 0; i < destinations.size(); ++i) {
        destinations[i] = device->MakeFrame(spec).DynamicCast<CMetalFrame>();
        ASSERT_TRUE(destinations[i]);
        Fill(*destinations[i], 0);
    }
    // The baseline is taken after the destinations exist, so later growth comes from the sources
    // alone.
    const int64_t texturesBefore = MTLSoftwareGPUTesting::GetLiveTextureCount();

    // The queue has to be paused before the first thread starts, or an early blit could run and
    // break the zero check below.
    MTLSoftwareGPUTesting::PauseQueues();
    // -1 stays in place until Perform returns, so a source that could not be made shows up as a
    // failed result.
    std::vector<AFResult> results(destinations.size(), -1);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int b = 0; b < kBlitsPerThread; ++b) {
                // Each thread has its own range: thread 2 with b = 1 gets 2 * 3 + 1 = 7. No
                // element of results or destinations is shared, so no lock is needed.
                const size_t i = static_cast<size_t>(t * kBlitsPerThread + b);
                // The source lives only in the handler once Perform returns.
                CMetalFramePtr source = device->MakeFrame(spec).DynamicCast<CMetalFrame>();
                if (!source)
                    continue;
                // The values run from 1 to 12, so none equals the 0 in the destinations.
                Fill(*source, static_cast<uint8_t>(i + 1));
                CAbstractFrameConversionRunState state(&conversion, hub->GetConverter());
                CAbstractFramePtr destination(destinations[i]);
                results[i] = node->Perform(state, CAbstractFramePtr(source), destination, 0);
            }
        });
    }
    // Joining first makes the results visible here and ends the threads' own references to the
    // sources.
    for (std::thread& thread : threads)
        thread.join();

    for (size_t i = 0; i < destinations.size(); ++i) {
        EXPECT_EQ(results[i], 0) << i;
        EXPECT_EQ(FirstByte(*destinations[i]), 0) << "copied before the queue ran";
    }
    EXPECT_EQ(CMetalCompletionHandler::GetOutstandingCount(), kThreads * kBlitsPerThread);
    EXPECT_EQ(MTLSoftwareGPUTesting::GetLiveTextureCount(), texturesBefore + kThreads * kBlitsPerThread);

    MTLSoftwareGPUTesting::ReleaseQueues();
    // Releasing only lets the queue go on; counts and bytes are final after the wait.
    MTLSoftwareGPUTesting::WaitUntilIdle();
    EXPECT_EQ(CMetalCompletionHandler::GetOutstandingCount(), 0);
    EXPECT_EQ(MTLSoftwareGPUTesting::GetLiveTextureCount(), texturesBefore);
    for (size_t i = 0; i < destinations.size(); ++i)
        EXPECT_EQ(FirstByte(*destinations[i]), static_cast<uint8_t>(i + 1)) << i;
}

} // namespace
