/*
 * Validates a pipeline descriptor and wraps a copy of it; the first check that fails decides the
 * message.
 */
#include "platform/metal/MTLRenderPipelineState.h"

#include "platform/metal/MTLFunction.h"

std::shared_ptr<MTLRenderPipelineState> MTLRenderPipelineState::Make(const MTLRenderPipelineDescriptor& descriptor,
                                                                     std::string* error)
{
    // The message is optional, so error may be null. On success the string is not touched, so
    // callers should test the returned pointer and not the text.
    auto fail = [error](const char* why) {
        if (error)
            *error = why;
        return nullptr;
    };
    if (!descriptor.vertexFunction || descriptor.vertexFunction->functionType() != MTLFunctionType::Vertex)
        return fail("no vertex function");
    if (!descriptor.fragmentFunction || descriptor.fragmentFunction->functionType() != MTLFunctionType::Fragment)
        return fail("no fragment function");
    if (descriptor.rasterSampleCount != 1)
        return fail("only one sample per pixel");
    // Only entry 0 is checked; formats in the other seven entries pass unexamined.
    const MTLPixelFormat target = descriptor.colorAttachments[0].pixelFormat;
    if (!MTLPixelFormatIsRenderable(target))
        return fail("colour attachment 0 cannot be rendered to");
    // Uses new because the constructor is private and std::make_shared could not reach it.
    return std::shared_ptr<MTLRenderPipelineState>(new MTLRenderPipelineState(descriptor));
}
