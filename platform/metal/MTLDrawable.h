#pragma once

// Something a command buffer presents once its work is done (a layer's
// drawable).
class MTLDrawable {
public:
    virtual ~MTLDrawable() = default;
    virtual void present() = 0;
};
