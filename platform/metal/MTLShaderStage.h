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
    // What the function's family made of its name (null for a plain body).
    const void* context = nullptr;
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
    const void* context = nullptr;
};

// One thread of a compute dispatch.
struct MTLKernelStageIn {
    uint32_t position[3] = {0, 0, 0};
    MTLTexture* const* textures = nullptr;  // kMTLMaxTextureBindings entries, unbound ones null
    const MTLBoundBuffer* buffers = nullptr;  // kMTLMaxBufferBindings entries
    const void* context = nullptr;
};

// A span of pixels of one row of a triangle: pixels x .. x + count - 1 of
// row y, whose centres are (x + i + 0.5, y + 0.5) as floats. The varyings of
// pixel i are those the rasteriser would hand the per-pixel function.
struct MTLFragmentSpanIn {
    int64_t x = 0;
    int64_t y = 0;
    uint32_t count = 0;
    const MTLTexture* const* textures = nullptr;  // kMTLMaxTextureBindings entries, unbound ones null
    const MTLBoundBuffer* buffers = nullptr;      // kMTLMaxBufferBindings entries
    const void* context = nullptr;
    // The colour channels that reach the target (from the first on); a body
    // may leave the others as preset.
    int channels = 4;
    void (*varyingsAt)(const MTLFragmentSpanIn& in, uint32_t i, float varyings[4]) = nullptr;
    const void* triangle = nullptr;  // what varyingsAt reads
};

using MTLVertexFunctionBody = void (*)(const MTLVertexStageIn& in, MTLVertexStageOut& out);
using MTLFragmentFunctionBody = void (*)(const MTLFragmentStageIn& in, float color[4]);
using MTLKernelFunctionBody = void (*)(const MTLKernelStageIn& in);
// Optional forms of a fragment or kernel function that shade a whole run at
// once; each must give exactly what the per-pixel (per-thread) body gives.
// A span body turns in.count pixels into colours (count x 4 floats, each
// preset to 0, 0, 0, 1); a row body runs the threads in.position[0] ..
// in.position[0] + count - 1 of one row.
using MTLFragmentSpanBody = void (*)(const MTLFragmentSpanIn& in, float* colors);
using MTLKernelRowBody = void (*)(const MTLKernelStageIn& in, uint32_t count);

enum class MTLFunctionType { Vertex, Fragment, Kernel };

#include <memory>
#include <string>

// Turns the full name of a function of a family into what its body reads
// back as the stage's context; null when the family has no such function.
using MTLFunctionResolver = std::shared_ptr<const void> (*)(const std::string& name);
