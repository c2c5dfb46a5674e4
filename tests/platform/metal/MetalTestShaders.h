#pragma once

#include "platform/metal/MTLShaderStage.h"

#include <memory>
#include <string>

class MTLDevice;
class MTLLibrary;
class MTLRenderPipelineState;

// Shaders for the stand-in's own tests: a vertex stage that passes buffer
// 0's {x, y, u, v} vertices through, and a fragment stage that writes the
// colour of fragment buffer 0.
namespace MetalTestShaders {

inline constexpr const char* kVertex = "test_passVertex";
inline constexpr const char* kSolid = "test_solidFragment";

void Register();
// A library listing both.
std::shared_ptr<MTLLibrary> MakeLibrary();
// A BGRA8 pipeline of the two, blending as given.
std::shared_ptr<MTLRenderPipelineState> MakePipeline(MTLDevice& device, bool blend);

} // namespace MetalTestShaders
