#include "platform/metal/MTLShaderFunctionRegistry.h"

MTLShaderFunctionRegistry& MTLShaderFunctionRegistry::GetInstance()
{
    static MTLShaderFunctionRegistry* const sRegistry = new MTLShaderFunctionRegistry();
    return *sRegistry;
}

void MTLShaderFunctionRegistry::RegisterVertex(const std::string& name, MTLVertexFunctionBody body)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mBodies[name] = Body{MTLFunctionType::Vertex, body, nullptr};
}

void MTLShaderFunctionRegistry::RegisterFragment(const std::string& name, MTLFragmentFunctionBody body)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mBodies[name] = Body{MTLFunctionType::Fragment, nullptr, body};
}

std::optional<MTLShaderFunctionRegistry::Body> MTLShaderFunctionRegistry::Find(const std::string& name) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    auto it = mBodies.find(name);
    if (it == mBodies.end())
        return std::nullopt;
    return it->second;
}
