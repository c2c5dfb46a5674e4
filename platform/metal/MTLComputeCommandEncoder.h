#pragma once

#include "platform/metal/MTLRasterizer.h"
#include "platform/metal/MTLTypes.h"

#include <memory>

class MTLCommandBuffer;
class MTLComputePipelineState;
class MTLTexture;

// Records compute dispatches into its command buffer: every thread of the
// grid runs the pipeline's kernel (a row of threads at once where the kernel
// has a row body) with the bindings of the moment, rows of threadgroups side
// by side on the software GPU's workers.
class MTLComputeCommandEncoder {
public:
    void setComputePipelineState(std::shared_ptr<MTLComputePipelineState> state);
    void setTexture(std::shared_ptr<MTLTexture> texture, NSUInteger index);
    void setBytes(const void* bytes, NSUInteger length, NSUInteger index);
    void dispatchThreadgroups(MTLSize threadgroups, MTLSize threadsPerThreadgroup);
    // Later calls are ignored.
    void endEncoding();

private:
    friend class MTLCommandBuffer;
    explicit MTLComputeCommandEncoder(std::shared_ptr<MTLCommandBuffer> commandBuffer)
        : mCommandBuffer(std::move(commandBuffer))
    {
    }

    std::shared_ptr<MTLCommandBuffer> mCommandBuffer;
    std::shared_ptr<MTLComputePipelineState> mPipeline;
    MTLStageBindings mBindings;
    bool mEnded = false;
};
