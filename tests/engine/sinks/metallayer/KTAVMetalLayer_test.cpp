/*
 * Checks that laying out the layer calls its render callback, and that the layer outlives a
 * callback that lets go of it.
 */
#include "engine/sinks/metallayer/KTAVMetalLayer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(KTAVMetalLayerTest, LayoutCallsTheCallbackWithTheLayerEachTime)
{
    auto layer = KTAVMetalLayer::layer();
    layer->layoutSublayers();  // no callback: nothing happens
    std::vector<KTAVMetalLayer*> calls;
    layer->setRenderCallback([&calls](KTAVMetalLayer* laidOut) { calls.push_back(laidOut); });
    layer->layoutSublayers();
    layer->layoutSublayers();
    EXPECT_EQ(calls, (std::vector<KTAVMetalLayer*>{layer.get(), layer.get()}));
    layer->setRenderCallback(nullptr);
    layer->layoutSublayers();
    EXPECT_EQ(calls.size(), 2u);
}

TEST(KTAVMetalLayerTest, TheCallbackMayDropTheLastOtherReferenceToTheLayer)
{
    auto layer = KTAVMetalLayer::layer();
    // A raw pointer, so that holder has the only reference outside the layer. After
    // layoutSublayers returns it may dangle, which is why the test then looks at nothing but the
    // flag.
    KTAVMetalLayer* raw = layer.get();
    std::shared_ptr<KTAVMetalLayer> holder = std::move(layer);
    bool called = false;
    raw->setRenderCallback([&](KTAVMetalLayer* laidOut) {
        holder.reset();
        // Still alive while its own layout runs.
        called = laidOut->renderCallback() != nullptr;
    });
    raw->layoutSublayers();
    EXPECT_TRUE(called);
}

} // namespace
