/*
 * Checks when layers are laid out and how sublayers move with their superlayer. A size change, an
 * added sublayer or an explicit request marks a layer, and layoutIfNeeded on the host then lays
 * out the marked layers below it too. The counting subclass makes each layout visible as a number.
 */
#include "platform/quartzcore/CALayer.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Counts its layouts.
class CountingLayer : public CALayer {
public:
    static std::shared_ptr<CountingLayer> Make() { return std::shared_ptr<CountingLayer>(new CountingLayer()); }
    void layoutSublayers() override { ++layouts; }
    int layouts = 0;
};

TEST(CALayerTest, LayoutRunsOnceForAddedAndResizedLayersOnly)
{
    auto host = CountingLayer::Make();
    auto child = CountingLayer::Make();
    host->setFrame(CGRectMake(0, 0, 100, 50));
    host->layoutIfNeeded();
    EXPECT_EQ(host->layouts, 1);

    host->addSublayer(child);
    EXPECT_EQ(child->superlayer(), host);
    host->layoutIfNeeded();
    host->layoutIfNeeded();
    // Adding the child marked the host again, so its count goes from 1 to 2. The second call finds
    // nothing marked and adds none.
    EXPECT_EQ(host->layouts, 2);
    EXPECT_EQ(child->layouts, 1);

    // The same size is no change; a new origin neither.
    host->setFrame(CGRectMake(10, 10, 100, 50));
    host->layoutIfNeeded();
    EXPECT_EQ(host->layouts, 2);
    host->setNeedsLayout();
    host->layoutIfNeeded();
    EXPECT_EQ(host->layouts, 3);
    // Marking the host does not mark its child.
    EXPECT_EQ(child->layouts, 1);
}

TEST(CALayerTest, SublayersFollowTheirSuperlayerByTheirAutoresizingMask)
{
    auto host = CALayer::layer();
    host->setFrame(CGRectMake(5, 5, 100, 50));
    auto filling = CountingLayer::Make();
    filling->setFrame(host->bounds());
    filling->setAutoresizingMask(kCALayerWidthSizable | kCALayerHeightSizable);
    auto fixed = CountingLayer::Make();
    fixed->setFrame(CGRectMake(10, 10, 20, 20));
    auto centred = CALayer::layer();
    // Leaves 40 on the left and 40 on the right of a host 100 wide.
    centred->setFrame(CGRectMake(40, 20, 20, 10));
    centred->setAutoresizingMask(kCALayerMinXMargin | kCALayerMaxXMargin);
    for (const auto& layer : {std::shared_ptr<CALayer>(filling), std::shared_ptr<CALayer>(fixed), centred})
        host->addSublayer(layer);
    // Uses up the layouts due from the set-up, so each counting layer stands at 1 before the
    // resize.
    host->layoutIfNeeded();

    host->setBounds(CGRectMake(0, 0, 200, 80));
    EXPECT_EQ(host->frame().origin.x, 5);
    EXPECT_EQ(host->frame().size.width, 200);
    EXPECT_EQ(filling->frame().size.width, 200);
    EXPECT_EQ(filling->frame().size.height, 80);
    EXPECT_EQ(fixed->frame().size.width, 20);
    // The host grows by 100, and the two flexible margins share it equally: 40 + 50 = 90. The
    // width has no flag and stays 20.
    EXPECT_EQ(centred->frame().origin.x, 90);
    EXPECT_EQ(centred->frame().size.width, 20);
    // Only the resized sublayer is laid out again.
    host->layoutIfNeeded();
    EXPECT_EQ(filling->layouts, 2);
    EXPECT_EQ(fixed->layouts, 1);
}

} // namespace
