#include "platform/metal/MTLComputeCommandEncoder.h"

#include "platform/metal/MTLCommandBuffer.h"
#include "platform/metal/MTLComputePipelineState.h"
#include "platform/metal/MTLFunction.h"
#include "platform/metal/MTLTexture.h"

void MTLComputeCommandEncoder::setComputePipelineState(std::shared_ptr<MTLComputePipelineState> state)
{
    mPipeline = std::move(state);
}

void MTLComputeCommandEncoder::setTexture(std::shared_ptr<MTLTexture> texture, NSUInteger index)
{
    if (index < kMTLMaxTextureBindings)
        mBindings.textures[index] = std::move(texture);
}

void MTLComputeCommandEncoder::setBytes(const void* bytes, NSUInteger length, NSUInteger index)
{
    if (index >= kMTLMaxBufferBindings)
        return;
    const auto* b = static_cast<const uint8_t*>(bytes);
    mBindings.buffers[index].reset();
    mBindings.bytes[index].assign(b, b + (bytes ? length : 0));
}

void MTLComputeCommandEncoder::dispatchThreadgroups(MTLSize threadgroups, MTLSize threadsPerThreadgroup)
{
    if (mEnded || !mPipeline || !mPipeline->GetFunction())
        return;
    const MTLKernelFunctionBody body = mPipeline->GetFunction()->GetKernelBody();
    if (!body)
        return;
    MTLStageBindings bindings = mBindings;
    mCommandBuffer->AppendCommand([bindings = std::move(bindings), body, threadgroups, threadsPerThreadgroup] {
        MTLBoundBuffer buffers[kMTLMaxBufferBindings];
        for (int i = 0; i < kMTLMaxBufferBindings; ++i)
            buffers[i] = {bindings.bytes[i].data(), bindings.bytes[i].size()};
        MTLTexture* textures[kMTLMaxTextureBindings];
        for (int i = 0; i < kMTLMaxTextureBindings; ++i)
            textures[i] = bindings.textures[i].get();
        MTLKernelStageIn in;
        in.textures = textures;
        in.buffers = buffers;
        const NSUInteger width = threadgroups.width * threadsPerThreadgroup.width;
        const NSUInteger height = threadgroups.height * threadsPerThreadgroup.height;
        const NSUInteger depth = threadgroups.depth * threadsPerThreadgroup.depth;
        for (NSUInteger z = 0; z < depth; ++z)
            for (NSUInteger y = 0; y < height; ++y)
                for (NSUInteger x = 0; x < width; ++x) {
                    in.position[0] = static_cast<uint32_t>(x);
                    in.position[1] = static_cast<uint32_t>(y);
                    in.position[2] = static_cast<uint32_t>(z);
                    body(in);
                }
    });
}

void MTLComputeCommandEncoder::endEncoding()
{
    mEnded = true;
}
