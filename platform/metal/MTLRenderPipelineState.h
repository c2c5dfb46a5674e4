#pragma once

#include "platform/metal/MTLRenderPipelineDescriptor.h"

#include <memory>
#include <string>

// A compiled render pipeline: the descriptor it was made from.
class MTLRenderPipelineState {
public:
    // Null with a message when the functions are missing or of the wrong
    // stage, the sample count is not 1 or attachment 0 cannot be drawn to.
    static std::shared_ptr<MTLRenderPipelineState> Make(const MTLRenderPipelineDescriptor& descriptor,
                                                        std::string* error);

    const std::string& label() const { return mDescriptor.label; }
    const MTLRenderPipelineDescriptor& GetDescriptor() const { return mDescriptor; }

private:
    explicit MTLRenderPipelineState(const MTLRenderPipelineDescriptor& descriptor) : mDescriptor(descriptor) {}

    MTLRenderPipelineDescriptor mDescriptor;
};
