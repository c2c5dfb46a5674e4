/*
 * Turns a shader function into a compute pipeline state, refusing a null function and one of
 * another type, so a state made here holds a kernel.
 */
#include "platform/metal/MTLComputePipelineState.h"

#include "platform/metal/MTLFunction.h"

std::shared_ptr<MTLComputePipelineState> MTLComputePipelineState::Make(const std::shared_ptr<MTLFunction>& function,
                                                                       std::string* error)
{
    if (!function || function->functionType() != MTLFunctionType::Kernel) {
        if (error)
            *error = "no kernel function";
        return nullptr;
    }
    return std::shared_ptr<MTLComputePipelineState>(new MTLComputePipelineState(function));
}
