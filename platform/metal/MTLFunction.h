#pragma once

#include "platform/metal/MTLShaderStage.h"

#include <memory>
#include <string>

// One shader function of a library, bound to its C++ body of its kind.
class MTLFunction {
public:
    MTLFunction(std::string name, MTLFunctionType type, MTLVertexFunctionBody vertex, MTLFragmentFunctionBody fragment,
                MTLKernelFunctionBody kernel = nullptr, std::shared_ptr<const void> context = nullptr)
        : mName(std::move(name)), mType(type), mVertex(vertex), mFragment(fragment), mKernel(kernel),
          mContext(std::move(context))
    {
    }

    const std::string& name() const { return mName; }
    MTLFunctionType functionType() const { return mType; }
    MTLVertexFunctionBody GetVertexBody() const { return mVertex; }
    MTLFragmentFunctionBody GetFragmentBody() const { return mFragment; }
    MTLKernelFunctionBody GetKernelBody() const { return mKernel; }
    // What the body's family read from the name; null for a plain body.
    const void* GetContext() const { return mContext.get(); }
    // The run-at-once forms of the body, null when it has none.
    MTLFragmentSpanBody GetFragmentSpanBody() const { return mFragmentSpan; }
    MTLKernelRowBody GetKernelRowBody() const { return mKernelRow; }
    void SetRunBodies(MTLFragmentSpanBody fragmentSpan, MTLKernelRowBody kernelRow)
    {
        mFragmentSpan = fragmentSpan;
        mKernelRow = kernelRow;
    }

private:
    std::string mName;
    MTLFunctionType mType;
    MTLVertexFunctionBody mVertex;
    MTLFragmentFunctionBody mFragment;
    MTLKernelFunctionBody mKernel;
    std::shared_ptr<const void> mContext;
    MTLFragmentSpanBody mFragmentSpan = nullptr;
    MTLKernelRowBody mKernelRow = nullptr;
};
