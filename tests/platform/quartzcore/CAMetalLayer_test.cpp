/*
 * Checks the layer tree's single-parent rule and how a Metal layer hands out drawables. A drawable
 * needs a device and a size, which comes from the frame and scale until one is set explicitly. Its
 * texture becomes the layer's presented one only when present is called.
 */
#include "platform/metal/MTLDevice.h"
#include "platform/metal/MTLTexture.h"
#include "platform/quartzcore/CAMetalDrawable.h"
#include "platform/quartzcore/CAMetalLayer.h"
#include "platform/quartzcore/testing/CAMetalLayerTesting.h"

#include <gtest/gtest.h>

namespace {

TEST(CALayerTest, ALayerHasOneSuperlayerAtATime)
{
    auto a = CALayer::layer();
    auto b = CALayer::layer();
    auto child = CALayer::layer();
    a->addSublayer(child);
    // Adding to b takes the child out of a, with no removeFromSuperlayer call before it.
    b->addSublayer(child);
    EXPECT_EQ(child->superlayer(), b);
    EXPECT_TRUE(a->sublayers().empty());
    ASSERT_EQ(b->sublayers().size(), 1u);
    child->removeFromSuperlayer();
    EXPECT_EQ(child->superlayer(), nullptr);
    EXPECT_TRUE(b->sublayers().empty());
    child->setFrame(CGRectMake(5, 6, 30, 40));
    // The frame's size passes to the bounds, but its origin of 5, 6 does not.
    EXPECT_EQ(child->bounds().origin.x, 0);
    EXPECT_EQ(child->bounds().size.height, 40);
}

TEST(CAMetalLayerTest, DrawablesFollowTheFrameUntilASizeIsSet)
{
    auto layer = CAMetalLayer::layer();
    EXPECT_EQ(layer->nextDrawable(), nullptr);  // no device
    layer->setDevice(std::make_shared<MTLDevice>("test", 1, false));
    EXPECT_EQ(layer->nextDrawable(), nullptr);  // no size
    layer->setFrame(CGRectMake(0, 0, 20, 10));
    layer->setContentsScale(2);
    auto drawable = layer->nextDrawable();
    ASSERT_TRUE(drawable);
    // A frame 20 wide at scale 2 gives 40 pixels.
    EXPECT_EQ(drawable->texture()->width(), 40u);
    EXPECT_EQ(drawable->texture()->pixelFormat(), MTLPixelFormatBGRA8Unorm);
    layer->setDrawableSize(CGSizeMake(8, 6));
    layer->setFrame(CGRectMake(0, 0, 100, 100));
    // The explicit size outlasts the later frame, which at scale 2 would have given a height of
    // 200.
    EXPECT_EQ(layer->nextDrawable()->texture()->height(), 6u);
    CAMetalLayerTesting::SetDrawablesAvailable(*layer, false);
    // nextDrawable can return null even with a device and a size, so callers have to check it each
    // time.
    EXPECT_EQ(layer->nextDrawable(), nullptr);
}

TEST(CAMetalLayerTest, PresentingShowsTheDrawablesTexture)
{
    auto layer = CAMetalLayer::layer();
    layer->setDevice(std::make_shared<MTLDevice>("test", 1, false));
    layer->setDrawableSize(CGSizeMake(4, 4));
    auto drawable = layer->nextDrawable();
    // Taking a drawable shows nothing yet.
    EXPECT_EQ(CAMetalLayerTesting::GetPresentedTexture(*layer), nullptr);
    drawable->present();
    EXPECT_EQ(CAMetalLayerTesting::GetPresentedTexture(*layer), drawable->texture());
    EXPECT_EQ(CAMetalLayerTesting::GetPresentCount(*layer), 1u);
}

} // namespace
