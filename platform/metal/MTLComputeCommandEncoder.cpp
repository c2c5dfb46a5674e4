/*
 * Records kernel dispatches and runs them on the CPU when the command buffer executes. The setters
 * fill mPipeline and mBindings, which carry over from one dispatch to the next;
 * dispatchThreadgroups copies them into a closure, so a later setter changes only later
 * dispatches. The closure spreads rows of threadgroups over MTLWorkerPool and calls the kernel
 * once per row of threads or once per thread. A dispatch without a pipeline, function or kernel
 * body is dropped silently.
 */
#include "platform/metal/MTLComputeCommandEncoder.h"

#include "platform/metal/MTLCommandBuffer.h"
#include "platform/metal/MTLComputePipelineState.h"
#include "platform/metal/MTLFunction.h"
#include "platform/metal/MTLTexture.h"
#include "platform/metal/MTLValidation.h"
#include "platform/metal/MTLWorkerPool.h"

#include <algorithm>
#include <cstdint>

void MTLComputeCommandEncoder::setComputePipelineState(std::shared_ptr<MTLComputePipelineState> state)
{
    mPipeline = std::move(state);
}

void MTLComputeCommandEncoder::setTexture(std::shared_ptr<MTLTexture> texture, NSUInteger index)
{
    if (MTLValidation::IsLogging())
        MTLValidation::Log("compute texture " + std::to_string(index) +
                           (texture ? " " + std::to_string(texture->width()) + "x" + std::to_string(texture->height())
                                    : std::string(" none")));
    if (index < kMTLMaxTextureBindings)
        mBindings.textures[index] = std::move(texture);
}

void MTLComputeCommandEncoder::setBytes(const void* bytes, NSUInteger length, NSUInteger index)
{
    if (index >= kMTLMaxBufferBindings)
        return;
    const auto* b = static_cast<const uint8_t*>(bytes);
    // Inline bytes replace a buffer bound at the same index.
    mBindings.buffers[index].reset();
    // The bytes are copied, so the caller may reuse its memory at once; null leaves the slot
    // empty.
    mBindings.bytes[index].assign(b, b + (bytes ? length : 0));
}

void MTLComputeCommandEncoder::dispatchThreadgroups(MTLSize threadgroups, MTLSize threadsPerThreadgroup)
{
    if (mEnded || !mPipeline || !mPipeline->GetFunction())
        return;
    const MTLKernelFunctionBody body = mPipeline->GetFunction()->GetKernelBody();
    if (!body)
        return;
    const MTLKernelRowBody rowBody = mPipeline->GetFunction()->GetKernelRowBody();
    const void* context = mPipeline->GetFunction()->GetContext();
    if (MTLValidation::IsLogging())
        MTLValidation::Log("dispatch " + mPipeline->GetFunction()->name() + " " + std::to_string(threadgroups.width) +
                           "x" + std::to_string(threadgroups.height) + "x" + std::to_string(threadgroups.depth) +
                           " of " + std::to_string(threadsPerThreadgroup.width) + "x" +
                           std::to_string(threadsPerThreadgroup.height) + "x" +
                           std::to_string(threadsPerThreadgroup.depth));
    MTLStageBindings bindings = mBindings;
    // Keeps the pipeline (and with it the context) alive until the work ran.
    std::shared_ptr<MTLComputePipelineState> pipeline = mPipeline;
    mCommandBuffer->AppendCommand([bindings = std::move(bindings), pipeline, body, rowBody, context, threadgroups,
                                   threadsPerThreadgroup] {
        MTLBoundBuffer buffers[kMTLMaxBufferBindings];
        // These point into the closure's own copies, so they stay valid as long as it runs.
        for (int i = 0; i < kMTLMaxBufferBindings; ++i)
            buffers[i] = {bindings.bytes[i].data(), bindings.bytes[i].size()};
        MTLTexture* textures[kMTLMaxTextureBindings];
        for (int i = 0; i < kMTLMaxTextureBindings; ++i)
            textures[i] = bindings.textures[i].get();
        // Sizes are in threads from here on. For 8x4x1 groups of 16x16x1 threads, width is 128 and
        // depth 1, Run gets 4 groups, and group 2 covers rows 32 to 47.
        const NSUInteger width = threadgroups.width * threadsPerThreadgroup.width;
        const NSUInteger depth = threadgroups.depth * threadsPerThreadgroup.depth;
        const NSUInteger groupRows = threadsPerThreadgroup.height;
        // Rows of threadgroups run side by side on the software GPU's
        // workers; threads of one row of groups run in order.
        MTLWorkerPool::GetInstance().Run(threadgroups.height, [&](size_t group) {
            const MTLValidation::KernelScope scope;
            // One per row of groups, since position is rewritten for each row or thread and
            // workers must not share it.
            MTLKernelStageIn in;
            in.textures = textures;
            in.buffers = buffers;
            in.context = context;
            for (NSUInteger z = 0; z < depth; ++z)
                for (NSUInteger y = group * groupRows; y < (group + 1) * groupRows; ++y) {
                    in.position[1] = static_cast<uint32_t>(y);
                    in.position[2] = static_cast<uint32_t>(z);
                    // The row body covers a whole row in one call and takes its width as 32 bits.
                    // Wider rows fall back to the per-thread body, and an empty row makes no call
                    // at all.
                    if (rowBody && width <= UINT32_MAX) {
                        in.position[0] = 0;
                        if (width > 0)
                            rowBody(in, static_cast<uint32_t>(width));
                        continue;
                    }
                    for (NSUInteger x = 0; x < width; ++x) {
                        in.position[0] = static_cast<uint32_t>(x);
                        body(in);
                    }
                }
        });
    });
}

void MTLComputeCommandEncoder::endEncoding()
{
    if (mEnded)
        return;
    // Further dispatches return early once this is set.
    mEnded = true;
    mCommandBuffer->EndEncoder();
}
