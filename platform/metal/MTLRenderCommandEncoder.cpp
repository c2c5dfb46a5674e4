/*
 * Records a pass as closures appended to the command buffer, so that nothing touches the target
 * while encoding. The constructor appends the work the load action asks for, which therefore comes
 * ahead of the draws. The setters only edit mState, and drawPrimitives copies that state into a
 * command of its own. Colour attachment 0 is the one target used. endEncoding closes the encoder,
 * after which draws are dropped.
 */
#include "platform/metal/MTLRenderCommandEncoder.h"

#include "platform/metal/MTLBuffer.h"
#include "platform/metal/MTLCommandBuffer.h"
#include "platform/metal/MTLRenderPipelineState.h"
#include "platform/metal/MTLTexture.h"
#include "platform/metal/MTLValidation.h"

#include <algorithm>
#include <cstring>
#include <string>

MTLRenderCommandEncoder::MTLRenderCommandEncoder(std::shared_ptr<MTLCommandBuffer> commandBuffer,
                                                 const MTLRenderPassDescriptor& pass)
    : mCommandBuffer(std::move(commandBuffer)), mTarget(pass.colorAttachments[0].texture)
{
    // Copied out of the pass because the commands below run later, when the caller's descriptor
    // may be gone; the shared pointer in the copy keeps the texture alive until then.
    const MTLRenderPassColorAttachmentDescriptor attachment = pass.colorAttachments[0];
    if (attachment.texture && attachment.loadAction == MTLLoadActionDontCare && MTLValidation::IsStrict()) {
        // Strict mode: what the pass does not draw holds no earlier content.
        mCommandBuffer->AppendCommand([texture = attachment.texture] {
            // Counts the pixels of a row only, while rows are stepped by GetBytesPerRow: at 3
            // pixels of 4 bytes, 12 bytes a row are filled and any padding after them is left
            // alone.
            const size_t rowBytes = texture->width() * MTLPixelFormatBytesPerPixel(texture->pixelFormat());
            for (NSUInteger y = 0; y < texture->height(); ++y)
                std::memset(texture->GetBytes() + y * texture->GetBytesPerRow(), MTLValidation::kPoisonByte, rowBytes);
        });
    }
    // Any other load action appends no clear, so earlier contents stay unless the strict fill
    // above replaced them.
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
    // Null is accepted and makes later draws do nothing until another state is set.
    mState.pipeline = std::move(state);
}

void MTLRenderCommandEncoder::setViewport(MTLViewport viewport)
{
    // No setter turns this off again, so once set, a viewport holds for the remaining draws of the
    // encoder and can only be replaced.
    mState.hasViewport = true;
    mState.viewport = viewport;
    // The casts drop fractions in the log only: a width of 10.75 is logged as 10 but stored whole.
    if (MTLValidation::IsLogging())
        MTLValidation::Log("viewport " + std::to_string(static_cast<int64_t>(viewport.originX)) + " " +
                           std::to_string(static_cast<int64_t>(viewport.originY)) + " " +
                           std::to_string(static_cast<int64_t>(viewport.width)) + " " +
                           std::to_string(static_cast<int64_t>(viewport.height)));
}

void MTLRenderCommandEncoder::setVertexBuffer(std::shared_ptr<MTLBuffer> buffer, NSUInteger offset, NSUInteger index)
{
    // An index past the table is ignored and leaves the existing bindings as they were.
    if (index >= kMTLMaxBufferBindings)
        return;
    mState.vertex.buffers[index] = std::move(buffer);
    mState.vertex.offsets[index] = offset;
    // A slot holds either a buffer or inline bytes; each setter empties the other kind, so that a
    // stale binding cannot linger beside the new one.
    mState.vertex.bytes[index].clear();
}

void MTLRenderCommandEncoder::setVertexBytes(const void* bytes, NSUInteger length, NSUInteger index)
{
    if (index >= kMTLMaxBufferBindings)
        return;
    const auto* b = static_cast<const uint8_t*>(bytes);
    mState.vertex.buffers[index].reset();
    // Copies the data, so the caller may reuse its memory at once. With null bytes the range is
    // empty whatever the length says, which leaves the slot with neither buffer nor bytes.
    mState.vertex.bytes[index].assign(b, b + (bytes ? length : 0));
}

void MTLRenderCommandEncoder::setFragmentBuffer(std::shared_ptr<MTLBuffer> buffer, NSUInteger offset,
                                                NSUInteger index)
{
    if (index >= kMTLMaxBufferBindings)
        return;
    // Same exchange as for the vertex stage, on a separate table: index 0 here and index 0 there
    // are unrelated slots.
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
    // Has to come before the move below, which would leave texture null and log every binding as
    // none. An index out of range is logged too, though not bound.
    if (MTLValidation::IsLogging())
        MTLValidation::Log("fragment texture " + std::to_string(index) +
                           (texture ? " " + std::to_string(texture->width()) + "x" + std::to_string(texture->height())
                                    : std::string(" none")));
    if (index < kMTLMaxTextureBindings)
        mState.fragment.textures[index] = std::move(texture);
}

void MTLRenderCommandEncoder::drawPrimitives(MTLPrimitiveType primitive, NSUInteger vertexStart,
                                             NSUInteger vertexCount, NSUInteger instanceCount)
{
    // A draw after the end, without a target or without a pipeline is dropped silently, before any
    // validation or logging.
    if (mEnded || !mTarget || !mState.pipeline)
        return;
    // Both checks run while encoding, so a mismatch is reported at the draw call that caused it
    // and not when the command runs.
    if (!(mTarget->usage() & MTLTextureUsageRenderTarget))
        MTLValidation::Fail("a colour attachment without RenderTarget usage");
    if (mState.pipeline->GetDescriptor().colorAttachments[0].pixelFormat != mTarget->pixelFormat())
        MTLValidation::Fail("a colour attachment of another format than the pipeline's");
    if (MTLValidation::IsLogging())
        MTLValidation::Log("draw " + std::to_string(primitive) + " " + std::to_string(vertexCount) + " into " +
                           std::to_string(mTarget->width()) + "x" + std::to_string(mTarget->height()));
    // A full copy, so later setters cannot change a recorded draw: set 16 inline bytes, draw, set
    // 16 others, and the first draw still reads the first 16. Buffers and textures are shared
    // instead, which keeps them alive until the command is gone.
    MTLDrawCall call = mState;
    call.primitive = primitive;
    call.vertexStart = vertexStart;
    call.vertexCount = vertexCount;
    call.instanceCount = instanceCount;
    // A local copy lets the closure hold the texture itself instead of this, so the command does
    // not depend on the encoder still existing.
    std::shared_ptr<MTLTexture> target = mTarget;
    mCommandBuffer->AppendCommand([call = std::move(call), target] { MTLRasterizer::Draw(call, *target); });
}

// Debug groups only label a capture; the software GPU records none.
void MTLRenderCommandEncoder::pushDebugGroup(const std::string&) {}

void MTLRenderCommandEncoder::popDebugGroup() {}

void MTLRenderCommandEncoder::endEncoding()
{
    if (mEnded)
        return;
    // Set before the call out, so EndEncoder is reached at most once per encoder, even if it led
    // back here.
    mEnded = true;
    mCommandBuffer->EndEncoder();
}
