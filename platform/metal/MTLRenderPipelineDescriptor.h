/*
 * Plain data a caller fills in before MTLRenderPipelineState::Make checks and copies it.
 */
#pragma once

#include "platform/metal/MTLTypes.h"

#include <memory>
#include <string>

class MTLFunction;

// Blending and format of one colour attachment of a render pipeline.
struct MTLRenderPipelineColorAttachmentDescriptor {
    // For attachment 0 this must equal the target texture's format, which drawPrimitives checks.
    MTLPixelFormat pixelFormat = MTLPixelFormatInvalid;
    bool blendingEnabled = false;
    MTLBlendOperation rgbBlendOperation = MTLBlendOperationAdd;
    MTLBlendOperation alphaBlendOperation = MTLBlendOperationAdd;
    // The default factors replace the target: source 0.25 over destination 0.75 gives 0.25 x 1 +
    // 0.75 x 0 = 0.25.
    MTLBlendFactor sourceRGBBlendFactor = MTLBlendFactorOne;
    MTLBlendFactor sourceAlphaBlendFactor = MTLBlendFactorOne;
    MTLBlendFactor destinationRGBBlendFactor = MTLBlendFactorZero;
    MTLBlendFactor destinationAlphaBlendFactor = MTLBlendFactorZero;
};

// What a render pipeline state is made from.
struct MTLRenderPipelineDescriptor {
    std::string label;
    // Make refuses any value but 1.
    NSUInteger rasterSampleCount = 1;
    std::shared_ptr<MTLFunction> vertexFunction;
    std::shared_ptr<MTLFunction> fragmentFunction;
    MTLRenderPipelineColorAttachmentDescriptor colorAttachments[8];
    MTLPixelFormat depthAttachmentPixelFormat = MTLPixelFormatInvalid;
};
