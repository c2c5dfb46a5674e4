#pragma once

#include "platform/quartzcore/CAMetalLayer.h"

#include <functional>
#include <memory>

// A Metal layer that calls its render callback after every layout, so that
// a resized layer is drawn again at once with the last picture.
class KTAVMetalLayer : public CAMetalLayer {
public:
    using RenderCallback = std::function<void(KTAVMetalLayer* layer)>;

    static std::shared_ptr<KTAVMetalLayer> layer();

    // A copy of the callback; empty when none is set.
    RenderCallback renderCallback() const;
    // Stores a copy; an empty callback removes it.
    void setRenderCallback(RenderCallback callback);

    // The base layout first, then the callback with this layer.
    void layoutSublayers() override;

private:
    KTAVMetalLayer() = default;

    RenderCallback mRenderCallback;
};
