#pragma once

#include "platform/coregraphics/CGGeometry.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

enum CAAutoresizingMask : uint32_t {
    kCALayerNotSizable = 0,
    kCALayerMinXMargin = 1,
    kCALayerWidthSizable = 2,
    kCALayerMaxXMargin = 4,
    kCALayerMinYMargin = 8,
    kCALayerHeightSizable = 16,
    kCALayerMaxYMargin = 32,
};

// A layer of the layer tree: geometry, scale, opacity flag and sublayers.
// Its properties may be read and written from any thread. Layout is run by
// whoever drives the tree (the application's main thread; tests) through
// layoutIfNeeded, which calls layoutSublayers on every layer that needs it.
// A layer needs layout once it is added to a superlayer and whenever its
// size changes; a resized layer resizes its sublayers by their autoresizing
// masks.
class CALayer : public std::enable_shared_from_this<CALayer> {
public:
    static std::shared_ptr<CALayer> layer();
    virtual ~CALayer() = default;
    CALayer(const CALayer&) = delete;
    CALayer& operator=(const CALayer&) = delete;

    CGRect frame() const;
    void setFrame(CGRect frame);
    // The frame's size at the origin.
    CGRect bounds() const;
    // Keeps the frame's origin and takes the size.
    void setBounds(CGRect bounds);
    CGFloat contentsScale() const;
    void setContentsScale(CGFloat scale);
    bool isOpaque() const;
    void setOpaque(bool opaque);
    uint32_t autoresizingMask() const;
    void setAutoresizingMask(uint32_t mask);

    std::shared_ptr<CALayer> superlayer() const;
    std::vector<std::shared_ptr<CALayer>> sublayers() const;
    // Moves the layer from any earlier superlayer.
    void addSublayer(const std::shared_ptr<CALayer>& layer);
    void removeFromSuperlayer();

    // Lays out the sublayers; nothing in the base.
    virtual void layoutSublayers() {}
    void setNeedsLayout();
    bool needsLayout() const;
    // Runs layoutSublayers when this layer needs layout, then does the same
    // for each sublayer, depth first.
    void layoutIfNeeded();

protected:
    CALayer() = default;

    // Guards every field, those of subclasses too.
    mutable std::mutex mMutex;
    CGRect mFrame;
    CGFloat mContentsScale = 1.0;

private:
    // The new frame; with a changed size it marks the layer for layout and
    // resizes the sublayers.
    void ApplyFrame(CGRect frame);
    // Follows a change of the superlayer's size as the mask says: the change
    // is shared equally among the flexible margins and the flexible size.
    void ResizeWithOldSuperlayerSize(CGSize oldSize, CGSize newSize);

    bool mOpaque = false;
    bool mNeedsLayout = false;
    uint32_t mAutoresizingMask = kCALayerNotSizable;
    std::weak_ptr<CALayer> mSuperlayer;
    std::vector<std::shared_ptr<CALayer>> mSublayers;
};
