#pragma once

#include "platform/metal/MTLShaderStage.h"

#include <array>
#include <memory>
#include <vector>

class MTLBuffer;
class MTLRenderPipelineState;
class MTLTexture;

// Bindings of one shader stage, captured at the draw call: buffers shared
// (their contents are read when the draw runs), bytes copied.
struct MTLStageBindings {
    std::array<std::shared_ptr<MTLBuffer>, kMTLMaxBufferBindings> buffers;
    std::array<size_t, kMTLMaxBufferBindings> offsets{};
    std::array<std::vector<uint8_t>, kMTLMaxBufferBindings> bytes;
    std::array<std::shared_ptr<MTLTexture>, kMTLMaxTextureBindings> textures;
};

struct MTLDrawCall {
    std::shared_ptr<MTLRenderPipelineState> pipeline;
    MTLStageBindings vertex;
    MTLStageBindings fragment;
    MTLPrimitiveType primitive = MTLPrimitiveTypeTriangleStrip;
    NSUInteger vertexStart = 0;
    NSUInteger vertexCount = 0;
    NSUInteger instanceCount = 1;
    // Clip space maps onto the viewport when one is set, else onto the
    // whole target.
    bool hasViewport = false;
    MTLViewport viewport{};
};

// Draws triangles and triangle strips into a colour target on the CPU:
// vertex function per vertex, window mapping of the clip positions, pixel
// centres inside a triangle (shared edges drawn once), varyings interpolated,
// fragment function per pixel (or per covered span of a row where it has a
// span body), blending as the pipeline says; bands of rows side by side on
// the software GPU's workers.
class MTLRasterizer {
public:
    static void Draw(const MTLDrawCall& call, MTLTexture& target);
};
