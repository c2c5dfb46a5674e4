#include "platform/metal/MTLRenderCommandEncoder.h"

#include "platform/metal/MTLBuffer.h"
#include "platform/metal/MTLCommandBuffer.h"
#include "platform/metal/MTLTexture.h"

#include <algorithm>
#include <cstring>

MTLRenderCommandEncoder::MTLRenderCommandEncoder(std::shared_ptr<MTLCommandBuffer> commandBuffer,
                                                 const MTLRenderPassDescriptor& pass)
    : mCommandBuffer(std::move(commandBuffer)), mTarget(pass.colorAttachments[0].texture)
{
    const MTLRenderPassColorAttachmentDescriptor attachment = pass.colorAttachments[0];
    if (attachment.texture && attachment.loadAction == MTLLoadActionClear) {
        mCommandBuffer->AppendCommand([attachment] {
            MTLTexture& texture = *attachment.texture;
            const float color[4] = {static_cast<float>(attachment.clearColor.red),
                                    static_cast<float>(attachment.clearColor.green),
                                    static_cast<float>(attachment.clearColor.blue),
                                    static_cast<float>(attachment.clearColor.alpha)};
            for (NSUInteger y = 0; y < texture.height(); ++y) {
                for (NSUInteger x = 0; x < texture.width(); ++x)
                    texture.WriteTexel(static_cast<int64_t>(x), static_cast<int64_t>(y), color);
            }
        });
    }
}

void MTLRenderCommandEncoder::setRenderPipelineState(std::shared_ptr<MTLRenderPipelineState> state)
{
    mState.pipeline = std::move(state);
}

void MTLRenderCommandEncoder::setViewport(MTLViewport viewport)
{
    mState.hasViewport = true;
    mState.viewport = viewport;
}

void MTLRenderCommandEncoder::setVertexBuffer(std::shared_ptr<MTLBuffer> buffer, NSUInteger offset, NSUInteger index)
{
    if (index >= kMTLMaxBufferBindings)
        return;
    mState.vertex.buffers[index] = std::move(buffer);
    mState.vertex.offsets[index] = offset;
    mState.vertex.bytes[index].clear();
}

void MTLRenderCommandEncoder::setVertexBytes(const void* bytes, NSUInteger length, NSUInteger index)
{
    if (index >= kMTLMaxBufferBindings)
        return;
    const auto* b = static_cast<const uint8_t*>(bytes);
    mState.vertex.buffers[index].reset();
    mState.vertex.bytes[index].assign(b, b + (bytes ? length : 0));
}

void MTLRenderCommandEncoder::setFragmentBuffer(std::shared_ptr<MTLBuffer> buffer, NSUInteger offset,
                                                NSUInteger index)
{
    if (index >= kMTLMaxBufferBindings)
        return;
    mState.fragment.buffers[index] = std::move(buffer);
    mState.fragment.offsets[index] = offset;
    mState.fragment.bytes[index].clear();
}

void MTLRenderCommandEncoder::setFragmentBytes(const void* bytes, NSUInteger length, NSUInteger index)
{
    if (index >= kMTLMaxBufferBindings)
        return;
    const auto* b = static_cast<const uint8_t*>(bytes);
    mState.fragment.buffers[index].reset();
    mState.fragment.bytes[index].assign(b, b + (bytes ? length : 0));
}

void MTLRenderCommandEncoder::setFragmentTexture(std::shared_ptr<MTLTexture> texture, NSUInteger index)
{
    if (index < kMTLMaxTextureBindings)
        mState.fragment.textures[index] = std::move(texture);
}

void MTLRenderCommandEncoder::drawPrimitives(MTLPrimitiveType primitive, NSUInteger vertexStart,
                                             NSUInteger vertexCount, NSUInteger instanceCount)
{
    if (mEnded || !mTarget || !mState.pipeline)
        return;
    MTLDrawCall call = mState;
    call.primitive = primitive;
    call.vertexStart = vertexStart;
    call.vertexCount = vertexCount;
    call.instanceCount = instanceCount;
    std::shared_ptr<MTLTexture> target = mTarget;
    mCommandBuffer->AppendCommand([call = std::move(call), target] { MTLRasterizer::Draw(call, *target); });
}

// Debug groups only label a capture; the software GPU records none.
void MTLRenderCommandEncoder::pushDebugGroup(const std::string&) {}

void MTLRenderCommandEncoder::popDebugGroup() {}

void MTLRenderCommandEncoder::endEncoding()
{
    mEnded = true;
}
