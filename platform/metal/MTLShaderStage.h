#pragma once

// What the software GPU hands its C++ shader functions. A vertex function
// turns one vertex into a clip-space position and up to four varyings; a
// fragment function turns the interpolated varyings of one pixel into a
// colour (r, g, b, a, normalised).

#include "platform/metal/MTLTypes.h"

#include <cstddef>
#include <cstdint>

class MTLTexture;

struct MTLBoundBuffer {
    const uint8_t* data = nullptr;
    size_t length = 0;
};

struct MTLVertexStageIn {
    uint32_t vertexID = 0;
    const MTLBoundBuffer* buffers = nullptr;  // kMTLMaxBufferBindings entries
};

struct MTLVertexStageOut {
    float position[4] = {0, 0, 0, 1};
    float varyings[4] = {0, 0, 0, 0};
};

struct MTLFragmentStageIn {
    float position[2] = {0, 0};  // pixel centre in the target
    float varyings[4] = {0, 0, 0, 0};
    const MTLTexture* const* textures = nullptr;  // kMTLMaxTextureBindings entries, unbound ones null
    const MTLBoundBuffer* buffers = nullptr;      // kMTLMaxBufferBindings entries
};

// One thread of a compute dispatch.
struct MTLKernelStageIn {
    uint32_t position[3] = {0, 0, 0};
    MTLTexture* const* textures = nullptr;  // kMTLMaxTextureBindings entries, unbound ones null
    const MTLBoundBuffer* buffers = nullptr;  // kMTLMaxBufferBindings entries
};

using MTLVertexFunctionBody = void (*)(const MTLVertexStageIn& in, MTLVertexStageOut& out);
using MTLFragmentFunctionBody = void (*)(const MTLFragmentStageIn& in, float color[4]);
using MTLKernelFunctionBody = void (*)(const MTLKernelStageIn& in);

enum class MTLFunctionType { Vertex, Fragment, Kernel };
