/*
 * Supplies C++ functions that act as shaders, so tests can render without compiled Metal code.
 * Register files them under their names, MakeLibrary lists those names, and MakePipeline looks
 * them up to build a pipeline state.
 */
#include "MetalTestShaders.h"

#include "platform/metal/MTLDevice.h"
#include "platform/metal/MTLFunction.h"
#include "platform/metal/MTLLibrary.h"
#include "platform/metal/MTLRenderPipelineState.h"
#include "platform/metal/MTLShaderFunctionRegistry.h"

#include <cstring>

namespace {

void PassVertex(const MTLVertexStageIn& in, MTLVertexStageOut& out)
{
    float v[4];
    // Each vertex takes 16 bytes, so vertex 3 starts at byte 48. Position elements 2 and 3 are not
    // written here and keep the caller's values.
    std::memcpy(v, in.buffers[0].data + in.vertexID * sizeof(v), sizeof(v));
    out.position[0] = v[0];
    out.position[1] = v[1];
    out.varyings[0] = v[2];
    out.varyings[1] = v[3];
}

void SolidFragment(const MTLFragmentStageIn& in, float color[4])
{
    std::memcpy(color, in.buffers[0].data, 4 * sizeof(float));
}

} // namespace

void MetalTestShaders::Register()
{
    MTLShaderFunctionRegistry::GetInstance().RegisterVertex(kVertex, PassVertex);
    MTLShaderFunctionRegistry::GetInstance().RegisterFragment(kSolid, SolidFragment);
}

std::shared_ptr<MTLLibrary> MetalTestShaders::MakeLibrary()
{
    // Registering here spares callers that step, but repeats it on every call, so the registry
    // must accept the same names again.
    Register();
    return std::make_shared<MTLLibrary>(std::vector<std::string>{kVertex, kSolid});
}

std::shared_ptr<MTLRenderPipelineState> MetalTestShaders::MakePipeline(MTLDevice& device, bool blend)
{
    auto library = MakeLibrary();
    MTLRenderPipelineDescriptor descriptor;
    descriptor.label = "test";
    descriptor.vertexFunction = library->newFunctionWithName(kVertex);
    descriptor.fragmentFunction = library->newFunctionWithName(kSolid);
    auto& attachment = descriptor.colorAttachments[0];
    attachment.pixelFormat = MTLPixelFormatBGRA8Unorm;
    attachment.blendingEnabled = blend;
    // With blending on, red 1 at alpha 0.5 over black gives 1 * 0.5 + 0 * 0.5 = 0.5.
    attachment.sourceRGBBlendFactor = MTLBlendFactorSourceAlpha;
    attachment.sourceAlphaBlendFactor = MTLBlendFactorSourceAlpha;
    attachment.destinationRGBBlendFactor = MTLBlendFactorOneMinusSourceAlpha;
    attachment.destinationAlphaBlendFactor = MTLBlendFactorDestinationAlpha;
    return device.newRenderPipelineStateWithDescriptor(descriptor, nullptr);
}
