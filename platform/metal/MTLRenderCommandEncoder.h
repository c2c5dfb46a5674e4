/*
 * Declares the encoder whose setters build up one MTLDrawCall and whose drawPrimitives turns a
 * copy of it into a command. Set the pipeline first, then draw, then call endEncoding; bindings
 * carry over from draw to draw until replaced.
 */
#pragma once

#include "platform/metal/MTLRasterizer.h"
#include "platform/metal/MTLRenderPassDescriptor.h"
#include "platform/metal/MTLTypes.h"

#include <memory>
#include <string>

class MTLBuffer;
class MTLCommandBuffer;
class MTLRenderPipelineState;
class MTLTexture;

// Records one render pass into its command buffer: the attachment's load
// action at the start, then every draw with the bindings of the moment.
class MTLRenderCommandEncoder {
public:
    void setRenderPipelineState(std::shared_ptr<MTLRenderPipelineState> state);
    void setViewport(MTLViewport viewport);
    void setLabel(const std::string& label) { mLabel = label; }
    const std::string& label() const { return mLabel; }
    void setVertexBuffer(std::shared_ptr<MTLBuffer> buffer, NSUInteger offset, NSUInteger index);
    void setVertexBytes(const void* bytes, NSUInteger length, NSUInteger index);
    void setFragmentBuffer(std::shared_ptr<MTLBuffer> buffer, NSUInteger offset, NSUInteger index);
    void setFragmentBytes(const void* bytes, NSUInteger length, NSUInteger index);
    void setFragmentTexture(std::shared_ptr<MTLTexture> texture, NSUInteger index);
    void drawPrimitives(MTLPrimitiveType primitive, NSUInteger vertexStart, NSUInteger vertexCount,
                        NSUInteger instanceCount = 1);
    void pushDebugGroup(const std::string& name);
    void popDebugGroup();
    // Later calls are ignored.
    void endEncoding();

private:
    friend class MTLCommandBuffer;
    // Private, so encoders come from the command buffer, which hands in the shared pointer to
    // itself that is kept here.
    MTLRenderCommandEncoder(std::shared_ptr<MTLCommandBuffer> commandBuffer, const MTLRenderPassDescriptor& pass);

    std::shared_ptr<MTLCommandBuffer> mCommandBuffer;
    // Null when the pass has no texture at attachment 0; draws then record nothing.
    std::shared_ptr<MTLTexture> mTarget;
    // Kept in the form the rasteriser takes; its primitive, vertex range and instance count stay
    // at their defaults, as each draw fills those in on its own copy.
    MTLDrawCall mState;
    bool mEnded = false;
    std::string mLabel;
};
