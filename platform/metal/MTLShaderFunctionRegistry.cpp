/*
 * Keeps one map from function names to bodies, filled by the Register methods and read by Find,
 * all under one mutex. Find tries the exact name first and then falls back to entries ending in a
 * star.
 */
#include "platform/metal/MTLShaderFunctionRegistry.h"

MTLShaderFunctionRegistry& MTLShaderFunctionRegistry::GetInstance()
{
    // Built on first use and never destroyed, so registration from static initialisers and lookups
    // during exit both find it alive.
    static MTLShaderFunctionRegistry* const sRegistry = new MTLShaderFunctionRegistry();
    return *sRegistry;
}

void MTLShaderFunctionRegistry::RegisterVertex(const std::string& name, MTLVertexFunctionBody body,
                                                MTLFunctionResolver resolve)
{
    std::lock_guard<std::mutex> lock(mMutex);
    // Stages share one namespace: the whole entry is replaced, so registering a kernel under a
    // vertex function's name drops the vertex body.
    mBodies[name] = Body{MTLFunctionType::Vertex, body, nullptr, nullptr, resolve, nullptr, nullptr};
}

void MTLShaderFunctionRegistry::RegisterFragment(const std::string& name, MTLFragmentFunctionBody body,
                                                MTLFunctionResolver resolve, MTLFragmentSpanBody span)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mBodies[name] = Body{MTLFunctionType::Fragment, nullptr, body, nullptr, resolve, span, nullptr};
}

void MTLShaderFunctionRegistry::RegisterKernel(const std::string& name, MTLKernelFunctionBody body,
                                                MTLFunctionResolver resolve, MTLKernelRowBody row)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mBodies[name] = Body{MTLFunctionType::Kernel, nullptr, nullptr, body, resolve, nullptr, row};
}

std::optional<MTLShaderFunctionRegistry::Body> MTLShaderFunctionRegistry::Find(const std::string& name) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    auto it = mBodies.find(name);
    // Returns a copy, which stays valid after the lock is released and the entry is replaced.
    if (it != mBodies.end())
        return it->second;
    // The longest registered prefix of the name.
    std::optional<Body> found;
    size_t foundLength = 0;
    for (const auto& [key, body] : mBodies) {
        if (key.empty() || key.back() != '*')
            continue;
        const size_t length = key.size() - 1;
        // Length leaves out the star. For "blur_h9", the keys "blur*" (4) and "blur_h*" (6) both
        // match and the longer wins. A lone "*" has length 0 and serves as the last resort for any
        // name.
        if (length >= foundLength && name.compare(0, length, key, 0, length) == 0 && name.size() >= length) {
            found = body;
            foundLength = length;
        }
    }
    return found;
}
