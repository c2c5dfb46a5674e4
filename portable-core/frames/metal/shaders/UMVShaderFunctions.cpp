#include "portable-core/frames/metal/shaders/UMVShaderFunctions.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

#include "platform/metal/MTLShaderFunctionRegistry.h"
#include "platform/metal/MTLTexture.h"
#include "portable-core/frames/metal/shaders/CMetalShaderData.h"
#include "portable-core/frames/metal/shaders/UMVFunctionVariant.h"

namespace {

// Source planes sit at texture 1 on (fragment) or 2 on (kernel, the output
// at 1), in the order the configuration lists them.
constexpr int kFragmentSourceSlot = 1;
constexpr int kKernelOutputSlot = 1;
constexpr int kKernelSourceSlot = 2;

// The record as bound: the bytes of a bound buffer are suitably aligned
// for it, as a GPU buffer is.
const CMetalShaderData* BoundData(const MTLBoundBuffer* buffers)
{
    if (!buffers || !buffers[0].data || buffers[0].length < sizeof(CMetalShaderData) ||
        reinterpret_cast<uintptr_t>(buffers[0].data) % alignof(CMetalShaderData) != 0)
        return nullptr;
    return reinterpret_cast<const CMetalShaderData*>(buffers[0].data);
}

// One output pixel, at texel (x, y) of the output rectangle: each listed
// source plane read (or sampled) where its transform maps the pixel, its
// channels one after another in the input vector whose last entry is the
// constant 1, then clamp(input x M, minimum, maximum).
void ConvertPixel(const UMVFunctionVariant& variant, const CMetalShaderData& data,
                  const MTLTexture* const* sources, double x, double y, float out[4])
{
    float input[4] = {0, 0, 0, 1};
    int row = 0;
    for (int k = 0; k < variant.sourcePlaneCount; ++k) {
        float texel[4] = {0, 0, 0, 1};
        const MTLTexture* source = sources[k];
        if (source && source->width() > 0 && source->height() > 0) {
            // Column c of the transform holds T[0][c], T[1][c], T[2][c].
            const float* t = data.sourceTransform[k];
            const double sx = t[0] * x + t[4] * y + t[8];
            const double sy = t[1] * x + t[5] * y + t[9];
            if (variant.sample)
                source->Sample(static_cast<float>((sx + 0.5) / static_cast<double>(source->width())),
                               static_cast<float>((sy + 0.5) / static_cast<double>(source->height())),
                               MTLSamplerMinMagFilterLinear, texel);
            else
                source->ReadTexel(static_cast<int64_t>(std::floor(sx + 0.5)),
                                  static_cast<int64_t>(std::floor(sy + 0.5)), texel);
        }
        // A fourth channel (alpha) shares the constant's row and is not read.
        for (int j = 0; j < variant.sourceChannels[k] && row < 3; ++j)
            input[row++] = texel[j];
    }
    for (int c = 0; c < 4; ++c) {
        const float* column = data.colourMatrix + 4 * c;
        const float value = input[0] * column[0] + input[1] * column[1] + input[2] * column[2] + input[3] * column[3];
        out[c] = std::clamp(value, data.minimum[c], data.maximum[c]);
    }
}

// The texel written at (x, y) of the output rectangle. A packed 4:2:2 texel
// holds the pixel pair 2x, 2x + 1: their lumas and their mean chroma, in
// the memory order (U, Y0, V, Y1) or (Y0, U, Y1, V); the matrix's output
// columns are (Cb, Y, Cr).
void ShadeTexel(const UMVFunctionVariant& variant, const CMetalShaderData& data, const MTLTexture* const* sources,
                double x, double y, float out[4])
{
    if (variant.layout == UMVFunctionVariant::kBase) {
        ConvertPixel(variant, data, sources, x, y, out);
        return;
    }
    float first[4];
    float second[4];
    ConvertPixel(variant, data, sources, 2 * x, y, first);
    ConvertPixel(variant, data, sources, 2 * x + 1, y, second);
    const float cb = (first[0] + second[0]) * 0.5f;
    const float cr = (first[2] + second[2]) * 0.5f;
    if (variant.layout == UMVFunctionVariant::kUYVY) {
        out[0] = cb;
        out[1] = first[1];
        out[2] = cr;
        out[3] = second[1];
    } else {
        out[0] = first[1];
        out[1] = cb;
        out[2] = second[1];
        out[3] = cr;
    }
}

std::shared_ptr<const void> ResolveVariant(const std::string& name)
{
    const std::optional<UMVFunctionVariant> variant = ParseUMVFunctionName(name);
    if (!variant)
        return nullptr;
    return std::make_shared<const UMVFunctionVariant>(*variant);
}

// The quad of the target renderer (x, y, u, v per vertex, buffer 1) covers
// the viewport: clip position from (u, v), v growing downwards.
void BlitVertex(const MTLVertexStageIn& in, MTLVertexStageOut& out)
{
    const MTLBoundBuffer& quad = in.buffers[1];
    if (!quad.data || quad.length < (in.vertexID + 1) * 4 * sizeof(float))
        return;
    float vertex[4];
    std::memcpy(vertex, quad.data + in.vertexID * 4 * sizeof(float), sizeof(vertex));
    out.position[0] = 2 * vertex[2] - 1;
    out.position[1] = 1 - 2 * vertex[3];
    out.position[2] = 0;
    out.position[3] = 1;
    out.varyings[0] = vertex[2];
    out.varyings[1] = vertex[3];
}

// The fragment works on the texel under the pixel centre, so both paths
// shade the same texels the same way.
void BlitFragment(const MTLFragmentStageIn& in, float color[4])
{
    const auto* variant = static_cast<const UMVFunctionVariant*>(in.context);
    const CMetalShaderData* bound = BoundData(in.buffers);
    if (!variant || !bound)
        return;
    const CMetalShaderData& data = *bound;
    const MTLTexture* sources[4] = {};
    for (int k = 0; k < variant->sourcePlaneCount; ++k)
        sources[k] = in.textures[kFragmentSourceSlot + k];
    const double x = std::floor(in.position[0]) - data.planeRect[0];
    const double y = std::floor(in.position[1]) - data.planeRect[1];
    ShadeTexel(*variant, data, sources, x, y, color);
}

// One thread per texel of the output rectangle; threads beyond it do
// nothing, so bytes outside the rectangle stay as they were.
void ConvertKernel(const MTLKernelStageIn& in)
{
    const auto* variant = static_cast<const UMVFunctionVariant*>(in.context);
    const CMetalShaderData* bound = BoundData(in.buffers);
    if (!variant || !bound)
        return;
    const CMetalShaderData& data = *bound;
    if (data.planeRect[2] <= 0 || data.planeRect[3] <= 0 ||
        in.position[0] >= static_cast<uint32_t>(data.planeRect[2]) ||
        in.position[1] >= static_cast<uint32_t>(data.planeRect[3]))
        return;
    MTLTexture* output = in.textures[kKernelOutputSlot];
    if (!output)
        return;
    const MTLTexture* sources[4] = {};
    for (int k = 0; k < variant->sourcePlaneCount; ++k)
        sources[k] = in.textures[kKernelSourceSlot + k];
    float texel[4];
    ShadeTexel(*variant, data, sources, in.position[0], in.position[1], texel);
    output->WriteTexel(static_cast<int64_t>(data.planeRect[0]) + in.position[0],
                       static_cast<int64_t>(data.planeRect[1]) + in.position[1], texel);
}

const bool sRegistered = [] {
    RegisterUMVShaderFunctions();
    return true;
}();

}  // namespace

void RegisterUMVShaderFunctions()
{
    MTLShaderFunctionRegistry& registry = MTLShaderFunctionRegistry::GetInstance();
    registry.RegisterVertex("UMVBlit_Vertex", BlitVertex);
    registry.RegisterFragment("UMVBlit_*", BlitFragment, ResolveVariant);
    registry.RegisterKernel("UMVConvert_*", ConvertKernel, ResolveVariant);
}

bool AreUMVShaderFunctionsRegistered()
{
    return sRegistered;
}
