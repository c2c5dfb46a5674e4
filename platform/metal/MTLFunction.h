#pragma once

#include "platform/metal/MTLShaderStage.h"

#include <string>

// One shader function of a library, bound to its C++ body of its kind.
class MTLFunction {
public:
    MTLFunction(std::string name, MTLFunctionType type, MTLVertexFunctionBody vertex, MTLFragmentFunctionBody fragment,
                MTLKernelFunctionBody kernel = nullptr)
        : mName(std::move(name)), mType(type), mVertex(vertex), mFragment(fragment), mKernel(kernel)
    {
    }

    const std::string& name() const { return mName; }
    MTLFunctionType functionType() const { return mType; }
    MTLVertexFunctionBody GetVertexBody() const { return mVertex; }
    MTLFragmentFunctionBody GetFragmentBody() const { return mFragment; }
    MTLKernelFunctionBody GetKernelBody() const { return mKernel; }

private:
    std::string mName;
    MTLFunctionType mType;
    MTLVertexFunctionBody mVertex;
    MTLFragmentFunctionBody mFragment;
    MTLKernelFunctionBody mKernel;
};
